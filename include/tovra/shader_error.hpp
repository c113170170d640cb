#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <tovra/Diagnostic.hpp>

namespace tovra::error {

/// A failed shader compilation or program link, or the reason a program cannot be linked.
///
/// The message is prefixed with the canonical path of the shader file it is about, or with
/// "Unknow : \n" when there is none. Beside it the error carries the driver's whole info log
/// and the messages read from it, each pointing at a file and line.
class shader_error : public std::exception {
public:
    /// Builds "canonical(file) : \n message", or "Unknow : \n message" when `file` is null.
    /// A null `message` counts as empty. Throws `std::filesystem::filesystem_error` when the
    /// canonical path of `file` cannot be computed (the file must exist).
    shader_error(const char* message, const std::filesystem::path* file);
    /// The same message, with the whole info log and its messages.
    shader_error(const char* message, const std::filesystem::path* file, std::string log,
                 std::vector<Diagnostic> diagnostics);

    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }

    /// The driver's whole info log (the message holds at most 511 characters of it). Of an
    /// error that does not come from GL, its own text: empty for a missing stage, the one
    /// message for an include that fails.
    [[nodiscard]] const std::string& log() const noexcept { return fullLog; }
    /// The messages of the log, mapped back to the files and lines they are about; a link
    /// error adds one NOTE per attached stage, naming its file.
    [[nodiscard]] const std::vector<Diagnostic>& diagnostics() const noexcept { return found; }

private:
    std::string message;
    std::string fullLog;
    std::vector<Diagnostic> found;
};

} // namespace tovra::error

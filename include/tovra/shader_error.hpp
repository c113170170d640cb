#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace tovra::error {

/// A failed shader compilation or program link, or the reason a program cannot be linked.
///
/// The message is prefixed with the canonical path of the shader file it is about, or with
/// "Unknow : \n" when there is none.
class shader_error : public std::exception {
public:
    /// Builds "canonical(file) : \n message", or "Unknow : \n message" when `file` is null.
    /// A null `message` counts as empty. Throws `std::filesystem::filesystem_error` when the
    /// canonical path of `file` cannot be computed (the file must exist).
    shader_error(const char* message, const std::filesystem::path* file);

    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace tovra::error

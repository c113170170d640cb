#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::error {

/// One message of a shader compiler's or linker's info log, with the place it points at.
///
/// Three log formats are read: Mesa's `0:12(3): error: text`, NVIDIA's
/// `0(12) : error C1008: text` and AMD's and Intel's `ERROR: 0:12: text`. A line that fits
/// none is kept whole as the text, with line and column 0.
struct Diagnostic {
    enum Severity { ERROR, WARNING, NOTE };

    /// The file the message is about; empty when nothing names one.
    std::filesystem::path path;
    /// 1-based line in `path`; 0 when the driver gives none.
    unsigned line = 0;
    /// 1-based column; 0 when the driver gives none (NVIDIA, AMD, Intel).
    unsigned column = 0;
    Severity severity = NOTE;
    /// The message after the place and severity (NVIDIA's code, such as "C1008: ...", kept).
    std::string text;

    /// Splits `log` into lines and reads each, with `file` as the path of every message; empty
    /// lines are skipped. The numbers of the log (source string, line) are taken as they are:
    /// a `Source` that expanded includes maps them back to files itself. Makes no GL call.
    [[nodiscard]] static std::vector<Diagnostic> Parse(std::string_view log,
                                                       const std::filesystem::path& file);

    [[nodiscard]] bool operator==(const Diagnostic&) const = default;
};

} // namespace tovra::error

#pragma once

#include <GL/glew.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/Diagnostic.hpp>

namespace tovra::detail {

/// The whole info log of a shader (`program` false) or a program, without its terminator.
[[nodiscard]] std::string infoLog(GLuint name, bool program);

/// Reads one line of a compiler's or linker's log in any of the formats `Diagnostic` knows;
/// the place, severity and text, with no path. Nothing when the line fits none of them.
[[nodiscard]] std::optional<error::Diagnostic> readLogLine(std::string_view line);

/// Reads a severity word ("error", "warning", "note", "info"; any case) at the front of
/// `text` and drops it; nothing, and `text` untouched, for another word.
[[nodiscard]] std::optional<error::Diagnostic::Severity> readSeverity(std::string_view& text);

/// Throws the `error::shader_error` of a GL log: its message is the log's first 511
/// characters (as a log read into 512 bytes would give), beside the whole log and
/// `diagnostics`; about `file` when there is one.
[[noreturn]] void throwLog(std::string log, const std::filesystem::path* file,
                           std::vector<error::Diagnostic> diagnostics);

} // namespace tovra::detail

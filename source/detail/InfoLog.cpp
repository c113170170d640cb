#include "detail/InfoLog.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include <tovra/shader_error.hpp>

namespace tovra::detail {

namespace {

using error::Diagnostic;

/// The shapes of the log lines read, one character per step: `N` a number that is skipped,
/// `L` the line, `C` the column, `V` the severity, `P` Mesa's optional "preprocessor " before
/// it, `_` any spaces and tabs, `T` the rest as the text; any other character stands for
/// itself.
constexpr std::string_view shapes[] = {
    "N:L(C):_PV:_T", // Mesa: `0:12(3): error: text`, `0:5(1): preprocessor error: text`
    "N(L)_:_V_T",    // NVIDIA: `0(12) : error C1008: text`
    "V:_N:L:_T",     // AMD and Intel: `ERROR: 0:12: text`
};

void skipSpaces(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
}

std::optional<unsigned> number(std::string_view& text) {
    unsigned value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc{} || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

/// `line` read as `shape`; nothing when it does not fit.
std::optional<Diagnostic> readAs(std::string_view shape, std::string_view line) {
    Diagnostic out;
    for (const char step : shape) {
        switch (step) {
        case '_':
            skipSpaces(line);
            break;
        case 'P':
            if (line.starts_with("preprocessor ")) {
                line.remove_prefix(13);
                skipSpaces(line);
            }
            break;
        case 'N':
        case 'L':
        case 'C': {
            const auto value = number(line);
            if (!value)
                return std::nullopt;
            if (step == 'L')
                out.line = *value;
            else if (step == 'C')
                out.column = *value;
            break;
        }
        case 'V': {
            const auto level = readSeverity(line);
            if (!level)
                return std::nullopt;
            out.severity = *level;
            break;
        }
        case 'T':
            out.text = line;
            break;
        default:
            if (line.empty() || line.front() != step)
                return std::nullopt;
            line.remove_prefix(1);
        }
    }
    return out;
}

} // namespace

std::string infoLog(GLuint name, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(name, length, &written, log.data());
    else
        glGetShaderInfoLog(name, length, &written, log.data());
    log.resize(static_cast<std::size_t>(std::max(written, 0)));
    return log;
}

std::optional<Diagnostic::Severity> readSeverity(std::string_view& text) {
    std::string word;
    std::size_t length = 0;
    while (length < text.size() && std::isalpha(static_cast<unsigned char>(text[length])) != 0)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[length++])));
    std::optional<Diagnostic::Severity> found;
    if (word == "error")
        found = Diagnostic::ERROR;
    else if (word == "warning")
        found = Diagnostic::WARNING;
    else if (word == "note" || word == "info")
        found = Diagnostic::NOTE;
    if (found)
        text.remove_prefix(length);
    return found;
}

std::optional<Diagnostic> readLogLine(std::string_view line) {
    for (const std::string_view shape : shapes)
        if (auto found = readAs(shape, line))
            return found;
    return std::nullopt;
}

void throwLog(std::string log, const std::filesystem::path* file,
              std::vector<error::Diagnostic> diagnostics) {
    const std::string message = log.substr(0, 511);
    throw error::shader_error(message.c_str(), file, std::move(log), std::move(diagnostics));
}

} // namespace tovra::detail

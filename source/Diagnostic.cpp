/*
 * Turns a driver's info log into a list of diagnostics, one for each line that is not blank.
 * `Parse` cuts the log into lines and offers each to the Mesa, NVIDIA and AMD readers, which
 * consume a string view piece by piece through the small helpers above them. A line that fits none
 * of them is kept whole, so no message is lost.
 */
#include <cctype>
#include <charconv>
#include <optional>

#include <tovra/Diagnostic.hpp>

namespace tovra::error {

namespace {

/// Reads the unsigned number at the front of `text` and drops it; nothing when none is there.
std::optional<unsigned> number(std::string_view& text) {
    unsigned value = 0;
    // from_chars takes no leading space or sign, and a number too large for unsigned fails; on
    // failure `text` is left as it was.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc{} || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

/// Drops `prefix` from the front of `text` when it is there.
bool take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
}

/// Reads a severity word ("error", "warning", any case) and drops it.
std::optional<Diagnostic::Severity> readSeverity(std::string_view& text) {
    std::string word;
    std::size_t length = 0;
    // Collects the whole run of letters before comparing, so "errors" does not pass for "error".
    // The word is dropped only when recognised.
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

/// Mesa: `S:L(C): error: text`, and from its preprocessor `S:L(C): preprocessor error: text`.
bool mesa(std::string_view text, Diagnostic& out) {
    if (!number(text) || !take(text, ":"))
        return false;
    const auto line = number(text);
    if (!line || !take(text, "("))
        return false;
    const auto column = number(text);
    if (!column || !take(text, "):"))
        return false;
    skipSpaces(text);
    if (take(text, "preprocessor "))
        skipSpaces(text);
    const auto level = readSeverity(text);
    if (!level || !take(text, ":"))
        return false;
    skipSpaces(text);
    out.line = *line;
    out.column = *column;
    out.severity = *level;
    out.text = text;
    return true;
}

/// NVIDIA: `S(L) : error C1008: text`.
bool nvidia(std::string_view text, Diagnostic& out) {
    if (!number(text) || !take(text, "("))
        return false;
    const auto line = number(text);
    if (!line || !take(text, ")"))
        return false;
    skipSpaces(text);
    if (!take(text, ":"))
        return false;
    skipSpaces(text);
    const auto level = readSeverity(text);
    if (!level)
        return false;
    skipSpaces(text);
    out.line = *line;
    out.severity = *level;
    out.text = text;
    return true;
}

/// AMD and Intel: `ERROR: S:L: text`.
bool amd(std::string_view text, Diagnostic& out) {
    const auto level = readSeverity(text);
    if (!level || !take(text, ":"))
        return false;
    skipSpaces(text);
    if (!number(text) || !take(text, ":"))
        return false;
    const auto line = number(text);
    if (!line || !take(text, ":"))
        return false;
    skipSpaces(text);
    out.line = *line;
    out.severity = *level;
    out.text = text;
    return true;
}

} // namespace

std::vector<Diagnostic> Diagnostic::Parse(std::string_view log, const std::filesystem::path& file) {
    std::vector<Diagnostic> found;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        // Steps past the line break as well; a last line without one empties the log and ends the
        // loop.
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view trimmed = line;
        skipSpaces(trimmed);
        if (trimmed.empty())
            continue;

        Diagnostic diagnostic;
        diagnostic.path = file;
        // At most one reader can match: after the first number Mesa needs ':' and NVIDIA '(',
        // while AMD starts with a word.
        if (!mesa(trimmed, diagnostic) && !nvidia(trimmed, diagnostic) &&
            !amd(trimmed, diagnostic)) {
            diagnostic = Diagnostic{};
            diagnostic.path = file;
            // A whole line of another shape still says what went wrong.
            std::string_view rest = trimmed;
            // Read from a copy, so the text keeps its severity word and indentation: "error: no
            // main" becomes an ERROR with that full text. A line with no known word in front
            // becomes a NOTE.
            const auto level = readSeverity(rest);
            diagnostic.severity = level.value_or(NOTE);
            diagnostic.text = line;
        }
        found.push_back(std::move(diagnostic));
    }
    return found;
}

} // namespace tovra::error

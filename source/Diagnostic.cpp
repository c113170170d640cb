/*
 * Splits an info log into lines and makes one Diagnostic of each line that is not blank, in log
 * order. Lines that detail::readLogLine cannot read are kept as text instead of being dropped, and
 * every result carries the same path.
 */
#include <optional>

#include <tovra/Diagnostic.hpp>

#include "detail/InfoLog.hpp"

namespace tovra::error {

std::vector<Diagnostic> Diagnostic::Parse(std::string_view log, const std::filesystem::path& file) {
    std::vector<Diagnostic> found;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        // The last line may have no newline; then the rest of the log goes, which ends the loop.
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view trimmed = line;
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.remove_prefix(1);
        if (trimmed.empty())
            continue;

        const std::optional<Diagnostic> read = detail::readLogLine(trimmed);
        Diagnostic diagnostic = read.value_or(Diagnostic{});
        if (!read) {
            // A whole line of another shape still says what went wrong.
            std::string_view rest = trimmed;
            diagnostic.severity = detail::readSeverity(rest).value_or(NOTE);
            // The untrimmed line, so that its indentation survives.
            diagnostic.text = line;
        }
        diagnostic.path = file;
        found.push_back(std::move(diagnostic));
    }
    return found;
}

} // namespace tovra::error

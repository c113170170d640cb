/*
 * Replaces the `#include` lines of a shader with the files they name and records, for each line
 * written, the file and line it came from. expandIncludes returns a text without includes
 * untouched; otherwise an Expander walks it line by line, recursing into included files and adding
 * to one shared output. mapToOrigins uses the recorded origins to turn line numbers of the
 * expanded text back into those of the source files. The second half looks for uniform
 * declarations by searching a file's text with its comments blanked; it evaluates no macros or
 * `#if`.
 */
#include "detail/ShaderText.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include <tovra/shader_error.hpp>

namespace tovra::detail {

namespace {

using std::filesystem::path;

void skipSpaces(std::string_view& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
}

bool take(std::string_view& text, std::string_view word) {
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

/// The quoted path of an `#include "..."` line; nothing for any other line. A comment may
/// follow the closing quote.
std::optional<std::string_view> includeOf(std::string_view line) {
    skipSpaces(line);
    if (!take(line, "#"))
        return std::nullopt;
    skipSpaces(line);
    if (!take(line, "include"))
        return std::nullopt;
    skipSpaces(line);
    if (!take(line, "\""))
        return std::nullopt;
    const std::size_t close = line.find('"');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    // Drops the '\r' of a CRLF line end too, which would otherwise count as text after the quote.
    skipSpaces(rest);
    if (!rest.empty() && !rest.starts_with("//") && !rest.starts_with("/*"))
        return std::nullopt;
    return line.substr(0, close);
}

/// Whether `#line N` numbers the line after it N (GLSL 3.30 and ES 3.00 on) rather than
/// N + 1 (earlier versions, and a text without `#version`, which is 1.10).
bool lineNamesNextLine(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        skipSpaces(line);
        if (!take(line, "#"))
            continue;
        skipSpaces(line);
        if (!take(line, "version"))
            continue;
        skipSpaces(line);
        unsigned version = 110;
        // from_chars stops at the first non-digit: "300 es" gives 300 and leaves " es" for the
        // search below.
        const auto [rest, status] =
            std::from_chars(line.data(), line.data() + line.size(), version);
        const bool es =
            std::string_view(rest, line.data() + line.size()).find("es") != std::string_view::npos;
        return status == std::errc{} && (version >= 330 || (es && version >= 300));
    }
    return false;
}

// Holds what the recursion shares: the output, the chain of files now open and the last source
// number given out. An instance serves one expansion, as a throw leaves the open files on `stack`.
class Expander {
public:
    Expander(const std::function<std::string(const path&)>& read, bool nextLine)
        : read(read)
        , nextLine(nextLine) {}

    void expand(const path& file, const std::string& text, unsigned source) {
        // weakly_canonical also accepts a path that does not exist, and gives the form that
        // include() compares with when it looks for cycles.
        stack.push_back(std::filesystem::weakly_canonical(file));
        std::string_view rest = text;
        unsigned number = 0;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            ++number;
            if (const auto included = includeOf(line)) {
                include(file, number, *included);
                // Back in the including file, numbered as the expanded text goes on.
                directive(source, file, number);
            } else {
                out.text.append(line);
                // The newline is added even after a last line without one, so the next directive
                // starts a line of its own and `origins` keeps one entry per output line.
                out.text += '\n';
                out.origins.push_back({file, number});
            }
        }
        // Once closed, a file may be included again by a later line; only a file still open makes
        // a cycle.
        stack.pop_back();
    }

    ShaderText out;

private:
    void include(const path& file, unsigned line, std::string_view name) {
        const path target = file.parent_path() / path(name);
        const std::string where =
            std::to_string(line) + ": #include \"" + std::string(name) + "\": ";
        // Must come before canonical(), which throws its own error for a path that does not exist.
        if (!std::filesystem::is_regular_file(target))
            fail(file, line, where + "no file at " + target.string());
        if (stack.size() >= maxIncludeDepth)
            fail(stack.front(), 0,
                 "#include nested deeper than " + std::to_string(maxIncludeDepth) +
                     " files from this one (at " + file.string() + ":" + std::to_string(line) +
                     ", including \"" + std::string(name) + "\")");
        // Resolves links and "..", so one file reached by two spellings is still found on the
        // stack.
        const path canonical = std::filesystem::canonical(target);
        if (const auto loop = std::find(stack.begin(), stack.end(), canonical);
            loop != stack.end()) {
            // Starts at the repeated file and leaves out those that led to it: main, a, b, then a
            // again reads "a -> b -> a".
            std::string cycle = "include cycle: ";
            for (auto step = loop; step != stack.end(); ++step)
                cycle += step->string() + " -> ";
            fail(file, line, where + cycle + canonical.string());
        }
        std::string content;
        try {
            // Only the read stands in the try, so an error from a deeper include passes through as
            // it is and is not wrapped once more.
            content = read(target);
        } catch (const std::exception& error) {
            fail(file, line, where + "cannot read " + target.string() + " (" + error.what() + ")");
        }
        const unsigned source = ++sources;
        directive(source, file, line);
        expand(target, content, source);
    }

    /// A `#line` directive that keeps the numbering of the expanded text and names `source`.
    void directive(unsigned source, const path& file, unsigned line) {
        const auto following = static_cast<unsigned>(out.origins.size()) + 2;
        out.text += "#line " + std::to_string(nextLine ? following : following - 1) + ' ' +
                    std::to_string(source) + '\n';
        out.origins.push_back({file, line});
    }

    [[noreturn]] static void fail(const path& file, unsigned line, const std::string& message) {
        error::Diagnostic diagnostic{file, line, 0, error::Diagnostic::ERROR, message};
        throw error::shader_error(message.c_str(), &file, message, {diagnostic});
    }

    const std::function<std::string(const path&)>& read;
    bool nextLine;
    unsigned sources = 0;
    std::vector<path> stack;
};

} // namespace

ShaderText expandIncludes(const path& file, std::string text,
                          const std::function<std::string(const path&)>& read) {
    if (text.find("include") == std::string::npos)
        return {std::move(text), {}};
    bool any = false;
    std::string_view rest = text;
    while (!any && !rest.empty()) {
        const std::size_t end = rest.find('\n');
        any = includeOf(rest.substr(0, end)).has_value();
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (!any)
        return {std::move(text), {}};

    // The first file's version holds for the whole expanded text, so included files are not asked.
    Expander expander(read, lineNamesNextLine(text));
    expander.expand(file, text, 0);
    return std::move(expander.out);
}

namespace {

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

/// Where the whole word `word` first stands in `text` at or after `from`; npos for nowhere.
std::size_t findWord(std::string_view text, std::string_view word, std::size_t from = 0) {
    for (std::size_t at = text.find(word, from); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const bool before = at == 0 || !identifierChar(text[at - 1]);
        const std::size_t end = at + word.size();
        if (before && (end == text.size() || !identifierChar(text[end])))
            return at;
    }
    return std::string_view::npos;
}

/// The text of `file` with each comment made one space; empty when it cannot be read.
std::string codeOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stream), {}};
    std::string code;
    code.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "//") == 0) {
            at = std::min(text.find('\n', at), text.size()) - 1;
            code += ' ';
        } else if (text.compare(at, 2, "/*") == 0) {
            at = std::min(text.find("*/", at + 2), text.size() - 1) + 1;
            code += ' ';
        } else {
            code += text[at];
        }
    }
    return code;
}

} // namespace

bool declaresUniform(const std::filesystem::path& file, std::string_view name) {
    if (name.empty())
        return false;
    const std::string code = codeOf(file);
    // One statement at a time, over as many lines as it takes; a block's members are not
    // uniforms set by name, so a statement stops at its brace.
    for (std::size_t start = 0; start < code.size();) {
        const std::size_t end = std::min(code.find(';', start), code.size());
        // For `uniform Light { vec3 a; vec3 b; };` the pieces searched are "uniform Light " and
        // then " vec3 b", which lacks the keyword.
        const std::string_view statement =
            std::string_view(code).substr(start, std::min(code.find('{', start), end) - start);
        const std::size_t keyword = findWord(statement, "uniform");
        if (keyword != std::string::npos &&
            findWord(statement, name, keyword + 7) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

std::string blockDeclaring(const std::filesystem::path& file, std::string_view name) {
    if (name.empty())
        return {};
    const std::string code = codeOf(file);
    for (std::size_t keyword = findWord(code, "uniform"); keyword != std::string::npos;
         keyword = findWord(code, "uniform", keyword + 7)) {
        // Whichever comes first tells the two kinds apart: '{' opens a block, ';' ends a plain
        // uniform.
        const std::size_t open = code.find_first_of("{;", keyword);
        if (open == std::string::npos || code[open] != '{')
            continue;
        const std::size_t close = std::min(code.find('}', open), code.size());
        if (findWord(std::string_view(code).substr(open, close - open), name) == std::string::npos)
            continue;
        const std::size_t first = code.find_first_not_of(" \t\r\n", keyword + 7);
        const std::size_t last = code.find_last_not_of(" \t\r\n", open - 1);
        // The name is what stands between the keyword and the brace, trimmed. With nothing there,
        // `first` is the brace and `last` the end of the keyword, so the result is empty.
        return first <= last ? code.substr(first, last + 1 - first) : std::string();
    }
    return {};
}

void mapToOrigins(std::vector<error::Diagnostic>& diagnostics, const ShaderText& text) {
    if (text.origins.empty())
        return;
    for (error::Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.line == 0 || diagnostic.line > text.origins.size())
            continue;
        const ShaderText::Origin& origin = text.origins[diagnostic.line - 1];
        diagnostic.path = origin.file;
        diagnostic.line = origin.line;
    }
}

} // namespace tovra::detail

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/Diagnostic.hpp>

namespace tovra::detail {

/// A shader's text after its includes were expanded, with where each of its lines comes from.
struct ShaderText {
    struct Origin {
        std::filesystem::path file;
        unsigned line = 0;
    };

    std::string text;
    /// The origin of line i + 1 of `text`; empty when the file includes nothing, so that its
    /// text is the file's bytes unchanged.
    std::vector<Origin> origins;
};

/// How deep includes may nest: a longer chain is refused before it exhausts the stack.
inline constexpr std::size_t maxIncludeDepth = 64;

/// Expands every `#include "relative/path"` line of `text` (the content of `file`) with the
/// named file, found relative to the including file, recursively. `#line` directives around
/// each inserted file keep the compiler's line numbers those of the expanded text, whatever
/// the GLSL version's rule for `#line`, so a log's line numbers map back through `origins`
/// even where a driver reports the wrong source-string number. Throws `error::shader_error`,
/// about the including file, for an include that names no file or one that cannot be read
/// (naming the line), for a cycle (naming every file in it), and, about the first file, for
/// includes nested deeper than `maxIncludeDepth`. `read` reads a whole file.
[[nodiscard]] ShaderText
expandIncludes(const std::filesystem::path& file, std::string text,
               const std::function<std::string(const std::filesystem::path&)>& read);

/// Whether the file declares a uniform `name`: a statement with the word `uniform` and, after
/// it, the word `name`, comments left out and a block's members not counted. Reads the file;
/// false when it cannot be read.
[[nodiscard]] bool declaresUniform(const std::filesystem::path& file, std::string_view name);
/// The name of the uniform block of `file` that has a member `name` (comments left out); empty
/// when none does or the file cannot be read.
[[nodiscard]] std::string blockDeclaring(const std::filesystem::path& file, std::string_view name);

/// Points each diagnostic's path and line at the file and line its expanded line came from.
void mapToOrigins(std::vector<error::Diagnostic>& diagnostics, const ShaderText& text);

} // namespace tovra::detail

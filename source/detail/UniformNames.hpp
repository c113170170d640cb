#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovra::detail {

/// The position of the "[" and the index of an element name "base[i]" (digits as
/// std::to_string writes them); nothing for another name.
[[nodiscard]] std::optional<std::pair<std::size_t, GLint>> elementOf(const std::string& name);

/// What a program knows of its uniforms, to say why a name is none of them.
struct UniformNames {
    GLuint program;
    const std::unordered_map<std::string, GLuint>& uniforms;
    /// Arrays of more than one element, by name without "[0]", with their counts.
    const std::unordered_map<std::string, GLint>& arrays;
    /// Each attached stage's file, and every file their texts were read from (includes too).
    std::vector<std::filesystem::path> stages;
    std::vector<std::filesystem::path> files;
};

/// The text of the std::out_of_range for a name the program has no uniform of: the program,
/// its stage files, and why (no stage, past an array's end, no such member of an active uniform,
/// declared in a file but removed by the compiler — the files are read for that — or
/// unknown).
[[nodiscard]] std::string absentUniform(const UniformNames& names, const std::string& name);

/// The refusal of a struct's or struct array's name (an entry goes on with "." or "[" after
/// it), naming up to six members GL sets; nothing for another name.
[[nodiscard]] std::optional<std::string>
structRefusal(GLuint program, const std::unordered_map<std::string, GLuint>& uniforms,
              const std::string& name);

} // namespace tovra::detail

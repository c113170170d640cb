#pragma once

#include <GL/glew.h>

#include <filesystem>

namespace tovra::bench {

/// Compiles a vertex and a fragment stage from files and links them with plain GL calls, as a
/// program without the library would; throws std::runtime_error with GL's log on failure.
[[nodiscard]] GLuint rawProgram(const std::filesystem::path& vertexFile,
                                const std::filesystem::path& fragmentFile);

} // namespace tovra::bench

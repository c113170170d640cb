#pragma once

// The image decoder lives in TextureBuffer.cpp, with the checks that keep malformed files
// away from it; float images are decoded there too, through this one entry point.

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tovra::detail {

struct DecodedFloats {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GLenum format = GL_RED;
    std::vector<float> values;
};

/// Decodes a file into linear floats of its own channel count (HDR files as they are, 8-bit
/// files through the decoder's gamma 2.2), bottom row first with `flip`. Throws exactly as
/// TextureBuffer::load does for the same file.
[[nodiscard]] DecodedFloats decodeFloats(const std::filesystem::path& path, bool flip);

} // namespace tovra::detail

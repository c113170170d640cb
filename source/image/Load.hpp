#pragma once

// Image files loaded for TextureBuffer and FloatTextureBuffer: the file read once, checked,
// decoded. Internal to the library.

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>

#include "image/Decoder.hpp"

namespace tovra::detail {

/// The file at `path` decoded as `decodeBytes` does, after `decoderSafe` on the same bytes.
/// Throws std::runtime_error "Cannot load file : \"path\"" for a directory or a path that
/// names nothing, "File is NULL : \"path\"" for a file that is refused or decodes to no
/// pixels; a failing status query throws std::filesystem::filesystem_error.
[[nodiscard]] Decoded<std::uint8_t> loadBytes(const std::filesystem::path& path, bool flip);

/// As `loadBytes`, through `decodeFloats`.
[[nodiscard]] Decoded<float> loadFloats(const std::filesystem::path& path, bool flip);

/// The format of decoded pixels of 1 to 4 channels: GL_RED, GL_RG, GL_RGB or GL_RGBA.
[[nodiscard]] GLenum formatOfChannels(int channels);

} // namespace tovra::detail

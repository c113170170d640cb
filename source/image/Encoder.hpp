#pragma once

// Image files written from plain pixel bytes: the encoder (Debian's stb_image_write) and the
// file handling behind TextureBuffer::save. Internal to the library.

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <span>

namespace tovra::detail {

/// Writes `bytes`, `width` × `height` pixels of `format`, as `TextureBuffer::save` says.
void writeImageFile(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                    GLenum format, std::span<const std::uint8_t> bytes, bool flip);

} // namespace tovra::detail

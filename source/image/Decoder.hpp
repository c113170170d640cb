#pragma once

// Image files written from a TextureBuffer: the encoder and the file handling behind
// TextureBuffer::save.

#include <filesystem>

namespace tovra {

class TextureBuffer;

namespace detail {

/// Does what `TextureBuffer::save` says.
void writeImageFile(const TextureBuffer& image, const std::filesystem::path& path, bool flip);

} // namespace detail

} // namespace tovra

/*
 * Keeps an image in main memory as one flat byte array beside its width, height and pixel format,
 * and makes no OpenGL calls of its own. Bytes come from a caller's pointer, a moved-in vector or a
 * decoded file, and leave through single-byte reads or an image file. Both single-byte accessors
 * go through one bounds-checked index.
 */
#include <GL/glew.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "image/Encoder.hpp"
#include "image/Load.hpp"

namespace tovra {

TextureBuffer::TextureBuffer(std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                             GLenum format)
    : imageWidth(width)
    , imageHeight(height)
    , pixelFormat(format) {
    const std::uint32_t count = width * height;
    pixels.assign(data, data + count);
}

// Leaves the source in the same state as free(): zero size, GL_RED, no bytes.
TextureBuffer::TextureBuffer(TextureBuffer&& other) noexcept
    : imageWidth(std::exchange(other.imageWidth, 0))
    , imageHeight(std::exchange(other.imageHeight, 0))
    , pixelFormat(std::exchange(other.pixelFormat, GL_RED))
    , pixels(std::move(other.pixels)) {
    other.pixels.clear();
}

TextureBuffer& TextureBuffer::operator=(TextureBuffer&& other) noexcept {
    // Without this test, a self-move would zero the dimensions and then clear the pixels.
    if (this != &other) {
        imageWidth = std::exchange(other.imageWidth, 0);
        imageHeight = std::exchange(other.imageHeight, 0);
        pixelFormat = std::exchange(other.pixelFormat, GL_RED);
        pixels = std::move(other.pixels);
        // The standard leaves a moved-from vector's contents unspecified after assignment, so it
        // is emptied explicitly to match the zeroed dimensions.
        other.pixels.clear();
    }
    return *this;
}

// Rows lie end to end: with width 4, (1, 2) gives 1 + 2 × 4 = 9, which needs at least 10 bytes. An
// empty buffer throws for every coordinate.
std::uint64_t TextureBuffer::indexOf(std::uint32_t x, std::uint32_t y) const {
    // In 64 bits: x + y × width cannot wrap round to name some other byte.
    const std::uint64_t index = std::uint64_t{x} + std::uint64_t{y} * imageWidth;
    if (index >= pixels.size())
        throw std::out_of_range("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is byte " + std::to_string(index) + ", past the " +
                                std::to_string(pixels.size()) + " bytes of the image");
    return index;
}

std::uint8_t TextureBuffer::getPixel(std::uint32_t x, std::uint32_t y) const {
    return pixels[indexOf(x, y)];
}

void TextureBuffer::setPixel(std::uint32_t x, std::uint32_t y, std::uint8_t value) {
    pixels[indexOf(x, y)] = value;
}

// Replaces only the bytes; width, height and format keep their earlier values.
void TextureBuffer::load(const std::uint8_t* data, std::uint64_t size) {
    // Through a fresh array, so that `data` may point into this buffer's own bytes.
    pixels = std::vector<std::uint8_t>(data, data + size);
}

void TextureBuffer::load(const std::filesystem::path& path, bool flip) {
    // Decoding into a local first means that an exception here leaves the buffer as it was.
    detail::Decoded<std::uint8_t> decoded = detail::loadBytes(path, flip);
    pixelFormat = detail::formatOfChannels(decoded.channels);
    imageWidth = decoded.width;
    imageHeight = decoded.height;
    pixels = std::move(decoded.values);
}

void TextureBuffer::free() {
    imageWidth = 0;
    imageHeight = 0;
    pixelFormat = GL_RED;
    // Swapping with an empty temporary gives up the storage too, whereas clear() would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(pixels);
}

TextureBuffer::TextureBuffer(std::uint32_t width, std::uint32_t height, GLenum format,
                             std::vector<std::uint8_t> bytes)
    : imageWidth(width)
    , imageHeight(height)
    , pixelFormat(format)
    , pixels(std::move(bytes)) {}

void TextureBuffer::save(const std::filesystem::path& path, bool flip) const {
    detail::writeImageFile(path, imageWidth, imageHeight, pixelFormat, pixels, flip);
}

} // namespace tovra

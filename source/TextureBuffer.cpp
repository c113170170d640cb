#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "image/FloatDecoding.hpp"
#include "image/Decoder.hpp"
#include "image/Guards.hpp"
#include "image/PngGuard.hpp"
#include "image/ServedFile.hpp"

// The decoder is compiled here with internal linkage, so that its symbols and its settings
// cannot clash with a copy that the application links itself.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// Some kinds (uncompressed TGA, PNM) are decoded into a store of the size the header claims,
// and a file that ends early leaves the rest of it unwritten: zeroed first, those bytes read
// as 0 instead of whatever the heap held before.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tovra {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return '"' + path.string() + '"';
}

struct ImageDeleter {
    void operator()(stbi_uc* image) const { stbi_image_free(image); }
};

GLenum formatOf(int channels) {
    switch (channels) {
    case 1:
        return GL_RED;
    case 2:
        return GL_RG;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

} // namespace

TextureBuffer::TextureBuffer(std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                             GLenum format)
    : imageWidth(width)
    , imageHeight(height)
    , pixelFormat(format) {
    const std::uint32_t count = width * height;
    pixels.assign(data, data + count);
}

TextureBuffer::TextureBuffer(TextureBuffer&& other) noexcept
    : imageWidth(std::exchange(other.imageWidth, 0))
    , imageHeight(std::exchange(other.imageHeight, 0))
    , pixelFormat(std::exchange(other.pixelFormat, GL_RED))
    , pixels(std::move(other.pixels)) {
    other.pixels.clear();
}

TextureBuffer& TextureBuffer::operator=(TextureBuffer&& other) noexcept {
    if (this != &other) {
        imageWidth = std::exchange(other.imageWidth, 0);
        imageHeight = std::exchange(other.imageHeight, 0);
        pixelFormat = std::exchange(other.pixelFormat, GL_RED);
        pixels = std::move(other.pixels);
        other.pixels.clear();
    }
    return *this;
}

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

void TextureBuffer::load(const std::uint8_t* data, std::uint64_t size) {
    // Through a fresh array, so that `data` may point into this buffer's own bytes.
    pixels = std::vector<std::uint8_t>(data, data + size);
}

void TextureBuffer::load(const std::filesystem::path& path, bool flip) {
    // A missing path is not an error of the status query; other failures of it propagate.
    const auto status = std::filesystem::status(path);
    if (std::filesystem::is_directory(status) || !std::filesystem::exists(status))
        throw std::runtime_error("Cannot load file : " + quoted(path));

    // One opening for the checks and the decoder, so that both read the same file.
    detail::ServedFile served(path);
    if (!detail::decoderSafe(served.stream()))
        throw std::runtime_error("File is NULL : " + quoted(path));
    served.rewind();

    // The decoder always yields the top row first; the flip is done by the copy into this
    // buffer's own array below, which costs nothing over the copy itself, where the decoder
    // would swap every row in place first. The decoder's own flip setting stays off.
    int width = 0;
    int height = 0;
    int channels = 0;
    const stbi_io_callbacks callbacks{detail::ServedFile::read, detail::ServedFile::skip,
                                      detail::ServedFile::eof};
    const std::unique_ptr<stbi_uc, ImageDeleter> image(
        stbi_load_from_callbacks(&callbacks, &served, &width, &height, &channels, 0));
    // The decoder accepts a PNM header of zero rows or columns; no other kind has an image
    // without pixels, and neither does this class.
    if (!image || width <= 0 || height <= 0)
        throw std::runtime_error("File is NULL : " + quoted(path));

    const auto rows = static_cast<std::size_t>(height);
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // Row by row into reserved memory: nothing is written twice, as zero-filling first would.
    std::vector<std::uint8_t> decoded;
    decoded.reserve(rows * row);
    for (std::size_t i = 0; i < rows; ++i) {
        const stbi_uc* from = image.get() + (flip ? rows - 1 - i : i) * row;
        decoded.insert(decoded.end(), from, from + row);
    }
    pixelFormat = formatOf(channels);
    imageWidth = static_cast<std::uint32_t>(width);
    imageHeight = static_cast<std::uint32_t>(height);
    pixels = std::move(decoded);
}

void TextureBuffer::free() {
    imageWidth = 0;
    imageHeight = 0;
    pixelFormat = GL_RED;
    std::vector<std::uint8_t>().swap(pixels);
}

TextureBuffer::TextureBuffer(std::uint32_t width, std::uint32_t height, GLenum format,
                             std::vector<std::uint8_t> bytes)
    : imageWidth(width)
    , imageHeight(height)
    , pixelFormat(format)
    , pixels(std::move(bytes)) {}

void TextureBuffer::save(const std::filesystem::path& path, bool flip) const {
    detail::writeImageFile(*this, path, flip);
}

namespace detail {

DecodedFloats decodeFloats(const std::filesystem::path& path, bool flip) {
    const auto status = std::filesystem::status(path);
    if (std::filesystem::is_directory(status) || !std::filesystem::exists(status))
        throw std::runtime_error("Cannot load file : " + quoted(path));
    ServedFile served(path);
    if (!decoderSafe(served.stream()))
        throw std::runtime_error("File is NULL : " + quoted(path));
    served.rewind();

    int width = 0;
    int height = 0;
    int channels = 0;
    const stbi_io_callbacks callbacks{detail::ServedFile::read, detail::ServedFile::skip,
                                      detail::ServedFile::eof};
    const std::unique_ptr<float, void (*)(void*)> image(
        stbi_loadf_from_callbacks(&callbacks, &served, &width, &height, &channels, 0),
        stbi_image_free);
    if (!image || width <= 0 || height <= 0)
        throw std::runtime_error("File is NULL : " + quoted(path));

    const auto rows = static_cast<std::size_t>(height);
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    DecodedFloats decoded{static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height),
                          formatOf(channels),
                          {}};
    decoded.values.reserve(rows * row);
    for (std::size_t i = 0; i < rows; ++i) {
        const float* from = image.get() + (flip ? rows - 1 - i : i) * row;
        decoded.values.insert(decoded.values.end(), from, from + row);
    }
    return decoded;
}

std::optional<std::vector<std::uint8_t>>
inflateAsDecoder(const std::vector<std::uint8_t>& compressed, std::size_t guess, bool zlibHeader) {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (compressed.empty() || compressed.size() > most || guess == 0 || guess > most)
        return std::nullopt;
    int length = 0;
    const std::unique_ptr<char, decltype(&std::free)> inflated(
        stbi_zlib_decode_malloc_guesssize_headerflag(
            reinterpret_cast<const char*>(compressed.data()), static_cast<int>(compressed.size()),
            static_cast<int>(guess), &length, zlibHeader ? 1 : 0),
        std::free);
    if (!inflated || length < 0)
        return std::nullopt;
    const auto* const begin = reinterpret_cast<const std::uint8_t*>(inflated.get());
    return std::vector<std::uint8_t>(begin, begin + length);
}

} // namespace detail

} // namespace tovra

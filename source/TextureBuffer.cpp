#include <GL/glew.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/TextureBuffer.hpp>

// The decoder is compiled here with internal linkage, so that its symbols and its
// vertical-flip setting cannot clash with a copy that the application links itself.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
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

    // The flip is the decoder's only state and, the decoder being private to this file, only
    // these loads see it. Each sets it before decoding, so a failed load that leaves it on
    // cannot affect the next one; a successful load turns it off again.
    stbi_set_flip_vertically_on_load(flip ? 1 : 0);
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, ImageDeleter> image(
        stbi_load(path.string().c_str(), &width, &height, &channels, 0));
    if (!image)
        throw std::runtime_error("File is NULL : " + quoted(path));

    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> decoded(image.get(), image.get() + count);
    pixelFormat = formatOf(channels);
    imageWidth = static_cast<std::uint32_t>(width);
    imageHeight = static_cast<std::uint32_t>(height);
    pixels = std::move(decoded);
    stbi_set_flip_vertically_on_load(0);
}

void TextureBuffer::free() {
    imageWidth = 0;
    imageHeight = 0;
    pixelFormat = GL_RED;
    std::vector<std::uint8_t>().swap(pixels);
}

} // namespace tovra

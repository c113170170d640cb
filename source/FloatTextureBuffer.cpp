/*
 * Holds a floating-point image in memory, either from given values or decoded from a file. The
 * constructor enforces that the number of values is width x height x channels.
 */
#include <GL/glew.h>

#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/FloatTextureBuffer.hpp>

#include "detail/PixelFormat.hpp"
#include "image/Load.hpp"

namespace tovra {

FloatTextureBuffer::FloatTextureBuffer(std::uint32_t width, std::uint32_t height, GLenum format,
                                       std::vector<float> values)
    : imageWidth(width)
    , imageHeight(height)
    , pixelFormat(format)
    , values(std::move(values)) {
    const auto channels = static_cast<std::size_t>(detail::channelsOf(format));
    if (channels == 0)
        throw std::invalid_argument("FloatTextureBuffer format " + std::to_string(format) +
                                    " is not GL_RED, GL_RG, GL_RGB or GL_RGBA");
    // Widened before multiplying, so that 32-bit sides do not wrap. A 4 x 2 GL_RGB image needs 24
    // values.
    const std::size_t expected = std::size_t{width} * height * channels;
    // this-> matters: the parameter of the same name has already been moved from.
    if (this->values.size() != expected)
        throw std::invalid_argument("FloatTextureBuffer of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels needs " +
                                    std::to_string(expected) + " values, not " +
                                    std::to_string(this->values.size()));
}

std::size_t FloatTextureBuffer::channels() const {
    return static_cast<std::size_t>(detail::channelsOf(pixelFormat));
}

void FloatTextureBuffer::load(const std::filesystem::path& path, bool flip) {
    // Decoded in full before a member changes, so an exception while loading keeps the old image.
    detail::Decoded<float> decoded = detail::loadFloats(path, flip);
    imageWidth = decoded.width;
    imageHeight = decoded.height;
    pixelFormat = detail::formatOfChannels(decoded.channels);
    values = std::move(decoded.values);
}

} // namespace tovra

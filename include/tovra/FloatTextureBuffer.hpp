#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tovra {

/// A CPU-side image of float channels, linear light: what an HDR file holds, or what a
/// program computes, for a floating-point texture (`Texture::store(buffer, GL_RGB16F)`). It
/// makes no GL call. Pixels are width × height of the format's channel count (GL_RED, GL_RG,
/// GL_RGB, GL_RGBA: one to four), rows tightly packed, in the order given or decoded.
///
/// A value type: copies copy the values; a moved-from buffer holds no values (`empty()`).
class FloatTextureBuffer {
public:
    /// Width 0, height 0, format GL_RED, no values.
    FloatTextureBuffer() = default;
    /// Takes the values of width × height pixels of `format`. Throws std::invalid_argument
    /// when the format is not GL_RED, GL_RG, GL_RGB or GL_RGBA, or the number of values is not
    /// width × height × its channel count.
    FloatTextureBuffer(std::uint32_t width, std::uint32_t height, GLenum format,
                       std::vector<float> values);

    [[nodiscard]] std::uint32_t width() const { return imageWidth; }
    [[nodiscard]] std::uint32_t height() const { return imageHeight; }
    [[nodiscard]] GLenum format() const { return pixelFormat; }
    [[nodiscard]] const float* data() const { return values.data(); }
    /// The number of floats held.
    [[nodiscard]] std::size_t size() const { return values.size(); }
    [[nodiscard]] bool empty() const { return values.empty(); }
    /// The channels of one pixel: 1 for GL_RED up to 4 for GL_RGBA.
    [[nodiscard]] std::size_t channels() const;

    /// Decodes an image file into floats of its own channel count: a Radiance HDR file as it
    /// is, an 8-bit file turned linear by the decoder (gamma 2.2); with `flip` the bottom row
    /// comes first. Throws exactly what TextureBuffer::load throws for the same file, with the
    /// same checks of malformed files, and leaves the buffer unchanged then.
    void load(const std::filesystem::path& path, bool flip);

private:
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    GLenum pixelFormat = GL_RED;
    std::vector<float> values;
};

} // namespace tovra

// An image from file to texture: a 2048 × 2048 RGBA PNG, made here, decoded with the vertical
// flip and stored with a mipmap chain. The library's TextureBuffer::load and Texture::store
// against stbi_load, glTexImage2D and glGenerateMipmap with the same state calls around them
// in the same order; glFinish before the texture goes, so that the renderer's work counts.
// "image-2048-copied" gives the raw path the copy of the decoded bytes that the library's
// TextureBuffer keeps by design.
#include <GL/glew.h>

#include <cstdint>
#include <fstream>
#include <stb/stb_image.h>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Bench.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tovra::bench {

namespace {

constexpr int side = 2048;

/// The next value of a xorshift sequence: the pictures' grain, the same in every run.
std::uint32_t next(std::uint32_t& noise) {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise;
}

/// Written once per process: smooth gradients, a pattern and a little noise, so that it
/// compresses and decodes roughly as a painted texture does, not as a flat colour.
const std::filesystem::path& picture() {
    static const std::filesystem::path file = [] {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
        std::uint32_t noise = 2463534242U;
        std::size_t at = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const auto grain = static_cast<int>(next(noise) & 15U);
                pixels[at++] = static_cast<std::uint8_t>((x / 8 + grain) & 255);
                pixels[at++] = static_cast<std::uint8_t>((y / 8 + grain) & 255);
                pixels[at++] = static_cast<std::uint8_t>(((x ^ y) & 255) / 2 + grain);
                pixels[at++] = static_cast<std::uint8_t>(255 - ((x + y) / 16 & 63));
            }
        }
        const std::filesystem::path made = scratch() / "picture-2048.png";
        if (stbi_write_png(made.c_str(), side, side, 4, pixels.data(), side * 4) == 0)
            throw std::runtime_error("Cannot write " + made.string());
        return made;
    }();
    return file;
}

/// The same size with a palette of 200 entries (fewer than the 256 an 8-bit index can name,
/// as in most such files, so that the library checks every index before decoding): the
/// indices are written as an 8-bit grey PNG, which then gets colour type 3 and a PLTE chunk.
const std::filesystem::path& palettePicture() {
    static const std::filesystem::path file = [] {
        constexpr int entries = 200;
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(side) * side);
        std::uint32_t noise = 2463534242U;
        std::size_t at = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                indices[at++] =
                    static_cast<std::uint8_t>((x / 16 + y / 16 + (next(noise) & 3U)) % entries);
            }
        }
        int length = 0;
        unsigned char* grey = stbi_write_png_to_mem(indices.data(), side, side, side, 1, &length);
        if (grey == nullptr)
            throw std::runtime_error("Cannot encode the palette picture");
        std::string bytes(reinterpret_cast<const char*>(grey), static_cast<std::size_t>(length));
        STBIW_FREE(grey);

        // IHDR: 8 bytes of signature, 8 of length and type, colour type at the tenth byte of
        // its data. A chunk's CRC covers its type and data.
        const auto crc = [](std::string& chunk) {
            const unsigned value = stbiw__crc32(reinterpret_cast<unsigned char*>(chunk.data()),
                                                static_cast<int>(chunk.size()));
            for (int shift = 24; shift >= 0; shift -= 8)
                chunk += static_cast<char>((value >> shift) & 255U);
        };
        bytes[8 + 8 + 9] = 3;
        std::string header = bytes.substr(8 + 4, 4 + 13);
        crc(header);
        bytes.replace(8 + 4, 4 + 13 + 4, header);
        std::string palette("\0\0\x02\x58PLTE", 8); // 600 bytes
        for (int i = 0; i < entries; ++i) {
            palette += static_cast<char>(i);
            palette += static_cast<char>(255 - i);
            palette += static_cast<char>((i * 7) & 255);
        }
        std::string chunk = palette.substr(4);
        crc(chunk);
        bytes.insert(8 + 25, palette.substr(0, 4) + chunk);

        const std::filesystem::path made = scratch() / "palette-2048.png";
        std::ofstream out(made, std::ios::binary);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            throw std::runtime_error("Cannot write " + made.string());
        return made;
    }();
    return file;
}

/// With `copied`, the raw path also copies the decoded bytes into an array of its own before
/// the upload, as TextureBuffer::load must: what the library costs beside that copy. Without
/// `mipmaps`, neither path builds the mipmap chain (the library through `setMipmapping`).
template <bool copied, bool mipmaps = true, const std::filesystem::path& (*source)() = picture>
void image(benchmark::State& state, Clock clock) {
    const std::filesystem::path& file = source();
    const auto lib = [&] {
        TextureBuffer image;
        image.load(file, true);
        Texture texture(0, GL_TEXTURE_2D);
        texture.setMipmapping(mipmaps);
        texture.store(image);
        glFinish();
    };
    const auto raw = [&] {
        stbi_set_flip_vertically_on_load(1);
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 0);
        if (pixels == nullptr)
            throw std::runtime_error("stbi_load failed");
        stbi_set_flip_vertically_on_load(0);
        std::vector<std::uint8_t> copy;
        if constexpr (copied) {
            const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               static_cast<std::size_t>(channels);
            copy.assign(pixels, pixels + bytes);
            stbi_image_free(pixels);
            pixels = copy.data();
        }

        // Texture(0, GL_TEXTURE_2D), then store: a new name, level 0 with rows packed
        // tightly and its size read back, the first name deleted, the mipmap chain (when the
        // case has one), the wrap and filter defaults.
        GLuint first = 0;
        glGenTextures(1, &first);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        GLint made = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &made);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &made);
        glDeleteTextures(1, &first);
        if constexpr (mipmaps)
            glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFinish();

        glDeleteTextures(1, &texture);
        if constexpr (!copied)
            stbi_image_free(pixels);
    };
    alternate(state, clock, 1, lib, raw);
    checkGL(state);
}

void addPairs() {
    pair("image-2048", 1.05, Clock::Real, image<false>);
    pair("image-2048-copied", 1.05, Clock::Real, image<true>);
    pair("image-2048-no-mipmaps", 1.05, Clock::Real, image<false, false>);
    // The library checks every index first: one more inflation of the data (docs/performance.md).
    pair("image-2048-palette", 1.6, Clock::Real, image<false, true, palettePicture>);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

// A rendered frame out to a file: the colour attachment of a 1200 × 720 frame buffer read back
// and written as a PNG, upright. The library's FrameBuffer::read and TextureBuffer::save
// against glReadPixels and stbi_write_png, with the pack alignment set and put back around the
// read as both must. The frame buffer holds a picture of gradients, a pattern and a little
// noise, so that the PNG encoder works as it does on a rendered scene, not on a flat colour.
#include <GL/glew.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Bench.hpp"

// The raw path's own encoder, as an application would compile it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tovra::bench {

namespace {

/// Fills the frame buffer's colour texture with the picture.
void paint(const FrameBuffer& target) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(windowWidth) * windowHeight * 3);
    std::uint32_t noise = 2463534242U;
    std::size_t at = 0;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const auto grain = static_cast<int>(noise & 7U);
            pixels[at++] = static_cast<std::uint8_t>((x / 5 + grain) & 255);
            pixels[at++] = static_cast<std::uint8_t>((y / 3 + grain) & 255);
            pixels[at++] = static_cast<std::uint8_t>(((x ^ y) & 255) / 2 + grain);
        }
    glBindTexture(GL_TEXTURE_2D, target.texture().identifier());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE,
                    pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readSave(benchmark::State& state, Clock clock) {
    const FrameBuffer target(windowWidth, windowHeight);
    paint(target);
    FrameBuffer::BindDefaultFrameBuffer();
    const std::filesystem::path libFile = scratch() / "read-lib.png";
    const std::filesystem::path rawFile = scratch() / "read-raw.png";

    const auto lib = [&] {
        target.read().save(libFile, true);
    };
    const auto raw = [&] {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(windowWidth) * windowHeight * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.identifier());
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        stbi_flip_vertically_on_write(1);
        const int written = stbi_write_png(rawFile.c_str(), windowWidth, windowHeight, 4,
                                           pixels.data(), windowWidth * 4);
        stbi_flip_vertically_on_write(0);
        if (written == 0)
            throw std::runtime_error("stbi_write_png failed");
    };
    alternate(state, clock, 1, lib, raw);
    checkGL(state);
    if (slurp(libFile) != slurp(rawFile))
        state.SkipWithError("the two paths wrote different files");
}

void addPairs() {
    pair("read-save-1200x720", 1.05, Clock::Real, readSave);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

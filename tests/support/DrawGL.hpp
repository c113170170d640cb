#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/Source.hpp>

#include "Files.hpp"

// Drawing in the tests: programs made from GLSL text and a small offscreen colour target whose
// pixels are read back.
namespace tovra::test::draw {

/// A linked program of the two stages' text, written to files in `dir`.
inline void linkProgram(Program& program, const TempDir& dir, const std::string& name,
                        const std::string& vertex, const std::string& fragment) {
    writeFile(dir / (name + ".vert"), vertex);
    writeFile(dir / (name + ".frag"), fragment);
    const Source vertexStage(dir / (name + ".vert"), Source::VERTEX);
    const Source fragmentStage(dir / (name + ".frag"), Source::FRAGMENT);
    program << vertexStage;
    program << fragmentStage;
    program.link();
}

using Pixel = std::array<std::uint8_t, 4>;

/// A framebuffer with one RGBA8 colour renderbuffer of `width` × `height`, bound while it
/// lives (with its viewport); the default framebuffer and the viewport are bound back after.
class Target {
public:
    Target(int width, int height)
        : width(width)
        , height(height) {
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~Target() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    [[nodiscard]] bool complete() const {
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    /// Every pixel, bottom row first.
    [[nodiscard]] std::vector<Pixel> pixels() const {
        std::vector<Pixel> read(static_cast<std::size_t>(width * height));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        return read;
    }

    const int width;
    const int height;

private:
    GLuint framebuffer = 0;
    GLuint colour = 0;
    std::array<GLint, 4> viewport{};
};

} // namespace tovra::test::draw

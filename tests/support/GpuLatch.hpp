#pragma once

#include <GL/glew.h>

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>

#include "ScreenTriangle.hpp"

namespace tovra::test {

/// Holds the GPU on one draw until the test lets it go, so that a fence or query issued after
/// `hold()` is provably not yet reached: the draw's one fragment spins until it reads a word
/// that the CPU sets in `release()` through a persistent coherent mapping. The renderer
/// rasterises on threads of its own, so the calling thread stays free. As a safety net against
/// a driver that does not see the word change, the fragment gives up after 2^30 turns (seconds
/// of spinning, far longer than a test takes from `hold` to `release`).
///
/// Between `hold` and `release`, make no call that waits for the draw (a read of pixels, a map
/// of a buffer it uses, glFinish). Leaves the framebuffer, program and buffer bindings it
/// changes as they were.
class GpuLatch {
public:
    GpuLatch()
        : spinner(R"(#version 430 core
layout(std430, binding = 7) coherent buffer Latch { uint open; };
out vec4 colour;
void main() {
    uint turns = 0u;
    while (atomicAdd(open, 0u) == 0u && turns < 1073741824u)
        ++turns;
    colour = vec4(1.0);
})") {
        glGenBuffers(1, &word);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, word);
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_SHADER_STORAGE_BUFFER, sizeof(std::uint32_t), nullptr, flags);
        mapped = static_cast<std::uint32_t*>(
            glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, sizeof(std::uint32_t), flags));
        EXPECT_NE(mapped, nullptr);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        GLint previous = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colour);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    ~GpuLatch() {
        release();
        glFinish();
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, word);
        glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        glDeleteBuffers(1, &word);
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &framebuffer);
    }
    GpuLatch(const GpuLatch&) = delete;
    GpuLatch& operator=(const GpuLatch&) = delete;

    /// Queues the spinning draw and flushes it to the renderer.
    void hold() {
        *mapped = 0;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        GLint previous = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 7, word);
        spinner.draw(1, 1);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 7, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glFlush();
    }
    /// Lets the held draw finish.
    void release() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *mapped = 1;
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }

private:
    ScreenTriangle spinner;
    GLuint word = 0;
    std::uint32_t* mapped = nullptr;
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

} // namespace tovra::test

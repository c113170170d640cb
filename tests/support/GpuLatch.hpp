#pragma once

#include <GL/glew.h>

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>

namespace tovra::test {

/// Holds the GPU on one draw until the test lets it go, so that a fence or query issued after
/// `hold()` is provably not yet reached. The draw puts 10,000 blended triangles on one pixel,
/// whose fragments the renderer shades one after the other on one of its threads, each
/// counting up a word with atomic adds until the CPU sets the word's top bit in `release()`
/// through a persistent coherent mapping. The renderer ends any shader loop after 65535 turns
/// and drops a triangle hidden by an opaque one, hence the many blended fragments: together
/// they count up to 6 * 10^8 (about 2 s here, more under load), the safety net should a driver
/// never see the bit. Once it is set, each remaining fragment ends after one add. The renderer
/// rasterises on threads of its own, so the calling thread stays free.
///
/// Between `hold` and `release`, make no call that waits for the draw (a read of pixels, a map
/// of a buffer it uses, glFinish). Leaves the framebuffer, program, vertex array, buffer
/// bindings, blending and viewport it changes as they were.
class GpuLatch {
public:
    GpuLatch() {
        program = glCreateProgram();
        attach(GL_VERTEX_SHADER, R"(#version 330 core
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
})");
        attach(GL_FRAGMENT_SHADER, R"(#version 430 core
layout(std430, binding = 7) coherent buffer Latch { uint word; };
out vec4 colour;
void main() {
    for (uint turns = 0u; turns < 60000u && (atomicAdd(word, 1u) & 0x80000000u) == 0u; ++turns) {
    }
    colour = vec4(1.0);
})");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << "the latch's program does not link";
        glGenVertexArrays(1, &vertexArray);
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
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    GpuLatch(const GpuLatch&) = delete;
    GpuLatch& operator=(const GpuLatch&) = delete;

    /// Queues the spinning draw; what comes next is flushed with it.
    void hold() {
        *mapped = 0;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        GLint previous[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous[0]);
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous[1]);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous[2]);
        glGetIntegerv(GL_SHADER_STORAGE_BUFFER_BINDING, &previous[3]);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, 1, 1);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 7, word);
        // Blended, so that the renderer keeps every triangle instead of only the last one
        // that covers the pixel.
        const GLboolean blending = glIsEnabled(GL_BLEND);
        glEnable(GL_BLEND);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 10000);
        if (blending == GL_FALSE)
            glDisable(GL_BLEND);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 7, 0);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(previous[3]));
        glBindVertexArray(static_cast<GLuint>(previous[2]));
        glUseProgram(static_cast<GLuint>(previous[1]));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous[0]));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    /// Lets the held draw finish.
    void release() { std::atomic_ref<std::uint32_t>(*mapped).fetch_or(0x80000000u); }

private:
    void attach(GLenum stage, const char* text) const {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }

    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint word = 0;
    std::uint32_t* mapped = nullptr;
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

} // namespace tovra::test

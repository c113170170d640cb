// The resolve of a multisampled target: FrameBuffer::blitTo beside glBlitFramebuffer between
// the same two framebuffers, at the demo's size; glFinish ends each, so that the renderer's
// work is inside the time. The G-buffer frame of examples/deferred.cpp (three attachments of
// mixed formats filled by one full-window pass) beside the same GL written by hand. A picking
// read: FrameBuffer::readId beside glReadPixels of one pixel
// of the same ID attachment.
#include <GL/glew.h>

#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"
#include "RawGL.hpp"

namespace tovra::bench {

namespace {

// Both paths blit between the same two framebuffers, so they differ only in who issues the GL
// calls. The clear that fills the source has no bind before it: it lands on whatever framebuffer
// is bound once the multisampled target has been constructed, so it has to stay ahead of the
// second target's construction.
void resolve(benchmark::State& state, Clock clock) {
    FrameBuffer multisampled(windowWidth, windowHeight, {.colour = GL_RGBA16F, .samples = 4});
    // Blue is 2.0 on purpose of the format: GL_RGBA16F stores it as it is, where an 8-bit
    // normalised format would clamp it to 1.0.
    glClearColor(0.25f, 0.5f, 2.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    FrameBuffer resolved(windowWidth, windowHeight, {.colour = GL_RGBA16F});
    FrameBuffer::BindDefaultFrameBuffer();
    // The names are fetched once, outside the lambdas, so the raw path is timed on GL calls alone.
    const GLuint from = multisampled.identifier();
    const GLuint to = resolved.identifier();
    alternate(
        state, clock, 1,
        [&] {
            multisampled.blitTo(resolved);
            glFinish();
        },
        [&] {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
            // GL refuses a blit from a multisampled source unless both rectangles have the same
            // size, so the two targets must keep equal dimensions.
            glBlitFramebuffer(0, 0, windowWidth, windowHeight, 0, 0, windowWidth, windowHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // GL_FRAMEBUFFER sets the read and the draw binding together, so this one call undoes
            // both binds above.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glFinish();
        });
    // The clear colour is context state shared with the benchmarks that run later; this puts back
    // GL's initial value.
    glClearColor(0, 0, 0, 0);
    checkGL(state);
}

void readId(benchmark::State& state, Clock clock) {
    FrameBuffer ids(windowWidth, windowHeight,
                    {.colours = std::vector<GLenum>{GL_RGBA8, GL_R32UI}});
    // Gives attachment 1 a known ID, so each read on either path should add 77 to the sum.
    ids.clear(1, glm::uvec4(77, 0, 0, 0));
    FrameBuffer::BindDefaultFrameBuffer();
    const GLuint name = ids.identifier();
    std::uint32_t seen = 0;
    alternate(
        state, clock, 64, [&] { seen += ids.readId(600, 360, 1); },
        [&] {
            GLuint value = 0;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
            glReadBuffer(GL_COLOR_ATTACHMENT1);
            // An integer attachment must be read with an integer format: GL_RED in place of
            // GL_RED_INTEGER would raise an error. The read goes to client memory, so it returns
            // only once the value is there, and no glFinish is needed.
            glReadPixels(600, 360, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_INT, &value);
            // The read buffer belongs to the framebuffer object, so it has to be put back while
            // that object is still bound. After the unbind the call would address the default
            // framebuffer, which has no colour attachments.
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            seen += value;
        });
    benchmark::DoNotOptimize(seen);
    checkGL(state);
}

// Two triangles over the window: position, then texture coordinate.
const std::vector<float> screenQuad{
    -1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f,  1.0f, 1.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f,  1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f,
};

// Each path runs the same two shader files over the same six vertices into the same framebuffer;
// only the vertex array, buffer and program objects are separate.
void gBufferFrame(benchmark::State& state, Clock clock) {
    const auto shaders = assets().parent_path() / "examples" / "assets" / "shaders";
    FrameBuffer gBuffer(windowWidth, windowHeight,
                        {.colours = std::vector<GLenum>{GL_RGBA16F, GL_SRGB8_ALPHA8, GL_R32UI}});
    // The cast makes this a floating-point division: 1200 / 720 gives about 1.667, where integers
    // would give 1.
    const glm::vec2 aspect(static_cast<float>(windowWidth) / windowHeight, 1.0f);
    const VertexArray array(false);
    const VerticeBuffer screen(array, {layout::VEC2, layout::VEC2}, screenQuad, EditMode::STATIC);
    const Program geometry(shaders / "screen.vert", shaders / "deferred-gbuffer.frag");

    GLuint rawArray = 0;
    GLuint rawBuffer = 0;
    glGenVertexArrays(1, &rawArray);
    glBindVertexArray(rawArray);
    glGenBuffers(1, &rawBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, rawBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(screenQuad.size() * sizeof(float)),
                 screenQuad.data(), GL_STATIC_DRAW);
    // A vertex is four floats, 16 bytes: position at offset 0, texture coordinate at offset 8. The
    // 24 floats of the quad therefore make the six vertices drawn below.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(1);
    glBindVertexArray(0);
    const GLuint rawGeometry =
        rawProgram(shaders / "screen.vert", shaders / "deferred-gbuffer.frag");
    const GLint aspectAt = glGetUniformLocation(rawGeometry, "aspect");
    const GLuint target = gBuffer.identifier();
    // The viewport is context state, not part of a framebuffer, so the raw path can rely on this
    // one call for every frame.
    glViewport(0, 0, windowWidth, windowHeight);
    alternate(
        state, clock, 1,
        [&] {
            gBuffer.bind();
            geometry.use();
            geometry.setUniform("aspect", aspect);
            screen.draw();
            glFinish();
        },
        [&] {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glUseProgram(rawGeometry);
            glUniform2f(aspectAt, aspect.x, aspect.y);
            glBindVertexArray(rawArray);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            glFinish();
        });
    // GL only marks a program for deletion while it is in use, so it is released first.
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteProgram(rawGeometry);
    glDeleteBuffers(1, &rawBuffer);
    glDeleteVertexArrays(1, &rawArray);
    FrameBuffer::BindDefaultFrameBuffer();
    checkGL(state);
}

// The number is the highest ratio of library to raw time that still meets the goal: at 1.05 a raw
// time of 100 allows the library 105.
void addPairs() {
    pair("resolve-1200x720x4", 1.05, Clock::Real, resolve);
    pair("read-id-1px", 1.05, Clock::Cpu, readId);
    pair("gbuffer-frame-1200x720", 1.02, Clock::Real, gBufferFrame);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

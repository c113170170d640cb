// The resolve of a multisampled target: FrameBuffer::blitTo beside glBlitFramebuffer between
// the same two framebuffers, at the demo's size; glFinish ends each, so that the renderer's
// work is inside the time. A picking read: FrameBuffer::readId beside glReadPixels of one pixel
// of the same ID attachment.
#include <GL/glew.h>

#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

#include <tovra/FrameBuffer.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

void resolve(benchmark::State& state, Clock clock) {
    FrameBuffer multisampled(windowWidth, windowHeight, {.colour = GL_RGBA16F, .samples = 4});
    glClearColor(0.25f, 0.5f, 2.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    FrameBuffer resolved(windowWidth, windowHeight, {.colour = GL_RGBA16F});
    FrameBuffer::BindDefaultFrameBuffer();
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
            glBlitFramebuffer(0, 0, windowWidth, windowHeight, 0, 0, windowWidth, windowHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glFinish();
        });
    glClearColor(0, 0, 0, 0);
    checkGL(state);
}

void readId(benchmark::State& state, Clock clock) {
    FrameBuffer ids(windowWidth, windowHeight,
                    {.colours = std::vector<GLenum>{GL_RGBA8, GL_R32UI}});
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
            glReadPixels(600, 360, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_INT, &value);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            seen += value;
        });
    benchmark::DoNotOptimize(seen);
    checkGL(state);
}

void addPairs() {
    pair("resolve-1200x720x4", 1.05, Clock::Real, resolve);
    pair("read-id-1px", 1.05, Clock::Cpu, readId);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

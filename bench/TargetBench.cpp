// The resolve of a multisampled target: FrameBuffer::blitTo beside glBlitFramebuffer between
// the same two framebuffers, at the demo's size; glFinish ends each, so that the renderer's
// work is inside the time.
#include <GL/glew.h>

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

void addPairs() {
    pair("resolve-1200x720x4", 1.05, Clock::Real, resolve);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

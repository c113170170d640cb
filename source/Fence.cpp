/*
 * Wraps a GL sync object that signals once the commands issued before it have completed. The CPU
 * can block on it with wait or poll it with signaled, and waitOnGpu makes the GL server wait
 * instead. wait and signaled share the flushed flag.
 */
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/Fence.hpp>

#include "detail/GLVersion.hpp"

namespace tovra {

Fence::Fence() {
    // The function pointer is null when GLEW loaded no such entry point.
    if (glFenceSync == nullptr || !detail::contextHas(3, 2, "GL_ARB_sync"))
        throw std::runtime_error(
            "Fence: the context has neither GL 3.2 nor GL_ARB_sync (or no context is current)");
    sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (sync == nullptr)
        throw std::runtime_error(
            "Fence got no sync object from glFenceSync: no current OpenGL context on this thread?");
}

Fence::~Fence() {
    if (sync != nullptr)
        glDeleteSync(sync);
}

Fence::Fence(Fence&& other) noexcept
    : sync(std::exchange(other.sync, nullptr))
    , flushed(other.flushed) {}

Fence& Fence::operator=(Fence&& other) noexcept {
    if (this != &other) {
        if (sync != nullptr)
            glDeleteSync(sync);
        sync = std::exchange(other.sync, nullptr);
        flushed = other.flushed;
    }
    return *this;
}

void Fence::require(const char* operation) const {
    if (sync == nullptr)
        throw std::logic_error(std::string("Fence::") + operation +
                               ": the fence holds no sync object (moved from)");
}

Fence::Status Fence::wait(std::chrono::nanoseconds timeout) const {
    require("wait");
    // Without the clamp, -1 ns would become the largest unsigned timeout instead of a plain poll.
    const auto nanoseconds = static_cast<GLuint64>(std::max<std::int64_t>(timeout.count(), 0));
    // An unflushed fence might never signal, so the first wait asks for the flush.
    const GLenum result =
        glClientWaitSync(sync, flushed ? 0 : GL_SYNC_FLUSH_COMMANDS_BIT, nanoseconds);
    flushed = true;
    switch (result) {
    case GL_ALREADY_SIGNALED:
    case GL_CONDITION_SATISFIED:
        return Status::SIGNALED;
    case GL_TIMEOUT_EXPIRED:
        return Status::TIMEOUT;
    default:
        throw std::runtime_error("Fence::wait: glClientWaitSync failed (GL_WAIT_FAILED)");
    }
}

void Fence::waitOnGpu() const {
    require("waitOnGpu");
    glWaitSync(sync, 0, GL_TIMEOUT_IGNORED);
}

bool Fence::signaled() const {
    require("signaled");
    GLint status = GL_UNSIGNALED;
    glGetSynciv(sync, GL_SYNC_STATUS, 1, nullptr, &status);
    if (status == GL_SIGNALED)
        return true;
    // One flush is enough to let a polling loop end.
    if (!flushed) {
        glFlush();
        flushed = true;
    }
    return false;
}

} // namespace tovra

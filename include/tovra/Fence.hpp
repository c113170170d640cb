#pragma once

#include <GL/glew.h>

#include <chrono>

namespace tovra {

/// A GL sync object: a point in the command stream that the GPU signals once every command
/// before it has completed. Guards memory the GPU may still read or write (a region of a
/// persistently mapped buffer, a pixel-pack buffer being filled) without waiting for the
/// whole pipeline as glFinish does.
///
///     tovra::Fence drawn;                    // after the draws that read the region
///     if (drawn.wait(std::chrono::milliseconds(5)) == tovra::Fence::Status::TIMEOUT) ...
///
/// Needs GL 3.2 or GL_ARB_sync. Not copyable; a moved-from fence holds no sync object, says
/// so with `valid()`, and its operations throw std::logic_error. Error texts: docs/errors.md.
class Fence {
public:
    enum class Status {
        SIGNALED,
        TIMEOUT,
    };

    /// Inserts the fence with glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE). The commands before
    /// it are flushed by the first `wait` or `signaled` that finds it unsignalled, as GL
    /// requires for a wait to end. Throws std::runtime_error when the context has neither GL
    /// 3.2 nor GL_ARB_sync, or GL gives no sync object (no current context).
    Fence();
    /// Deletes the sync object (glDeleteSync); a GPU still to reach it is not waited for.
    ~Fence();

    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;
    Fence(Fence&& other) noexcept;
    /// Deletes this fence's sync object, then takes the other's.
    Fence& operator=(Fence&& other) noexcept;

    /// Blocks the calling thread until the fence is signalled or `timeout` has passed
    /// (glClientWaitSync; a negative timeout counts as 0, which only polls). Throws
    /// std::runtime_error when GL reports the wait failed, std::logic_error when moved from.
    [[nodiscard]] Status wait(std::chrono::nanoseconds timeout) const;
    /// Makes the GPU wait for the fence before the commands issued after this call
    /// (glWaitSync); returns at once. Throws std::logic_error when moved from.
    void waitOnGpu() const;
    /// Whether the fence was signalled, without blocking (glGetSynciv GL_SYNC_STATUS).
    /// Throws std::logic_error when moved from.
    [[nodiscard]] bool signaled() const;

    /// False for a moved-from fence.
    [[nodiscard]] bool valid() const { return sync != nullptr; }
    [[nodiscard]] GLsync handle() const { return sync; }

private:
    void require(const char* operation) const;

    GLsync sync = nullptr;
    // GL ends a wait only for a fence that reached the GPU: the first unsignalled answer flushes.
    mutable bool flushed = false;
};

} // namespace tovra

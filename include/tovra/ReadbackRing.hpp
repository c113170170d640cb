#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <tovra/Fence.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/TextureBuffer.hpp>

namespace tovra {

class FrameBuffer;

/// Reads frames back without waiting for them: a ring of pixel-pack buffers, each filled by a
/// queued `glReadPixels` and guarded by a fence, so that the read of frame n is taken while
/// frames n + 1 ... are drawn. The buffers are made once and kept, so a capture loop makes no
/// GL allocation per frame once each buffer has held a frame of its size.
///
///     tovra::ReadbackRing ring(3);
///     for (int frame = 0; frame < 300; ++frame) {
///         // ... draw into target ...
///         if (ring.inFlight() == ring.frames())
///             ring.pop()->save(name(frame - 3), true);
///         ring.push(target);
///     }
///     while (auto image = ring.pop()) ...
///
/// Owns its buffers; not copyable; a moved-from ring holds none and refuses `push`.
/// Error texts: docs/errors.md.
class ReadbackRing {
public:
    /// Makes `frames` buffer names (glGenBuffers); their storage comes with the first read.
    /// Throws std::invalid_argument for 0 frames, std::runtime_error when GL gives no names.
    explicit ReadbackRing(std::size_t frames);
    ~ReadbackRing();

    ReadbackRing(const ReadbackRing&) = delete;
    ReadbackRing& operator=(const ReadbackRing&) = delete;
    ReadbackRing(ReadbackRing&& other) noexcept;
    /// Deletes this ring's buffers (reads in flight are dropped), then takes the other's.
    ReadbackRing& operator=(ReadbackRing&& other) noexcept;

    /// Queues the read of `target`'s colour attachment 0 as GL_RGBA bytes, as `read()`
    /// converts them, into the next free buffer, and a fence after it; returns at once. The
    /// buffer's store is made again only when the target is larger than any frame it held.
    /// Leaves bindings, read buffer and pack state as they were. Throws std::logic_error, with
    /// nothing queued, when `frames()` reads are already in flight, for a multisampled or
    /// moved-from target and for a moved-from ring.
    void push(const FrameBuffer& target);
    /// The oldest read in flight, bottom row first as `read()` gives it, after waiting for
    /// its fence; its buffer is free again. Empty when no read is in flight.
    [[nodiscard]] std::optional<TextureBuffer> pop();

    /// Reads pushed and not yet popped.
    [[nodiscard]] std::size_t inFlight() const { return count; }
    /// How many reads can be in flight at once.
    [[nodiscard]] std::size_t frames() const { return slots.size(); }

private:
    struct Slot {
        GLuint buffer = 0;
        std::size_t capacity = 0;
        std::optional<Fence> done;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    void release() noexcept;

    std::vector<Slot> slots;
    std::size_t oldest = 0;
    std::size_t count = 0;
    OwnerContext madeIn; // where the buffers are deleted
};

} // namespace tovra

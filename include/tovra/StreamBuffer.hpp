#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include <tovra/Fence.hpp>
#include <tovra/OwnerContext.hpp>

namespace tovra {

/// What `StreamBuffer<T>` does with bytes, whatever T is; see there.
class StreamBufferBytes {
public:
    /// How the data reaches the GPU: through a persistent coherent mapping, or, where the
    /// context lacks buffer storage, by orphaning and uploading each region.
    enum class Mode {
        PERSISTENT,
        ORPHANING,
    };

    ~StreamBufferBytes();
    StreamBufferBytes(const StreamBufferBytes&) = delete;
    StreamBufferBytes& operator=(const StreamBufferBytes&) = delete;
    StreamBufferBytes(StreamBufferBytes&& other) noexcept;
    /// Deletes this buffer (without waiting for the GPU: GL keeps what draws still read),
    /// then takes the other's.
    StreamBufferBytes& operator=(StreamBufferBytes&& other) noexcept;

    /// The GL buffer, for glBindBuffer and vertex attribute pointers. In ORPHANING mode, the
    /// data of the last `next` is uploaded first if it was not yet.
    [[nodiscard]] GLuint identifier() const;
    /// Where the data handed out by the last `next` begins in the buffer, in bytes (0 before
    /// any `next`, and always 0 in ORPHANING mode, whose store is one region). Uploads as
    /// `identifier` does.
    [[nodiscard]] std::size_t offset() const;
    /// Inserts a fence for the region of the last `next`, to be called after the draws that
    /// read it: `next` waits for it before handing the region out again. Does nothing in
    /// ORPHANING mode (GL keeps an orphaned store alive for the draws) but the upload.
    /// Throws std::logic_error when moved from.
    void fence();

    [[nodiscard]] Mode mode() const { return how; }
    [[nodiscard]] std::size_t regions() const { return fences.size(); }

protected:
    /// Makes the buffer: `regions` regions of `capacity` elements of `elementBytes` each, with
    /// glBufferStorage and one glMapBufferRange of them all where the context has GL 4.4 or
    /// GL_ARB_buffer_storage; otherwise one region's store with glBufferData and a copy of it in
    /// client memory. The GL_COPY_WRITE_BUFFER binding is left as it was.
    StreamBufferBytes(std::size_t capacity, std::size_t regions, std::size_t elementBytes);
    /// The room of `count` elements at the start of the next region, after waiting for that
    /// region's fence only.
    [[nodiscard]] void* nextBytes(std::size_t count);
    [[nodiscard]] std::size_t regionBytes() const { return bytesPerRegion; }

private:
    void release() noexcept;
    void upload() const;

    GLuint buffer = 0;
    Mode how = Mode::PERSISTENT;
    std::size_t bytesPerRegion = 0;
    std::size_t elementBytes = 1;
    std::byte* mapped = nullptr;
    std::vector<std::optional<Fence>> fences;
    std::size_t current = 0;
    bool handedOut = false;
    // ORPHANING: what `next` handed out, and how much of it is still to upload.
    std::vector<std::byte> staging;
    mutable std::size_t pending = 0;
    OwnerContext madeIn; // where the buffer is deleted
};

/// A buffer written by the CPU every frame and read by draws, without a stall: immutable
/// storage (glBufferStorage) split into `regions` regions of `capacity` elements, mapped once,
/// persistently and coherently. Each `next` hands out the following region, waiting only for
/// the fence of the draws that last read it; the data is seen by draws issued after the
/// writes, with no unmap or flush.
///
///     tovra::StreamBuffer<Vertex> stream(4096, 3);
///     std::span<Vertex> room = stream.next(count);   // write the frame's vertices here
///     glDrawArrays(GL_TRIANGLES, GLint(stream.first()), GLsizei(count));
///     stream.fence();
///
/// Below GL 4.4 without GL_ARB_buffer_storage it falls back to orphaning: the store is one
/// region, the span is client memory, and the data is uploaded (glBufferData with no data,
/// then glBufferSubData) by the first `identifier`, `offset`, `first`, `fence` or `next` after
/// the writes; `mode()` tells which. Not copyable; a moved-from buffer holds name 0 and refuses
/// `next` and `fence`. Error texts: docs/errors.md.
template <class T>
class StreamBuffer : public StreamBufferBytes {
    static_assert(std::is_trivially_copyable_v<T>, "a GPU buffer holds plain values");

public:
    /// Throws std::invalid_argument for a capacity or region count of 0 or a size beyond
    /// what a GL buffer can hold, std::runtime_error when GL makes no buffer or mapping.
    StreamBuffer(std::size_t capacity, std::size_t regions)
        : StreamBufferBytes(capacity, regions, sizeof(T)) {}

    /// Room for `count` elements in the next region. Throws std::invalid_argument for 0 and
    /// std::length_error for more than `capacity()`, with nothing handed out or waited for.
    [[nodiscard]] std::span<T> next(std::size_t count) {
        return {static_cast<T*>(nextBytes(count)), count};
    }
    /// `offset()` in elements: the first vertex of a glDrawArrays reading the data.
    [[nodiscard]] std::size_t first() const { return offset() / sizeof(T); }
    /// Elements a region holds.
    [[nodiscard]] std::size_t capacity() const { return regionBytes() / sizeof(T); }
};

} // namespace tovra

/*
 * Hands out memory for data that draws read, in one of two modes picked at construction.
 * Persistent mode keeps one mapped store split into regions and walks them as a ring, with a fence
 * per region so that the caller does not write what GL still reads. Orphaning mode collects the
 * writes in staging and sends them to a fresh store at the next call that needs them there. The
 * order of use is nextBytes, filling the memory, identifier and offset for the draw, then fence.
 */
#include <GL/glew.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/StreamBuffer.hpp>

#include "detail/GLVersion.hpp"
#include "detail/PixelPack.hpp"

namespace tovra {

namespace {

/// Binds `buffer` to GL_COPY_WRITE_BUFFER for its lifetime, then binds back what was there.
class CopyWriteBinding {
public:
    // The old binding is read before it is replaced, so the destructor can put it back. When the
    // buffer is already bound, neither end makes a bind call.
    explicit CopyWriteBinding(GLuint buffer)
        : previous(static_cast<GLuint>(detail::integer(GL_COPY_WRITE_BUFFER_BINDING)))
        , buffer(buffer) {
        if (previous != buffer)
            glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    }
    ~CopyWriteBinding() {
        if (previous != buffer)
            glBindBuffer(GL_COPY_WRITE_BUFFER, previous);
    }
    CopyWriteBinding(const CopyWriteBinding&) = delete;
    CopyWriteBinding& operator=(const CopyWriteBinding&) = delete;

private:
    GLuint previous;
    GLuint buffer;
};

// Used for both the store and its mapping, because GL allows a persistent or coherent mapping only
// of a store made with those bits. Coherent lets writes reach GL without an explicit flush.
constexpr GLbitfield persistentFlags =
    GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

} // namespace

StreamBufferBytes::StreamBufferBytes(std::size_t capacity, std::size_t regions,
                                     std::size_t elementBytes)
    : elementBytes(elementBytes) {
    if (capacity == 0 || regions == 0)
        throw std::invalid_argument("StreamBuffer of " + std::to_string(capacity) +
                                    " elements in " + std::to_string(regions) +
                                    " regions: both must be at least 1");
    const auto limit = static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max());
    // Dividing the limit keeps the check itself from overflowing. With a limit of 1000, 16-byte
    // elements and 3 regions the quotient is 20: 20 elements take 960 bytes and pass, 21 would
    // take 1008 and are refused. elementBytes must not be 0 here.
    if (capacity > limit / elementBytes / regions)
        throw std::invalid_argument("StreamBuffer of " + std::to_string(capacity) +
                                    " elements in " + std::to_string(regions) +
                                    " regions: more bytes than a GL buffer can hold");
    bytesPerRegion = capacity * elementBytes;
    fences.resize(regions);
    // The entry point is tested along with the version, as GLEW leaves the pointer null when it
    // could not load the function.
    const bool storage =
        glBufferStorage != nullptr && detail::contextHas(4, 4, "GL_ARB_buffer_storage");
    how = storage ? Mode::PERSISTENT : Mode::ORPHANING;

    glGenBuffers(1, &buffer);
    if (buffer == 0)
        throw std::runtime_error(
            "StreamBuffer got no GL name from glGenBuffers: no current OpenGL context on this "
            "thread?");
    const CopyWriteBinding bound(buffer);
    if (how == Mode::PERSISTENT && glBufferStorage != nullptr) {
        const auto total = static_cast<GLsizeiptr>(bytesPerRegion * regions);
        glBufferStorage(GL_COPY_WRITE_BUFFER, total, nullptr, persistentFlags);
        mapped = static_cast<std::byte*>(
            glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, total, persistentFlags));
    } else {
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytesPerRegion), nullptr,
                     GL_STREAM_DRAW);
        // The size GL reports shows whether the allocation worked, without taking errors from the
        // caller's glGetError. If it did not, staging stays empty and the check below catches it.
        GLint64 made = 0;
        glGetBufferParameteri64v(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &made);
        if (static_cast<std::size_t>(made) == bytesPerRegion)
            staging.resize(bytesPerRegion);
    }
    // A success fills mapped in one mode and staging in the other, so both empty means failure in
    // either. The buffer is deleted here because no destructor of this object will run; bound
    // still restores the caller's binding.
    if (mapped == nullptr && staging.empty()) {
        glDeleteBuffers(1, &buffer);
        buffer = 0;
        throw std::runtime_error("StreamBuffer: GL could not make or map a store of " +
                                 std::to_string(bytesPerRegion) + " bytes a region in " +
                                 std::to_string(regions) + " regions");
    }
}

StreamBufferBytes::~StreamBufferBytes() {
    release();
}

StreamBufferBytes::StreamBufferBytes(StreamBufferBytes&& other) noexcept
    : buffer(std::exchange(other.buffer, 0))
    , how(other.how)
    , bytesPerRegion(other.bytesPerRegion)
    , elementBytes(other.elementBytes)
    , mapped(std::exchange(other.mapped, nullptr))
    , fences(std::exchange(other.fences, {}))
    , current(std::exchange(other.current, 0))
    , handedOut(std::exchange(other.handedOut, false))
    , staging(std::exchange(other.staging, {}))
    , pending(std::exchange(other.pending, 0))
    , madeIn(other.madeIn) {}

StreamBufferBytes& StreamBufferBytes::operator=(StreamBufferBytes&& other) noexcept {
    if (this != &other) {
        release();
        buffer = std::exchange(other.buffer, 0);
        how = other.how;
        bytesPerRegion = other.bytesPerRegion;
        elementBytes = other.elementBytes;
        mapped = std::exchange(other.mapped, nullptr);
        fences = std::exchange(other.fences, {});
        current = std::exchange(other.current, 0);
        handedOut = std::exchange(other.handedOut, false);
        staging = std::exchange(other.staging, {});
        pending = std::exchange(other.pending, 0);
        madeIn = other.madeIn;
    }
    return *this;
}

void StreamBufferBytes::release() noexcept {
    // Deleting a mapped buffer unmaps it.
    madeIn.release(GL_BUFFER, buffer);
    buffer = 0;
    mapped = nullptr;
    fences.clear();
}

// Called from the const getters, so the bytes travel at the first use after nextBytes. pending
// counts the bytes still to send; once it is 0 further calls do nothing, and later writes into
// staging do not reach GL until nextBytes sets it again.
void StreamBufferBytes::upload() const {
    if (pending == 0)
        return;
    const CopyWriteBinding bound(buffer);
    // Orphaning: GL gives the store a fresh block, and draws still reading the old one keep it.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytesPerRegion), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(pending), staging.data());
    pending = 0;
}

void* StreamBufferBytes::nextBytes(std::size_t count) {
    if (buffer == 0)
        throw std::logic_error("StreamBuffer::next: the stream buffer was moved from");
    if (count == 0)
        throw std::invalid_argument("StreamBuffer::next: a count of 0 hands out no room");
    if (count > bytesPerRegion / elementBytes)
        throw std::length_error("StreamBuffer::next: " + std::to_string(count) +
                                " elements exceed a region of " +
                                std::to_string(bytesPerRegion / elementBytes));
    if (how == Mode::ORPHANING) {
        // Bytes handed out earlier but not yet sent must go now, since the same staging memory is
        // about to be handed out again.
        upload();
        handedOut = true;
        pending = count * elementBytes;
        return staging.data();
    }
    // The first call takes region 0, later ones the next in the ring: with 3 regions and current
    // 2, (2 + 1) % 3 = 0.
    const std::size_t region = handedOut ? (current + 1) % fences.size() : 0;
    // Only a region that was fenced is waited for, so fence has to follow the draws that read it,
    // before the ring comes round again.
    if (std::optional<Fence>& drawn = fences[region]) {
        while (drawn->wait(std::chrono::nanoseconds::max()) == Fence::Status::TIMEOUT) {
        }
        drawn.reset();
    }
    current = region;
    handedOut = true;
    return mapped + region * bytesPerRegion;
}

GLuint StreamBufferBytes::identifier() const {
    upload();
    return buffer;
}

std::size_t StreamBufferBytes::offset() const {
    upload();
    // In persistent mode region 2 of 256-byte regions starts at 512. The orphaned store holds a
    // single region, which starts at 0.
    return how == Mode::PERSISTENT ? current * bytesPerRegion : 0;
}

// Call it after the draws that read the current region. A second call replaces the fence, so it
// covers the draws made in between too. Orphaning needs no fence, as GL keeps the old block for
// pending draws.
void StreamBufferBytes::fence() {
    if (buffer == 0)
        throw std::logic_error("StreamBuffer::fence: the stream buffer was moved from");
    upload();
    if (how == Mode::PERSISTENT && handedOut)
        fences[current].emplace();
}

} // namespace tovra

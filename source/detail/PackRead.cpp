/*
 * Queues pixel reads into a pixel-pack buffer and copies the bytes out later. Both readers bind
 * their source and the buffer through scoped guards, size the store, then read with a null
 * pointer, which GL takes as offset 0 of the bound buffer. The guards put the state back on every
 * return, the early one included.
 */
#include "PackRead.hpp"

#include <GL/glew.h>

#include <cstddef>

#include "PixelFormat.hpp"
#include "PixelPack.hpp"

namespace tovra::detail {

namespace {

/// Sets the read buffer of the bound read framebuffer for its lifetime: it belongs to the
/// framebuffer object, not to the caller's state, and is put back.
class ReadBufferChoice {
public:
    explicit ReadBufferChoice(GLenum wanted)
        : previous(static_cast<GLenum>(integer(GL_READ_BUFFER)))
        , wanted(wanted) {
        if (previous != wanted)
            glReadBuffer(wanted);
    }
    ~ReadBufferChoice() {
        if (previous != wanted)
            glReadBuffer(previous);
    }
    ReadBufferChoice(const ReadBufferChoice&) = delete;
    ReadBufferChoice& operator=(const ReadBufferChoice&) = delete;

private:
    GLenum previous;
    GLenum wanted;
};

/// Makes the store of the buffer bound to GL_PIXEL_PACK_BUFFER `bytes` long; whether GL did.
bool makeStore(std::size_t bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    // Reading the size back detects a failed allocation without glGetError, which would consume
    // errors the caller has pending; 0 stands if the query fails.
    GLint64 made = 0;
    glGetBufferParameteri64v(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &made);
    return static_cast<std::size_t>(made) == bytes;
}

} // namespace

bool readIntoBuffer(GLuint framebuffer, GLenum attachment, GLsizei width, GLsizei height,
                    GLenum format, GLuint buffer, std::size_t& capacity) {
    // One byte per channel: 64 × 32 pixels of GL_RGBA need 8192 bytes.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(channelsOf(format));
    const FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, framebuffer);
    // Must follow the framebuffer binding, since it changes the bound framebuffer's own state;
    // destroyed before that binding, it restores the read buffer while the same framebuffer is
    // still bound.
    const ReadBufferChoice readBuffer(attachment);
    const TightPacking packing(buffer);
    if (capacity < bytes) {
        // Cleared before the attempt, so a failure leaves no stale size and the next read
        // allocates again.
        capacity = 0;
        if (!makeStore(bytes))
            return false;
        capacity = bytes;
    }
    glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, nullptr);
    return true;
}

bool readTextureIntoBuffer(GLenum target, GLenum binding, GLuint texture, GLint level,
                           std::size_t bytes, GLuint buffer) {
    const TextureBinding bound(target, binding, texture);
    const TightPacking packing(buffer);
    if (!makeStore(bytes))
        return false;
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return true;
}

void copyFromBuffer(GLuint buffer, std::size_t bytes, void* into) {
    const auto previous = static_cast<GLuint>(integer(GL_COPY_READ_BUFFER_BINDING));
    if (previous != buffer)
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes), into);
    if (previous != buffer)
        glBindBuffer(GL_COPY_READ_BUFFER, previous);
}

} // namespace tovra::detail

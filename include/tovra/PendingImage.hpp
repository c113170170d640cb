#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <optional>

#include <tovra/Fence.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/TextureBuffer.hpp>

namespace tovra {

/// A read-back under way: a pixel-pack buffer that GL fills from a frame buffer or texture
/// behind the caller's back, and the fence after that copy. Made by `FrameBuffer::readAsync`
/// and `Texture::readAsync`, which return at once instead of waiting for the drawing as
/// `read()` does; the bytes are taken with `get()` a frame or more later, when the copy is
/// done and taking them costs one copy out of the buffer.
///
///     tovra::PendingImage shot = target.readAsync();
///     // ... draw the next frame ...
///     shot.get().save("frame.png", true);
///
/// Owns its buffer; not copyable. Once taken or moved from it holds nothing. Error texts:
/// docs/errors.md.
class PendingImage {
public:
    ~PendingImage();

    PendingImage(const PendingImage&) = delete;
    PendingImage& operator=(const PendingImage&) = delete;
    PendingImage(PendingImage&& other) noexcept;
    /// Deletes this image's buffer (a read under way is dropped), then takes the other's.
    PendingImage& operator=(PendingImage&& other) noexcept;

    /// Whether the copy is done, so that `get()` will not wait; never blocks (the fence's
    /// status). Throws std::logic_error once taken or moved from.
    [[nodiscard]] bool ready() const;
    /// The pixels, byte for byte what the matching `read()` gives (bottom row first, rows
    /// tightly packed): waits for the fence, copies them out with glGetBufferSubData (the
    /// GL_COPY_READ_BUFFER binding is put back) and deletes the buffer. Throws
    /// std::logic_error when already taken or moved from.
    [[nodiscard]] TextureBuffer get();

    /// False once taken or moved from.
    [[nodiscard]] bool valid() const { return buffer != 0; }
    [[nodiscard]] std::uint32_t width() const { return imageWidth; }
    [[nodiscard]] std::uint32_t height() const { return imageHeight; }
    /// GL_RED, GL_RG, GL_RGB or GL_RGBA.
    [[nodiscard]] GLenum format() const { return pixelFormat; }

private:
    friend class FrameBuffer;
    friend class Texture;

    /// Takes `buffer`, in which a copy of width × height `format` pixels was just queued, and
    /// inserts the fence after it.
    PendingImage(GLuint buffer, std::uint32_t width, std::uint32_t height, GLenum format);
    void release() noexcept;

    GLuint buffer = 0;
    std::optional<Fence> done;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    GLenum pixelFormat = GL_RGBA;
    OwnerContext madeIn; // where the buffer is deleted
};

} // namespace tovra

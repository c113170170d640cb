#pragma once

// Moving pixels between GL and client memory, for the uploads and reads of FrameBuffer and
// Texture: the pack and unpack state set for tight rows and put back afterwards, and bindings
// put back as they were found.

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detail/GLQuery.hpp"

namespace tovra::detail {

/// The pixel-store state of one direction: packing (GL to client memory) or unpacking
/// (client memory to GL).
struct PixelStore {
    static constexpr std::size_t count = 8;
    GLenum names[count];
    GLenum buffer;
    GLenum bufferBinding;
};

inline constexpr PixelStore packState{{GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                       GL_PACK_SKIP_PIXELS, GL_PACK_IMAGE_HEIGHT,
                                       GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST},
                                      GL_PIXEL_PACK_BUFFER,
                                      GL_PIXEL_PACK_BUFFER_BINDING};
inline constexpr PixelStore unpackState{
    {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
     GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST},
    GL_PIXEL_UNPACK_BUFFER,
    GL_PIXEL_UNPACK_BUFFER_BINDING};

/// For its lifetime, GL moves pixels between client memory and itself as tightly packed rows:
/// alignment 1, no row length, skips or image height of its own, no byte swapping, and no
/// buffer bound to the direction's pixel buffer (which would turn the client pointer into a
/// buffer offset) -- or `through` bound there, to move pixels at offsets into that buffer.
/// Whatever it found is set again when it goes. Costs 9 queries and up to 18 state calls,
/// only for what differs.
template <const PixelStore& store>
class TightRows {
public:
    explicit TightRows(GLuint through = 0)
        : target(through) {
        for (std::size_t i = 0; i < PixelStore::count; ++i) {
            saved[i] = integer(store.names[i]);
            if (saved[i] != tight[i])
                glPixelStorei(store.names[i], tight[i]);
        }
        buffer = integer(store.bufferBinding);
        if (static_cast<GLuint>(buffer) != target)
            glBindBuffer(store.buffer, target);
    }
    ~TightRows() {
        for (std::size_t i = 0; i < PixelStore::count; ++i)
            if (saved[i] != tight[i])
                glPixelStorei(store.names[i], saved[i]);
        if (static_cast<GLuint>(buffer) != target)
            glBindBuffer(store.buffer, static_cast<GLuint>(buffer));
    }
    TightRows(const TightRows&) = delete;
    TightRows& operator=(const TightRows&) = delete;

private:
    static constexpr GLint tight[PixelStore::count] = {1, 0, 0, 0, 0, 0, GL_FALSE, GL_FALSE};

    GLuint target;
    GLint saved[PixelStore::count] = {};
    GLint buffer = 0;
};

/// Reads into client memory as it lies: the read paths of FrameBuffer and Texture.
using TightPacking = TightRows<packState>;
/// Uploads client memory as it lies: every store of Texture.
using TightUnpacking = TightRows<unpackState>;

/// For its lifetime GL packs one pixel of up to four bytes to where the client pointer
/// points: of the pack state only the skips, the byte swapping and the pixel-pack buffer move
/// such a pixel (one row, so neither the alignment nor the row length matters). 4 queries and
/// up to 8 state calls.
class OnePixelPacking {
public:
    OnePixelPacking() {
        for (std::size_t i = 0; i < count; ++i) {
            saved[i] = integer(names[i]);
            if (saved[i] != 0)
                glPixelStorei(names[i], 0);
        }
        buffer = integer(GL_PIXEL_PACK_BUFFER_BINDING);
        if (buffer != 0)
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ~OnePixelPacking() {
        for (std::size_t i = 0; i < count; ++i)
            if (saved[i] != 0)
                glPixelStorei(names[i], saved[i]);
        if (buffer != 0)
            glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(buffer));
    }
    OnePixelPacking(const OnePixelPacking&) = delete;
    OnePixelPacking& operator=(const OnePixelPacking&) = delete;

private:
    static constexpr std::size_t count = 3;
    static constexpr GLenum names[count] = {GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS,
                                            GL_PACK_SWAP_BYTES};
    GLint saved[count] = {};
    GLint buffer = 0;
};

/// Binds `name` to `target` for its lifetime and binds back what `query` reported before.
/// For the binding points set with one call of `bind(target, name)`: framebuffers, textures on
/// the active unit.
template <void (*bind)(GLenum, GLuint)>
class Rebinding {
public:
    Rebinding(GLenum target, GLenum query, GLuint name)
        : target(target)
        , previous(static_cast<GLuint>(integer(query)))
        , changed(previous != name) {
        if (changed)
            bind(target, name);
    }
    ~Rebinding() {
        if (changed)
            bind(target, previous);
    }
    Rebinding(const Rebinding&) = delete;
    Rebinding& operator=(const Rebinding&) = delete;

private:
    GLenum target;
    GLuint previous;
    bool changed;
};

// GLEW's entry points are variables set at run time, so the binding calls go through these.
inline void bindFramebuffer(GLenum target, GLuint name) {
    glBindFramebuffer(target, name);
}
inline void bindTexture(GLenum target, GLuint name) {
    glBindTexture(target, name);
}

using FramebufferBinding = Rebinding<bindFramebuffer>;
using TextureBinding = Rebinding<bindTexture>;

/// `width` × `height` GL_RGBA pixels of the bound read framebuffer from its lower left
/// corner, as `glReadPixels` gives them: bottom row first, rows tightly packed.
inline std::vector<std::uint8_t> readRGBA(GLsizei width, GLsizei height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 4);
    const TightPacking packing;
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

} // namespace tovra::detail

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

/// For its lifetime GL unpacks client rows with alignment 1, as the library's images are
/// tightly packed; the alignment found is set again when it goes. One query, two state calls.
class UnpackAlignment {
public:
    UnpackAlignment()
        : saved(integer(GL_UNPACK_ALIGNMENT)) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~UnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved); }
    UnpackAlignment(const UnpackAlignment&) = delete;
    UnpackAlignment& operator=(const UnpackAlignment&) = delete;

private:
    GLint saved;
};

/// For its lifetime, GL packs pixels into client memory as tightly packed rows: alignment 1,
/// no row length, skips or image height of its own, no byte swapping, and no buffer bound to
/// GL_PIXEL_PACK_BUFFER (which would turn the destination pointer into a buffer offset) -- or
/// `packBuffer` bound there, to pack into that buffer at the offsets passed instead.
/// Whatever it found is set again when it goes. Costs 9 queries and up to 18 state calls.
class TightPacking {
public:
    explicit TightPacking(GLuint packInto = 0)
        : target(packInto) {
        for (std::size_t i = 0; i < count; ++i) {
            saved[i] = integer(names[i]);
            if (saved[i] != tight[i])
                glPixelStorei(names[i], tight[i]);
        }
        packBuffer = integer(GL_PIXEL_PACK_BUFFER_BINDING);
        if (static_cast<GLuint>(packBuffer) != target)
            glBindBuffer(GL_PIXEL_PACK_BUFFER, target);
    }
    ~TightPacking() {
        for (std::size_t i = 0; i < count; ++i)
            if (saved[i] != tight[i])
                glPixelStorei(names[i], saved[i]);
        if (static_cast<GLuint>(packBuffer) != target)
            glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    }
    TightPacking(const TightPacking&) = delete;
    TightPacking& operator=(const TightPacking&) = delete;

private:
    static constexpr std::size_t count = 8;
    static constexpr GLenum names[count] = {
        GL_PACK_ALIGNMENT,    GL_PACK_ROW_LENGTH,  GL_PACK_SKIP_ROWS,  GL_PACK_SKIP_PIXELS,
        GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST,
    };
    static constexpr GLint tight[count] = {1, 0, 0, 0, 0, 0, GL_FALSE, GL_FALSE};

    GLuint target;
    GLint saved[count] = {};
    GLint packBuffer = 0;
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

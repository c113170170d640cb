#pragma once

// Reading pixels into a pixel-pack buffer instead of client memory: glReadPixels then returns
// once the copy is queued, and the bytes are taken from the buffer later.

#include <GL/glew.h>

#include <cstddef>

namespace tovra::detail {

/// Queues the read of `width` × `height` pixels of colour attachment `attachment` of
/// framebuffer `framebuffer` from its lower left corner, as `format` bytes, tightly packed
/// rows, into `buffer` at offset 0. The buffer's store is made again (glBufferData,
/// GL_STREAM_READ) only when `capacity`, the bytes it holds, is less than the read needs;
/// `capacity` is updated. False, with nothing read and `capacity` 0, when GL did not make
/// the store (its size read back: out of memory). The read framebuffer, the framebuffer's read
/// buffer, the pixel-pack buffer and the pack state are left as they were.
[[nodiscard]] bool readIntoBuffer(GLuint framebuffer, GLenum attachment, GLsizei width,
                                  GLsizei height, GLenum format, GLuint buffer,
                                  std::size_t& capacity);

/// Queues `glGetTexImage` of `level` of texture `texture` on `target` (whose binding query is
/// `binding`) as GL_RGBA bytes into `buffer`, made to hold `bytes` first. The texture
/// binding on the active unit, the pixel-pack buffer and the pack state are left as they were.
/// False, with nothing read, when GL did not make the store.
[[nodiscard]] bool readTextureIntoBuffer(GLenum target, GLenum binding, GLuint texture, GLint level,
                                         std::size_t bytes, GLuint buffer);

/// Copies `bytes` bytes of `buffer` from offset 0 into `into` (glGetBufferSubData, which waits
/// for what writes the buffer); the GL_COPY_READ_BUFFER binding is left as it was.
void copyFromBuffer(GLuint buffer, std::size_t bytes, void* into);

} // namespace tovra::detail

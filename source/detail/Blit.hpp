#pragma once

// Copying the whole of one framebuffer onto the whole of another with glBlitFramebuffer.

#include <GL/glew.h>

namespace tovra::detail {

/// One side of a blit: a framebuffer (0 for the window's), its size and its number of colour
/// attachments.
struct BlitSide {
    GLuint framebuffer;
    GLuint width;
    GLuint height;
    GLsizei attachments;
};

/// Blits `mask` of the whole of `read` onto the whole of `draw`, scaling with `filter`.
/// Between two sides of several colour attachments, attachment `i` goes onto attachment `i`,
/// one blit each (the read and draw buffers are put back); otherwise the read buffer goes onto
/// the draw buffers. The read and draw framebuffer bindings are put back. The arguments are
/// the caller's to check; GL errors stay pending.
void blit(const BlitSide& read, const BlitSide& draw, GLbitfield mask, GLenum filter);

} // namespace tovra::detail

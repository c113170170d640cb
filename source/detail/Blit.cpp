/*
 * Copies one framebuffer onto another, pairing colour attachments when both sides have several. It
 * saves the bindings, blits, then restores state in reverse: the read and draw buffers first,
 * since they belong to the framebuffers still bound, and the framebuffer bindings last.
 */
#include "detail/Blit.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "detail/GLQuery.hpp"

namespace tovra::detail {

void blit(const BlitSide& read, const BlitSide& draw, GLbitfield mask, GLenum filter) {
    const auto readBinding = static_cast<GLuint>(integer(GL_READ_FRAMEBUFFER_BINDING));
    const auto drawBinding = static_cast<GLuint>(integer(GL_DRAW_FRAMEBUFFER_BINDING));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw.framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read.framebuffer);
    const auto blitOnce = [&](GLbitfield bits) {
        glBlitFramebuffer(0, 0, static_cast<GLint>(read.width), static_cast<GLint>(read.height), 0,
                          0, static_cast<GLint>(draw.width), static_cast<GLint>(draw.height), bits,
                          filter);
    };
    // The smaller count decides: 3 attachments against 2 make two pairs, and the third is not
    // copied.
    const GLsizei pairs = std::min(read.attachments, draw.attachments);
    if (pairs > 1 && (mask & GL_COLOR_BUFFER_BIT) != 0) {
        // Attachment i onto attachment i: each blit reads the read buffer and writes every
        // draw buffer, so both are narrowed to one attachment per blit and put back after.
        const auto readBuffer = static_cast<GLenum>(integer(GL_READ_BUFFER));
        // Sized by the draw side's attachments, not by pairs, because narrowing to one draw buffer
        // discards the whole list.
        std::vector<GLenum> drawBuffers(static_cast<std::size_t>(draw.attachments));
        for (std::size_t i = 0; i < drawBuffers.size(); ++i)
            drawBuffers[i] = static_cast<GLenum>(integer(static_cast<GLenum>(GL_DRAW_BUFFER0 + i)));
        for (GLsizei i = 0; i < pairs; ++i) {
            const auto attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
            glReadBuffer(attachment);
            glDrawBuffers(1, &attachment);
            // Depth and stencil bits in the mask need copying only once, so they go with the first
            // pair.
            blitOnce(i == 0 ? mask : GL_COLOR_BUFFER_BIT);
        }
        glReadBuffer(readBuffer);
        glDrawBuffers(draw.attachments, drawBuffers.data());
    } else {
        blitOnce(mask);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readBinding);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawBinding);
}

} // namespace tovra::detail

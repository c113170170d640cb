#pragma once

// What a render target's settings mean in GL: the formats it may have, the limits it is
// checked against before anything is made, and the bindings its allocations put back. Plain
// values only, so that any owner of render storage can use them.

#include <GL/glew.h>

#include <string>
#include <vector>

#include "detail/PixelFormat.hpp"

namespace tovra::detail {

/// The table's entry of a colour format a target can have, or null for another one.
[[nodiscard]] const PixelFormat* colourTarget(GLenum format);
/// The table's entry of a colour format a target's list of colours can hold (any
/// colour-renderable format of the table), or null for another one.
[[nodiscard]] const PixelFormat* listedColourTarget(GLenum format);
/// The table's entry of a depth format a target can have, or null for another one.
[[nodiscard]] const PixelFormat* depthTarget(GLenum format);
/// Where a depth format attaches: GL_DEPTH_STENCIL_ATTACHMENT when it holds stencil too.
[[nodiscard]] constexpr GLenum depthAttachment(const PixelFormat& format) {
    return format.kind == FormatKind::depthStencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                   : GL_DEPTH_ATTACHMENT;
}
/// GL's name of a format or framebuffer status ("GL_RGBA16F"), or its value in hexadecimal.
[[nodiscard]] std::string enumName(GLenum value);

/// What a target is made of, as its owner's settings say.
struct TargetShape {
    GLenum colour;
    GLsizei samples;
    bool depthTexture;
    GLenum depth;
    GLsizei colourAttachments;
    /// Set when the colours are given one by one (then `colour` and `colourAttachments` are
    /// unused); empty for a depth-only target.
    const std::vector<GLenum>* colours;
};

/// Throws what a target's construction throws for a bad setting or size (the texts are in
/// docs/errors.md); makes only glGetIntegerv and glGetInternalformativ calls.
void checkSettings(GLuint width, GLuint height, const TargetShape& shape);
/// Throws what a target's construction throws for a bad size alone.
void checkSize(GLuint width, GLuint height, GLsizei samples, bool depthTexture);

/// Puts back, when it goes, the texture bound to GL_TEXTURE_2D on the active unit, the
/// renderbuffer binding and the pixel-unpack buffer, which it unbinds so that storage
/// allocated without data reads no buffer.
class StorageBindings {
public:
    StorageBindings();
    ~StorageBindings();
    StorageBindings(const StorageBindings&) = delete;
    StorageBindings& operator=(const StorageBindings&) = delete;

private:
    GLint texture = 0;
    GLint renderbuffer = 0;
    GLint unpackBuffer = 0;
};

} // namespace tovra::detail

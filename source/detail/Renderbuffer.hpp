#pragma once

// What a frame buffer's Settings mean in GL: the formats, the limits a target is checked
// against before anything is made, and the bindings its allocations set and put back.

#include <GL/glew.h>

#include <string>

#include <tovra/FrameBuffer.hpp>

namespace tovra::detail {

/// How a colour or depth format is allocated as a texture without contents.
struct StorageFormat {
    GLenum internal;
    const char* name;
    GLenum pixelFormat;
    GLenum type;
    /// For depth formats: the attachment point (depth, or depth and stencil).
    GLenum attachment;
};

/// The colour format, or null when it is not one a target can have.
[[nodiscard]] const StorageFormat* colourFormat(GLenum internal);
/// The depth format, or null when it is not one a target can have.
[[nodiscard]] const StorageFormat* depthFormat(GLenum internal);
/// GL's name of a format or status ("GL_RGBA16F"), or its value in hexadecimal.
[[nodiscard]] std::string enumName(GLenum value);

/// Throws what the Settings constructor throws for a bad setting or size; makes only
/// glGetIntegerv and glGetInternalformativ calls.
void checkSettings(GLuint width, GLuint height, const FrameBuffer::Settings& settings);
/// Throws what the Settings constructor throws for a bad size alone.
void checkSize(GLuint width, GLuint height, const FrameBuffer::Settings& settings);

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

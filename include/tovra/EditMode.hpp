#pragma once

#include <GL/glew.h>

namespace tovra {

/// The usage hint a buffer hands to glBufferData each time it creates its store; the values
/// are GL's own usage enumerants.
///
/// The frequency alone (`STREAM`, `STATIC`, `DYNAMIC`) names the _DRAW usage, the one meant
/// for data the application writes and GL draws from; `_READ` and `_COPY` name the others.
enum class EditMode : GLenum {
    STREAM = GL_STREAM_DRAW,
    STREAM_READ = GL_STREAM_READ,
    STREAM_COPY = GL_STREAM_COPY,
    STATIC = GL_STATIC_DRAW,
    STATIC_READ = GL_STATIC_READ,
    STATIC_COPY = GL_STATIC_COPY,
    DYNAMIC = GL_DYNAMIC_DRAW,
    DYNAMIC_READ = GL_DYNAMIC_READ,
    DYNAMIC_COPY = GL_DYNAMIC_COPY,
};

} // namespace tovra

#pragma once

#include <GL/glew.h>

#include <string>

namespace tovra {

/// One message of GL's debug output, as `DebugOutput` hands it to its handler.
struct DebugMessage {
    /// GL_DEBUG_SOURCE_API, _WINDOW_SYSTEM, _SHADER_COMPILER, _THIRD_PARTY, _APPLICATION
    /// or _OTHER.
    GLenum source = 0;
    /// GL_DEBUG_TYPE_ERROR, _DEPRECATED_BEHAVIOR, _UNDEFINED_BEHAVIOR, _PORTABILITY,
    /// _PERFORMANCE, _MARKER, _PUSH_GROUP, _POP_GROUP or _OTHER.
    GLenum type = 0;
    /// The driver's number for the message (the same text usually has the same id).
    GLuint id = 0;
    /// GL_DEBUG_SEVERITY_HIGH, _MEDIUM, _LOW or _NOTIFICATION.
    GLenum severity = 0;
    /// The driver's text, as it gives it.
    std::string text;
    /// The label of the object the text names ("program 3", "buffer 7"), when that object
    /// exists and has one; otherwise empty.
    std::string label;
};

} // namespace tovra

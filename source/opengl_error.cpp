/*
 * Wraps GL's error flag as an exception. The constructor takes the pending error, what names it,
 * and check combines the two, returning quietly when there is none and otherwise throwing or
 * logging.
 */
#include <GL/glew.h>

#include <ostream>

#include <tovra/opengl_error.hpp>

namespace tovra::error {

// glGetError resets the flag it returns, so constructing an object consumes the error and a second
// one will not see it again.
opengl_error::opengl_error()
    : code(glGetError()) {}

const char* opengl_error::what() const noexcept {
    switch (code) {
    case GL_NO_ERROR:
        return "GL NO ERROR";
    case GL_INVALID_ENUM:
        return "GL INVALIDE ENUM";
    case GL_INVALID_VALUE:
        return "GL INVALID VALUE";
    case GL_INVALID_OPERATION:
        return "GL INVALID OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL STACK OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL STACK UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL OUT OF MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL INVALID FRAMEBUFFER OPERATION";
    case GL_CONTEXT_LOST:
        return "GL CONTEXT LOST";
    default:
        return "UNKNOWN GL ERROR";
    }
}

void opengl_error::check(bool shouldThrow, std::ostream& stream, const source_location& location) {
    const opengl_error pending;
    if (pending.code == GL_NO_ERROR)
        return;
    if (shouldThrow)
        throw pending;
    // The line has the form "main.cpp(12 : 5) : GL INVALID VALUE".
    stream << location.file_name() << '(' << location.line() << " : " << location.column()
           << ") : " << pending.what() << std::endl;
}

} // namespace tovra::error

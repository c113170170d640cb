#pragma once

// Reading GL state: one integer at a time.

#include <GL/glew.h>

namespace tovra::detail {

/// One value of `glGetIntegerv`; 0 when GL writes nothing (no current context).
inline GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace tovra::detail

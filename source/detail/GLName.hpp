#pragma once

#include <GL/glew.h>

#include <stdexcept>
#include <string>

#include <tovra/context_error.hpp>

namespace tovra::detail {

/// What `requireName` throws: a public type, told apart inside the library where an owner
/// reports its other failures in words of its own.
using missing_name = error::context_error;

/// Throws when GL handed out name 0 for an object the caller asked it to make. Without a
/// current context GL makes nothing and reports nothing, so a zero is the one sign of it.
inline void requireName(GLuint name, const char* owner, const char* call) {
    if (name == 0)
        throw missing_name(std::string(owner) + " got no GL name from " + call +
                           ": no current OpenGL context on this thread?");
}

} // namespace tovra::detail

#pragma once

#include <GL/glew.h>

#include <stdexcept>
#include <string>

namespace tovra::detail {

/// What `requireName` throws: a std::runtime_error to callers, told apart inside the library
/// where an owner reports its other failures in words of its own.
class missing_name : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Throws when GL handed out name 0 for an object the caller asked it to make. Without a
/// current context GL makes nothing and reports nothing, so a zero is the one sign of it.
inline void requireName(GLuint name, const char* owner, const char* call) {
    if (name == 0)
        throw missing_name(std::string(owner) + " got no GL name from " + call +
                           ": no current OpenGL context on this thread?");
}

} // namespace tovra::detail

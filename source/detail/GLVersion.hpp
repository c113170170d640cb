#pragma once

// What the current context offers: its GL version and its extensions.

#include <GL/glew.h>

#include <cstring>

namespace tovra::detail {

/// Whether the current context is GL `major`.`minor` or later, or lists `extension` (which
/// may be null). Reads GL_MAJOR_VERSION, GL_MINOR_VERSION and, below that version, walks
/// GL_EXTENSIONS with glGetStringi: a few hundred string compares at most.
inline bool contextHas(int major, int minor, const char* extension) {
    GLint haveMajor = 0;
    GLint haveMinor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &haveMajor);
    glGetIntegerv(GL_MINOR_VERSION, &haveMinor);
    if (haveMajor > major || (haveMajor == major && haveMinor >= minor))
        return true;
    if (extension == nullptr || glGetStringi == nullptr)
        return false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (name != nullptr && std::strcmp(name, extension) == 0)
            return true;
    }
    return false;
}

} // namespace tovra::detail

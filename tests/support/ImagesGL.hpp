#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detail/PixelFormat.hpp"

namespace tovra::test {

/// One value of `glGetIntegerv`.
inline GLint glInteger(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

/// The texture bound to GL_TEXTURE_2D on `unit`; the active unit is left as it was.
inline GLuint boundTexture2D(GLuint unit) {
    const GLint active = glInteger(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + unit);
    const GLint bound = glInteger(GL_TEXTURE_BINDING_2D);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

/// Runs `read` with `texture` bound to GL_TEXTURE_2D on the active unit, then binds back
/// what was bound there, so that the readings leave the state under test alone.
template <typename Read>
auto withTexture2D(GLuint texture, Read read) {
    const GLint previous = glInteger(GL_TEXTURE_BINDING_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    auto result = read();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return result;
}

/// `glGetTexParameteriv` of a 2D texture.
inline GLint texParameter(GLuint texture, GLenum parameter) {
    return withTexture2D(texture, [&] {
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        return value;
    });
}

/// `glGetTexLevelParameteriv` of a 2D texture.
inline GLint levelParameter(GLuint texture, GLint level, GLenum parameter) {
    return withTexture2D(texture, [&] {
        GLint value = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
        return value;
    });
}

/// Bytes per pixel of the unsigned-byte formats the tests use, from the library's table.
inline int channelsOf(GLenum format) {
    return tovra::detail::clientBytesOf(format);
}

/// One level of a 2D texture as GL holds it, in `format`, rows tightly packed.
inline std::vector<std::uint8_t> texImage(GLuint texture, GLint level, GLenum format) {
    const auto width = static_cast<std::size_t>(levelParameter(texture, level, GL_TEXTURE_WIDTH));
    const auto height = static_cast<std::size_t>(levelParameter(texture, level, GL_TEXTURE_HEIGHT));
    std::vector<std::uint8_t> bytes(width * height * channelsOf(format));
    const GLint alignment = glInteger(GL_PACK_ALIGNMENT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    withTexture2D(texture, [&] {
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, bytes.data());
        return 0;
    });
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return bytes;
}

} // namespace tovra::test

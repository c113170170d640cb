#pragma once

// The sampling values GL takes, checked before any GL call by every owner of sampling state
// (textures and samplers).

#include <GL/glew.h>

#include <string>

#include "detail/Hex.hpp"

namespace tovra::detail {

/// Whether `mode` is one of GL's five wrap modes.
inline bool wrapping(GLenum mode) {
    switch (mode) {
    case GL_CLAMP_TO_BORDER:
    case GL_CLAMP_TO_EDGE:
    case GL_REPEAT:
    case GL_MIRRORED_REPEAT:
    case GL_MIRROR_CLAMP_TO_EDGE:
        return true;
    default:
        return false;
    }
}

inline bool minifying(GLenum filter) {
    switch (filter) {
    case GL_NEAREST:
    case GL_LINEAR:
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
    case GL_LINEAR_MIPMAP_LINEAR:
        return true;
    default:
        return false;
    }
}

inline bool magnifying(GLenum filter) {
    return filter == GL_NEAREST || filter == GL_LINEAR;
}

inline std::string filterName(GLenum filter) {
    switch (filter) {
    case GL_LINEAR:
        return "GL_LINEAR";
    case GL_NEAREST_MIPMAP_NEAREST:
        return "GL_NEAREST_MIPMAP_NEAREST";
    case GL_LINEAR_MIPMAP_NEAREST:
        return "GL_LINEAR_MIPMAP_NEAREST";
    case GL_NEAREST_MIPMAP_LINEAR:
        return "GL_NEAREST_MIPMAP_LINEAR";
    case GL_LINEAR_MIPMAP_LINEAR:
        return "GL_LINEAR_MIPMAP_LINEAR";
    default:
        return detail::hex(filter);
    }
}

/// Whether the driver filters anisotropically (GL_EXT_ or GL_ARB_texture_filter_anisotropic).
inline bool anisotropic() {
    return GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic;
}

} // namespace tovra::detail

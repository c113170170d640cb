#pragma once

// The colour formats of client-side images: how many channels a pixel of each holds.

#include <GL/glew.h>

namespace tovra::detail {

/// Channels a pixel of `format` holds: GL_RED 1, GL_RG 2, GL_RGB 3, GL_RGBA 4; 0 for any
/// other format.
constexpr int channelsOf(GLenum format) {
    switch (format) {
    case GL_RED:
        return 1;
    case GL_RG:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

} // namespace tovra::detail

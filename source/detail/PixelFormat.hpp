#pragma once

// The one table of pixel formats: what each holds per pixel, how it goes to and from client
// memory, and its GL name for messages. Every class and message asks it.

#include <GL/glew.h>

#include <array>
#include <string>

#include "detail/Hex.hpp"

namespace tovra::detail {

/// What the components of a format are, which decides how they are uploaded, read, cleared
/// and sampled.
enum class FormatKind {
    normalised,      ///< unsigned normalised, read as [0, 1]
    srgb,            ///< unsigned normalised, sRGB-encoded colour
    floating,        ///< half or full float
    unsignedInteger, ///< unsigned integer, sampled with usampler*, nearest only
    signedInteger,   ///< signed integer, sampled with isampler*, nearest only
    depth,           ///< depth alone
    depthStencil,    ///< depth and stencil
};

struct PixelFormat {
    GLenum value;
    /// GL's name, for messages: "GL_RGBA16F".
    const char* name;
    FormatKind kind;
    /// Components per pixel (depth and stencil count one each).
    int channels;
    /// Bytes of one pixel in client memory, as `pixelFormat` × `type` lays it out.
    int bytes;
    /// The pixel format and component type of uploads and reads.
    GLenum pixelFormat;
    GLenum type;
    /// False for the unsized formats of client images (GL_RED ... GL_RGBA,
    /// GL_DEPTH_COMPONENT), one byte per component.
    bool sized;
    /// Bytes of one texel as GL stores it (the unsized formats as their 8-bit sized ones).
    int texel;
    /// Whether an image unit takes it (glBindImageTexture's formats).
    bool image;
};

inline constexpr std::array pixelFormats{
    // Client image formats, one byte per channel: what a TextureBuffer holds.
    PixelFormat{GL_RED, "GL_RED", FormatKind::normalised, 1, 1, GL_RED, GL_UNSIGNED_BYTE, false, 1,
                false},
    PixelFormat{GL_RG, "GL_RG", FormatKind::normalised, 2, 2, GL_RG, GL_UNSIGNED_BYTE, false, 2,
                false},
    PixelFormat{GL_RGB, "GL_RGB", FormatKind::normalised, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, false, 3,
                false},
    PixelFormat{GL_RGBA, "GL_RGBA", FormatKind::normalised, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, false,
                4, false},
    PixelFormat{GL_DEPTH_COMPONENT, "GL_DEPTH_COMPONENT", FormatKind::depth, 1, 1,
                GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, false, 4, false},
    // Normalised, unsigned and signed.
    PixelFormat{GL_R8, "GL_R8", FormatKind::normalised, 1, 1, GL_RED, GL_UNSIGNED_BYTE, true, 1,
                true},
    PixelFormat{GL_RG8, "GL_RG8", FormatKind::normalised, 2, 2, GL_RG, GL_UNSIGNED_BYTE, true, 2,
                true},
    PixelFormat{GL_RGB8, "GL_RGB8", FormatKind::normalised, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, true, 3,
                false},
    PixelFormat{GL_RGBA8, "GL_RGBA8", FormatKind::normalised, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, true,
                4, true},
    PixelFormat{GL_R16, "GL_R16", FormatKind::normalised, 1, 2, GL_RED, GL_UNSIGNED_SHORT, true, 2,
                true},
    PixelFormat{GL_RG16, "GL_RG16", FormatKind::normalised, 2, 4, GL_RG, GL_UNSIGNED_SHORT, true, 4,
                true},
    PixelFormat{GL_RGBA16, "GL_RGBA16", FormatKind::normalised, 4, 8, GL_RGBA, GL_UNSIGNED_SHORT,
                true, 8, true},
    PixelFormat{GL_RGB10_A2, "GL_RGB10_A2", FormatKind::normalised, 4, 4, GL_RGBA,
                GL_UNSIGNED_INT_2_10_10_10_REV, true, 4, true},
    PixelFormat{GL_R8_SNORM, "GL_R8_SNORM", FormatKind::normalised, 1, 1, GL_RED, GL_BYTE, true, 1,
                true},
    PixelFormat{GL_RG8_SNORM, "GL_RG8_SNORM", FormatKind::normalised, 2, 2, GL_RG, GL_BYTE, true, 2,
                true},
    PixelFormat{GL_RGBA8_SNORM, "GL_RGBA8_SNORM", FormatKind::normalised, 4, 4, GL_RGBA, GL_BYTE,
                true, 4, true},
    PixelFormat{GL_R16_SNORM, "GL_R16_SNORM", FormatKind::normalised, 1, 2, GL_RED, GL_SHORT, true,
                2, true},
    PixelFormat{GL_RG16_SNORM, "GL_RG16_SNORM", FormatKind::normalised, 2, 4, GL_RG, GL_SHORT, true,
                4, true},
    PixelFormat{GL_RGBA16_SNORM, "GL_RGBA16_SNORM", FormatKind::normalised, 4, 8, GL_RGBA, GL_SHORT,
                true, 8, true},
    // sRGB.
    PixelFormat{GL_SRGB8, "GL_SRGB8", FormatKind::srgb, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, true, 3,
                false},
    PixelFormat{GL_SRGB8_ALPHA8, "GL_SRGB8_ALPHA8", FormatKind::srgb, 4, 4, GL_RGBA,
                GL_UNSIGNED_BYTE, true, 4, false},
    // Half and full float, both moved as floats.
    PixelFormat{GL_R16F, "GL_R16F", FormatKind::floating, 1, 4, GL_RED, GL_FLOAT, true, 2, true},
    PixelFormat{GL_RG16F, "GL_RG16F", FormatKind::floating, 2, 8, GL_RG, GL_FLOAT, true, 4, true},
    PixelFormat{GL_RGB16F, "GL_RGB16F", FormatKind::floating, 3, 12, GL_RGB, GL_FLOAT, true, 6,
                false},
    PixelFormat{GL_RGBA16F, "GL_RGBA16F", FormatKind::floating, 4, 16, GL_RGBA, GL_FLOAT, true, 8,
                true},
    PixelFormat{GL_R32F, "GL_R32F", FormatKind::floating, 1, 4, GL_RED, GL_FLOAT, true, 4, true},
    PixelFormat{GL_RG32F, "GL_RG32F", FormatKind::floating, 2, 8, GL_RG, GL_FLOAT, true, 8, true},
    PixelFormat{GL_RGB32F, "GL_RGB32F", FormatKind::floating, 3, 12, GL_RGB, GL_FLOAT, true, 12,
                false},
    PixelFormat{GL_RGBA32F, "GL_RGBA32F", FormatKind::floating, 4, 16, GL_RGBA, GL_FLOAT, true, 16,
                true},
    PixelFormat{GL_R11F_G11F_B10F, "GL_R11F_G11F_B10F", FormatKind::floating, 3, 12, GL_RGB,
                GL_FLOAT, true, 4, true},
    // Unsigned integers.
    PixelFormat{GL_R8UI, "GL_R8UI", FormatKind::unsignedInteger, 1, 1, GL_RED_INTEGER,
                GL_UNSIGNED_BYTE, true, 1, true},
    PixelFormat{GL_RG8UI, "GL_RG8UI", FormatKind::unsignedInteger, 2, 2, GL_RG_INTEGER,
                GL_UNSIGNED_BYTE, true, 2, true},
    PixelFormat{GL_RGBA8UI, "GL_RGBA8UI", FormatKind::unsignedInteger, 4, 4, GL_RGBA_INTEGER,
                GL_UNSIGNED_BYTE, true, 4, true},
    PixelFormat{GL_R16UI, "GL_R16UI", FormatKind::unsignedInteger, 1, 2, GL_RED_INTEGER,
                GL_UNSIGNED_SHORT, true, 2, true},
    PixelFormat{GL_RG16UI, "GL_RG16UI", FormatKind::unsignedInteger, 2, 4, GL_RG_INTEGER,
                GL_UNSIGNED_SHORT, true, 4, true},
    PixelFormat{GL_RGBA16UI, "GL_RGBA16UI", FormatKind::unsignedInteger, 4, 8, GL_RGBA_INTEGER,
                GL_UNSIGNED_SHORT, true, 8, true},
    PixelFormat{GL_R32UI, "GL_R32UI", FormatKind::unsignedInteger, 1, 4, GL_RED_INTEGER,
                GL_UNSIGNED_INT, true, 4, true},
    PixelFormat{GL_RG32UI, "GL_RG32UI", FormatKind::unsignedInteger, 2, 8, GL_RG_INTEGER,
                GL_UNSIGNED_INT, true, 8, true},
    PixelFormat{GL_RGBA32UI, "GL_RGBA32UI", FormatKind::unsignedInteger, 4, 16, GL_RGBA_INTEGER,
                GL_UNSIGNED_INT, true, 16, true},
    PixelFormat{GL_RGB10_A2UI, "GL_RGB10_A2UI", FormatKind::unsignedInteger, 4, 4, GL_RGBA_INTEGER,
                GL_UNSIGNED_INT_2_10_10_10_REV, true, 4, true},
    // Signed integers.
    PixelFormat{GL_R8I, "GL_R8I", FormatKind::signedInteger, 1, 1, GL_RED_INTEGER, GL_BYTE, true, 1,
                true},
    PixelFormat{GL_RG8I, "GL_RG8I", FormatKind::signedInteger, 2, 2, GL_RG_INTEGER, GL_BYTE, true,
                2, true},
    PixelFormat{GL_RGBA8I, "GL_RGBA8I", FormatKind::signedInteger, 4, 4, GL_RGBA_INTEGER, GL_BYTE,
                true, 4, true},
    PixelFormat{GL_R16I, "GL_R16I", FormatKind::signedInteger, 1, 2, GL_RED_INTEGER, GL_SHORT, true,
                2, true},
    PixelFormat{GL_RG16I, "GL_RG16I", FormatKind::signedInteger, 2, 4, GL_RG_INTEGER, GL_SHORT,
                true, 4, true},
    PixelFormat{GL_RGBA16I, "GL_RGBA16I", FormatKind::signedInteger, 4, 8, GL_RGBA_INTEGER,
                GL_SHORT, true, 8, true},
    PixelFormat{GL_R32I, "GL_R32I", FormatKind::signedInteger, 1, 4, GL_RED_INTEGER, GL_INT, true,
                4, true},
    PixelFormat{GL_RG32I, "GL_RG32I", FormatKind::signedInteger, 2, 8, GL_RG_INTEGER, GL_INT, true,
                8, true},
    PixelFormat{GL_RGBA32I, "GL_RGBA32I", FormatKind::signedInteger, 4, 16, GL_RGBA_INTEGER, GL_INT,
                true, 16, true},
    // Depth and depth-stencil.
    PixelFormat{GL_DEPTH_COMPONENT24, "GL_DEPTH_COMPONENT24", FormatKind::depth, 1, 4,
                GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true, 4, false},
    PixelFormat{GL_DEPTH_COMPONENT32F, "GL_DEPTH_COMPONENT32F", FormatKind::depth, 1, 4,
                GL_DEPTH_COMPONENT, GL_FLOAT, true, 4, false},
    PixelFormat{GL_DEPTH24_STENCIL8, "GL_DEPTH24_STENCIL8", FormatKind::depthStencil, 2, 4,
                GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, 4, false},
    PixelFormat{GL_DEPTH32F_STENCIL8, "GL_DEPTH32F_STENCIL8", FormatKind::depthStencil, 2, 8,
                GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, true, 8, false},
};

/// The table's entry for `value`, or null for a format it does not list.
constexpr const PixelFormat* findFormat(GLenum value) {
    for (const PixelFormat& format : pixelFormats)
        if (format.value == value)
            return &format;
    return nullptr;
}

/// Channels a pixel of the client image format `format` holds: GL_RED 1, GL_RG 2, GL_RGB 3,
/// GL_RGBA 4; 0 for any other format.
constexpr int channelsOf(GLenum format) {
    const PixelFormat* found = findFormat(format);
    return found != nullptr && !found->sized && found->kind == FormatKind::normalised
               ? found->channels
               : 0;
}

/// Bytes per pixel of a client image of `format` (a TextureBuffer's: one byte per channel,
/// GL_DEPTH_COMPONENT included); 0 for any other format.
constexpr int clientBytesOf(GLenum format) {
    const PixelFormat* found = findFormat(format);
    return found != nullptr && !found->sized ? found->bytes : 0;
}

/// True for the formats whose components are integers, which GL samples with nearest
/// filtering only.
constexpr bool integerFormat(const PixelFormat& format) {
    return format.kind == FormatKind::unsignedInteger || format.kind == FormatKind::signedInteger;
}

/// GL's name of a format of the table ("GL_RGB8"), or its value in hexadecimal.
inline std::string formatName(GLenum value) {
    const PixelFormat* found = findFormat(value);
    return found != nullptr ? std::string(found->name) : hex(value);
}

} // namespace tovra::detail

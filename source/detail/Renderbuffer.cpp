#include "detail/Renderbuffer.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <tovra/framebuffer_error.hpp>

namespace tovra::detail {

namespace {

// Colour is allocated as RGBA in the format's own component type, depth in the type of its
// pixel format; no data is passed, so the types only have to be valid pairs.
constexpr std::array colourFormats{
    StorageFormat{GL_RGBA8, "GL_RGBA8", GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_ATTACHMENT0},
    StorageFormat{GL_SRGB8_ALPHA8, "GL_SRGB8_ALPHA8", GL_RGBA, GL_UNSIGNED_BYTE,
                  GL_COLOR_ATTACHMENT0},
    StorageFormat{GL_RGBA16F, "GL_RGBA16F", GL_RGBA, GL_FLOAT, GL_COLOR_ATTACHMENT0},
    StorageFormat{GL_RGBA32F, "GL_RGBA32F", GL_RGBA, GL_FLOAT, GL_COLOR_ATTACHMENT0},
};

constexpr std::array depthFormats{
    StorageFormat{GL_DEPTH24_STENCIL8, "GL_DEPTH24_STENCIL8", GL_DEPTH_STENCIL,
                  GL_UNSIGNED_INT_24_8, GL_DEPTH_STENCIL_ATTACHMENT},
    StorageFormat{GL_DEPTH32F_STENCIL8, "GL_DEPTH32F_STENCIL8", GL_DEPTH_STENCIL,
                  GL_FLOAT_32_UNSIGNED_INT_24_8_REV, GL_DEPTH_STENCIL_ATTACHMENT},
    StorageFormat{GL_DEPTH_COMPONENT24, "GL_DEPTH_COMPONENT24", GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                  GL_DEPTH_ATTACHMENT},
    StorageFormat{GL_DEPTH_COMPONENT32F, "GL_DEPTH_COMPONENT32F", GL_DEPTH_COMPONENT, GL_FLOAT,
                  GL_DEPTH_ATTACHMENT},
};

template <typename Formats>
const StorageFormat* find(const Formats& formats, GLenum internal) {
    const auto* found = std::find_if(formats.begin(), formats.end(), [&](const auto& format) {
        return format.internal == internal;
    });
    return found == formats.end() ? nullptr : &*found;
}

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

/// The most samples the driver offers for a renderbuffer of `format`: GL_MAX_SAMPLES, and
/// where GL can say it (4.2 and later), the highest count listed for the format itself.
GLint maxSamples(GLenum format) {
    GLint limit = integer(GL_MAX_SAMPLES);
    if (glGetInternalformativ != nullptr) {
        GLint counts = 0;
        glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &counts);
        GLint highest = 0;
        // The counts come in descending order: the first is the highest.
        if (counts > 0)
            glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, 1, &highest);
        limit = std::min(limit, highest);
    }
    return limit;
}

} // namespace

const StorageFormat* colourFormat(GLenum internal) {
    return find(colourFormats, internal);
}

const StorageFormat* depthFormat(GLenum internal) {
    return find(depthFormats, internal);
}

std::string enumName(GLenum value) {
    if (const auto* format = colourFormat(value))
        return format->name;
    if (const auto* format = depthFormat(value))
        return format->name;
    switch (value) {
    case GL_RGB:
        return "GL_RGB";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_UNDEFINED:
        return "GL_FRAMEBUFFER_UNDEFINED";
    default:
        break;
    }
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%04X", value);
    return hex.data();
}

void checkSize(GLuint width, GLuint height, const FrameBuffer::Settings& settings) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0)
        throw std::invalid_argument("FrameBuffer size " + size + ": both sides must be at least 1");
    // Multisampled storage and a depth renderbuffer are renderbuffers; single-sampled colour
    // and a depth texture are textures. Either limit binds when either kind is used.
    const bool renderbuffers = settings.samples > 0 || !settings.depthTexture;
    const bool textures = settings.samples == 0 || settings.depthTexture;
    const auto longest = static_cast<GLint>(std::min<GLuint>(std::max(width, height), INT32_MAX));
    if (renderbuffers && longest > integer(GL_MAX_RENDERBUFFER_SIZE))
        throw error::framebuffer_error("FrameBuffer size " + size +
                                       " exceeds GL_MAX_RENDERBUFFER_SIZE " +
                                       std::to_string(integer(GL_MAX_RENDERBUFFER_SIZE)));
    if (textures && longest > integer(GL_MAX_TEXTURE_SIZE))
        throw error::framebuffer_error("FrameBuffer size " + size +
                                       " exceeds GL_MAX_TEXTURE_SIZE " +
                                       std::to_string(integer(GL_MAX_TEXTURE_SIZE)));
}

void checkSettings(GLuint width, GLuint height, const FrameBuffer::Settings& settings) {
    if (colourFormat(settings.colour) == nullptr)
        throw std::invalid_argument("FrameBuffer colour " + enumName(settings.colour) +
                                    " is not GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F or GL_RGBA32F");
    if (depthFormat(settings.depth) == nullptr)
        throw std::invalid_argument("FrameBuffer depth " + enumName(settings.depth) +
                                    " is not GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8, "
                                    "GL_DEPTH_COMPONENT24 or GL_DEPTH_COMPONENT32F");
    if (settings.colourAttachments < 1)
        throw std::invalid_argument("FrameBuffer colourAttachments " +
                                    std::to_string(settings.colourAttachments) +
                                    " is not at least 1");
    const GLint attachments =
        std::min(integer(GL_MAX_COLOR_ATTACHMENTS), integer(GL_MAX_DRAW_BUFFERS));
    if (settings.colourAttachments > attachments)
        throw error::framebuffer_error("FrameBuffer colourAttachments " +
                                       std::to_string(settings.colourAttachments) + " exceed the " +
                                       std::to_string(attachments) +
                                       " of this driver (GL_MAX_COLOR_ATTACHMENTS and "
                                       "GL_MAX_DRAW_BUFFERS)");
    if (settings.samples < 0)
        throw std::invalid_argument("FrameBuffer samples " + std::to_string(settings.samples) +
                                    " is negative");
    if (settings.samples > 0 && settings.depthTexture)
        throw std::invalid_argument(
            "FrameBuffer depthTexture with samples " + std::to_string(settings.samples) +
            ": a multisampled depth cannot be a sampleable texture; blit it into a "
            "single-sampled target with depthTexture");
    if (settings.samples > 0) {
        const GLint colourLimit = maxSamples(settings.colour);
        const GLint depthLimit = maxSamples(settings.depth);
        if (settings.samples > colourLimit || settings.samples > depthLimit)
            throw error::framebuffer_error(
                "FrameBuffer samples " + std::to_string(settings.samples) + " exceed the " +
                std::to_string(std::min(colourLimit, depthLimit)) + " this driver offers for " +
                enumName(settings.colour) + " with " + enumName(settings.depth) +
                " (GL_MAX_SAMPLES " + std::to_string(integer(GL_MAX_SAMPLES)) + ")");
    }
    checkSize(width, height, settings);
}

StorageBindings::StorageBindings()
    : texture(integer(GL_TEXTURE_BINDING_2D))
    , renderbuffer(integer(GL_RENDERBUFFER_BINDING))
    , unpackBuffer(integer(GL_PIXEL_UNPACK_BUFFER_BINDING)) {
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

StorageBindings::~StorageBindings() {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    if (unpackBuffer != 0)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
}

} // namespace tovra::detail

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/framebuffer_error.hpp>

#include "detail/GLName.hpp"
#include "detail/Label.hpp"
#include "detail/PackRead.hpp"
#include "detail/PixelFormat.hpp"
#include "detail/PixelPack.hpp"
#include "detail/Renderbuffer.hpp"

namespace tovra {

FrameBuffer::FrameBuffer(GLuint width, GLuint height)
    : frameWidth(width)
    , frameHeight(height) {
    glGenFramebuffers(1, &id);
    detail::requireName(id, "FrameBuffer", "glGenFramebuffers");
    glBindFramebuffer(GL_FRAMEBUFFER, id);

    try {
        colour.store(static_cast<GLsizei>(width), static_cast<GLsizei>(height), nullptr, GL_RGB);
    } catch (const detail::missing_name&) {
        // The destructor does not run for a failed construction: the names made so far are
        // deleted here.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        release();
        throw;
    } catch (const std::runtime_error&) {
        // GL could not make the colour image (a size beyond its limits, no memory): the
        // texture keeps its empty name, which leaves the frame buffer incomplete, and the
        // completeness check below reports it as every other failure of these steps.
    }
    colour.setSmoothing(false);
    colour.setWraping(Texture::Wraping::CLAMP_TO_EDGE, 3);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.identifier(),
                           0);

    glGenRenderbuffers(1, &renderBuffer);
    if (renderBuffer == 0) {
        // Without it the frame buffer would count as complete, with no depth or stencil.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        release();
        detail::requireName(renderBuffer, "FrameBuffer", "glGenRenderbuffers");
    }
    glBindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              renderBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    if (!usable()) {
        // The destructor does not run for a failed construction; the colour texture goes by
        // its own, the other two names are deleted here.
        release();
        throw std::runtime_error("Incomplete FrameBuffer.");
    }
}

FrameBuffer::~FrameBuffer() {
    release();
}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : Buffer()
    , id(std::exchange(other.id, 0))
    , renderBuffer(std::exchange(other.renderBuffer, 0))
    , colour(std::move(other.colour))
    , colourBuffer(std::exchange(other.colourBuffer, 0))
    , moreColours(std::exchange(other.moreColours, {}))
    , moreColourBuffers(std::exchange(other.moreColourBuffers, {}))
    , depthTextureObject(std::exchange(other.depthTextureObject, std::nullopt))
    , kind(other.kind)
    , frameWidth(other.frameWidth)
    , frameHeight(other.frameHeight)
    , labelText(std::move(other.labelText)) {}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    if (this != &other) {
        release();
        id = std::exchange(other.id, 0);
        renderBuffer = std::exchange(other.renderBuffer, 0);
        colour = std::move(other.colour);
        colourBuffer = std::exchange(other.colourBuffer, 0);
        moreColours = std::exchange(other.moreColours, {});
        moreColourBuffers = std::exchange(other.moreColourBuffers, {});
        depthTextureObject = std::exchange(other.depthTextureObject, std::nullopt);
        kind = other.kind;
        frameWidth = other.frameWidth;
        frameHeight = other.frameHeight;
        labelText = std::move(other.labelText);
    }
    return *this;
}

void FrameBuffer::release() noexcept {
    if (renderBuffer != 0)
        glDeleteRenderbuffers(1, &renderBuffer);
    if (id != 0)
        glDeleteFramebuffers(1, &id);
    if (colourBuffer != 0)
        glDeleteRenderbuffers(1, &colourBuffer);
    if (!moreColourBuffers.empty())
        glDeleteRenderbuffers(static_cast<GLsizei>(moreColourBuffers.size()),
                              moreColourBuffers.data());
    moreColourBuffers.clear();
    moreColours.clear();
    depthTextureObject.reset();
    renderBuffer = 0;
    id = 0;
    colourBuffer = 0;
}

void FrameBuffer::label(std::string_view text) {
    labelText = text;
    const auto named = [&](const char* suffix) {
        return labelText.empty() ? std::string() : labelText + suffix;
    };
    const bool stencil = detail::depthFormat(kind.depth)->attachment == GL_DEPTH_STENCIL_ATTACHMENT;
    detail::applyLabel(GL_FRAMEBUFFER, id, labelText);
    detail::applyLabel(GL_RENDERBUFFER, renderBuffer, named(stencil ? " depth-stencil" : " depth"));
    if (id != 0)
        colour.label(named(" colour"));
    // The storage of the other kinds of target: the same names, by attachment.
    detail::applyLabel(GL_RENDERBUFFER, colourBuffer, named(" colour"));
    for (std::size_t i = 0; i < moreColourBuffers.size(); ++i)
        detail::applyLabel(GL_RENDERBUFFER, moreColourBuffers[i],
                           named((" colour " + std::to_string(i + 1)).c_str()));
    for (std::size_t i = 0; i < moreColours.size(); ++i)
        moreColours[i].label(named((" colour " + std::to_string(i + 1)).c_str()));
    if (depthTextureObject)
        depthTextureObject->label(named(stencil ? " depth-stencil" : " depth"));
}

void FrameBuffer::bind() const {
    if (id != 0)
        glBindFramebuffer(GL_FRAMEBUFFER, id);
}

void FrameBuffer::unbind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool FrameBuffer::usable() const {
    if (id == 0)
        return false;
    // Through the virtual call, so that a derived frame buffer's binding is the one tested;
    // from the constructor it is this class's own.
    bind(); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FrameBuffer::BindDefaultFrameBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

namespace {

constexpr GLbitfield blitBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

GLint boundFramebuffer(GLenum binding) {
    GLint value = 0;
    glGetIntegerv(binding, &value);
    return value;
}

GLsizei side(GLuint value) {
    return static_cast<GLsizei>(value);
}

/// The sampling state of a colour texture of the Settings constructor, set on the bound one.
void colourParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLenum colourAttachment(GLsizei index) {
    return static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + index);
}

} // namespace

FrameBuffer::FrameBuffer(GLuint width, GLuint height, const Settings& settings)
    : kind(settings)
    , frameWidth(width)
    , frameHeight(height) {
    detail::checkSettings(width, height, settings);
    const GLint previous = boundFramebuffer(GL_FRAMEBUFFER_BINDING);
    try {
        const detail::StorageBindings bindings;
        glGenFramebuffers(1, &id);
        detail::requireName(id, "FrameBuffer", "glGenFramebuffers");
        glBindFramebuffer(GL_FRAMEBUFFER, id);

        if (settings.samples > 0) {
            // A multisampled target has no colour texture: the name the member made goes.
            const Texture unused = std::move(colour);
            glGenRenderbuffers(1, &colourBuffer);
            detail::requireName(colourBuffer, "FrameBuffer", "glGenRenderbuffers");
        } else {
            glBindTexture(GL_TEXTURE_2D, colour.identifier());
            colourParameters();
        }
        const auto more = static_cast<std::size_t>(settings.colourAttachments - 1);
        if (settings.samples > 0) {
            moreColourBuffers.resize(more);
            if (more > 0)
                glGenRenderbuffers(static_cast<GLsizei>(more), moreColourBuffers.data());
            for (const GLuint buffer : moreColourBuffers)
                detail::requireName(buffer, "FrameBuffer", "glGenRenderbuffers");
        } else {
            moreColours.reserve(more);
            for (std::size_t i = 0; i < more; ++i) {
                moreColours.emplace_back(0, GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, moreColours.back().identifier());
                colourParameters();
            }
        }
        if (settings.depthTexture) {
            depthTextureObject.emplace(0, GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, depthTextureObject->identifier());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        } else {
            glGenRenderbuffers(1, &renderBuffer);
            detail::requireName(renderBuffer, "FrameBuffer", "glGenRenderbuffers");
        }
        // Storage GL could not make leaves its attachment incomplete, which the completeness
        // check below reports.
        static_cast<void>(specifyStorage());

        if (colourBuffer != 0)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      colourBuffer);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   colour.identifier(), 0);
        for (std::size_t i = 0; i < moreColourBuffers.size(); ++i)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, colourAttachment(static_cast<GLsizei>(i + 1)),
                                      GL_RENDERBUFFER, moreColourBuffers[i]);
        for (std::size_t i = 0; i < moreColours.size(); ++i)
            glFramebufferTexture2D(GL_FRAMEBUFFER, colourAttachment(static_cast<GLsizei>(i + 1)),
                                   GL_TEXTURE_2D, moreColours[i].identifier(), 0);
        if (settings.colourAttachments > 1) {
            std::vector<GLenum> buffers(static_cast<std::size_t>(settings.colourAttachments));
            for (std::size_t i = 0; i < buffers.size(); ++i)
                buffers[i] = colourAttachment(static_cast<GLsizei>(i));
            glDrawBuffers(settings.colourAttachments, buffers.data());
        }
        const GLenum depthAttachment = detail::depthFormat(settings.depth)->attachment;
        if (depthTextureObject)
            glFramebufferTexture2D(GL_FRAMEBUFFER, depthAttachment, GL_TEXTURE_2D,
                                   depthTextureObject->identifier(), 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER,
                                      renderBuffer);
    } catch (const detail::missing_name&) {
        // The destructor does not run for a failed construction: the names made so far go
        // here (a zero among them is skipped), the textures with their members.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        release();
        throw;
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        release();
        throw error::framebuffer_error("FrameBuffer colour " + detail::enumName(settings.colour) +
                                       ", samples " + std::to_string(settings.samples) +
                                       ", depth " + detail::enumName(settings.depth) +
                                       (settings.depthTexture ? " texture" : " renderbuffer") +
                                       ": incomplete (" + detail::enumName(status) + ")");
    }
}

bool FrameBuffer::specifyStorage() {
    const auto width = side(frameWidth);
    const auto height = side(frameHeight);
    // GL's own record of each allocation's size says whether it was made, without taking the
    // caller's GL errors.
    bool made = true;
    const auto renderbuffer = [&](GLuint buffer, GLenum format) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        if (kind.samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, kind.samples, format, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        GLint madeWidth = 0;
        GLint madeHeight = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &madeWidth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &madeHeight);
        made = made && madeWidth == width && madeHeight == height;
    };
    const auto texture = [&](const Texture& object, const detail::StorageFormat& format) {
        glBindTexture(GL_TEXTURE_2D, object.identifier());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internal), width, height, 0,
                     format.pixelFormat, format.type, nullptr);
        GLint madeWidth = 0;
        GLint madeHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
        made = made && madeWidth == width && madeHeight == height;
    };
    for (const GLuint buffer : moreColourBuffers)
        renderbuffer(buffer, kind.colour);
    for (const Texture& more : moreColours)
        texture(more, *detail::colourFormat(kind.colour));
    if (colourBuffer != 0) {
        renderbuffer(colourBuffer, kind.colour);
    } else if (colour.valid()) {
        if (kind.colour == GL_RGB) {
            // The two-size constructor's texture: unsized, with a mipmap chain.
            texture(colour, {GL_RGB, "GL_RGB", GL_RGB, GL_UNSIGNED_BYTE, GL_NONE});
            glGenerateMipmap(GL_TEXTURE_2D);
        } else {
            texture(colour, *detail::colourFormat(kind.colour));
        }
    }
    const auto* depth = detail::depthFormat(kind.depth);
    if (depthTextureObject)
        texture(*depthTextureObject, *depth);
    else if (renderBuffer != 0)
        renderbuffer(renderBuffer, depth->internal);
    return made;
}

const Texture& FrameBuffer::texture() const {
    return texture(0);
}

const Texture& FrameBuffer::texture(GLsizei attachment) const {
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::texture: a multisampled target has no colour "
                               "texture; blitTo a single-sampled one and sample its texture");
    if (attachment < 0 || attachment >= kind.colourAttachments)
        throw std::out_of_range("FrameBuffer::texture: colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(kind.colourAttachments));
    return attachment == 0 ? colour : moreColours[static_cast<std::size_t>(attachment - 1)];
}

const Texture& FrameBuffer::depthTexture() const {
    if (!depthTextureObject)
        throw std::logic_error("FrameBuffer::depthTexture: this target's depth is a "
                               "renderbuffer; make it with Settings::depthTexture");
    return *depthTextureObject;
}

void FrameBuffer::resize(GLuint width, GLuint height) {
    if (id == 0)
        throw std::logic_error("FrameBuffer::resize: the frame buffer was moved from");
    detail::checkSize(width, height, kind);
    const detail::StorageBindings bindings;
    const GLuint oldWidth = std::exchange(frameWidth, width);
    const GLuint oldHeight = std::exchange(frameHeight, height);
    if (specifyStorage())
        return;
    // GL did not make all of it (out of memory): the old size back, as far as GL allows.
    frameWidth = oldWidth;
    frameHeight = oldHeight;
    const bool restored = specifyStorage();
    throw error::framebuffer_error(
        "FrameBuffer::resize: GL could not make the storage of " + std::to_string(width) + " x " +
        std::to_string(height) +
        (restored ? "; the target keeps its size " : "; nor that of its size ") +
        std::to_string(oldWidth) + " x " + std::to_string(oldHeight) +
        (restored ? ", contents undefined" : " again: it is incomplete until a resize succeeds"));
}

void FrameBuffer::blitTo(FrameBuffer& target, GLbitfield mask, GLenum filter) const {
    if (target.id == 0)
        throw std::logic_error("FrameBuffer::blitTo: the target was moved from");
    const bool sameSize = target.frameWidth == frameWidth && target.frameHeight == frameHeight;
    if (kind.samples > 0 && (!sameSize || target.kind.samples != 0))
        throw std::invalid_argument(
            "FrameBuffer::blitTo: a target of " + std::to_string(kind.samples) +
            " samples resolves only into a single-sampled one of its own size " +
            std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + ", not " +
            std::to_string(target.frameWidth) + " x " + std::to_string(target.frameHeight) +
            " with " + std::to_string(target.kind.samples) + " samples");
    if ((mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0 &&
        target.kind.depth != kind.depth)
        throw std::invalid_argument("FrameBuffer::blitTo: depth and stencil copy only between "
                                    "equal depth formats, not " +
                                    detail::enumName(kind.depth) + " and " +
                                    detail::enumName(target.kind.depth));
    blitOnto(target.id, target.frameWidth, target.frameHeight, target.kind.colourAttachments, mask,
             filter);
}

void FrameBuffer::blitToDefaultFrameBuffer(GLuint width, GLuint height, GLbitfield mask,
                                           GLenum filter) const {
    blitOnto(0, width, height, 1, mask, filter);
}

void FrameBuffer::blitOnto(GLuint draw, GLuint drawWidth, GLuint drawHeight,
                           GLsizei drawAttachments, GLbitfield mask, GLenum filter) const {
    if (id == 0)
        throw std::logic_error("FrameBuffer::blitTo: the frame buffer was moved from");
    if ((mask & ~blitBits) != 0 || mask == 0)
        throw std::invalid_argument("FrameBuffer::blitTo: mask " + detail::enumName(mask) +
                                    " is not a combination of GL_COLOR_BUFFER_BIT, "
                                    "GL_DEPTH_BUFFER_BIT and GL_STENCIL_BUFFER_BIT");
    if (filter != GL_NEAREST && filter != GL_LINEAR)
        throw std::invalid_argument("FrameBuffer::blitTo: filter " + detail::enumName(filter) +
                                    " is not GL_NEAREST or GL_LINEAR");
    if (filter == GL_LINEAR && mask != GL_COLOR_BUFFER_BIT)
        throw std::invalid_argument("FrameBuffer::blitTo: GL_LINEAR filters colour only; "
                                    "depth and stencil need GL_NEAREST");
    if (draw == 0 && kind.samples > 0 && (drawWidth != frameWidth || drawHeight != frameHeight))
        throw std::invalid_argument(
            "FrameBuffer::blitToDefaultFrameBuffer: a multisampled target resolves only onto "
            "a window of its own size " +
            std::to_string(frameWidth) + " x " + std::to_string(frameHeight) + ", not " +
            std::to_string(drawWidth) + " x " + std::to_string(drawHeight));

    const GLint read = boundFramebuffer(GL_READ_FRAMEBUFFER_BINDING);
    const GLint drawn = boundFramebuffer(GL_DRAW_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    const GLenum status = draw == 0 ? glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER)
                                    : static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
        throw error::framebuffer_error("FrameBuffer::blitToDefaultFrameBuffer: the context has "
                                       "no window framebuffer (" +
                                       detail::enumName(status) + ")");
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, id);
    const GLsizei pairs = std::min(kind.colourAttachments, drawAttachments);
    if (pairs > 1 && (mask & GL_COLOR_BUFFER_BIT) != 0) {
        // Attachment i onto attachment i: each blit reads the read buffer and writes every
        // draw buffer, so both are narrowed to one attachment per blit and put back after.
        GLint readBuffer = GL_COLOR_ATTACHMENT0;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        std::vector<GLenum> drawBuffers(static_cast<std::size_t>(drawAttachments));
        for (std::size_t i = 0; i < drawBuffers.size(); ++i) {
            GLint buffer = GL_NONE;
            glGetIntegerv(static_cast<GLenum>(GL_DRAW_BUFFER0 + i), &buffer);
            drawBuffers[i] = static_cast<GLenum>(buffer);
        }
        for (GLsizei i = 0; i < pairs; ++i) {
            const GLenum attachment = colourAttachment(i);
            glReadBuffer(attachment);
            glDrawBuffers(1, &attachment);
            glBlitFramebuffer(0, 0, side(frameWidth), side(frameHeight), 0, 0, side(drawWidth),
                              side(drawHeight), i == 0 ? mask : GL_COLOR_BUFFER_BIT, filter);
        }
        glReadBuffer(static_cast<GLenum>(readBuffer));
        glDrawBuffers(drawAttachments, drawBuffers.data());
    } else {
        glBlitFramebuffer(0, 0, side(frameWidth), side(frameHeight), 0, 0, side(drawWidth),
                          side(drawHeight), mask, filter);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
}

std::vector<float> FrameBuffer::readPixels(GLenum format, std::size_t components, const char* what,
                                           GLsizei attachment) const {
    if (id == 0)
        throw std::logic_error(std::string("FrameBuffer::") + what +
                               ": the frame buffer was moved from");
    if (kind.samples > 0)
        throw std::logic_error(std::string("FrameBuffer::") + what +
                               ": a multisampled target cannot be read; blitTo a "
                               "single-sampled one first");
    if (attachment < 0 || attachment >= kind.colourAttachments)
        throw std::out_of_range(std::string("FrameBuffer::") + what + ": colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(kind.colourAttachments));
    std::vector<float> values(std::size_t{frameWidth} * frameHeight * components);
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, id);
    const detail::TightPacking packing;
    // The read buffer belongs to the framebuffer object: set for a colour read, then put back.
    const GLenum wanted = colourAttachment(attachment);
    GLint readBuffer = static_cast<GLint>(wanted);
    if (format != GL_DEPTH_COMPONENT)
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    if (readBuffer != static_cast<GLint>(wanted))
        glReadBuffer(wanted);
    glReadPixels(0, 0, side(frameWidth), side(frameHeight), format, GL_FLOAT, values.data());
    if (readBuffer != static_cast<GLint>(wanted))
        glReadBuffer(static_cast<GLenum>(readBuffer));
    return values;
}

std::vector<float> FrameBuffer::readFloats(GLsizei attachment) const {
    return readPixels(GL_RGBA, 4, "readFloats", attachment);
}

std::vector<float> FrameBuffer::readDepth() const {
    return readPixels(GL_DEPTH_COMPONENT, 1, "readDepth", 0);
}

TextureBuffer FrameBuffer::read() const {
    if (id == 0)
        throw std::runtime_error(
            "Cannot read a FrameBuffer that holds no framebuffer (moved from).");
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::read: a multisampled target cannot be read; "
                               "blitTo a single-sampled one first");
    GLint width = 0;
    GLint height = 0;
    {
        const detail::TextureBinding binding(GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D,
                                             colour.identifier());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    }
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, id);
    // The read buffer belongs to the framebuffer object: set for the read, then put back.
    const auto readBuffer = static_cast<GLenum>(detail::integer(GL_READ_BUFFER));
    if (readBuffer != GL_COLOR_ATTACHMENT0)
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::vector<std::uint8_t> bytes = detail::readRGBA(width, height);
    if (readBuffer != GL_COLOR_ATTACHMENT0)
        glReadBuffer(readBuffer);
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA,
            std::move(bytes)};
}

PendingImage FrameBuffer::readAsync(GLenum format, GLsizei attachment) const {
    if (detail::channelsOf(format) == 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04x", format);
        throw std::invalid_argument(std::string("FrameBuffer::readAsync: format ") + hex +
                                    " is none of GL_RED, GL_RG, GL_RGB and GL_RGBA");
    }
    if (id == 0)
        throw std::logic_error("FrameBuffer::readAsync: the frame buffer was moved from");
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::readAsync: a multisampled target cannot be read; "
                               "blitTo a single-sampled one first");
    if (attachment < 0 || attachment >= kind.colourAttachments)
        throw std::out_of_range("FrameBuffer::readAsync: colour attachment " +
                                std::to_string(attachment) + " of a target of " +
                                std::to_string(kind.colourAttachments));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    detail::requireName(buffer, "PendingImage", "glGenBuffers");
    std::size_t capacity = 0;
    detail::readIntoBuffer(id, colourAttachment(attachment), side(frameWidth), side(frameHeight),
                           format, buffer, capacity);
    return {buffer, frameWidth, frameHeight, format};
}

TextureBuffer FrameBuffer::ReadDefaultFrameBuffer(GLsizei width, GLsizei height) {
    if (width <= 0 || height <= 0)
        throw std::runtime_error("Cannot read a region of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels of the default framebuffer.");
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_UNDEFINED)
        throw std::runtime_error(
            "Cannot read the default framebuffer: the context has none (it has no window).");
    std::vector<std::uint8_t> bytes = detail::readRGBA(width, height);
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), GL_RGBA,
            std::move(bytes)};
}

} // namespace tovra

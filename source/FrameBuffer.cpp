#include <GL/glew.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/framebuffer_error.hpp>

#include "PixelPack.hpp"
#include "RenderStorage.hpp"

namespace tovra {

FrameBuffer::FrameBuffer(GLuint width, GLuint height)
    : frameWidth(width)
    , frameHeight(height) {
    glGenFramebuffers(1, &id);
    glBindFramebuffer(GL_FRAMEBUFFER, id);

    colour.store(static_cast<GLsizei>(width), static_cast<GLsizei>(height), nullptr, GL_RGB);
    colour.setSmoothing(false);
    colour.setWraping(Texture::Wraping::CLAMP_TO_EDGE, 3);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.identifier(),
                           0);

    glGenRenderbuffers(1, &renderBuffer);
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
    , depthTextureObject(std::exchange(other.depthTextureObject, std::nullopt))
    , kind(other.kind)
    , frameWidth(other.frameWidth)
    , frameHeight(other.frameHeight) {}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    if (this != &other) {
        release();
        id = std::exchange(other.id, 0);
        renderBuffer = std::exchange(other.renderBuffer, 0);
        colour = std::move(other.colour);
        colourBuffer = std::exchange(other.colourBuffer, 0);
        depthTextureObject = std::exchange(other.depthTextureObject, std::nullopt);
        kind = other.kind;
        frameWidth = other.frameWidth;
        frameHeight = other.frameHeight;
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
    depthTextureObject.reset();
    renderBuffer = 0;
    id = 0;
    colourBuffer = 0;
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

} // namespace

FrameBuffer::FrameBuffer(GLuint width, GLuint height, const Settings& settings)
    : kind(settings)
    , frameWidth(width)
    , frameHeight(height) {
    detail::checkSettings(width, height, settings);
    const GLint previous = boundFramebuffer(GL_FRAMEBUFFER_BINDING);
    {
        const detail::StorageBindings bindings;
        glGenFramebuffers(1, &id);
        glBindFramebuffer(GL_FRAMEBUFFER, id);

        if (settings.samples > 0) {
            // A multisampled target has no colour texture: the name the member made goes.
            const Texture unused = std::move(colour);
            glGenRenderbuffers(1, &colourBuffer);
        } else {
            glBindTexture(GL_TEXTURE_2D, colour.identifier());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
        }
        specifyStorage();

        if (colourBuffer != 0)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      colourBuffer);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   colour.identifier(), 0);
        const GLenum depthAttachment = detail::depthFormat(settings.depth)->attachment;
        if (depthTextureObject)
            glFramebufferTexture2D(GL_FRAMEBUFFER, depthAttachment, GL_TEXTURE_2D,
                                   depthTextureObject->identifier(), 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER,
                                      renderBuffer);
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

void FrameBuffer::specifyStorage() {
    const auto width = side(frameWidth);
    const auto height = side(frameHeight);
    if (colourBuffer != 0) {
        glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, kind.samples, kind.colour, width, height);
    } else if (colour.valid()) {
        glBindTexture(GL_TEXTURE_2D, colour.identifier());
        if (kind.colour == GL_RGB) {
            // The two-size constructor's texture: unsized, with a mipmap chain.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         nullptr);
            glGenerateMipmap(GL_TEXTURE_2D);
        } else {
            const auto* format = detail::colourFormat(kind.colour);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format->internal), width, height, 0,
                         format->pixelFormat, format->type, nullptr);
        }
    }
    const auto* depth = detail::depthFormat(kind.depth);
    if (depthTextureObject) {
        glBindTexture(GL_TEXTURE_2D, depthTextureObject->identifier());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(depth->internal), width, height, 0,
                     depth->pixelFormat, depth->type, nullptr);
    } else if (renderBuffer != 0) {
        glBindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, kind.samples, depth->internal, width,
                                         height);
    }
}

const Texture& FrameBuffer::texture() const {
    if (kind.samples > 0)
        throw std::logic_error("FrameBuffer::texture: a multisampled target has no colour "
                               "texture; blitTo a single-sampled one and sample its texture");
    return colour;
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
    frameWidth = width;
    frameHeight = height;
    specifyStorage();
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
    blitOnto(target.id, target.frameWidth, target.frameHeight, mask, filter);
}

void FrameBuffer::blitToDefaultFrameBuffer(GLuint width, GLuint height, GLbitfield mask,
                                           GLenum filter) const {
    blitOnto(0, width, height, mask, filter);
}

void FrameBuffer::blitOnto(GLuint draw, GLuint drawWidth, GLuint drawHeight, GLbitfield mask,
                           GLenum filter) const {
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
    glBlitFramebuffer(0, 0, side(frameWidth), side(frameHeight), 0, 0, side(drawWidth),
                      side(drawHeight), mask, filter);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
}

std::vector<float> FrameBuffer::readPixels(GLenum format, std::size_t components,
                                           const char* what) const {
    if (id == 0)
        throw std::logic_error(std::string("FrameBuffer::") + what +
                               ": the frame buffer was moved from");
    if (kind.samples > 0)
        throw std::logic_error(std::string("FrameBuffer::") + what +
                               ": a multisampled target cannot be read; blitTo a "
                               "single-sampled one first");
    std::vector<float> values(std::size_t{frameWidth} * frameHeight * components);
    const detail::FramebufferBinding binding(GL_READ_FRAMEBUFFER, GL_READ_FRAMEBUFFER_BINDING, id);
    const detail::TightPacking packing;
    // The read buffer belongs to the framebuffer object: set for a colour read, then put back.
    GLint readBuffer = GL_COLOR_ATTACHMENT0;
    if (format != GL_DEPTH_COMPONENT)
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    if (readBuffer != GL_COLOR_ATTACHMENT0)
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, side(frameWidth), side(frameHeight), format, GL_FLOAT, values.data());
    if (readBuffer != GL_COLOR_ATTACHMENT0)
        glReadBuffer(static_cast<GLenum>(readBuffer));
    return values;
}

std::vector<float> FrameBuffer::readFloats() const {
    return readPixels(GL_RGBA, 4, "readFloats");
}

std::vector<float> FrameBuffer::readDepth() const {
    return readPixels(GL_DEPTH_COMPONENT, 1, "readDepth");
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

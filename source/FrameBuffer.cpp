#include <GL/glew.h>

#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/FrameBuffer.hpp>

#include "GLName.hpp"
#include "Label.hpp"
#include "PixelPack.hpp"

namespace tovra {

FrameBuffer::FrameBuffer(GLuint width, GLuint height) {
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
    , labelText(std::move(other.labelText)) {}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    if (this != &other) {
        release();
        id = std::exchange(other.id, 0);
        renderBuffer = std::exchange(other.renderBuffer, 0);
        colour = std::move(other.colour);
        labelText = std::move(other.labelText);
    }
    return *this;
}

void FrameBuffer::release() noexcept {
    if (renderBuffer != 0)
        glDeleteRenderbuffers(1, &renderBuffer);
    if (id != 0)
        glDeleteFramebuffers(1, &id);
    renderBuffer = 0;
    id = 0;
}

void FrameBuffer::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_FRAMEBUFFER, id, labelText);
    detail::applyLabel(GL_RENDERBUFFER, renderBuffer,
                       labelText.empty() ? std::string() : labelText + " depth-stencil");
    if (id != 0)
        colour.label(labelText.empty() ? std::string() : labelText + " colour");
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

TextureBuffer FrameBuffer::read() const {
    if (id == 0)
        throw std::runtime_error(
            "Cannot read a FrameBuffer that holds no framebuffer (moved from).");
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

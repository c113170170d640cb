#include <GL/glew.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "GLName.hpp"

namespace tovra {

namespace {

/// Bytes per pixel of the formats a buffer can be stored with; 0 for any other format,
/// whose byte count is not known here and which is therefore refused.
std::uint64_t bytesPerPixel(GLenum format) {
    switch (format) {
    case GL_RED:
    case GL_DEPTH_COMPONENT:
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

} // namespace

Texture::Texture(GLuint slot, GLenum target)
    : target(target)
    , slot(slot) {
    glGenTextures(1, &id);
    detail::requireName(id, "Texture", "glGenTextures");
}

Texture::~Texture() {
    release();
}

Texture::Texture(Texture&& other) noexcept
    : id(std::exchange(other.id, 0))
    , target(other.target)
    , slot(other.slot) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        release();
        id = std::exchange(other.id, 0);
        target = other.target;
        slot = other.slot;
    }
    return *this;
}

void Texture::release() noexcept {
    if (id != 0)
        glDeleteTextures(1, &id);
    id = 0;
}

void Texture::bind() const {
    if (id == 0)
        return;
    glActiveTexture(GL_TEXTURE0 + slot);
    glBindTexture(target, id);
}

void Texture::bind(GLuint slot) const {
    this->slot = slot;
    bind();
}

void Texture::Unbind(GLenum target) {
    glBindTexture(target, 0);
}

GLint Texture::levelParameter(GLenum name) const {
    if (id == 0)
        return 0;
    GLint value = 0;
    glBindTexture(target, id);
    glGetTexLevelParameteriv(target, 0, name, &value);
    return value;
}

GLint Texture::width() const {
    return levelParameter(GL_TEXTURE_WIDTH);
}

GLint Texture::height() const {
    return levelParameter(GL_TEXTURE_HEIGHT);
}

void Texture::setWraping(Wraping mode, GLuint axes) {
    if (id == 0)
        return;
    glBindTexture(target, id);
    const auto value = static_cast<GLint>(mode);
    if ((axes & 1U) != 0)
        glTexParameteri(target, GL_TEXTURE_WRAP_S, value);
    if ((axes & 2U) != 0)
        glTexParameteri(target, GL_TEXTURE_WRAP_T, value);
    if ((axes & 4U) != 0)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, value);
}

void Texture::setSmoothing(bool smooth) {
    if (id == 0)
        return;
    glBindTexture(target, id);
    const GLint value = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, value);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, value);
}

void Texture::store(GLsizei width, GLsizei height, const std::uint8_t* data, GLenum format) {
    // The new image is made under a new name while the old one stays, so that a failure
    // leaves the texture as it was.
    GLuint fresh = 0;
    glGenTextures(1, &fresh);
    detail::requireName(fresh, "Texture", "glGenTextures");
    glBindTexture(target, fresh);

    // Rows are tightly packed; GL's default alignment of 4 would misread rows whose byte
    // length is not a multiple of 4.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // Level 0's size says whether GL made the image, without taking the caller's GL errors.
    GLint madeWidth = 0;
    GLint madeHeight = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    if (madeWidth != width || madeHeight != height) {
        glDeleteTextures(1, &fresh);
        const GLint keptWidth = this->width();
        const GLint keptHeight = this->height();
        throw std::runtime_error("Cannot make a " + std::to_string(width) + " x " +
                                 std::to_string(height) + " image of format " +
                                 std::to_string(format) + " for texture " + std::to_string(id) +
                                 "; it keeps its " + std::to_string(keptWidth) + " x " +
                                 std::to_string(keptHeight) + " image.");
    }
    release();
    id = fresh;

    glGenerateMipmap(target);
    setWraping(Wraping::CLAMP_TO_BORDER, 3);
    setSmoothing(false);
}

void Texture::store(const TextureBuffer& buffer) {
    const std::uint64_t pixelBytes = bytesPerPixel(buffer.format());
    // Below 2^31 each, so the product of the three cannot overflow 64 bits.
    const bool sizeFits = buffer.width() <= INT_MAX && buffer.height() <= INT_MAX;
    if (buffer.empty() || pixelBytes == 0 || !sizeFits ||
        std::uint64_t{buffer.width()} * buffer.height() * pixelBytes > buffer.size())
        throw std::runtime_error("Cannot store texture.");
    store(static_cast<GLsizei>(buffer.width()), static_cast<GLsizei>(buffer.height()),
          buffer.data_ptr(), buffer.format());
}

} // namespace tovra

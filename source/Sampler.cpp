/*
 * Wraps a GL sampler object, whose parameters replace a texture's own on the unit it is bound to.
 * The setters write straight to the GL object and keep no copy here; those that can be given a bad
 * value throw std::invalid_argument before any GL call. A moved-from sampler has id 0: its setters
 * still check their arguments but then do nothing, and bind leaves the unit as it is.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/Sampler.hpp>

#include "detail/GLName.hpp"
#include "detail/Hex.hpp"
#include "detail/SamplingValues.hpp"

namespace tovra {

namespace {

// GL_NONE is not among these functions; setCompare treats it apart, as the value that switches
// comparison off.
bool comparison(GLenum function) {
    switch (function) {
    case GL_LEQUAL:
    case GL_LESS:
    case GL_GEQUAL:
    case GL_GREATER:
    case GL_EQUAL:
    case GL_NOTEQUAL:
    case GL_ALWAYS:
    case GL_NEVER:
        return true;
    default:
        return false;
    }
}

} // namespace

Sampler::Sampler() {
    glGenSamplers(1, &id);
    detail::requireName(id, "Sampler", "glGenSamplers");
}

Sampler::~Sampler() {
    madeIn.release(GL_SAMPLER, id);
}

Sampler::Sampler(Sampler&& other) noexcept
    : id(std::exchange(other.id, 0))
    , madeIn(other.madeIn) {}

Sampler& Sampler::operator=(Sampler&& other) noexcept {
    if (this != &other) {
        madeIn.release(GL_SAMPLER, id);
        id = std::exchange(other.id, 0);
        madeIn = other.madeIn;
    }
    return *this;
}

void Sampler::bind(GLuint unit) const {
    if (id != 0)
        glBindSampler(unit, id);
}

void Sampler::unbind(GLuint unit) {
    glBindSampler(unit, 0);
}

void Sampler::setWraping(Texture::Wraping mode, GLuint axes) {
    if (!detail::wrapping(mode))
        throw std::invalid_argument("Invalid wrap mode: " + detail::hex(mode));
    if (id == 0)
        return;
    const GLenum names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    // Bit n of axes picks entry n of names: 1 is S, 2 is T, 4 is R, so axes 5 sets S and R and
    // leaves T.
    for (GLuint axis = 0; axis < 3; ++axis)
        if ((axes & (1U << axis)) != 0)
            glSamplerParameteri(id, names[axis], static_cast<GLint>(mode));
}

void Sampler::setFiltering(GLenum minification, GLenum magnification) {
    if (!detail::minifying(minification))
        throw std::invalid_argument("Invalid minification filter: " + detail::hex(minification));
    if (!detail::magnifying(magnification))
        throw std::invalid_argument("Invalid magnification filter: " + detail::hex(magnification));
    if (id == 0)
        return;
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
}

void Sampler::setSmoothing(bool smooth) {
    const GLenum filter = smooth ? GL_LINEAR : GL_NEAREST;
    setFiltering(filter, filter);
}

void Sampler::setAnisotropy(float amount) {
    // std::clamp would hand a NaN through unchanged, since every comparison with it is false.
    if (std::isnan(amount))
        throw std::invalid_argument("Invalid anisotropy: nan");
    if (id == 0 || !detail::anisotropic())
        return;
    glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        std::clamp(amount, 1.0f, Texture::MaxAnisotropy()));
}

void Sampler::setBorderColour(const glm::vec4& colour) {
    if (id != 0)
        glSamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, glm::value_ptr(colour));
}

void Sampler::setLodRange(float lowest, float highest) {
    // NaN needs its own tests because lowest > highest is false for it. Equal bounds pass and pin
    // sampling to one level.
    if (std::isnan(lowest) || std::isnan(highest) || lowest > highest)
        throw std::invalid_argument("Invalid level-of-detail range: " + std::to_string(lowest) +
                                    " to " + std::to_string(highest));
    if (id == 0)
        return;
    glSamplerParameterf(id, GL_TEXTURE_MIN_LOD, lowest);
    glSamplerParameterf(id, GL_TEXTURE_MAX_LOD, highest);
}

void Sampler::setCompare(GLenum function) {
    if (function != GL_NONE && !comparison(function))
        throw std::invalid_argument("Invalid comparison function: " + detail::hex(function));
    if (id == 0)
        return;
    // With the mode off GL ignores the compare function, so the one set before is left in place.
    if (function == GL_NONE) {
        glSamplerParameteri(id, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        return;
    }
    glSamplerParameteri(id, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(id, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(function));
}

} // namespace tovra

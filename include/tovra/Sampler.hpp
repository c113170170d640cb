#pragma once

#include <GL/glew.h>

#include <glm/vec4.hpp>

#include <tovra/OwnerContext.hpp>
#include <tovra/Texture.hpp>

namespace tovra {

/// Owns a GL sampler object: sampling state (wrap mode per axis, filters, anisotropy, border
/// colour, level-of-detail range, depth comparison) kept apart from any texture. Bound to a
/// texture unit it overrides the sampling state of whichever texture is sampled there, until
/// `unbind`. Made with GL's defaults (GL_REPEAT, minification GL_NEAREST_MIPMAP_LINEAR,
/// magnification GL_LINEAR, no comparison). The setters call glSamplerParameter* on the
/// object alone: they bind nothing. Not copyable; a moved-from sampler holds name 0 and binds
/// and sets nothing.
///
///     tovra::Sampler shadowLookup;
///     shadowLookup.setFiltering(GL_LINEAR, GL_LINEAR);
///     shadowLookup.setCompare(GL_LEQUAL);        // sampler2DShadow
///     shadowLookup.bind(3);                      // overrides the depth texture on unit 3
class Sampler {
public:
    /// `glGenSamplers`. Throws std::runtime_error "Sampler got no GL name from glGenSamplers:
    /// no current OpenGL context on this thread?" when GL gives name 0.
    Sampler();
    /// Deletes the name (in its own context, see OwnerContext).
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;
    Sampler(Sampler&& other) noexcept;
    Sampler& operator=(Sampler&& other) noexcept;

    [[nodiscard]] GLuint identifier() const { return id; }

    /// Binds the sampler to texture unit `unit` (glBindSampler); the active unit is untouched.
    void bind(GLuint unit) const;
    /// Binds no sampler to `unit`: the texture's own sampling state applies again.
    static void unbind(GLuint unit);

    /// As Texture::setWraping: `mode` for each axis whose bit is set in `axes` (1 S, 2 T, 4 R).
    /// Throws std::invalid_argument "Invalid wrap mode: 0x<hex>" before any GL call.
    void setWraping(Texture::Wraping mode, GLuint axes);
    /// As Texture::setFiltering; throws std::invalid_argument naming a value GL does not take.
    void setFiltering(GLenum minification, GLenum magnification);
    /// Both filters GL_LINEAR when `smooth`, GL_NEAREST otherwise.
    void setSmoothing(bool smooth);
    /// GL_TEXTURE_MAX_ANISOTROPY clamped to [1, Texture::MaxAnisotropy()]; nothing where the
    /// driver lacks anisotropic filtering. Throws std::invalid_argument for a NaN.
    void setAnisotropy(float amount);
    /// GL_TEXTURE_BORDER_COLOR, components as given.
    void setBorderColour(const glm::vec4& colour);
    /// GL_TEXTURE_MIN_LOD and GL_TEXTURE_MAX_LOD. Throws std::invalid_argument when `lowest`
    /// is above `highest` or either is NaN.
    void setLodRange(float lowest, float highest);
    /// Depth comparison for shadow lookups (a sampler*Shadow in GLSL): GL_TEXTURE_COMPARE_MODE
    /// GL_COMPARE_REF_TO_TEXTURE with GL_TEXTURE_COMPARE_FUNC `function` (GL_LEQUAL, GL_LESS,
    /// GL_GEQUAL, GL_GREATER, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS, GL_NEVER); GL_NONE turns the
    /// comparison off. Throws std::invalid_argument for another value.
    void setCompare(GLenum function);

private:
    GLuint id = 0;
    OwnerContext madeIn; // where the name is deleted
};

} // namespace tovra

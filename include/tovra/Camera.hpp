#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

namespace tovra {

/// Anything that hands out a view and a projection matrix, ready for `Program::setUniform`.
///
/// The cameras share one scheme: a setter only stores its value and marks the matrix that
/// depends on it stale; the next `view()` or `projection()` recomputes whatever is pending,
/// both matrices if both are. The matrices live in the camera and are returned by reference.
/// Makes no GL call.
class Camera {
public:
    Camera() = default;
    /// Virtual, so that a camera may be owned and destroyed through this interface.
    virtual ~Camera();

    /// The current view matrix; brings both matrices up to date first.
    [[nodiscard]] virtual const glm::mat4& view() const = 0;
    /// The current projection matrix; brings both matrices up to date first.
    [[nodiscard]] virtual const glm::mat4& projection() const = 0;

    /// The view without its translation, `glm::mat4(glm::mat3(view()))`: for a sky or anything
    /// else drawn as if infinitely far, around the eye. Brings both matrices up to date first.
    [[nodiscard]] glm::mat4 viewRotation() const { return glm::mat4(glm::mat3(view())); }

protected:
    Camera(const Camera&) = default;
    Camera& operator=(const Camera&) = default;
};

} // namespace tovra

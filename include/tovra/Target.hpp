#pragma once

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

#include <tovra/LazyCamera.hpp>

namespace tovra {

/// A perspective camera whose eye looks at a chosen point, with the world's y axis as up and
/// an extra rotation of the view about the world axes (degrees).
///
/// The view is lookAt(position, target, y) · Rx · Ry · Rz; the projection is computed in double
/// precision and narrowed. The aspect ratio starts at 1 and is changed with `setRatio`.
///
///     tovra::Target camera({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 100.0);
///     camera.setRatio(1200.0 / 720.0);
///     program.setUniform("uProjection", camera.projection());
class Target : public LazyCamera<Target> {
public:
    /// Computes both matrices before returning.
    Target(const glm::vec3& position, const glm::vec3& target, double fov, double near, double far);

    // The setters are inline: each stores its value and marks a matrix stale, nothing more.

    /// Marks the view stale.
    void setPosition(double x, double y, double z) {
        position = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        markView();
    }
    /// Marks the view stale.
    void setTarget(double x, double y, double z) {
        target = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        markView();
    }
    /// Replaces the extra rotation (degrees about x, y, z); marks the view stale.
    void setRotation(double x, double y, double z) {
        rotation = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        markView();
    }
    /// Vertical field of view in degrees; marks the projection stale.
    void setFov(double fov) {
        this->fov = fov;
        markProjection();
    }
    /// Width divided by height; marks the projection stale.
    void setRatio(double ratio) {
        this->ratio = ratio;
        markProjection();
    }
    /// Marks the projection stale.
    void setViewDistance(double near, double far) {
        this->near = near;
        this->far = far;
        markProjection();
    }
    /// Moves the eye only: the camera keeps looking at the same point. Marks the view stale.
    void move(const glm::vec3& offset) {
        position += offset;
        markView();
    }
    /// Adds `angles` to the rotation and turns the cached view matrix by these increments at
    /// once, leaving any pending recomputation as it is. While nothing marks the view stale,
    /// the view stays this incrementally turned matrix.
    void rotate(const glm::vec3& angles);

    [[nodiscard]] const glm::vec3& getPosition() const noexcept { return position; }
    [[nodiscard]] const glm::vec3& getTarget() const noexcept { return target; }
    /// The extra rotation in degrees about x, y and z.
    [[nodiscard]] const glm::vec3& getRotation() const noexcept { return rotation; }
    [[nodiscard]] double getFov() const noexcept { return fov; }
    [[nodiscard]] double getRatio() const noexcept { return ratio; }
    [[nodiscard]] double getNear() const noexcept { return near; }
    [[nodiscard]] double getFar() const noexcept { return far; }

private:
    friend LazyCamera<Target>;
    void recomputeView() const;
    void recomputeProjection() const;

    glm::vec3 position;
    glm::vec3 target;
    glm::vec3 rotation;
    double fov;
    double ratio;
    double near;
    double far;
};

[[gnu::always_inline]] inline void Target::recomputeView() const {
    viewMatrix = glm::lookAt(position, target, glm::vec3(0.0f, 1.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(rotation.x), glm::vec3(1.0f, 0.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(rotation.y), glm::vec3(0.0f, 1.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(rotation.z), glm::vec3(0.0f, 0.0f, 1.0f));
}

[[gnu::always_inline]] inline void Target::recomputeProjection() const {
    projectionMatrix = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
}

} // namespace tovra

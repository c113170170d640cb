#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <tovra/Camera.hpp>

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
class Target : public Camera {
public:
    /// Computes both matrices before returning.
    Target(const glm::vec3& position, const glm::vec3& target, double fov, double near, double far);

    /// Marks the view stale.
    void setPosition(double x, double y, double z);
    /// Marks the view stale.
    void setTarget(double x, double y, double z);
    /// Replaces the extra rotation (degrees about x, y, z); marks the view stale.
    void setRotation(double x, double y, double z);
    /// Vertical field of view in degrees; marks the projection stale.
    void setFov(double fov);
    /// Width divided by height; marks the projection stale.
    void setRatio(double ratio);
    /// Marks the projection stale.
    void setViewDistance(double near, double far);
    /// Moves the eye only: the camera keeps looking at the same point. Marks the view stale.
    void move(const glm::vec3& offset);
    /// Adds `angles` to the rotation and turns the cached view matrix by these increments at
    /// once, leaving any pending recomputation as it is. While nothing marks the view stale,
    /// the view stays this incrementally turned matrix.
    void rotate(const glm::vec3& angles);

    /// Adds `flags` (1 view, 2 projection) to the pending recomputations and performs them all.
    void update(unsigned char flags) const;

    // Inline, so that a request with nothing pending costs one test of the flags.
    [[nodiscard]] const glm::mat4& view() const override {
        if (dirty != 0)
            update(0);
        return viewMatrix;
    }
    [[nodiscard]] const glm::mat4& projection() const override {
        if (dirty != 0)
            update(0);
        return projectionMatrix;
    }

    [[nodiscard]] const glm::vec3& getPosition() const noexcept { return position; }
    [[nodiscard]] const glm::vec3& getTarget() const noexcept { return target; }
    /// The extra rotation in degrees about x, y and z.
    [[nodiscard]] const glm::vec3& getRotation() const noexcept { return rotation; }
    [[nodiscard]] double getFov() const noexcept { return fov; }
    [[nodiscard]] double getRatio() const noexcept { return ratio; }
    [[nodiscard]] double getNear() const noexcept { return near; }
    [[nodiscard]] double getFar() const noexcept { return far; }

private:
    glm::vec3 position;
    glm::vec3 target;
    glm::vec3 rotation;
    mutable glm::mat4 viewMatrix;
    mutable glm::mat4 projectionMatrix;
    double fov;
    double ratio;
    double near;
    double far;
    mutable unsigned char dirty;
};

} // namespace tovra

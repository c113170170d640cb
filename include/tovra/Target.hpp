#pragma once

#include <array>
#include <cmath>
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
/// The view is lookAt(position, target, y) · Rx · Ry · Rz. Looking straight along y, where y
/// gives no sideways direction, the up is −z looking down and +z looking up (so +x stays to the
/// right, as when the eye turned down or up from looking along −z). Looking at its own position
/// (a zero direction) the view stays as it was; a camera made so starts as if looking along −z,
/// translate(−position). The projection is a perspective or, after `setOrthographic`, an
/// orthographic box, computed in double precision and narrowed. The aspect ratio starts at 1
/// and is changed with `setRatio`.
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
    /// The near and far distances of either projection; marks the projection stale.
    void setViewDistance(double near, double far) {
        this->near = near;
        this->far = far;
        markProjection();
    }
    /// Switches to an orthographic projection of the box given in view space (as `glm::ortho`
    /// takes it), for a light's camera or a CAD-style view; `near` and `far` replace the view
    /// distances. The field of view and the ratio are kept for `setPerspective`. Marks the
    /// projection stale.
    void setOrthographic(double left, double right, double bottom, double top, double near,
                         double far) {
        box = {left, right, bottom, top};
        orthographic = true;
        setViewDistance(near, far);
    }
    /// Back to the perspective of the field of view, the ratio and the current view distances;
    /// marks the projection stale.
    void setPerspective() {
        orthographic = false;
        markProjection();
    }
    [[nodiscard]] bool isOrthographic() const noexcept { return orthographic; }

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
    // Out of line, so that the common path compiled into each request stays as it was.
    [[gnu::cold]] void projectBox() const;
    /// `view` · Rx · Ry · Rz for the angles in degrees.
    [[nodiscard]] static glm::mat4 turned(glm::mat4 view, const glm::vec3& degrees) {
        view = glm::rotate(view, glm::radians(degrees.x), glm::vec3(1.0f, 0.0f, 0.0f));
        view = glm::rotate(view, glm::radians(degrees.y), glm::vec3(0.0f, 1.0f, 0.0f));
        return glm::rotate(view, glm::radians(degrees.z), glm::vec3(0.0f, 0.0f, 1.0f));
    }

    glm::vec3 position;
    glm::vec3 target;
    glm::vec3 rotation;
    double fov;
    double ratio;
    double near;
    double far;
    bool orthographic = false;
    // Left, right, bottom and top of the orthographic box.
    std::array<double, 4> box{-1.0, 1.0, -1.0, 1.0};
};

[[gnu::always_inline]] inline void Target::recomputeView() const {
    // glm's sideways axis is the normalised cross product of the direction and the up: of
    // length zero, and so not finite, exactly when the normalised direction has x and z zero
    // (as floats), where the up is turned to ±z instead. Without a call here, so that the
    // common path compiled into each request stays as it was.
    const glm::vec3 direction = glm::normalize(target - position);
    const bool alongY = direction.x * direction.x + direction.z * direction.z == 0.0f;
    const glm::vec3 up = alongY ? glm::vec3(0.0f, 0.0f, target.y < position.y ? -1.0f : 1.0f)
                                : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 looking = glm::lookAt(position, target, up);
    // Not finite for a zero direction (or one too long for a float): the view stays.
    if (std::isfinite(looking[0][0])) [[likely]]
        viewMatrix = turned(looking, rotation);
}

[[gnu::always_inline]] inline void Target::recomputeProjection() const {
    if (orthographic) [[unlikely]]
        projectBox();
    else
        projectionMatrix = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
}

} // namespace tovra

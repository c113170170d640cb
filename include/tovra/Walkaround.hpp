#pragma once

#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

#include <tovra/Camera.hpp>

namespace tovra {

/// A first-person camera: an eye looking along the direction given by a pitch and a yaw,
/// tilted by a roll about that direction, seen through a perspective projection. Angles are
/// degrees, held in double precision; yaw 0 looks along +x, −90 along −z.
///
/// The camera carries its up direction from one view recomputation to the next, so raising the
/// pitch past ±90 degrees in steps (with a view request in between) takes it over the top
/// instead of turning it round; a pitch set past 90 at once looks the other way instead. The
/// field of view is fixed at construction.
///
///     tovra::Walkaround eye;             // at (0, 0, 3) looking towards the origin
///     eye.rotate({0.0f, 15.0f, 0.0f});   // pitch, yaw, roll increments
///     program.setUniform("uView", eye.view());
class Walkaround : public Camera {
public:
    /// Starts at pitch 0, yaw −90, roll 0, up (0, 1, 0); computes both matrices before
    /// returning.
    Walkaround(const glm::vec3& position, double fov, double ratio, double near, double far);
    /// At (0, 0, 3), fov 70, ratio 1, far 100, and near 0.1 as a float widened to double
    /// (0.10000000149011612).
    Walkaround();

    // The setters are inline: each stores its value and marks a matrix stale, nothing more.

    /// Marks the view stale.
    void setPosition(const glm::vec3& position) {
        this->position = position;
        dirty |= 1;
    }
    /// Degrees, not clamped; marks the view stale.
    void setPitch(double pitch) {
        this->pitch = pitch;
        dirty |= 1;
    }
    /// Degrees, not wrapped; marks the view stale.
    void setYaw(double yaw) {
        this->yaw = yaw;
        dirty |= 1;
    }
    /// Stores `fmod(roll, 360)`, which keeps the sign of `roll`; marks the view stale.
    void setRoll(double roll);
    /// Marks the projection stale.
    void setRatio(double ratio) {
        this->ratio = ratio;
        dirty |= 2;
    }
    /// Marks the projection stale.
    void setDistance(double near, double far) {
        this->near = near;
        this->far = far;
        dirty |= 2;
    }
    /// Moves the eye along the world axes, not relative to the viewing direction; marks the view
    /// stale.
    void move(const glm::vec3& offset) {
        position += offset;
        dirty |= 1;
    }
    /// Adds x to the pitch, y to the yaw and z to the roll, nothing clamped or wrapped; marks the
    /// view stale.
    void rotate(const glm::vec3& angles) {
        pitch += static_cast<double>(angles.x);
        yaw += static_cast<double>(angles.y);
        roll += static_cast<double>(angles.z);
        dirty |= 1;
    }

    /// Adds `flags` (1 view, 2 projection) to the pending recomputations and performs them all.
    /// A view recomputation also replaces the carried up direction.
    /// Always inlined, like the requests that call it: a recomputation costs what the same glm
    /// calls written at the caller would, and adds their code to each place that asks for a
    /// matrix.
    void update(unsigned char flags) const;

    // Final and inline: on a camera of known type a request is a direct call, and with nothing
    // pending it costs one test of the flags.
    [[nodiscard]] const glm::mat4& view() const final {
        if (dirty != 0)
            update(0);
        return viewMatrix;
    }
    [[nodiscard]] const glm::mat4& projection() const final {
        if (dirty != 0)
            update(0);
        return projectionMatrix;
    }

    [[nodiscard]] const glm::vec3& getPosition() const noexcept { return position; }
    /// The unrolled up direction of the last view recomputation.
    [[nodiscard]] const glm::vec3& getUp() const noexcept { return up; }
    [[nodiscard]] double getPitch() const noexcept { return pitch; }
    [[nodiscard]] double getYaw() const noexcept { return yaw; }
    [[nodiscard]] double getRoll() const noexcept { return roll; }
    [[nodiscard]] double getFov() const noexcept { return fov; }
    [[nodiscard]] double getRatio() const noexcept { return ratio; }
    [[nodiscard]] double getNear() const noexcept { return near; }
    [[nodiscard]] double getFar() const noexcept { return far; }

private:
    mutable glm::mat4 viewMatrix;
    mutable glm::mat4 projectionMatrix;
    glm::vec3 position;
    // Written by the const view recomputation.
    mutable glm::vec3 up;
    double pitch;
    double yaw;
    double roll;
    double fov;
    double ratio;
    double near;
    double far;
    mutable unsigned char dirty;
};

[[gnu::always_inline]] inline void Walkaround::update(unsigned char flags) const {
    dirty |= flags;
    if (dirty == 0)
        return;
    if (dirty & 1) {
        const double pitchRadians = glm::radians(pitch);
        const double yawRadians = glm::radians(yaw);
        const glm::vec3 front(static_cast<float>(std::cos(pitchRadians) * std::cos(yawRadians)),
                              static_cast<float>(std::sin(pitchRadians)),
                              static_cast<float>(std::cos(pitchRadians) * std::sin(yawRadians)));
        const glm::vec3 right = glm::normalize(glm::cross(front, up));
        const glm::mat4 rolled =
            glm::rotate(glm::mat4(1.0f), static_cast<float>(glm::radians(roll)), front);
        up = glm::normalize(glm::cross(right, front));
        viewMatrix = glm::lookAt(position, position + front, glm::mat3(rolled) * up);
    }
    if (dirty & 2)
        projectionMatrix = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
    dirty = 0;
}

} // namespace tovra

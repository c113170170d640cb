#pragma once

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

#include <tovra/LazyCamera.hpp>

namespace tovra {

/// A first-person camera: an eye looking along the direction given by a pitch and a yaw,
/// tilted by a roll about that direction, seen through a perspective projection. Angles are
/// degrees, held in double precision; yaw 0 looks along +x, −90 along −z.
///
/// By default (`UpMode::CARRIED`) the camera carries its up direction from one view
/// recomputation to the next, so raising the pitch past ±90 degrees in steps (with a view
/// request in between) takes it over the top instead of turning it round; a pitch set past 90
/// at once looks the other way instead. The price is roll creep: each recomputation turns the
/// carried up with the view, so a mouse-look loop of small pitch and yaw steps, a view request
/// after each, tilts the horizon although the roll stays 0 (measured with random steps of up to
/// 5° in pitch and yaw: 1° to 5° after 40 steps, 6° to 28° after 100). `UpMode::WORLD`, for mouse
/// look, keeps the world's up (0, 1, 0) as the reference instead, so the horizon stays level
/// whatever the steps, and clamps the pitch to ±`maxPitch` so that the view never turns over.
///
///     tovra::Walkaround eye;             // at (0, 0, 3) looking towards the origin
///     eye.setUpMode(tovra::Walkaround::UpMode::WORLD);
///     eye.rotate({-dy, dx, 0.0f});       // pitch, yaw, roll increments from the mouse
///     eye.moveRelative({0.0f, 0.0f, speed * dt});   // forwards along the view
///     program.setUniform("uView", eye.view());
class Walkaround : public LazyCamera<Walkaround> {
public:
    /// Which up direction a view recomputation starts from (see the class).
    enum class UpMode : unsigned char { CARRIED, WORLD };
    /// The largest pitch, in degrees either way, that `UpMode::WORLD` lets through.
    static constexpr double maxPitch = 89.0;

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
        markView();
    }
    /// Degrees; clamped to ±`maxPitch` in `UpMode::WORLD` only; marks the view stale.
    void setPitch(double pitch) {
        this->pitch = clampedPitch(pitch);
        markView();
    }
    /// Degrees, not wrapped; marks the view stale.
    void setYaw(double yaw) {
        this->yaw = yaw;
        markView();
    }
    /// Stores `fmod(roll, 360)`, which keeps the sign of `roll`; marks the view stale.
    void setRoll(double roll);
    /// The vertical field of view in degrees, not checked (GL-style projections want it in
    /// (0, 180)); marks the projection stale. Zoom by changing it.
    void setFov(double fov) {
        this->fov = fov;
        markProjection();
    }
    /// Marks the projection stale.
    void setRatio(double ratio) {
        this->ratio = ratio;
        markProjection();
    }
    /// Marks the projection stale.
    void setDistance(double near, double far) {
        this->near = near;
        this->far = far;
        markProjection();
    }
    /// Moves the eye along the world axes, not relative to the viewing direction; marks the view
    /// stale.
    void move(const glm::vec3& offset) {
        position += offset;
        markView();
    }
    /// Moves the eye along the current view: x along `right()`, y along `up()`, z along
    /// `front()` (so a positive z goes forwards). Brings the view up to date first to read the
    /// directions, then marks it stale.
    void moveRelative(const glm::vec3& offset) {
        position += offset.x * right() + offset.y * up() + offset.z * front();
        markView();
    }
    /// Adds x to the pitch, y to the yaw and z to the roll, nothing wrapped; the pitch is
    /// clamped to ±`maxPitch` in `UpMode::WORLD` only. Marks the view stale.
    void rotate(const glm::vec3& angles) {
        pitch = clampedPitch(pitch + static_cast<double>(angles.x));
        yaw += static_cast<double>(angles.y);
        roll += static_cast<double>(angles.z);
        markView();
    }
    /// Chooses the up mode. Switching to `UpMode::WORLD` clamps the pitch and restarts from the
    /// world's up; switching back carries on from there. Marks the view stale.
    void setUpMode(UpMode mode) {
        upMode = mode;
        if (mode == UpMode::WORLD)
            carriedUp = glm::vec3(0.0f, 1.0f, 0.0f);
        pitch = clampedPitch(pitch);
        markView();
    }
    [[nodiscard]] UpMode getUpMode() const noexcept { return upMode; }

    // `update(flags)`: a view recomputation also replaces the carried up direction.

    // The camera's axes in world coordinates, unit vectors, as the current view matrix has them
    // (the roll included): each brings the view up to date first.

    /// The direction the camera looks along.
    [[nodiscard]] glm::vec3 front() const {
        const glm::mat4& v = view();
        return -glm::vec3(v[0][2], v[1][2], v[2][2]);
    }
    /// The direction to the right of the view.
    [[nodiscard]] glm::vec3 right() const {
        const glm::mat4& v = view();
        return glm::vec3(v[0][0], v[1][0], v[2][0]);
    }
    /// The upward direction of the view.
    [[nodiscard]] glm::vec3 up() const {
        const glm::mat4& v = view();
        return glm::vec3(v[0][1], v[1][1], v[2][1]);
    }

    [[nodiscard]] const glm::vec3& getPosition() const noexcept { return position; }
    /// The unrolled up direction of the last view recomputation; (0, 1, 0) throughout in
    /// `UpMode::WORLD`.
    [[nodiscard]] const glm::vec3& getUp() const noexcept { return carriedUp; }
    [[nodiscard]] double getPitch() const noexcept { return pitch; }
    [[nodiscard]] double getYaw() const noexcept { return yaw; }
    [[nodiscard]] double getRoll() const noexcept { return roll; }
    [[nodiscard]] double getFov() const noexcept { return fov; }
    [[nodiscard]] double getRatio() const noexcept { return ratio; }
    [[nodiscard]] double getNear() const noexcept { return near; }
    [[nodiscard]] double getFar() const noexcept { return far; }

private:
    friend LazyCamera<Walkaround>;
    void recomputeView() const;
    void recomputeProjection() const;

    [[nodiscard]] double clampedPitch(double value) const {
        return upMode == UpMode::WORLD ? std::clamp(value, -maxPitch, maxPitch) : value;
    }

    glm::vec3 position;
    // Written by the const view recomputation.
    mutable glm::vec3 carriedUp;
    UpMode upMode = UpMode::CARRIED;
    double pitch;
    double yaw;
    double roll;
    double fov;
    double ratio;
    double near;
    double far;
};

[[gnu::always_inline]] inline void Walkaround::recomputeView() const {
    const double pitchRadians = glm::radians(pitch);
    const double yawRadians = glm::radians(yaw);
    const glm::vec3 front(static_cast<float>(std::cos(pitchRadians) * std::cos(yawRadians)),
                          static_cast<float>(std::sin(pitchRadians)),
                          static_cast<float>(std::cos(pitchRadians) * std::sin(yawRadians)));
    // In the world mode `carriedUp` stays (0, 1, 0), so every recomputation starts from it.
    const glm::vec3 right = glm::normalize(glm::cross(front, carriedUp));
    const glm::mat4 rolled =
        glm::rotate(glm::mat4(1.0f), static_cast<float>(glm::radians(roll)), front);
    const glm::vec3 unrolled = glm::normalize(glm::cross(right, front));
    if (upMode == UpMode::CARRIED)
        carriedUp = unrolled;
    viewMatrix = glm::lookAt(position, position + front, glm::mat3(rolled) * unrolled);
}

[[gnu::always_inline]] inline void Walkaround::recomputeProjection() const {
    projectionMatrix = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
}

} // namespace tovra

#pragma once

#include <glm/mat4x4.hpp>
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

    /// Marks the view stale.
    void setPosition(const glm::vec3& position);
    /// Degrees, not clamped; marks the view stale.
    void setPitch(double pitch);
    /// Degrees, not wrapped; marks the view stale.
    void setYaw(double yaw);
    /// Stores `fmod(roll, 360)`, which keeps the sign of `roll`; marks the view stale.
    void setRoll(double roll);
    /// Marks the projection stale.
    void setRatio(double ratio);
    /// Marks the projection stale.
    void setDistance(double near, double far);
    /// Moves the eye along the world axes, not relative to the viewing direction; marks the view
    /// stale.
    void move(const glm::vec3& offset);
    /// Adds x to the pitch, y to the yaw and z to the roll, nothing clamped or wrapped; marks the
    /// view stale.
    void rotate(const glm::vec3& angles);

    /// Adds `flags` (1 view, 2 projection) to the pending recomputations and performs them all.
    /// A view recomputation also replaces the carried up direction.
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

} // namespace tovra

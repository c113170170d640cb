#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <tovra/Camera.hpp>

namespace tovra {

/// A 2D camera: an axis-aligned rectangle of the world, given by its lower-left corner and its
/// size, seen through an orthographic projection, with a roll of the world about the z axis.
///
/// The rectangle only enters the projection; the view matrix carries the roll alone. Unlike the
/// other cameras, the roll is in radians. A negative width or height mirrors that axis.
///
///     tovra::View view(0.0f, 0.0f, 800.0f, 600.0f, -1.0f, 1.0f);
///     view.move({10.0f, 0.0f});
///     program.setUniform("uProjection", view.projection());
class View : public Camera {
public:
    /// Computes both matrices before returning.
    View(const glm::vec2& position, const glm::vec2& dimension, float near, float far);
    View(float x, float y, float width, float height, float near, float far);

    /// Moves the lower-left corner; marks the projection stale.
    void setPosition(const glm::vec2& position);
    /// Width and height of the rectangle; marks the projection stale.
    void setDimension(const glm::vec2& dimension);
    /// Marks the projection stale.
    void setDistance(float near, float far);
    /// Marks the projection stale.
    void move(const glm::vec2& offset);
    /// Sets the roll, in radians; marks the view stale.
    void setRoll(float roll);
    /// Adds `angle`, in radians, to the roll; marks the view stale.
    void roll(float angle);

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

    [[nodiscard]] const glm::vec2& getPosition() const noexcept { return position; }
    [[nodiscard]] const glm::vec2& getDimension() const noexcept { return dimension; }
    /// The roll in radians.
    [[nodiscard]] float getRoll() const noexcept { return rollAngle; }
    [[nodiscard]] float getNear() const noexcept { return near; }
    [[nodiscard]] float getFar() const noexcept { return far; }

private:
    mutable glm::mat4 viewMatrix;
    mutable glm::mat4 projectionMatrix;
    glm::vec2 position;
    glm::vec2 dimension;
    float rollAngle;
    float near;
    float far;
    mutable unsigned char dirty;
};

} // namespace tovra

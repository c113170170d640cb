#pragma once

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <tovra/LazyCamera.hpp>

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
class View : public LazyCamera<View> {
public:
    /// Computes both matrices before returning.
    View(const glm::vec2& position, const glm::vec2& dimension, float near, float far);
    View(float x, float y, float width, float height, float near, float far);

    // The setters are inline: each stores its value and marks a matrix stale, nothing more.

    /// Moves the lower-left corner; marks the projection stale.
    void setPosition(const glm::vec2& position) {
        this->position = position;
        markProjection();
    }
    /// Width and height of the rectangle; marks the projection stale.
    void setDimension(const glm::vec2& dimension) {
        this->dimension = dimension;
        markProjection();
    }
    /// Marks the projection stale.
    void setDistance(float near, float far) {
        this->near = near;
        this->far = far;
        markProjection();
    }
    /// Marks the projection stale.
    void move(const glm::vec2& offset) {
        position += offset;
        markProjection();
    }
    /// Sets the roll, in radians; marks the view stale.
    void setRoll(float roll) {
        rollAngle = roll;
        markView();
    }
    /// Adds `angle`, in radians, to the roll; marks the view stale.
    void roll(float angle) {
        rollAngle += angle;
        markView();
    }

    [[nodiscard]] const glm::vec2& getPosition() const noexcept { return position; }
    [[nodiscard]] const glm::vec2& getDimension() const noexcept { return dimension; }
    /// The roll in radians.
    [[nodiscard]] float getRoll() const noexcept { return rollAngle; }
    [[nodiscard]] float getNear() const noexcept { return near; }
    [[nodiscard]] float getFar() const noexcept { return far; }

private:
    friend LazyCamera<View>;
    void recomputeView() const;
    void recomputeProjection() const;

    glm::vec2 position;
    glm::vec2 dimension;
    float rollAngle;
    float near;
    float far;
};

[[gnu::always_inline]] inline void View::recomputeView() const {
    viewMatrix = glm::rotate(glm::mat4(1.0f), rollAngle, glm::vec3(0.0f, 0.0f, 1.0f));
}

[[gnu::always_inline]] inline void View::recomputeProjection() const {
    // Through the centre of the rectangle, which rounds slightly differently from using the
    // corners directly.
    const float centreX = position.x + dimension.x / 2.0f;
    const float centreY = dimension.y / 2.0f + position.y;
    const float left = centreX - dimension.x / 2.0f;
    const float right = centreX + dimension.x / 2.0f;
    const float bottom = centreY - dimension.y / 2.0f;
    const float top = centreY + dimension.y / 2.0f;
    projectionMatrix = glm::ortho(left, right, bottom, top, near, far);
}

} // namespace tovra

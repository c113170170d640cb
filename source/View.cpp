#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <tovra/View.hpp>

namespace tovra {

View::View(const glm::vec2& position, const glm::vec2& dimension, float near, float far)
    : viewMatrix(1.0f)
    , projectionMatrix(1.0f)
    , position(position)
    , dimension(dimension)
    , rollAngle(0.0f)
    , near(near)
    , far(far)
    , dirty(0) {
    update(3);
}

View::View(float x, float y, float width, float height, float near, float far)
    : View(glm::vec2(x, y), glm::vec2(width, height), near, far) {}

void View::setPosition(const glm::vec2& position) {
    this->position = position;
    dirty |= 2;
}

void View::setDimension(const glm::vec2& dimension) {
    this->dimension = dimension;
    dirty |= 2;
}

void View::setDistance(float near, float far) {
    this->near = near;
    this->far = far;
    dirty |= 2;
}

void View::move(const glm::vec2& offset) {
    position += offset;
    dirty |= 2;
}

void View::setRoll(float roll) {
    rollAngle = roll;
    dirty |= 1;
}

void View::roll(float angle) {
    rollAngle += angle;
    dirty |= 1;
}

void View::update(unsigned char flags) const {
    dirty |= flags;
    if (dirty == 0)
        return;
    if (dirty & 1)
        viewMatrix = glm::rotate(glm::mat4(1.0f), rollAngle, glm::vec3(0.0f, 0.0f, 1.0f));
    if (dirty & 2) {
        // Through the centre of the rectangle, which rounds slightly differently from using
        // the corners directly.
        const float centreX = position.x + dimension.x / 2.0f;
        const float centreY = dimension.y / 2.0f + position.y;
        const float left = centreX - dimension.x / 2.0f;
        const float right = centreX + dimension.x / 2.0f;
        const float bottom = centreY - dimension.y / 2.0f;
        const float top = centreY + dimension.y / 2.0f;
        projectionMatrix = glm::ortho(left, right, bottom, top, near, far);
    }
    dirty = 0;
}

} // namespace tovra

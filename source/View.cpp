/*
 * Builds a view from its position, size and depth range with no roll, calling update once the
 * members are set.
 */
#include <tovra/View.hpp>

namespace tovra {

View::View(const glm::vec2& position, const glm::vec2& dimension, float near, float far)
    : position(position)
    , dimension(dimension)
    , rollAngle(0.0f)
    , near(near)
    , far(far) {
    update(3);
}

View::View(float x, float y, float width, float height, float near, float far)
    : View(glm::vec2(x, y), glm::vec2(width, height), near, far) {}

} // namespace tovra

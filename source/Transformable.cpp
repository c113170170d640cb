#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <stdexcept>
#include <string>

#include <tovra/Transformable.hpp>

namespace tovra {

namespace {

/// The rotation of `angle` degrees about `axis`; throws for an axis that gives no direction.
/// The axis is first divided by its largest component, so that its length cannot overflow or
/// vanish in floats however long or short it is.
glm::quat turn(float angle, const glm::vec3& axis) {
    const float largest = std::max({std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)});
    if (!std::isfinite(axis.x) || !std::isfinite(axis.y) || !std::isfinite(axis.z) ||
        largest == 0.0f)
        throw std::invalid_argument("Invalid rotation axis: (" + std::to_string(axis.x) + ", " +
                                    std::to_string(axis.y) + ", " + std::to_string(axis.z) + ")");
    const glm::vec3 scaled = axis / largest;
    return glm::angleAxis(glm::radians(angle), scaled / glm::length(scaled));
}

/// The translation to the place and the rotations in degrees about the origin, about z, then
/// y, then x: the start of both forms of the model matrix.
[[gnu::always_inline]] inline glm::mat4 placed(const glm::vec3& position, const glm::vec3& origin,
                                               const glm::vec3& rotation) {
    glm::mat4 matrix(1.0f);
    matrix = glm::translate(matrix, position);
    matrix = glm::translate(matrix, origin);
    matrix = glm::rotate(matrix, glm::radians(rotation.z), glm::vec3(0.0f, 0.0f, 1.0f));
    matrix = glm::rotate(matrix, glm::radians(rotation.y), glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::rotate(matrix, glm::radians(rotation.x), glm::vec3(1.0f, 0.0f, 0.0f));
}

} // namespace

Transformable::Transformable(const glm::mat4& matrix)
    : modelMatrix(matrix)
    , position(0.0f, 0.0f, 0.0f)
    , rotation(0.0f, 0.0f, 0.0f)
    , scaling(1.0f, 1.0f, 1.0f)
    , origin(0.0f, 0.0f, 0.0f)
    , orientation(1.0f, 0.0f, 0.0f, 0.0f)
    , turned(false)
    , dirty(false) {}

Transformable::Transformable(const glm::vec3& position, const glm::vec3& origin)
    : modelMatrix(1.0f)
    , position(position)
    , rotation(0.0f, 0.0f, 0.0f)
    , scaling(1.0f, 1.0f, 1.0f)
    , origin(origin)
    , orientation(1.0f, 0.0f, 0.0f, 0.0f)
    , turned(false)
    , dirty(true) {}

Transformable::Transformable(const Transformable& other)
    : modelMatrix(other.modelMatrix)
    , position(other.position)
    , rotation(other.rotation)
    , scaling(other.scaling)
    , origin(other.origin)
    , orientation(other.orientation)
    , turned(other.turned)
    , dirty(other.dirty) {}

// A const source cannot be moved from: this copies, as the copy constructor does.
Transformable::Transformable(const Transformable&& other) noexcept
    : Transformable(other) {} // NOLINT(performance-move-constructor-init)

void Transformable::setPosition(const glm::vec3& position) {
    this->position = position;
    dirty = true;
}

void Transformable::setRotation(float angle, Axis axis) {
    if (X & axis)
        rotation.x = angle;
    if (Y & axis)
        rotation.y = angle;
    if (Z & axis)
        rotation.z = angle;
    dirty = true;
}

void Transformable::setScaling(const glm::vec3& scaling) {
    this->scaling = scaling;
    dirty = true;
}

void Transformable::move(const glm::vec3& offset) {
    position += offset;
    dirty = true;
}

void Transformable::rotate(float angle, Axis axis) {
    if (X & axis)
        rotation.x += angle;
    if (Y & axis)
        rotation.y += angle;
    if (Z & axis)
        rotation.z += angle;
    dirty = true;
}

void Transformable::setRotation(float angle, const glm::vec3& axis) {
    orientation = turn(angle, axis);
    rotation = glm::vec3(0.0f, 0.0f, 0.0f);
    turned = true;
    dirty = true;
}

void Transformable::rotate(float angle, const glm::vec3& axis) {
    // Renormalised: many small turns would otherwise let the length drift from 1.
    orientation = glm::normalize(orientation * turn(angle, axis));
    turned = true;
    dirty = true;
}

void Transformable::scale(const glm::vec3& amount) {
    scaling += amount;
    dirty = true;
}

void Transformable::compose() const {
    if (turned) {
        composeTurned();
        return;
    }
    const glm::mat4 matrix = placed(position, origin, rotation);
    modelMatrix = glm::scale(glm::translate(matrix, -origin), scaling);
    dirty = false;
}

// Apart from `compose`, so that a transform without a free rotation runs the seven glm calls
// alone, as compiled before free rotations existed.
void Transformable::composeTurned() const {
    const glm::mat4 matrix = placed(position, origin, rotation) * glm::mat4_cast(orientation);
    modelMatrix = glm::scale(glm::translate(matrix, -origin), scaling);
    dirty = false;
}

} // namespace tovra

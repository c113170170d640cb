/*
 * Sets up an eye's view and box projection: the constructor starts from a plain translation and
 * then calls update, while rotate adds to the angle sum and turns the existing view by the new
 * angles alone.
 */
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <tovra/Target.hpp>

namespace tovra {

Target::Target(const glm::vec3& position, const glm::vec3& target, double fov, double near,
               double far)
    : position(position)
    , target(target)
    , rotation(0.0f, 0.0f, 0.0f)
    , fov(fov)
    , ratio(1.0)
    , near(near)
    , far(far) {
    // What a zero direction keeps: the eye at its position looking along -z.
    viewMatrix = glm::translate(glm::mat4(1.0f), -position);
    update(3);
}

void Target::rotate(const glm::vec3& angles) {
    rotation += angles;
    viewMatrix = turned(viewMatrix, angles);
}

void Target::projectBox() const {
    // Computed in double, then narrowed to a float matrix.
    projectionMatrix = glm::mat4(glm::ortho(box[0], box[1], box[2], box[3], near, far));
}

} // namespace tovra

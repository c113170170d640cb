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
    update(3);
}

void Target::rotate(const glm::vec3& angles) {
    rotation += angles;
    viewMatrix = glm::rotate(viewMatrix, glm::radians(angles.x), glm::vec3(1.0f, 0.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(angles.y), glm::vec3(0.0f, 1.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(angles.z), glm::vec3(0.0f, 0.0f, 1.0f));
}

} // namespace tovra

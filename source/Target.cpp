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
    , viewMatrix(1.0f)
    , projectionMatrix(1.0f)
    , fov(fov)
    , ratio(1.0)
    , near(near)
    , far(far)
    , dirty(0) {
    update(3);
}

void Target::setPosition(double x, double y, double z) {
    position = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    dirty |= 1;
}

void Target::setTarget(double x, double y, double z) {
    target = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    dirty |= 1;
}

void Target::setRotation(double x, double y, double z) {
    rotation = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    dirty |= 1;
}

void Target::setFov(double fov) {
    this->fov = fov;
    dirty |= 2;
}

void Target::setRatio(double ratio) {
    this->ratio = ratio;
    dirty |= 2;
}

void Target::setViewDistance(double near, double far) {
    this->near = near;
    this->far = far;
    dirty |= 2;
}

void Target::move(const glm::vec3& offset) {
    position += offset;
    dirty |= 1;
}

void Target::rotate(const glm::vec3& angles) {
    rotation += angles;
    viewMatrix = glm::rotate(viewMatrix, glm::radians(angles.x), glm::vec3(1.0f, 0.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(angles.y), glm::vec3(0.0f, 1.0f, 0.0f));
    viewMatrix = glm::rotate(viewMatrix, glm::radians(angles.z), glm::vec3(0.0f, 0.0f, 1.0f));
}

void Target::update(unsigned char flags) const {
    dirty |= flags;
    if (dirty == 0)
        return;
    if (dirty & 1) {
        viewMatrix = glm::lookAt(position, target, glm::vec3(0.0f, 1.0f, 0.0f));
        viewMatrix = glm::rotate(viewMatrix, glm::radians(rotation.x), glm::vec3(1.0f, 0.0f, 0.0f));
        viewMatrix = glm::rotate(viewMatrix, glm::radians(rotation.y), glm::vec3(0.0f, 1.0f, 0.0f));
        viewMatrix = glm::rotate(viewMatrix, glm::radians(rotation.z), glm::vec3(0.0f, 0.0f, 1.0f));
    }
    if (dirty & 2)
        projectionMatrix = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
    dirty = 0;
}

} // namespace tovra

#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

#include <tovra/Walkaround.hpp>

namespace tovra {

Walkaround::Walkaround(const glm::vec3& position, double fov, double ratio, double near, double far)
    : viewMatrix(1.0f)
    , projectionMatrix(1.0f)
    , position(position)
    , up(0.0f, 1.0f, 0.0f)
    , pitch(0.0)
    , yaw(-90.0)
    , roll(0.0)
    , fov(fov)
    , ratio(ratio)
    , near(near)
    , far(far)
    , dirty(0) {
    update(3);
}

Walkaround::Walkaround()
    : Walkaround(glm::vec3(0.0f, 0.0f, 3.0f), 70.0, 1.0, static_cast<double>(0.1f), 100.0) {}

void Walkaround::setPosition(const glm::vec3& position) {
    this->position = position;
    dirty |= 1;
}

void Walkaround::setPitch(double pitch) {
    this->pitch = pitch;
    dirty |= 1;
}

void Walkaround::setYaw(double yaw) {
    this->yaw = yaw;
    dirty |= 1;
}

void Walkaround::setRoll(double roll) {
    this->roll = std::fmod(roll, 360.0);
    dirty |= 1;
}

void Walkaround::setRatio(double ratio) {
    this->ratio = ratio;
    dirty |= 2;
}

void Walkaround::setDistance(double near, double far) {
    this->near = near;
    this->far = far;
    dirty |= 2;
}

void Walkaround::move(const glm::vec3& offset) {
    position += offset;
    dirty |= 1;
}

void Walkaround::rotate(const glm::vec3& angles) {
    pitch += static_cast<double>(angles.x);
    yaw += static_cast<double>(angles.y);
    roll += static_cast<double>(angles.z);
    dirty |= 1;
}

void Walkaround::update(unsigned char flags) const {
    dirty |= flags;
    if (dirty == 0)
        return;
    if (dirty & 1) {
        const double pitchRadians = glm::radians(pitch);
        const double yawRadians = glm::radians(yaw);
        const glm::vec3 front(static_cast<float>(std::cos(pitchRadians) * std::cos(yawRadians)),
                              static_cast<float>(std::sin(pitchRadians)),
                              static_cast<float>(std::cos(pitchRadians) * std::sin(yawRadians)));
        const glm::vec3 right = glm::normalize(glm::cross(front, up));
        const glm::mat4 rolled =
            glm::rotate(glm::mat4(1.0f), static_cast<float>(glm::radians(roll)), front);
        up = glm::normalize(glm::cross(right, front));
        viewMatrix = glm::lookAt(position, position + front, glm::mat3(rolled) * up);
    }
    if (dirty & 2)
        projectionMatrix = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
    dirty = 0;
}

} // namespace tovra

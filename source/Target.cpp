#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <tovra/Target.hpp>

namespace tovra {

namespace {

// Each matrix is composed out of line, so that recomputing one pays only for its own code:
// the view's needs a large frame and saves many registers, the projection's almost nothing.
// Composed in a local and stored once: a member being composed in place is visible to the sine,
// cosine and tangent calls inside glm, so it would be written out and read back at every step.

[[gnu::noinline]] void composeView(glm::mat4& out, const glm::vec3& position,
                                   const glm::vec3& target, const glm::vec3& rotation) {
    glm::mat4 view = glm::lookAt(position, target, glm::vec3(0.0f, 1.0f, 0.0f));
    view = glm::rotate(view, glm::radians(rotation.x), glm::vec3(1.0f, 0.0f, 0.0f));
    view = glm::rotate(view, glm::radians(rotation.y), glm::vec3(0.0f, 1.0f, 0.0f));
    view = glm::rotate(view, glm::radians(rotation.z), glm::vec3(0.0f, 0.0f, 1.0f));
    out = view;
}

[[gnu::noinline]] void composeProjection(glm::mat4& out, double fov, double ratio, double near,
                                         double far) {
    out = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
}

} // namespace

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
    if (dirty & 1)
        composeView(viewMatrix, position, target, rotation);
    if (dirty & 2)
        composeProjection(projectionMatrix, fov, ratio, near, far);
    dirty = 0;
}

} // namespace tovra

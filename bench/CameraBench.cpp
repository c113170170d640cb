// Cameras and transforms, which make no GL call: a request with nothing pending against
// reading a stored matrix, and a change followed by a request against the same glm calls
// written inline. The raw path keeps its state in variables that, like the object of the
// library's path, go through DoNotOptimize after each change: both store the new value and
// read it back, nothing is folded away or hoisted out of the loop, and both hand the matrix to
// the same opaque reader, as a program hands it to glUniformMatrix4fv. Batches of 100,000 calls
// keep the clock's own cost out of the ratio.
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <tovra/Target.hpp>
#include <tovra/Transformable.hpp>
#include <tovra/View.hpp>
#include <tovra/Walkaround.hpp>

#include "Bench.hpp"

// Out of the optimiser's sight: GCC's noipa also stops it from reading what the function does;
// clang has no such attribute, and not inlining is what it offers.
#if defined(__clang__)
#define TOVRA_OPAQUE [[gnu::noinline]]
#else
#define TOVRA_OPAQUE [[gnu::noipa]]
#endif

namespace tovra::bench {

namespace {

constexpr long batch = 100'000;

const glm::vec3 xAxis(1.0f, 0.0f, 0.0f);
const glm::vec3 yAxis(0.0f, 1.0f, 0.0f);
const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);

glm::mat4 taken(1.0f);

/// Reads the matrix from memory, out of the optimiser's sight: what a uniform upload does.
TOVRA_OPAQUE void use(const glm::mat4& matrix) {
    taken = matrix;
}

/// A camera aimed at the origin from (0, 1, 3), turned a little about each axis.
Target aimed() {
    Target camera({0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 100.0);
    camera.setRotation(10.0, 20.0, 30.0);
    camera.setRatio(1200.0 / 720.0);
    return camera;
}

Transformable placed() {
    Transformable box({1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f});
    box.setRotation(30.0f, Transformable::X);
    box.setScaling({2.0f, 2.0f, 2.0f});
    return box;
}

// Nothing pending.

// The object is held by the path's closure, so that the compiler knows its type, as it does
// for a camera the program declares, and calls the request without a virtual dispatch.

void viewCurrent(benchmark::State& state, Clock clock) {
    alternate(
        state, clock, batch,
        [camera = aimed()]() mutable {
            benchmark::DoNotOptimize(camera);
            use(camera.view());
        },
        [stored = aimed().view()]() mutable {
            benchmark::DoNotOptimize(stored);
            use(stored);
        });
}

void modelCurrent(benchmark::State& state, Clock clock) {
    alternate(
        state, clock, batch,
        [box = placed()]() mutable {
            benchmark::DoNotOptimize(box);
            use(box.model());
        },
        [stored = placed().model()]() mutable {
            benchmark::DoNotOptimize(stored);
            use(stored);
        });
}

// A change, then a request.

void targetView(benchmark::State& state, Clock clock) {
    Target camera = aimed();
    double libX = 0.0;

    glm::vec3 position = camera.getPosition();
    glm::vec3 target = camera.getTarget();
    glm::vec3 rotation = camera.getRotation();
    double rawX = 0.0;

    alternate(
        state, clock, batch,
        [&] {
            libX = libX < 8.0 ? libX + 1.0 : 0.0;
            benchmark::DoNotOptimize(camera);
            camera.setPosition(libX, 1.0, 3.0);
            use(camera.view());
        },
        [&] {
            rawX = rawX < 8.0 ? rawX + 1.0 : 0.0;
            position = glm::vec3(static_cast<float>(rawX), 1.0f, 3.0f);
            benchmark::DoNotOptimize(position);
            benchmark::DoNotOptimize(target);
            benchmark::DoNotOptimize(rotation);
            glm::mat4 view = glm::lookAt(position, target, yAxis);
            view = glm::rotate(view, glm::radians(rotation.x), xAxis);
            view = glm::rotate(view, glm::radians(rotation.y), yAxis);
            view = glm::rotate(view, glm::radians(rotation.z), zAxis);
            use(view);
        });
}

void targetProjection(benchmark::State& state, Clock clock) {
    Target camera = aimed();
    double libFov = 40.0;

    double fov = camera.getFov();
    double ratio = camera.getRatio();
    double near = camera.getNear();
    double far = camera.getFar();
    double rawFov = 40.0;

    alternate(
        state, clock, batch,
        [&] {
            libFov = libFov < 60.0 ? libFov + 1.0 : 40.0;
            benchmark::DoNotOptimize(camera);
            camera.setFov(libFov);
            use(camera.projection());
        },
        [&] {
            rawFov = rawFov < 60.0 ? rawFov + 1.0 : 40.0;
            fov = rawFov;
            benchmark::DoNotOptimize(fov);
            benchmark::DoNotOptimize(ratio);
            benchmark::DoNotOptimize(near);
            benchmark::DoNotOptimize(far);
            use(glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far)));
        });
}

void walkaroundView(benchmark::State& state, Clock clock) {
    Walkaround eye;
    float libTurn = 1.0f;

    glm::vec3 position = eye.getPosition();
    glm::vec3 up = eye.getUp();
    double pitch = eye.getPitch();
    double yaw = eye.getYaw();
    double roll = eye.getRoll();
    float rawTurn = 1.0f;

    alternate(
        state, clock, batch,
        [&] {
            benchmark::DoNotOptimize(eye);
            benchmark::DoNotOptimize(libTurn);
            eye.rotate({0.0f, libTurn, 0.0f});
            use(eye.view());
        },
        [&] {
            benchmark::DoNotOptimize(rawTurn);
            const glm::vec3 angles(0.0f, rawTurn, 0.0f);
            pitch += static_cast<double>(angles.x);
            yaw += static_cast<double>(angles.y);
            roll += static_cast<double>(angles.z);
            benchmark::DoNotOptimize(position);
            benchmark::DoNotOptimize(up);
            benchmark::DoNotOptimize(pitch);
            benchmark::DoNotOptimize(yaw);
            benchmark::DoNotOptimize(roll);
            const double pitchRadians = glm::radians(pitch);
            const double yawRadians = glm::radians(yaw);
            const glm::vec3 front(
                static_cast<float>(std::cos(pitchRadians) * std::cos(yawRadians)),
                static_cast<float>(std::sin(pitchRadians)),
                static_cast<float>(std::cos(pitchRadians) * std::sin(yawRadians)));
            const glm::vec3 right = glm::normalize(glm::cross(front, up));
            const glm::mat4 rolled =
                glm::rotate(glm::mat4(1.0f), static_cast<float>(glm::radians(roll)), front);
            up = glm::normalize(glm::cross(right, front));
            use(glm::lookAt(position, position + front, glm::mat3(rolled) * up));
        });
}

void viewProjection(benchmark::State& state, Clock clock) {
    View view(0.0f, 0.0f, 800.0f, 600.0f, -1.0f, 1.0f);
    glm::vec2 libStep(1.0f, 0.5f);

    glm::vec2 position = view.getPosition();
    glm::vec2 dimension = view.getDimension();
    float near = view.getNear();
    float far = view.getFar();
    glm::vec2 rawStep(1.0f, 0.5f);

    alternate(
        state, clock, batch,
        [&] {
            benchmark::DoNotOptimize(view);
            benchmark::DoNotOptimize(libStep);
            view.move(libStep);
            use(view.projection());
        },
        [&] {
            benchmark::DoNotOptimize(rawStep);
            position += rawStep;
            benchmark::DoNotOptimize(position);
            benchmark::DoNotOptimize(dimension);
            benchmark::DoNotOptimize(near);
            benchmark::DoNotOptimize(far);
            const float centreX = position.x + dimension.x / 2.0f;
            const float centreY = dimension.y / 2.0f + position.y;
            use(glm::ortho(centreX - dimension.x / 2.0f, centreX + dimension.x / 2.0f,
                           centreY - dimension.y / 2.0f, centreY + dimension.y / 2.0f, near, far));
        });
}

void modelRecompute(benchmark::State& state, Clock clock) {
    Transformable box = placed();
    float libAngle = 0.0f;

    glm::vec3 position = box.getPosition();
    glm::vec3 origin = box.getOrigin();
    glm::vec3 rotation = box.getRotation();
    glm::vec3 scaling = box.getScaling();
    float rawAngle = 0.0f;

    alternate(
        state, clock, batch,
        [&] {
            libAngle = libAngle < 90.0f ? libAngle + 1.0f : 0.0f;
            benchmark::DoNotOptimize(box);
            box.setRotation(libAngle, Transformable::Y);
            use(box.model());
        },
        [&] {
            rawAngle = rawAngle < 90.0f ? rawAngle + 1.0f : 0.0f;
            rotation.y = rawAngle;
            benchmark::DoNotOptimize(position);
            benchmark::DoNotOptimize(origin);
            benchmark::DoNotOptimize(rotation);
            benchmark::DoNotOptimize(scaling);
            glm::mat4 matrix(1.0f);
            matrix = glm::translate(matrix, position);
            matrix = glm::translate(matrix, origin);
            matrix = glm::rotate(matrix, glm::radians(rotation.z), zAxis);
            matrix = glm::rotate(matrix, glm::radians(rotation.y), yAxis);
            matrix = glm::rotate(matrix, glm::radians(rotation.x), xAxis);
            matrix = glm::translate(matrix, -origin);
            matrix = glm::scale(matrix, scaling);
            use(matrix);
        });
}

/// The raw projection's glm calls kept out of line in this file. No library involved.
TOVRA_OPAQUE void composePerspective(glm::mat4& out, const double& fov, const double& ratio,
                                     const double& near, const double& far) {
    out = glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far));
}

/// A control, not a comparison: the same glm calls out of line (as a library has them) against
/// inline, both in this file. How far its ratio strays from 1 is how far a call and code
/// placement alone move the ratio of an operation this small.
void controlCall(benchmark::State& state, Clock clock) {
    glm::mat4 matrix(1.0f);
    double ratio = 1200.0 / 720.0;
    double near = 0.1;
    double far = 100.0;
    double outFov = 40.0;
    double inFov = 40.0;
    double fov = 40.0;
    alternate(
        state, clock, batch,
        [&] {
            outFov = outFov < 60.0 ? outFov + 1.0 : 40.0;
            fov = outFov;
            benchmark::DoNotOptimize(fov);
            benchmark::DoNotOptimize(ratio);
            benchmark::DoNotOptimize(near);
            benchmark::DoNotOptimize(far);
            composePerspective(matrix, fov, ratio, near, far);
            use(matrix);
        },
        [&] {
            inFov = inFov < 60.0 ? inFov + 1.0 : 40.0;
            fov = inFov;
            benchmark::DoNotOptimize(fov);
            benchmark::DoNotOptimize(ratio);
            benchmark::DoNotOptimize(near);
            benchmark::DoNotOptimize(far);
            use(glm::mat4(glm::perspective(glm::radians(fov), ratio, near, far)));
        });
}

void addPairs() {
    pair("target-view-current", 1.05, Clock::Cpu, viewCurrent);
    pair("model-current", 1.05, Clock::Cpu, modelCurrent);
    pair("target-view-recompute", 1.05, Clock::Cpu, targetView);
    pair("target-projection-recompute", 1.05, Clock::Cpu, targetProjection);
    pair("walkaround-view-recompute", 1.05, Clock::Cpu, walkaroundView);
    pair("view-projection-recompute", 1.05, Clock::Cpu, viewProjection);
    pair("model-recompute", 1.05, Clock::Cpu, modelRecompute);
    pair("control-call", 0.0, Clock::Cpu, controlCall);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

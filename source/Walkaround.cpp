/*
 * Sets up a camera's starting pose and projection values, and keeps its roll within one turn.
 */
#include <cmath>

#include <tovra/Walkaround.hpp>

namespace tovra {

Walkaround::Walkaround(const glm::vec3& position, double fov, double ratio, double near, double far)
    : position(position)
    , carriedUp(0.0f, 1.0f, 0.0f)
    , pitch(0.0)
    , yaw(-90.0)
    , roll(0.0)
    , fov(fov)
    , ratio(ratio)
    , near(near)
    , far(far) {
    update(3);
}

Walkaround::Walkaround()
    : Walkaround(glm::vec3(0.0f, 0.0f, 3.0f), 70.0, 1.0, static_cast<double>(0.1f), 100.0) {}

void Walkaround::setRoll(double roll) {
    // fmod keeps the sign: 450 becomes 90 and -450 becomes -90.
    this->roll = std::fmod(roll, 360.0);
    markView();
}

} // namespace tovra

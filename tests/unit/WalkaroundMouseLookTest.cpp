/*
 * Tests how a walking camera reacts to mouse and movement steps, and how its two up modes differ.
 * In the carried mode each view builds on the up vector left by the one before, so mixed pitch and
 * yaw steps slowly lean the horizon. In the world mode the up stays (0, 1, 0) and the pitch is
 * clamped, which keeps the horizon level unless a roll is set. Expected directions come from
 * frontFrom, and tilt measures the lean from the camera's right vector. Two parameterised suites
 * run the axis and clamping checks over tables of cases.
 */
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_double4x4.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <numbers>
#include <ostream>
#include <random>
#include <string>

#include <tovra/Walkaround.hpp>

#include "CamerasMatrices.hpp"

namespace {

using tovra::Walkaround;
using tovra::test::matNear;
using tovra::test::matrixRow;
using tovra::test::vecNear;
using UpMode = Walkaround::UpMode;

// Takes degrees, works in double and narrows only the results. Pitch 0 and yaw -90 give (0, 0,
// -1), and a positive pitch raises y.
glm::vec3 frontFrom(double pitch, double yaw) {
    const double p = pitch * std::numbers::pi / 180.0;
    const double y = yaw * std::numbers::pi / 180.0;
    return glm::vec3(static_cast<float>(std::cos(p) * std::cos(y)), static_cast<float>(std::sin(p)),
                     static_cast<float>(std::cos(p) * std::sin(y)));
}

/// How far the horizon leans, in degrees: the angle of the right vector above the horizontal.
double tilt(const Walkaround& camera) {
    // The arcsine gives the angle because the right vector has unit length; the result is negative
    // when the right side dips.
    return glm::degrees(std::asin(static_cast<double>(camera.right().y)));
}

TEST(WalkaroundZoom, SetFovChangesOnlyTheProjection) {
    Walkaround camera({1.0f, 2.0f, 3.0f}, 70.0, 1.5, 0.1, 50.0);
    const glm::mat4 view = camera.view();
    camera.setFov(30.0);
    EXPECT_EQ(camera.getFov(), 30.0);
    const glm::dmat4 wide = glm::perspective(glm::radians(30.0), 1.5, 0.1, 50.0);
    // Zero tolerance: the camera must compute in double and narrow at the end, as done here.
    EXPECT_TRUE(matNear(camera.projection(), glm::mat4(wide), 0.0f));
    EXPECT_TRUE(matNear(camera.view(), view, 0.0f));
}

struct Angles {
    const char* name;
    double pitch;
    double yaw;
    double roll;
};

// googletest finds this overload through the argument's namespace and prints the name in place of
// the object's raw bytes.
void PrintTo(const Angles& value, std::ostream* out) {
    *out << value.name;
}

class WalkaroundAxes : public ::testing::TestWithParam<Angles> {};

TEST_P(WalkaroundAxes, AreTheViewsRowsAndOrthonormal) {
    // A fresh camera for each case matters: its carried up still equals the world's up, which the
    // expected level vector below assumes.
    Walkaround camera;
    camera.setPitch(GetParam().pitch);
    camera.setYaw(GetParam().yaw);
    camera.setRoll(GetParam().roll);
    const glm::vec3 front = camera.front();
    const glm::vec3 right = camera.right();
    const glm::vec3 up = camera.up();
    EXPECT_TRUE(vecNear(front, frontFrom(GetParam().pitch, GetParam().yaw)));
    // The rows of the view's rotation part are the camera's axes in world space: right, up and
    // backward.
    EXPECT_TRUE(vecNear(right, matrixRow(camera.view(), 0)));
    EXPECT_TRUE(vecNear(up, matrixRow(camera.view(), 1)));
    EXPECT_NEAR(glm::length(right), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(up), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(front, right), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(front, up), 0.0f, 1e-6f);
    // Right-handed axes: right (1, 0, 0) and up (0, 1, 0) give (0, 0, 1), the opposite of the
    // default front.
    EXPECT_TRUE(vecNear(glm::cross(right, up), -front, 1e-5f));
    // Without roll, right is level; the roll turns it about the front.
    const glm::vec3 level = glm::normalize(glm::cross(front, glm::vec3(0.0f, 1.0f, 0.0f)));
    const float roll = static_cast<float>(glm::radians(GetParam().roll));
    const glm::vec3 expectedUp = glm::cross(level, front);
    // A positive roll lowers the right side; at 90 degrees right becomes the negated unrolled up.
    EXPECT_TRUE(vecNear(right, level * std::cos(roll) - expectedUp * std::sin(roll), 1e-5f));
}

// Angles are in degrees. The steepest pitch is -60, so front stays clear of the vertical, where
// the cross product with the world's up would vanish.
const Angles angles[] = {
    {"Default", 0.0, -90.0, 0.0},  {"AlongX", 0.0, 0.0, 0.0},
    {"Pitched", 35.0, 20.0, 0.0},  {"Down", -60.0, 200.0, 0.0},
    {"Rolled", 10.0, -45.0, 30.0}, {"RolledBack", -20.0, 90.0, -120.0},
};

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Views, WalkaroundAxes, ::testing::ValuesIn(angles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalkaroundMove, MoveRelativeFollowsTheView) {
    Walkaround camera; // at (0, 0, 3) looking along -z
    camera.moveRelative({0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(vecNear(camera.getPosition(), {0.0f, 0.0f, 2.0f}));
    // The x part follows the camera's right, y its up and z its front, so a positive z walks
    // forward.
    camera.moveRelative({2.0f, 0.0f, 0.0f});
    EXPECT_TRUE(vecNear(camera.getPosition(), {2.0f, 0.0f, 2.0f}));
    camera.moveRelative({0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(vecNear(camera.getPosition(), {2.0f, -1.0f, 2.0f}));

    camera.setYaw(0.0);           // along +x
    camera.setPitch(90.0 - 45.0); // and 45 degrees up
    // The front is now about (0.707, 0.707, 0); times the square root of 2 that is a step of (1,
    // 1, 0), from (2, -1, 2) to (3, 0, 2).
    camera.moveRelative({0.0f, 0.0f, std::sqrt(2.0f)});
    EXPECT_TRUE(vecNear(camera.getPosition(), {3.0f, 0.0f, 2.0f}, 1e-5f));
    // The view follows the new position.
    const glm::vec3 eye = glm::vec3(camera.view() * glm::vec4(3.0f, 0.0f, 2.0f, 1.0f));
    EXPECT_TRUE(vecNear(eye, {0.0f, 0.0f, 0.0f}, 1e-5f));
}

TEST(WalkaroundWorldUp, ThousandsOfRandomMouseStepsKeepTheHorizonLevel) {
    // A fixed seed repeats the same steps on each run with the same standard library.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> step(-7.0f, 7.0f);
    Walkaround camera;
    camera.setUpMode(UpMode::WORLD);
    for (int i = 0; i < 5000; ++i) {
        // The parts are pitch, yaw and roll; roll stays 0, so any lean would be an error.
        camera.rotate({step(random), step(random), 0.0f});
        if (i % 3 == 0)
            camera.moveRelative({0.0f, 0.0f, 0.01f});
        const glm::mat4& view = camera.view();
        // ASSERT stops at the first bad step instead of reporting thousands of later ones.
        ASSERT_EQ(camera.getUp(), glm::vec3(0.0f, 1.0f, 0.0f)) << "step " << i;
        ASSERT_LE(std::abs(camera.getPitch()), Walkaround::maxPitch) << "step " << i;
        ASSERT_NEAR(camera.right().y, 0.0f, 1e-6f) << "step " << i;
        ASSERT_TRUE(std::isfinite(view[0][0])) << "step " << i;
    }
    // The last view is the one made from the angles alone.
    const glm::vec3 eye = camera.getPosition();
    const glm::vec3 front = frontFrom(camera.getPitch(), camera.getYaw());
    EXPECT_TRUE(
        matNear(camera.view(), glm::lookAt(eye, eye + front, glm::vec3(0.0f, 1.0f, 0.0f)), 1e-5f));
}

TEST(WalkaroundWorldUp, TheDefaultModeCarriesTheUpAndLetsRollCreepIn) {
    // The same kind of steps in the default mode: the documented drift.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> step(-5.0f, 5.0f);
    Walkaround camera;
    EXPECT_EQ(camera.getUpMode(), UpMode::CARRIED);
    double largest = 0.0;
    for (int i = 0; i < 100; ++i) {
        camera.rotate({step(random), step(random), 0.0f});
        // Requesting the right vector after each step also moves the carried up along; without
        // that the lean could not build up.
        largest = std::max(largest, std::abs(tilt(camera)));
    }
    // The lean sits in the carried up alone, as the roll angle was never changed.
    EXPECT_EQ(camera.getRoll(), 0.0);
    EXPECT_GT(largest, 5.0);
}

TEST(WalkaroundWorldUp, RollStillTurnsTheViewOnPurpose) {
    Walkaround camera;
    camera.setUpMode(UpMode::WORLD);
    camera.rotate({0.0f, 30.0f, 25.0f});
    // At pitch 0 the right vector's y is -sin(25 degrees), whatever the yaw, so the tilt is the
    // negated roll.
    EXPECT_NEAR(tilt(camera), -25.0, 1e-3);
    EXPECT_EQ(camera.getUp(), glm::vec3(0.0f, 1.0f, 0.0f));
}

struct Pitch {
    const char* name;
    UpMode mode;
    double set;
    float step;
    double afterSet;
    double afterStep;
};

void PrintTo(const Pitch& value, std::ostream* out) {
    *out << value.name;
}

class WalkaroundPitch : public ::testing::TestWithParam<Pitch> {};

TEST_P(WalkaroundPitch, IsClampedInTheWorldModeOnly) {
    Walkaround camera;
    camera.setUpMode(GetParam().mode);
    camera.setPitch(GetParam().set);
    // Exact comparison works because whole degrees of this size are represented exactly in float
    // and double.
    EXPECT_EQ(camera.getPitch(), GetParam().afterSet);
    camera.rotate({GetParam().step, 0.0f, 0.0f});
    EXPECT_EQ(camera.getPitch(), GetParam().afterStep);
}

// A step starts from the stored, clamped pitch: 120 is held as 89, and -1 then gives 88, where 119
// would have been clamped to 89 again. In the carried mode 120 + 100 simply becomes 220.
const Pitch pitches[] = {
    {"WorldWithin", UpMode::WORLD, 45.0, 10.0f, 45.0, 55.0},
    {"WorldAbove", UpMode::WORLD, 120.0, -1.0f, 89.0, 88.0},
    {"WorldBelow", UpMode::WORLD, -95.0, -30.0f, -89.0, -89.0},
    {"WorldStepOver", UpMode::WORLD, 80.0, 40.0f, 80.0, 89.0},
    {"CarriedAbove", UpMode::CARRIED, 120.0, 100.0f, 120.0, 220.0},
    {"CarriedBelow", UpMode::CARRIED, -95.0, -30.0f, -95.0, -125.0},
};

INSTANTIATE_TEST_SUITE_P(Modes, WalkaroundPitch, ::testing::ValuesIn(pitches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalkaroundWorldUp, SwitchingClampsThePitchAndRestartsFromTheWorldsUp) {
    Walkaround camera;
    camera.setPitch(30.0);
    for (int i = 0; i < 20; ++i)
        camera.rotate({0.0f, 10.0f, 0.0f});
    // The default mode keeps 150 as it is, and the view request that follows takes the carried up
    // away from the world's up before the switch.
    camera.setPitch(150.0);
    (void)camera.view();
    camera.setUpMode(UpMode::WORLD);
    EXPECT_EQ(camera.getPitch(), 89.0);
    EXPECT_EQ(camera.getUp(), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(camera.right().y, 0.0f, 1e-6f);
    camera.setUpMode(UpMode::CARRIED);
    // Back in the carried mode the limit no longer applies.
    camera.setPitch(100.0);
    EXPECT_EQ(camera.getPitch(), 100.0);
}

} // namespace

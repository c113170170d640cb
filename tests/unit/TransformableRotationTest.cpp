/*
 * Checks how Transformable turns about an axis given as a vector, by comparing its model matrix
 * with one built from glm calls. On a vertex the free rotation acts after the scaling and before
 * the x, y and z angles, with both kinds of turn made about the origin. Two parameterised groups
 * run over tables of axes: one whose axes are accepted, and one whose axes must be refused without
 * any change to the object. Comparisons allow a small tolerance except where the matrix must be
 * equal to the last bit.
 */
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>

#include <tovra/Transformable.hpp>

#include "CamerasMatrices.hpp"
#include "Throws.hpp"

namespace {

using tovra::Transformable;
using tovra::test::matNear;
using tovra::test::sameBits;

const glm::mat4 identity(1.0f);

// The reference matrix for a turn in degrees. glm::rotate normalises the axis itself, so it need
// not be a unit vector.
glm::mat4 turned(float degrees, const glm::vec3& axis) {
    return glm::rotate(identity, glm::radians(degrees), axis);
}

// The name also becomes the test's suffix, so it must be unique and free of spaces and
// punctuation.
struct FreeAxis {
    const char* name;
    float angle;
    glm::vec3 axis;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const FreeAxis& value, std::ostream* out) {
    *out << value.name;
}

class TransformableFreeRotation : public ::testing::TestWithParam<FreeAxis> {};

TEST_P(TransformableFreeRotation, SetRotationMatchesGlmRotate) {
    // Position and origin are zero and scaling is untouched, so the matrix holds the rotation
    // alone.
    Transformable box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    box.setRotation(GetParam().angle, GetParam().axis);
    EXPECT_TRUE(matNear(box.model(), turned(GetParam().angle, GetParam().axis)));
}

TEST_P(TransformableFreeRotation, TurnsInsideTheOtherComponents) {
    const glm::vec3 position(1.0f, -2.0f, 3.0f);
    const glm::vec3 origin(0.5f, 0.25f, -1.0f);
    const glm::vec3 scaling(2.0f, 0.5f, 1.5f);
    Transformable box(position, origin);
    box.setScaling(scaling);
    box.rotate(GetParam().angle, GetParam().axis);
    // These two go to the x and z angles, which stand outside the free rotation in the product.
    // The y angle stays 0 and so is missing from the expected matrix.
    box.rotate(20.0f, Transformable::X);
    box.rotate(-35.0f, Transformable::Z);
    const glm::mat4 expected =
        glm::translate(identity, position) * glm::translate(identity, origin) *
        glm::rotate(identity, glm::radians(-35.0f), glm::vec3(0.0f, 0.0f, 1.0f)) *
        glm::rotate(identity, glm::radians(20.0f), glm::vec3(1.0f, 0.0f, 0.0f)) *
        turned(GetParam().angle, GetParam().axis) * glm::translate(identity, -origin) *
        glm::scale(identity, scaling);
    EXPECT_TRUE(matNear(box.model(), expected, 1e-5f));
}

TEST_P(TransformableFreeRotation, RotateComposesInTheObjectsFrame) {
    Transformable box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    box.rotate(40.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    box.rotate(GetParam().angle, GetParam().axis);
    // glm::rotate multiplies on the right, so the second turn is made about an axis in the already
    // turned frame of the object.
    const glm::mat4 expected = glm::rotate(turned(40.0f, {0.0f, 1.0f, 0.0f}),
                                           glm::radians(GetParam().angle), GetParam().axis);
    EXPECT_TRUE(matNear(box.model(), expected));
}

// The lengths run from about 0.0024 to 3.6, since only the direction may count. A full turn gives
// the quaternion of opposite sign to the identity, which still stands for the same rotation.
const FreeAxis freeAxes[] = {
    {"AboutX", 90.0f, {1.0f, 0.0f, 0.0f}},         {"AboutMinusY", 33.0f, {0.0f, -1.0f, 0.0f}},
    {"Diagonal", 45.0f, {1.0f, 1.0f, 0.0f}},       {"LongAxis", 120.0f, {-2.0f, 0.5f, 3.0f}},
    {"ShortAxis", -75.0f, {1e-3f, 2e-3f, -1e-3f}}, {"FullTurn", 360.0f, {0.3f, 0.4f, 0.5f}},
    {"Negative", -200.0f, {0.0f, 0.6f, 0.8f}},     {"NoAngle", 0.0f, {4.0f, 0.0f, 1.0f}},
};

INSTANTIATE_TEST_SUITE_P(Axes, TransformableFreeRotation, ::testing::ValuesIn(freeAxes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransformableFree, ManyRandomTurnsFollowChainedGlmRotate) {
    // A fixed seed repeats the same turns on each run, so a failure at a given step can be
    // reproduced.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(-30.0f, 30.0f);
    Transformable box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    glm::mat4 expected(1.0f);
    for (int step = 0; step < 2000; ++step) {
        glm::vec3 axis(component(random), component(random), component(random));
        // An axis close to zero has a poorly defined direction. Adding 1 to x lifts its length
        // from below 0.1 to more than 0.9.
        if (glm::length(axis) < 0.1f)
            axis.x += 1.0f;
        const float degrees = angle(random);
        box.rotate(degrees, axis);
        expected = glm::rotate(expected, glm::radians(degrees), axis);
        // Compares at steps 0, 250 and so on up to 1750, which narrows down where a drift begins.
        // The tolerance is wide because both sides gather rounding errors over the turns.
        if (step % 250 == 0) {
            ASSERT_TRUE(matNear(box.model(), expected, 1e-3f)) << "step " << step;
        }
    }
    // Still a rotation: a unit quaternion, so no scaling crept into the matrix.
    EXPECT_NEAR(glm::length(box.getOrientation()), 1.0f, 1e-6f);
    EXPECT_TRUE(matNear(box.model(), expected, 1e-3f));
    // A rotation has determinant 1; a uniform growth of 1% would already give about 1.03.
    EXPECT_NEAR(glm::determinant(box.model()), 1.0f, 1e-5f);
}

TEST(TransformableFree, SetRotationReplacesTheAngles) {
    Transformable box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    box.setRotation(30.0f, Transformable::Axis(Transformable::X | Transformable::Y));
    box.rotate(10.0f, glm::vec3(1.0f, 0.0f, 0.0f));
    box.setRotation(50.0f, glm::vec3(0.0f, 0.0f, 2.0f));
    // The 30 degrees on x and y are cleared and the free turn by 10 is dropped, leaving only 50
    // degrees about z.
    EXPECT_EQ(box.getRotation(), glm::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(matNear(box.model(), turned(50.0f, {0.0f, 0.0f, 1.0f})));
}

TEST(TransformableFree, WithoutAFreeRotationTheMatrixIsComposedAsBefore) {
    // Bit for bit the seven glm calls: the identity quaternion is never multiplied in.
    Transformable box({1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, 0.0f});
    box.rotate(37.0f, Transformable::Y);
    box.rotate(11.0f, Transformable::X);
    glm::mat4 expected(1.0f);
    expected = glm::translate(expected, glm::vec3(1.0f, 2.0f, 3.0f));
    expected = glm::translate(expected, glm::vec3(0.5f, 0.0f, 0.0f));
    // The turn by 0 about z stays in the chain: a comparison to the last bit needs the same
    // sequence of operations.
    expected = glm::rotate(expected, glm::radians(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    expected = glm::rotate(expected, glm::radians(37.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    expected = glm::rotate(expected, glm::radians(11.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    expected = glm::translate(expected, -glm::vec3(0.5f, 0.0f, 0.0f));
    expected = glm::scale(expected, glm::vec3(1.0f));
    EXPECT_TRUE(sameBits(box.model(), expected));
}

TEST(TransformableFree, CopiesCarryTheFreeRotation) {
    Transformable box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    box.setRotation(64.0f, glm::vec3(1.0f, 2.0f, 3.0f));
    const Transformable copy(box);
    // Starts at another position, so the assignment must replace more than the rotation to match.
    Transformable assigned({5.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    assigned = box;
    EXPECT_TRUE(matNear(copy.model(), turned(64.0f, {1.0f, 2.0f, 3.0f})));
    EXPECT_TRUE(matNear(assigned.model(), turned(64.0f, {1.0f, 2.0f, 3.0f})));
}

// Only the direction counts, however short or long the axis: its length is never formed from
// components that underflow or overflow when squared.
TEST(TransformableFree, AnAxisOfAnyFiniteLengthButZeroGivesItsDirection) {
    // In float, 1e-30 squared underflows to 0 and 1e20 squared overflows. With 3e38 even the sum
    // of two components overflows.
    for (const float length : {1e-30f, 1e-20f, 1.0f, 1e20f, 3e38f}) {
        Transformable box({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        box.setRotation(40.0f, glm::vec3(length, length, 0.0f));
        EXPECT_TRUE(matNear(box.model(), turned(40.0f, {1.0f, 1.0f, 0.0f}))) << length;
        // The same lengths through rotate(), with a negative component whose sign must survive.
        box.rotate(20.0f, glm::vec3(0.0f, 0.0f, -length));
        EXPECT_TRUE(matNear(box.model(),
                            turned(40.0f, {1.0f, 1.0f, 0.0f}) * turned(20.0f, {0.0f, 0.0f, -1.0f})))
            << length;
    }
}

struct BadAxis {
    const char* name;
    glm::vec3 axis;
    const char* message;
};

void PrintTo(const BadAxis& value, std::ostream* out) {
    *out << value.name;
}

class TransformableBadAxis : public ::testing::TestWithParam<BadAxis> {};

TEST_P(TransformableBadAxis, IsRefusedAndChangesNothing) {
    Transformable box({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    // Puts both a free rotation and an x angle in place, so the loss of either in a refused call
    // would show.
    box.setRotation(25.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    box.rotate(15.0f, Transformable::X);
    // A copy and not a reference: model() returns the object's own storage, which would otherwise
    // be compared with itself.
    const glm::mat4 before = box.model();
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                  [&] { box.setRotation(10.0f, GetParam().axis); }),
              GetParam().message);
    EXPECT_EQ(
        tovra::test::messageOf<std::invalid_argument>([&] { box.rotate(10.0f, GetParam().axis); }),
        GetParam().message);
    EXPECT_TRUE(sameBits(box.model(), before));
    // setRotation with a vector clears the angles when it succeeds, so the 15 degrees still here
    // show that the axis is checked first.
    EXPECT_EQ(box.getRotation(), glm::vec3(15.0f, 0.0f, 0.0f));
}

constexpr float inf = std::numeric_limits<float>::infinity();

// Vectors without a usable direction. The message repeats each component with six decimals and
// keeps the sign of a zero, so -0.0f appears as -0.000000.
const BadAxis badAxes[] = {
    {"Zero", {0.0f, 0.0f, 0.0f}, "Invalid rotation axis: (0.000000, 0.000000, 0.000000)"},
    {"NegativeZero",
     {-0.0f, 0.0f, -0.0f},
     "Invalid rotation axis: (-0.000000, 0.000000, -0.000000)"},
    {"Infinite", {inf, 0.0f, 0.0f}, "Invalid rotation axis: (inf, 0.000000, 0.000000)"},
    {"NaN",
     {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f},
     "Invalid rotation axis: (nan, 1.000000, 0.000000)"},
};

INSTANTIATE_TEST_SUITE_P(Axes, TransformableBadAxis, ::testing::ValuesIn(badAxes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

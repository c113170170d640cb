/*
 * Checks the model matrix that Transformable composes from a position, an origin, angles about x,
 * y and z, and a scaling. Most tests set some components and compare the matrix with a separately
 * built product, or follow single points through it. Others settle when the matrix changes: one
 * handed to the constructor is returned untouched until the first mutator call, after which the
 * composition replaces it in the same storage. The copy tests cover objects with a pending change
 * as well as objects that still hold a given matrix.
 */
#include <cstdint>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

#include <tovra/Transformable.hpp>

#include "CamerasMatrices.hpp"

#if defined(__gl_h_) || defined(__glew_h__) || defined(GL_TRUE)
#error "the transform headers must not pull in GL"
#endif

namespace {

using tovra::Transformable;
using tovra::test::matNear;
using tovra::test::sameBits;
using tovra::test::vecNear;
using Axis = Transformable::Axis;

// T(position) · T(origin) · Rz · Ry · Rx · T(−origin) · S, each factor built on its own.
glm::mat4 composed(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scaling,
                   const glm::vec3& origin) {
    const glm::mat4 identity(1.0f);
    // Scaling stands inside the shift by the origin, so the pivot is a point in scaled
    // coordinates. With origin (1, 0, 0) and scaling 2, the vertex that stays on the pivot is
    // (0.5, 0, 0).
    return glm::translate(identity, position) * glm::translate(identity, origin) *
           glm::rotate(identity, glm::radians(rotation.z), glm::vec3(0.0f, 0.0f, 1.0f)) *
           glm::rotate(identity, glm::radians(rotation.y), glm::vec3(0.0f, 1.0f, 0.0f)) *
           glm::rotate(identity, glm::radians(rotation.x), glm::vec3(1.0f, 0.0f, 0.0f)) *
           glm::translate(identity, -origin) * glm::scale(identity, scaling);
}

// A w of 1 makes the translation count. The resulting w is dropped without a division, which is
// right for affine matrices because it stays 1.
glm::vec3 apply(const glm::mat4& m, const glm::vec3& point) {
    return glm::vec3(m * glm::vec4(point, 1.0f));
}

// Deliberately not affine, so that no composition can produce it by accident.
const glm::mat4 kGiven(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f,
                       13.0f, 14.0f, 15.0f, 16.0f);

const glm::vec3 kZero(0.0f, 0.0f, 0.0f);
const glm::vec3 kOne(1.0f, 1.0f, 1.0f);

TEST(Transformable, Traits) {
    static_assert(std::is_copy_constructible_v<Transformable>);
    static_assert(std::is_copy_assignable_v<Transformable>);
    // A const rvalue must be accepted too; it can only be copied from.
    static_assert(std::is_constructible_v<Transformable, const Transformable&&>);
    static_assert(std::is_polymorphic_v<Transformable>);
    static_assert(std::has_virtual_destructor_v<Transformable>);
    static_assert(!std::is_default_constructible_v<Transformable>);
    // A matrix does not turn into a Transformable silently; the constructor has to be named.
    static_assert(!std::is_convertible_v<glm::mat4, Transformable>);
    static_assert(
        std::is_same_v<decltype(std::declval<const Transformable&>().model()), const glm::mat4&>);

    static_assert(std::is_same_v<std::underlying_type_t<Axis>, std::uint8_t>);
    static_assert(sizeof(Axis) == 1);
    // One bit for each axis, so a mask can select several: X and Z together are 5.
    static_assert(Axis::X == 1 && Axis::Y == 2 && Axis::Z == 4);
    // The intersection keeps the enum type, where the built-in operator would give an int.
    static_assert(std::is_same_v<decltype(Axis::X & Axis::Y), Axis>);
}

TEST(Transformable, AxisIntersection) {
    struct Case {
        std::uint8_t a, b, common;
    };
    // For example 3 and 5 are 011 and 101 in binary and share only bit 1, the x axis.
    constexpr Case cases[] = {{1, 1, 1}, {1, 2, 0}, {3, 2, 2}, {3, 5, 1},
                              {7, 4, 4}, {0, 7, 0}, {5, 2, 0}, {6, 7, 6}};
    for (const Case& c : cases) {
        const Axis result = static_cast<Axis>(c.a) & static_cast<Axis>(c.b);
        EXPECT_EQ(static_cast<int>(result), c.common) << int(c.a) << " & " << int(c.b);
        // An empty intersection converts to false, so the result can stand directly in a
        // condition.
        EXPECT_EQ(static_cast<bool>(result), c.common != 0) << int(c.a) << " & " << int(c.b);
    }
}

// Without a turn the shifts by the origin and back cancel out. The origin therefore leaves no mark
// on the matrix, however large, and can be seen only through getOrigin().
TEST(Transformable, FirstModelIsPureTranslation) {
    struct Case {
        glm::vec3 position, origin;
    };
    const Case cases[] = {{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}},
                          {{1.0f, 2.0f, 3.0f}, {4.0f, -5.0f, 6.0f}},
                          {{-7.5f, 0.0f, 0.25f}, {100.0f, 0.0f, -3.0f}},
                          {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}}};
    for (const Case& c : cases) {
        const Transformable object(c.position, c.origin);
        EXPECT_TRUE(matNear(object.model(), glm::translate(glm::mat4(1.0f), c.position)));
        EXPECT_TRUE(vecNear(object.getPosition(), c.position));
        EXPECT_TRUE(vecNear(object.getOrigin(), c.origin));
        EXPECT_TRUE(vecNear(object.getRotation(), kZero));
        EXPECT_TRUE(vecNear(object.getScaling(), kOne));
    }
}

TEST(Transformable, MatrixConstructorKeepsTheMatrixUntilAChange) {
    Transformable object(kGiven);
    // Keeps the address of the matrix as well as its contents, so the checks below can tell
    // whether later calls return the same storage.
    const glm::mat4* first = &object.model();
    EXPECT_TRUE(sameBits(*first, kGiven));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(&object.model(), first);
        EXPECT_TRUE(sameBits(object.model(), kGiven));
    }
    // Nothing is worked out from the given matrix: the components start at their neutral values.
    EXPECT_TRUE(vecNear(object.getPosition(), kZero));
    EXPECT_TRUE(vecNear(object.getRotation(), kZero));
    EXPECT_TRUE(vecNear(object.getScaling(), kOne));
    EXPECT_TRUE(vecNear(object.getOrigin(), kZero));

    const glm::vec3 offset(3.0f, -1.0f, 2.0f);
    // The first change drops the given matrix altogether. The result is the translation alone and
    // not a product with the old matrix.
    object.move(offset);
    EXPECT_TRUE(matNear(object.model(), glm::translate(glm::mat4(1.0f), offset)));
    // The new composition is written over the old one, so the address taken earlier stays good.
    EXPECT_EQ(&object.model(), first);
}

// Every mutator marks the matrix stale, even when it stores the value already held: the given
// matrix is then replaced by the composition of the components.
TEST(Transformable, EveryMutatorMarksStale) {
    struct Case {
        const char* name;
        // Lambdas without a capture convert to plain function pointers. They can still use kZero
        // and kOne, which live at namespace scope.
        void (*mutate)(Transformable&);
        glm::vec3 position, rotation, scaling;
    };
    // The entries marked same, none or zero leave the components as they were, so their
    // composition is the identity. The scale entry adds to the starting 1: (1, 0.5, -0.5) gives
    // (2, 1.5, 0.5).
    const Case cases[] = {
        {"setPosition same", [](Transformable& t) { t.setPosition(kZero); }, kZero, kZero, kOne},
        {"setPosition",
         [](Transformable& t) {
             t.setPosition({1.0f, 2.0f, 3.0f});
         },
         {1.0f, 2.0f, 3.0f},
         kZero,
         kOne},
        {"setRotation none", [](Transformable& t) { t.setRotation(30.0f, Axis(0)); }, kZero, kZero,
         kOne},
        {"setRotation Y",
         [](Transformable& t) { t.setRotation(30.0f, Axis::Y); },
         kZero,
         {0.0f, 30.0f, 0.0f},
         kOne},
        {"setScaling same", [](Transformable& t) { t.setScaling(kOne); }, kZero, kZero, kOne},
        {"setScaling",
         [](Transformable& t) {
             t.setScaling({2.0f, 3.0f, 4.0f});
         },
         kZero,
         kZero,
         {2.0f, 3.0f, 4.0f}},
        {"move zero", [](Transformable& t) { t.move(kZero); }, kZero, kZero, kOne},
        {"rotate none", [](Transformable& t) { t.rotate(45.0f, Axis(0)); }, kZero, kZero, kOne},
        {"rotate zero", [](Transformable& t) { t.rotate(0.0f, Axis::X); }, kZero, kZero, kOne},
        {"rotate Z",
         [](Transformable& t) { t.rotate(45.0f, Axis::Z); },
         kZero,
         {0.0f, 0.0f, 45.0f},
         kOne},
        {"scale zero", [](Transformable& t) { t.scale(kZero); }, kZero, kZero, kOne},
        {"scale",
         [](Transformable& t) {
             t.scale({1.0f, 0.5f, -0.5f});
         },
         kZero,
         kZero,
         {2.0f, 1.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the given matrix, so the one call under test is all that can
        // have replaced it.
        Transformable object(kGiven);
        c.mutate(object);
        EXPECT_TRUE(vecNear(object.getPosition(), c.position));
        EXPECT_TRUE(vecNear(object.getRotation(), c.rotation));
        EXPECT_TRUE(vecNear(object.getScaling(), c.scaling));
        EXPECT_TRUE(matNear(object.model(), composed(c.position, c.rotation, c.scaling, kZero)));
    }
}

TEST(Transformable, QuarterTurnAboutZ) {
    Transformable object(kZero, kZero);
    object.setRotation(90.0f, Axis::Z);
    // A positive angle turns x towards y, which is anticlockwise when seen from the positive z
    // side.
    EXPECT_TRUE(vecNear(apply(object.model(), {1.0f, 0.0f, 0.0f}), {0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(vecNear(apply(object.model(), {0.0f, 1.0f, 0.0f}), {-1.0f, 0.0f, 0.0f}));
}

// Each point is taken relative to the pivot (1, 0, 0), turned, shifted back and then moved by the
// position. The pivot itself stays put. (2, 0, 0) has offset (1, 0, 0), which becomes (-1, 0, 0)
// and lands on 0. (1, 1, 0) has offset (0, 1, 0) and ends at (1, -1, 0).
TEST(Transformable, RotationTurnsAboutThePivot) {
    const glm::vec3 position(5.0f, -2.0f, 1.0f);
    Transformable object(position, {1.0f, 0.0f, 0.0f});
    object.setRotation(180.0f, Axis::Z);
    EXPECT_TRUE(vecNear(apply(object.model(), {1.0f, 0.0f, 0.0f}), position + glm::vec3(1, 0, 0)));
    EXPECT_TRUE(vecNear(apply(object.model(), {2.0f, 0.0f, 0.0f}), position));
    EXPECT_TRUE(vecNear(apply(object.model(), {1.0f, 1.0f, 0.0f}), position + glm::vec3(1, -1, 0)));
}

// scale() adds to the current factors and does not multiply them: 1 + 1 = 2, and then (2 + 1, 2 -
// 1, 2 + 0.5) = (3, 1, 2.5).
TEST(Transformable, ScaleAdds) {
    Transformable object(kZero, kZero);
    object.scale(kOne);
    EXPECT_TRUE(vecNear(object.getScaling(), {2.0f, 2.0f, 2.0f}));
    EXPECT_TRUE(matNear(object.model(), glm::scale(glm::mat4(1.0f), glm::vec3(2.0f))));
    object.scale({1.0f, -1.0f, 0.5f});
    EXPECT_TRUE(vecNear(object.getScaling(), {3.0f, 1.0f, 2.5f}));
}

// On a vertex: scaling first, then x, then y, then z, then the translation.
TEST(Transformable, OrderOfTheSteps) {
    Transformable object(kZero, kZero);
    object.setRotation(90.0f, Axis(Axis::X | Axis::Z));
    // x first takes (0, 1, 0) to (0, 0, 1), which z leaves alone; z first would give (-1, 0, 0).
    EXPECT_TRUE(vecNear(apply(object.model(), {0.0f, 1.0f, 0.0f}), {0.0f, 0.0f, 1.0f}));

    Transformable scaled({10.0f, 0.0f, 0.0f}, kZero);
    scaled.setScaling({2.0f, 1.0f, 1.0f});
    scaled.setRotation(90.0f, Axis::Z);
    // Scaled to (2, 0, 0) before turning; turning first would give (0, 1, 0).
    EXPECT_TRUE(vecNear(apply(scaled.model(), {1.0f, 0.0f, 0.0f}), {10.0f, 2.0f, 0.0f}));
}

// The scaling is set last here and still acts first on a vertex: the place of a component in the
// product is fixed and does not follow the order of the calls.
TEST(Transformable, AllComponentsTogether) {
    const glm::vec3 position(1.0f, -2.0f, 3.0f);
    const glm::vec3 origin(0.5f, 1.5f, -2.0f);
    Transformable object(position, origin);
    object.setRotation(30.0f, Axis::X);
    object.setRotation(-50.0f, Axis::Y);
    object.setRotation(70.0f, Axis::Z);
    object.setScaling({2.0f, 0.5f, 3.0f});
    EXPECT_TRUE(matNear(object.model(),
                        composed(position, {30.0f, -50.0f, 70.0f}, {2.0f, 0.5f, 3.0f}, origin)));
    // The second round adds to what is held. The position becomes (1, -2, 3) + (1, 1, 1) = (2, -1,
    // 4), y goes from -50 to -40 and z from 70 to 80, and the scaling becomes (1, 1, 3). The
    // origin stays.
    object.move({1.0f, 1.0f, 1.0f});
    object.rotate(10.0f, Axis(Axis::Y | Axis::Z));
    object.scale({-1.0f, 0.5f, 0.0f});
    EXPECT_TRUE(matNear(object.model(), composed({2.0f, -1.0f, 4.0f}, {30.0f, -40.0f, 80.0f},
                                                 {1.0f, 1.0f, 3.0f}, origin)));
}

TEST(Transformable, AxisMasksSelectComponents) {
    struct Case {
        std::uint8_t mask;
        glm::vec3 afterSet, afterRotate;
    };
    // From the angles (10, 20, 30): set to 5, then add 1, on the selected axes only.
    const Case cases[] = {
        {0, {10.0f, 20.0f, 30.0f}, {10.0f, 20.0f, 30.0f}},
        {1, {5.0f, 20.0f, 30.0f}, {6.0f, 20.0f, 30.0f}},
        {2, {10.0f, 5.0f, 30.0f}, {10.0f, 6.0f, 30.0f}},
        {4, {10.0f, 20.0f, 5.0f}, {10.0f, 20.0f, 6.0f}},
        {3, {5.0f, 5.0f, 30.0f}, {6.0f, 6.0f, 30.0f}},
        {5, {5.0f, 20.0f, 5.0f}, {6.0f, 20.0f, 6.0f}},
        {6, {10.0f, 5.0f, 5.0f}, {10.0f, 6.0f, 6.0f}},
        {7, {5.0f, 5.0f, 5.0f}, {6.0f, 6.0f, 6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << int(c.mask));
        Transformable object(kZero, kZero);
        // Built up one axis at a time, which also needs each call to leave the angles of the other
        // axes alone.
        object.setRotation(10.0f, Axis::X);
        object.setRotation(20.0f, Axis::Y);
        object.setRotation(30.0f, Axis::Z);
        // Taken by value, because the calls below rewrite the matrix that model() refers to.
        const glm::mat4 before = object.model();

        object.setRotation(5.0f, static_cast<Axis>(c.mask));
        EXPECT_TRUE(vecNear(object.getRotation(), c.afterSet));
        EXPECT_TRUE(matNear(object.model(), composed(kZero, c.afterSet, kOne, kZero)));
        // Works from the angles just set: mask 5 selects x and z, so (5, 20, 5) becomes (6, 20,
        // 6).
        object.rotate(1.0f, static_cast<Axis>(c.mask));
        EXPECT_TRUE(vecNear(object.getRotation(), c.afterRotate));
        EXPECT_TRUE(matNear(object.model(), composed(kZero, c.afterRotate, kOne, kZero)));
        // An empty mask selects no axis, so both calls must leave the matrix as it was before
        // them.
        if (c.mask == 0) {
            EXPECT_TRUE(matNear(object.model(), before));
        }
    }
}

// The stored angle is the plain sum, 600, and is not brought back into one turn. Only the matrix
// repeats: 600 - 360 = 240.
TEST(Transformable, AnglesAreNotWrapped) {
    Transformable object(kZero, kZero);
    object.rotate(300.0f, Axis::Y);
    object.rotate(300.0f, Axis::Y);
    EXPECT_FLOAT_EQ(object.getRotation().y, 600.0f);
    EXPECT_TRUE(matNear(object.model(), composed(kZero, {0.0f, 240.0f, 0.0f}, kOne, kZero)));
}

TEST(Transformable, RepeatedRequestsShareStorage) {
    Transformable object({1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f});
    object.rotate(33.0f, Axis::X);
    const glm::mat4& first = object.model();
    // The value is saved separately because both references may name one matrix, and comparing
    // that with itself would show nothing.
    const glm::mat4 copy = first;
    const glm::mat4& second = object.model();
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(sameBits(second, copy));
}

TEST(Transformable, CopyWhileStale) {
    Transformable source({1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f});
    source.rotate(40.0f, Axis::Y);
    source.scale({0.5f, 0.5f, 0.5f});

    // Copied before model() has been called since the changes, so the copy must also carry the
    // fact that its matrix is out of date.
    const Transformable copy(source);
    EXPECT_TRUE(sameBits(copy.model(), source.model()));
    // Each object owns its matrix; a shared one would let a change to the source reach the copy.
    EXPECT_NE(&copy.model(), &source.model());
}

TEST(Transformable, CopyKeepsAGivenMatrix) {
    const Transformable source(kGiven);
    const Transformable copy(source);
    // Composing the copied components would give the identity, so the given matrix itself has to
    // be copied.
    EXPECT_TRUE(sameBits(copy.model(), kGiven));

    // Built from components, so the assignment must bring over the matrix and also the fact that
    // it needs no composing.
    Transformable assigned(kZero, kZero);
    assigned = source;
    EXPECT_TRUE(sameBits(assigned.model(), kGiven));
}

TEST(Transformable, ConstRvalueCopyLeavesTheSourceAlone) {
    const Transformable source({4.0f, 5.0f, 6.0f}, {1.0f, 1.0f, 1.0f});
    // std::move on a const object yields a const rvalue, which a move constructor cannot take, so
    // this is a copy.
    const Transformable copy(std::move(source));
    EXPECT_TRUE(vecNear(source.getPosition(), {4.0f, 5.0f, 6.0f}));
    EXPECT_TRUE(vecNear(source.getOrigin(), {1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(sameBits(copy.model(), source.model()));

    Transformable stale(kGiven);
    stale.move({1.0f, 0.0f, 0.0f});
    // The source is not const this time and must still keep its values: moving a Transformable
    // copies it, which is why `stale` can be read afterwards.
    const Transformable fromXvalue(std::move(stale));
    EXPECT_TRUE(vecNear(stale.getPosition(), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(sameBits(fromXvalue.model(), stale.model()));
    EXPECT_TRUE(
        matNear(fromXvalue.model(), glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f))));
}

} // namespace

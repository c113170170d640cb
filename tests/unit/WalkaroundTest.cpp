/*
 * Checks the walking camera's matrices and stored angles in its default mode, where an up vector
 * is carried from one view to the next. Oracle repeats the view steps independently and keeps its
 * own up, so it must be asked for a view in step with the camera. narrowedPerspective gives the
 * expected projection, computed in double and rounded to float at the end. The tests cover
 * setters, wrapping, pitch beyond 90 degrees and copies. Since the carried up depends on which
 * views were requested before, the order and number of requests are part of what several of them
 * test.
 */
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_double4x4.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <numbers>
#include <type_traits>

#include <tovra/Camera.hpp>
#include <tovra/Walkaround.hpp>

#include "CamerasMatrices.hpp"

#if defined(__gl_h_) || defined(__glew_h__) || defined(GL_TRUE)
#error "the camera headers must not pull in GL"
#endif

namespace {

using tovra::Camera;
using tovra::Walkaround;
using tovra::test::matNear;
using tovra::test::matrixRow;
using tovra::test::sameBits;
using tovra::test::vecNear;

const glm::vec3 kEye(0.0f, 0.0f, 3.0f);
// The float 0.1f widened to double, which is not the same number as the double literal 0.1.
const double kNear = 0.10000000149011612;

// Takes the field of view in degrees. Each element is rounded to float just once, after the whole
// double calculation, so the result can be compared bit for bit.
glm::mat4 narrowedPerspective(double fov, double ratio, double near, double far) {
    const glm::dmat4 wide = glm::perspective(glm::radians(fov), ratio, near, far);
    glm::mat4 narrow;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            narrow[column][row] = static_cast<float>(wide[column][row]);
    return narrow;
}

// An independent walk-through of the view steps: the front vector from the angles, the right
// vector from the carried up, the unrolled up, and the roll applied with Rodrigues' formula.
struct Oracle {
    // State carried between calls to view(). Use one Oracle for each camera, starting from the
    // same up as that camera.
    glm::vec3 up{0.0f, 1.0f, 0.0f};

    // The trigonometry stays in double until the final casts, since a test below depends on
    // components that are almost exactly 0.
    static glm::vec3 front(double pitch, double yaw) {
        const double p = pitch * std::numbers::pi / 180.0;
        const double y = yaw * std::numbers::pi / 180.0;
        return glm::vec3(static_cast<float>(std::cos(p) * std::cos(y)),
                         static_cast<float>(std::sin(p)),
                         static_cast<float>(std::cos(p) * std::sin(y)));
    }

    // Not const, because each call leaves its unrolled up behind for the next one. The front must
    // not be parallel to the stored up: their cross product would be zero and could not be
    // normalised.
    glm::mat4 view(const glm::vec3& eye, double pitch, double yaw, double roll) {
        const glm::vec3 f = front(pitch, yaw);
        const glm::vec3 right = glm::normalize(glm::cross(f, up));
        // Only the unrolled up is stored. Storing the rolled one would apply the roll again on
        // each call.
        up = glm::normalize(glm::cross(right, f));
        const float angle = static_cast<float>(roll * std::numbers::pi / 180.0);
        const glm::vec3 axis = glm::normalize(f);
        // For the default front (0, 0, -1) and up (0, 1, 0), a roll of 90 degrees gives (1, 0, 0).
        // The last term is close to zero, as the axis is perpendicular to the up.
        const glm::vec3 rolled = up * std::cos(angle) + glm::cross(axis, up) * std::sin(angle) +
                                 axis * glm::dot(axis, up) * (1.0f - std::cos(angle));
        return glm::lookAt(eye, eye + f, rolled);
    }
};

// The rows of the view's rotation part are the camera's axes expressed in world space.
glm::vec3 rightOf(const glm::mat4& view) {
    return matrixRow(view, 0);
}
glm::vec3 upOf(const glm::mat4& view) {
    return matrixRow(view, 1);
}
// A lookAt camera looks along its negative z axis, so the third row points backwards and is
// negated.
glm::vec3 frontOf(const glm::mat4& view) {
    return -matrixRow(view, 2);
}

TEST(Walkaround, Traits) {
    static_assert(std::is_base_of_v<Camera, Walkaround>);
    static_assert(std::is_default_constructible_v<Walkaround>);
    static_assert(std::is_copy_constructible_v<Walkaround>);
    static_assert(std::is_copy_assignable_v<Walkaround>);
    static_assert(!std::is_abstract_v<Walkaround>);
}

TEST(Walkaround, DefaultCamera) {
    const Walkaround camera;
    EXPECT_EQ(camera.getNear(), static_cast<double>(0.1f));
    EXPECT_EQ(camera.getNear(), kNear);
    // Shows that the default near plane came from a float and was widened.
    EXPECT_NE(camera.getNear(), 0.1);
    EXPECT_EQ(camera.getFov(), 70.0);
    EXPECT_EQ(camera.getRatio(), 1.0);
    EXPECT_EQ(camera.getFar(), 100.0);
    EXPECT_EQ(camera.getPitch(), 0.0);
    EXPECT_EQ(camera.getYaw(), -90.0);
    EXPECT_EQ(camera.getRoll(), 0.0);
    EXPECT_TRUE(vecNear(camera.getPosition(), kEye));
    EXPECT_TRUE(vecNear(camera.getUp(), {0.0f, 1.0f, 0.0f}));

    // The target is the eye plus the front: (0, 0, 3) + (0, 0, -1).
    EXPECT_TRUE(matNear(camera.view(), glm::lookAt(kEye, glm::vec3(0.0f, 0.0f, 2.0f),
                                                   glm::vec3(0.0f, 1.0f, 0.0f))));
    // The tolerant check comes first: if only the exact one after it fails, the fault lies in
    // rounding and not in the formula.
    EXPECT_TRUE(matNear(camera.projection(), narrowedPerspective(70.0, 1.0, kNear, 100.0)));
    // Computed in double precision and narrowed, not in single precision.
    EXPECT_TRUE(sameBits(camera.projection(), narrowedPerspective(70.0, 1.0, kNear, 100.0)));
}

TEST(Walkaround, ConstructorWithParameters) {
    const glm::vec3 eye(1.0f, 2.0f, -4.0f);
    const Walkaround camera(eye, 60.0, 16.0 / 9.0, 0.5, 250.0);
    Oracle oracle;
    // The constructor takes no angles, so the defaults of pitch 0, yaw -90 and roll 0 apply.
    EXPECT_TRUE(matNear(camera.view(), oracle.view(eye, 0.0, -90.0, 0.0)));
    EXPECT_TRUE(sameBits(camera.projection(), narrowedPerspective(60.0, 16.0 / 9.0, 0.5, 250.0)));
}

// Where a front component is exactly 0, the double-precision cosine or sine leaves about 1e-16,
// while a single-precision one would leave about 4e-8. The eye sits on the axes, so the
// component survives into the view matrix's backward row.
TEST(Walkaround, FrontVectorIsComputedInDoublePrecision) {
    struct Case {
        double yaw;
        // Index of the front component that should vanish: x, the cosine of the yaw, at 90 and -90
        // degrees, and z, the sine, at 180 and -180.
        int component;
        float expected;
    };
    const Case cases[] = {{-90.0, 0, 0.0f}, {90.0, 0, 0.0f}, {180.0, 2, 0.0f}, {-180.0, 2, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw);
        Walkaround camera({0.0f, 0.0f, 0.0f}, 70.0, 1.0, 0.1, 100.0);
        camera.setYaw(c.yaw);
        // The tolerance lies between the two error sizes named above, so a single-precision front
        // vector would fail.
        EXPECT_NEAR(frontOf(camera.view())[c.component], c.expected, 1e-12f);
    }
}

TEST(Walkaround, RepeatedRequestsShareStorage) {
    Walkaround camera;
    // Turns the camera away from its defaults before the requests are compared.
    camera.rotate({20.0f, 30.0f, 40.0f});
    tovra::test::expectRequestsShareStorage(camera);
}

// View setters: the view is recomputed from the new angles and eye, the projection keeps its
// bits.
TEST(Walkaround, ViewSetters) {
    struct Case {
        const char* name;
        void (*change)(Walkaround&);
        // The eye and angles are the full state expected after the change, including the parts the
        // setter must leave alone.
        glm::vec3 eye;
        double pitch, yaw, roll;
    };
    const Case cases[] = {
        {"setPosition",
         [](Walkaround& c) {
             c.setPosition({1.0f, 2.0f, 3.0f});
         },
         {1.0f, 2.0f, 3.0f},
         0.0,
         -90.0,
         0.0},
        {"setPitch", [](Walkaround& c) { c.setPitch(30.0); }, kEye, 30.0, -90.0, 0.0},
        {"setPitch unclamped", [](Walkaround& c) { c.setPitch(-89.0); }, kEye, -89.0, -90.0, 0.0},
        {"setYaw", [](Walkaround& c) { c.setYaw(45.0); }, kEye, 0.0, 45.0, 0.0},
        {"setYaw unwrapped", [](Walkaround& c) { c.setYaw(-450.0); }, kEye, 0.0, -450.0, 0.0},
        {"setRoll", [](Walkaround& c) { c.setRoll(30.0); }, kEye, 0.0, -90.0, 30.0},
        {"move",
         [](Walkaround& c) {
             c.move({0.5f, -1.0f, 2.0f});
         },
         {0.5f, -1.0f, 5.0f},
         0.0,
         -90.0,
         0.0},
        {"rotate",
         [](Walkaround& c) {
             // Adds to the angles in the order pitch, yaw, roll, so the yaw becomes -90 + 30 =
             // -60.
             c.rotate({20.0f, 30.0f, 40.0f});
         },
         kEye, 20.0, -60.0, 40.0},
        {"all together",
         [](Walkaround& c) {
             c.setPitch(-20.0), c.setYaw(10.0), c.setRoll(-15.0), c.move({1.0f, 0.0f, 0.0f});
         },
         {1.0f, 0.0f, 3.0f},
         -20.0,
         10.0,
         -15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walkaround camera;
        const glm::mat4& projection = camera.projection();
        const glm::mat4 projectionBefore = projection;
        // Requested before the change, so the camera has to replace a view it has already handed
        // out.
        const glm::mat4& view = camera.view();
        c.change(camera);
        EXPECT_TRUE(vecNear(camera.getPosition(), c.eye));
        EXPECT_DOUBLE_EQ(camera.getPitch(), c.pitch);
        EXPECT_DOUBLE_EQ(camera.getYaw(), c.yaw);
        EXPECT_DOUBLE_EQ(camera.getRoll(), c.roll);
        // A new Oracle matches the camera here: the earlier request was made at pitch 0, which
        // leaves the carried up at (0, 1, 0).
        Oracle oracle;
        EXPECT_TRUE(matNear(camera.view(), oracle.view(c.eye, c.pitch, c.yaw, c.roll)));
        EXPECT_EQ(&camera.view(), &view);
        EXPECT_EQ(&camera.projection(), &projection);
        // Changing the eye or the angles must not alter even the last bit of the projection.
        EXPECT_TRUE(sameBits(camera.projection(), projectionBefore));
    }
}

TEST(Walkaround, ProjectionSetters) {
    struct Case {
        const char* name;
        void (*change)(Walkaround&);
        double ratio, near, far;
    };
    const Case cases[] = {
        {"setRatio", [](Walkaround& c) { c.setRatio(16.0 / 9.0); }, 16.0 / 9.0, kNear, 100.0},
        {"setDistance", [](Walkaround& c) { c.setDistance(0.5, 30.0); }, 1.0, 0.5, 30.0},
        {"both", [](Walkaround& c) { c.setRatio(0.75), c.setDistance(2.0, 3.0); }, 0.75, 2.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walkaround camera;
        // Moves the view and the carried up away from their defaults, so an unwanted reset would
        // be noticed.
        camera.rotate({15.0f, 25.0f, 35.0f});
        const glm::mat4& view = camera.view();
        const glm::mat4 viewBefore = view;
        // Read after the view request, because that request is what moves the carried up.
        const glm::vec3 upBefore = camera.getUp();
        const glm::mat4& projection = camera.projection();
        c.change(camera);
        EXPECT_TRUE(
            matNear(camera.projection(), narrowedPerspective(70.0, c.ratio, c.near, c.far)));
        EXPECT_TRUE(
            sameBits(camera.projection(), narrowedPerspective(70.0, c.ratio, c.near, c.far)));
        EXPECT_EQ(&camera.projection(), &projection);
        EXPECT_EQ(&camera.view(), &view);
        EXPECT_TRUE(sameBits(camera.view(), viewBefore));
        // Compared exactly: a projection setter must not cause another step of the carried up.
        EXPECT_TRUE(camera.getUp() == upBefore);
        EXPECT_DOUBLE_EQ(camera.getRatio(), c.ratio);
        EXPECT_DOUBLE_EQ(camera.getNear(), c.near);
        EXPECT_DOUBLE_EQ(camera.getFar(), c.far);
    }
}

TEST(Walkaround, AViewRequestAlsoBringsTheProjectionUpToDate) {
    Walkaround camera;
    // One change for each matrix; the view is requested first, and the projection must still come
    // out with the new ratio.
    camera.setRatio(2.0);
    camera.setPitch(10.0);
    (void)camera.view();
    EXPECT_TRUE(matNear(camera.projection(), narrowedPerspective(70.0, 2.0, kNear, 100.0)));
}

TEST(Walkaround, RollIsWrappedBySetRollOnly) {
    struct Case {
        double given, stored;
    };
    // The remainder keeps the sign of the input: -370 becomes -10, not 350, and -720.5 becomes
    // -0.5. Values within one turn are kept as they are.
    const Case cases[] = {{370.0, 10.0}, {-370.0, -10.0}, {360.0, 0.0}, {-720.5, -0.5},
                          {10.0, 10.0},  {359.5, 359.5},  {725.0, 5.0}, {-10.0, -10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "setRoll(" << c.given << ")");
        Walkaround camera;
        camera.setRoll(c.given);
        EXPECT_DOUBLE_EQ(camera.getRoll(), c.stored);
        Walkaround reference;
        reference.setRoll(0.0);
        // Reaches the stored angle by adding to a roll of 0, a path that does no wrapping. The
        // cast to float loses nothing for the values in the table.
        reference.rotate({0.0f, 0.0f, static_cast<float>(c.stored)});
        EXPECT_TRUE(matNear(camera.view(), reference.view()));
    }

    Walkaround rotated;
    // rotate keeps 400 as it is; the view still equals that of 40 because the two differ by one
    // full turn.
    rotated.rotate({0.0f, 0.0f, 400.0f});
    EXPECT_DOUBLE_EQ(rotated.getRoll(), 400.0);
    Walkaround forty;
    forty.setRoll(40.0);
    EXPECT_TRUE(matNear(rotated.view(), forty.view()));
}

TEST(Walkaround, YawNinetyLooksAlongX) {
    Walkaround camera;
    // The yaw starts at -90, so adding 90 makes it 0: the front is +x and the right is +z.
    camera.rotate({0.0f, 90.0f, 0.0f});
    EXPECT_DOUBLE_EQ(camera.getYaw(), 0.0);
    EXPECT_TRUE(vecNear(frontOf(camera.view()), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(vecNear(rightOf(camera.view()), {0.0f, 0.0f, 1.0f}));
}

TEST(Walkaround, MoveUsesWorldAxes) {
    for (const double yaw : {-90.0, 0.0, 45.0, 180.0}) {
        SCOPED_TRACE(::testing::Message() << "yaw " << yaw);
        Walkaround camera;
        camera.setYaw(yaw);
        // A copy, since the later reference names the same storage and would otherwise be compared
        // with itself.
        const glm::mat4 before = camera.view();
        camera.move({1.0f, 0.0f, 0.0f});
        EXPECT_TRUE(vecNear(camera.getPosition(), {1.0f, 0.0f, 3.0f}));
        const glm::mat4& after = camera.view();
        // Only the rotation is compared; the translation has to differ after a move.
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(vecNear(matrixRow(after, row), matrixRow(before, row)));
        // The new eye is the camera's origin.
        const glm::vec4 eye = after * glm::vec4(1.0f, 0.0f, 3.0f, 1.0f);
        EXPECT_TRUE(vecNear(glm::vec3(eye), {0.0f, 0.0f, 0.0f}));
    }
}

TEST(Walkaround, RollNinetyTurnsTheUpVector) {
    Walkaround camera;
    camera.setRoll(90.0);
    // The roll leans the camera to its right: the up goes to +x and the right to -y, while the
    // front stays put.
    EXPECT_TRUE(vecNear(upOf(camera.view()), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(vecNear(rightOf(camera.view()), {0.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(vecNear(frontOf(camera.view()), {0.0f, 0.0f, -1.0f}));
    // The carried up stays unrolled.
    EXPECT_TRUE(vecNear(camera.getUp(), {0.0f, 1.0f, 0.0f}));
}

TEST(Walkaround, YawAloneKeepsTheCameraLevel) {
    Walkaround camera;
    // One camera takes all these jumps, so an error left in the carried up would reach the later
    // yaws. At pitch 0 the front is horizontal, which keeps the up vertical.
    for (const double yaw : {10.0, 170.0, -45.0, 300.0, 91.0, -1000.0, 0.0}) {
        SCOPED_TRACE(::testing::Message() << "yaw " << yaw);
        camera.setYaw(yaw);
        const glm::mat4& view = camera.view();
        EXPECT_NEAR(rightOf(view).y, 0.0f, 1e-6f);
        EXPECT_TRUE(vecNear(camera.getUp(), {0.0f, 1.0f, 0.0f}, 1e-6f));
        EXPECT_TRUE(vecNear(upOf(view), {0.0f, 1.0f, 0.0f}, 1e-6f));
    }
}

TEST(Walkaround, SameAnglesGiveTheSameView) {
    Walkaround camera;
    camera.setPitch(35.0);
    camera.setYaw(20.0);
    camera.setRoll(15.0);
    const glm::mat4 first = camera.view();
    // Setting equal angles again must not make the view drift. The carried up lies in the plane of
    // the front and the previous up, so the same right vector results each time.
    camera.setPitch(35.0);
    camera.setYaw(20.0);
    camera.setRoll(15.0);
    camera.setRoll(15.0);
    EXPECT_TRUE(matNear(camera.view(), first, 1e-6f));
    camera.update(1);
    EXPECT_TRUE(matNear(camera.view(), first, 1e-6f));

    camera.move({4.0f, -2.0f, 1.0f});
    (void)camera.view();
    // Moves back after a view from the other place was requested. The tolerance is wider because
    // the way there and back adds rounding to the eye.
    camera.move({-4.0f, 2.0f, -1.0f});
    EXPECT_TRUE(matNear(camera.view(), first, 1e-5f));
}

TEST(Walkaround, PitchPastNinetyAtOnceLooksTheOtherWay) {
    for (const double yaw : {-90.0, 0.0, 30.0, 135.0}) {
        SCOPED_TRACE(::testing::Message() << "yaw " << yaw);
        Walkaround over;
        over.setYaw(yaw);
        over.setPitch(100.0);
        Walkaround turned;
        // Pitch 100 gives the same front as pitch 80 with the yaw turned by 180: the sines are
        // equal and the cosines differ only in sign. With the up still at (0, 1, 0), the views
        // agree too.
        turned.setYaw(yaw + 180.0);
        turned.setPitch(80.0);
        EXPECT_TRUE(matNear(over.view(), turned.view()));
    }

    Walkaround camera;
    camera.setPitch(100.0);
    // The front now has a small positive z, so its cross product with (0, 1, 0) points to -x
    // instead of +x.
    EXPECT_TRUE(vecNear(rightOf(camera.view()), {-1.0f, 0.0f, 0.0f}));
    Oracle oracle;
    EXPECT_TRUE(matNear(camera.view(), oracle.view(kEye, 100.0, -90.0, 0.0)));
}

// With a view request after each step the carried up follows the camera over the top.
TEST(Walkaround, PitchPastNinetyInStepsGoesOverTheTop) {
    struct Case {
        const char* name;
        // The index lets one case set an absolute pitch while the other adds 10 degrees and
        // ignores it.
        void (*step)(Walkaround&, int);
    };
    const Case cases[] = {
        {"setPitch",
         [](Walkaround& c, int i) {
             c.setPitch(10.0 * i);
         }},
        {"rotate",
         [](Walkaround& c, int) {
             c.rotate({10.0f, 0.0f, 0.0f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walkaround camera;
        // Kept for all ten steps so that its up advances together with the camera's.
        Oracle oracle;
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(::testing::Message() << "pitch " << 10 * i);
            c.step(camera, i);
            // Asked once for each step; the camera is asked more than once, but repeated requests
            // without a change must not alter its view.
            const glm::mat4 expected = oracle.view(kEye, 10.0 * i, -90.0, 0.0);
            EXPECT_TRUE(matNear(camera.view(), expected));
            EXPECT_TRUE(vecNear(rightOf(camera.view()), {1.0f, 0.0f, 0.0f}));
        }
        // At pitch 100 the up is (0, cos 100, sin 100), which equals (0, -sin 10, cos 10). The
        // front is (0, sin 100, -cos 100), or (0, cos 10, sin 10).
        const float s = std::sin(glm::radians(10.0f));
        const float k = std::cos(glm::radians(10.0f));
        EXPECT_TRUE(vecNear(camera.getUp(), {0.0f, -s, k}));
        EXPECT_TRUE(vecNear(upOf(camera.view()), {0.0f, -s, k}));
        EXPECT_TRUE(vecNear(frontOf(camera.view()), {0.0f, k, s}));
        // Plain numbers as a check that does not rely on the sine and cosine above; the negative y
        // shows the camera is upside down.
        EXPECT_NEAR(camera.getUp().y, -0.17f, 0.01f);
        EXPECT_NEAR(camera.getUp().z, 0.98f, 0.01f);
    }
}

// A copy carries the up vector too, so it keeps going over the top.
TEST(Walkaround, CopiesCarryTheUpVector) {
    Walkaround camera;
    for (int i = 1; i <= 10; ++i) {
        camera.setPitch(10.0 * i);
        (void)camera.view();
    }
    Walkaround copy(camera);
    EXPECT_TRUE(sameBits(copy.view(), camera.view()));
    // Goes on from the up reached at pitch 100, so the right vector stays at +x.
    copy.setPitch(110.0);
    EXPECT_TRUE(vecNear(rightOf(copy.view()), {1.0f, 0.0f, 0.0f}));

    // The contrast: a new camera that jumps straight to 110 starts from the world's up and faces
    // the other way, with its right at -x. Without the carried up the copy would do the same.
    Walkaround fresh;
    fresh.setPitch(110.0);
    EXPECT_TRUE(vecNear(rightOf(fresh.view()), {-1.0f, 0.0f, 0.0f}));
}

TEST(Walkaround, DegenerateProjectionIsNotReported) {
    // A field of view of 0 makes the tangent in the projection formula 0; the camera must not
    // throw on it.
    Walkaround camera({0.0f, 0.0f, 0.0f}, 0.0, 1.0, 1.0, 10.0);
    EXPECT_NO_THROW((void)camera.projection());
    Walkaround flat;
    // Equal near and far planes make the depth range 0, and element [2][2] divides by it, so the
    // result is not finite.
    flat.setDistance(5.0, 5.0);
    EXPECT_FALSE(std::isfinite(flat.projection()[2][2]));
}

} // namespace

/*
 * Checks tovra::View, a camera whose projection is an orthographic rectangle and whose view matrix
 * is a turn about z. The tests build a View, change its rectangle, depth range or roll, then ask
 * for the matrices and compare them with ones worked out independently here. The matNear checks
 * allow for rounding, while sameBits is used where a matrix must not have been touched or must
 * come from the very same arithmetic. Tables of cases start each row from a new makeView(), so no
 * row depends on the one before.
 */
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <numbers>
#include <type_traits>

#include <tovra/Camera.hpp>
#include <tovra/View.hpp>

#include "CamerasMatrices.hpp"

#if defined(__gl_h_) || defined(__glew_h__) || defined(GL_TRUE)
#error "the camera headers must not pull in GL"
#endif

namespace {

using tovra::Camera;
using tovra::View;
using tovra::test::matNear;
using tovra::test::sameBits;
using tovra::test::vecNear;

const glm::mat4 kIdentity(1.0f);

glm::mat4 rollAboutZ(float radians) {
    // Written out rather than taken from glm::rotate: a right-handed turn about z.
    glm::mat4 m(1.0f);
    // glm indexes the column first: column 0 is where the x axis goes, (cos, sin), and column 1
    // where y goes, (-sin, cos). Swapping the indices would transpose the matrix and turn the
    // other way.
    m[0][0] = std::cos(radians);
    m[0][1] = std::sin(radians);
    m[1][0] = -std::sin(radians);
    m[1][1] = std::cos(radians);
    return m;
}

// The rectangle as the camera computes it: through its centre, in single precision.
glm::mat4 throughCentre(glm::vec2 position, glm::vec2 dimension, float near, float far) {
    // Position (100, 50) with dimension (200, 100) gives halves 100 and 50, centre (200, 100) and
    // edges 100 to 300 and 50 to 150. The steps must stay in this form, because simplifying them
    // to the plain corners changes the rounding that the bitwise comparison relies on.
    const float halfWidth = dimension.x / 2.0f;
    const float halfHeight = dimension.y / 2.0f;
    const float centreX = position.x + halfWidth;
    const float centreY = halfHeight + position.y;
    return glm::ortho(centreX - halfWidth, centreX + halfWidth, centreY - halfHeight,
                      centreY + halfHeight, near, far);
}

View makeView() {
    return View(0, 0, 800, 600, -1, 1);
}

// Everything here is checked at compile time, so a broken trait stops the build instead of failing
// the test.
TEST(View, Traits) {
    static_assert(std::is_base_of_v<Camera, View>);
    static_assert(std::is_copy_constructible_v<View>);
    static_assert(std::is_copy_assignable_v<View>);
    static_assert(!std::is_default_constructible_v<View>);
    static_assert(!std::is_abstract_v<View>);
}

TEST(View, FreshView) {
    const View view = makeView();
    EXPECT_TRUE(sameBits(view.view(), kIdentity));
    EXPECT_TRUE(matNear(view.projection(), glm::ortho(0.0f, 800.0f, 0.0f, 600.0f, -1.0f, 1.0f)));
    EXPECT_FLOAT_EQ(view.getRoll(), 0.0f);
    EXPECT_FLOAT_EQ(view.getNear(), -1.0f);
    EXPECT_FLOAT_EQ(view.getFar(), 1.0f);

    // The constructor taking vectors must agree bit for bit with the one taking separate numbers.
    const View fromVectors({0.0f, 0.0f}, {800.0f, 600.0f}, -1.0f, 1.0f);
    EXPECT_TRUE(sameBits(fromVectors.view(), view.view()));
    EXPECT_TRUE(sameBits(fromVectors.projection(), view.projection()));
}

TEST(View, RectangleCorners) {
    const View view(100, 50, 200, 100, -1, 1);
    // The lower left corner is the position itself and the upper right is position plus dimension,
    // (300, 150). Depth 0 lies midway between -1 and 1, so it lands on 0 in a clip range of -1 to
    // 1.
    const glm::vec4 lowerLeft = view.projection() * glm::vec4(100.0f, 50.0f, 0.0f, 1.0f);
    const glm::vec4 upperRight = view.projection() * glm::vec4(300.0f, 150.0f, 0.0f, 1.0f);
    EXPECT_TRUE(vecNear(glm::vec3(lowerLeft), {-1.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(vecNear(glm::vec3(upperRight), {1.0f, 1.0f, 0.0f}));
}

// Going through the centre rounds differently from using the corners directly: in the far
// edges for the first rectangle, in the near ones (left and bottom) for the second.
TEST(View, RectangleGoesThroughItsCentre) {
    const struct {
        glm::vec2 position, dimension;
        bool nearEdgesRound;
    } cases[] = {
        {{0.7f, 3.3f}, {1.3f, 0.7f}, false},
        {{2.458034f, 2.458034f}, {84.03641f, 84.03641f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position.x << ", " << c.dimension.x);
        const View view(c.position, c.dimension, -1.0f, 1.0f);
        const glm::mat4 expected = throughCentre(c.position, c.dimension, -1.0f, 1.0f);
        const glm::mat4 corners =
            glm::ortho(c.position.x, c.position.x + c.dimension.x, c.position.y,
                       c.position.y + c.dimension.y, -1.0f, 1.0f);
        // Guards the test data: if both computations gave the same bits, the final check could not
        // tell which one the camera uses.
        ASSERT_FALSE(sameBits(expected, corners));
        if (c.nearEdgesRound) {
            // The near edges alone from the corner: only the translation column changes.
            const float halfWidth = c.dimension.x / 2.0f;
            // Adding and then subtracting the half width must lose bits of the left edge, or this
            // case would not exercise the near edges.
            ASSERT_NE(c.position.x + halfWidth - halfWidth, c.position.x);
            const glm::mat4 nearFromCorner = glm::ortho(
                c.position.x, (c.position.x + halfWidth) + halfWidth, c.position.y,
                (c.dimension.y / 2.0f + c.position.y) + c.dimension.y / 2.0f, -1.0f, 1.0f);
            ASSERT_FALSE(sameBits(expected, nearFromCorner));
        }
        EXPECT_TRUE(matNear(view.projection(), corners));
        EXPECT_TRUE(sameBits(view.projection(), expected));
    }
}

// A projection setter changes the projection only: the view keeps its bits and storage.
TEST(View, ProjectionSetters) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(View&);
        glm::mat4 projection;
    };
    const Case cases[] = {
        {"move",
         [](View& v) {
             v.move({10.0f, 0.0f});
         },
         glm::ortho(10.0f, 810.0f, 0.0f, 600.0f, -1.0f, 1.0f)},
        {"move twice",
         [](View& v) {
             // The comma runs the calls left to right, and the offsets add up: 0 + 10 - 20 = -10
             // and 0 - 5 + 25 = 20, with the size still 800 by 600.
             v.move({10.0f, -5.0f}), v.move({-20.0f, 25.0f});
         },
         glm::ortho(-10.0f, 790.0f, 20.0f, 620.0f, -1.0f, 1.0f)},
        {"setPosition",
         [](View& v) {
             v.setPosition({-50.0f, 20.0f});
         },
         glm::ortho(-50.0f, 750.0f, 20.0f, 620.0f, -1.0f, 1.0f)},
        {"setDimension",
         [](View& v) {
             // The position stays put, so only the right and top edges move.
             v.setDimension({400.0f, 300.0f});
         },
         glm::ortho(0.0f, 400.0f, 0.0f, 300.0f, -1.0f, 1.0f)},
        {"setDistance", [](View& v) { v.setDistance(-5.0f, 10.0f); },
         glm::ortho(0.0f, 800.0f, 0.0f, 600.0f, -5.0f, 10.0f)},
        {"negative height",
         [](View& v) {
             // The bottom edge is 600 and the top is 600 - 600 = 0, which flips y.
             v.setPosition({0.0f, 600.0f}), v.setDimension({800.0f, -600.0f});
         },
         glm::ortho(0.0f, 800.0f, 600.0f, 0.0f, -1.0f, 1.0f)},
        {"negative width",
         [](View& v) {
             v.setPosition({800.0f, 0.0f}), v.setDimension({-800.0f, 600.0f});
         },
         glm::ortho(800.0f, 0.0f, 0.0f, 600.0f, -1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view = makeView();
        // A nonzero roll makes the view differ from the identity, so a setter that reset it would
        // be noticed.
        view.setRoll(0.3f);
        const glm::mat4& rolled = view.view();
        // The copy is needed because the reference above would follow any change made in place.
        const glm::mat4 rolledBefore = rolled;
        const glm::mat4& projection = view.projection();
        c.change(view);
        EXPECT_TRUE(matNear(view.projection(), c.projection));
        EXPECT_EQ(&view.projection(), &projection);
        EXPECT_EQ(&view.view(), &rolled);
        EXPECT_TRUE(sameBits(view.view(), rolledBefore));
    }
}

TEST(View, NegativeHeightPutsYDownwards) {
    const View view(0, 600, 800, -600, -1, 1);
    EXPECT_TRUE(matNear(view.projection(), glm::ortho(0.0f, 800.0f, 600.0f, 0.0f, -1.0f, 1.0f)));
    // The rectangle runs from y = 600 to y = 600 - 600 = 0, so y = 0 is its top edge and maps to
    // 1.
    const glm::vec4 top = view.projection() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(top.y, 1.0f, 1e-6f);
}

TEST(View, RollLeavesTheProjection) {
    // The rows separate replacing from adding: setRoll(0.5) twice stays at 0.5, while roll(0.25)
    // twice adds up to 0.5 and setRoll(1) followed by roll(-0.25) leaves 0.75.
    struct Case {
        const char* name;
        void (*change)(View&);
        float radians;
    };
    const Case cases[] = {
        {"setRoll once", [](View& v) { v.setRoll(0.5f); }, 0.5f},
        {"setRoll twice", [](View& v) { v.setRoll(0.5f), v.setRoll(0.5f); }, 0.5f},
        {"roll twice", [](View& v) { v.roll(0.25f), v.roll(0.25f); }, 0.5f},
        {"setRoll then roll", [](View& v) { v.setRoll(1.0f), v.roll(-0.25f); }, 0.75f},
        {"setRoll back to zero", [](View& v) { v.setRoll(0.7f), v.setRoll(0.0f); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view = makeView();
        const glm::mat4& projection = view.projection();
        const glm::mat4 projectionBefore = projection;
        c.change(view);
        EXPECT_FLOAT_EQ(view.getRoll(), c.radians);
        // For a zero angle rollAboutZ puts -0.0 in m[1][0], so a tolerance suits this comparison
        // better than exact bits.
        EXPECT_TRUE(matNear(view.view(), rollAboutZ(c.radians)));
        EXPECT_EQ(&view.projection(), &projection);
        EXPECT_TRUE(sameBits(view.projection(), projectionBefore));
    }
}

TEST(View, RollIsInRadians) {
    View view = makeView();
    // A quarter turn takes x onto y. Read as degrees, about 1.57 would leave the vector almost
    // where it was.
    view.setRoll(std::numbers::pi_v<float> / 2.0f);
    const glm::vec4 turned = view.view() * glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(vecNear(glm::vec3(turned), {0.0f, 1.0f, 0.0f}));
}

TEST(View, RepeatedRequestsShareStorage) {
    View view = makeView();
    view.roll(0.1f);
    view.move({1.0f, 1.0f});
    tovra::test::expectRequestsShareStorage(view);
}

TEST(View, EitherRequestBringsBothUpToDate) {
    View view = makeView();
    view.setRoll(0.4f);
    // Both matrices now have a change to show. Asking for the projection first must not lose the
    // roll.
    view.move({0.0f, 100.0f});
    (void)view.projection();
    EXPECT_TRUE(matNear(view.view(), rollAboutZ(0.4f)));

    View other = makeView();
    other.setRoll(0.4f);
    other.setDimension({100.0f, 100.0f});
    // Here update is called before either matrix is requested, and both must then show the
    // changes.
    other.update(0);
    EXPECT_TRUE(matNear(other.projection(), glm::ortho(0.0f, 100.0f, 0.0f, 100.0f, -1.0f, 1.0f)));
    EXPECT_TRUE(matNear(other.view(), rollAboutZ(0.4f)));
}

TEST(View, CopiesCarryThePendingWork) {
    View source = makeView();
    source.roll(0.2f);
    source.setDistance(0.0f, 50.0f);
    // The copy is taken before any matrix has been requested from the source, so it must carry the
    // new roll and depth range itself.
    const View copy(source);
    EXPECT_TRUE(matNear(copy.view(), rollAboutZ(0.2f)));
    EXPECT_TRUE(matNear(copy.projection(), glm::ortho(0.0f, 800.0f, 0.0f, 600.0f, 0.0f, 50.0f)));
    EXPECT_TRUE(sameBits(copy.projection(), source.projection()));
}

TEST(View, DegenerateRectangleIsNotReported) {
    View view = makeView();
    // With zero width the left and right edges coincide, and the x scale, 2 / (right - left),
    // divides by zero. The result is a non-finite entry, not an exception, so callers get no
    // signal from the camera.
    view.setDimension({0.0f, 600.0f});
    EXPECT_NO_THROW((void)view.projection());
    EXPECT_FALSE(std::isfinite(view.projection()[0][0]));
}

} // namespace

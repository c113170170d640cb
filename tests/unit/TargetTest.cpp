/*
 * Checks when Target, the concrete Camera, rebuilds its view and projection and what the rebuilt
 * matrices hold. Most tests start from makeCamera, change the camera through its setters or
 * through rotate, and compare the result with matrices built here straight from GLM. The view has
 * two routes: rotate multiplies onto the cached matrix, while a stale view is rebuilt from the
 * position, target and summed angles. Turning by x, y and x again makes the two routes differ, so
 * several tests use that sequence to see which one ran. References taken before a change show
 * whether a matrix keeps its storage, and copies show whether its bits changed.
 */
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_double4x4.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>
#include <utility>

#include <tovra/Camera.hpp>
#include <tovra/Target.hpp>

#include "CamerasMatrices.hpp"

#if defined(__gl_h_) || defined(__glew_h__) || defined(GL_TRUE)
#error "the camera headers must not pull in GL"
#endif

namespace {

using tovra::Camera;
using tovra::Target;
using tovra::test::matNear;
using tovra::test::matrixRow;
using tovra::test::sameBits;
using tovra::test::vecNear;

// From here towards the origin, lookAt is a plain translation by -3 along z with no turn of its
// own, so the rotation tests see only the turns they ask for.
const glm::vec3 kEye(0.0f, 0.0f, 3.0f);
// Also serves as the zero rotation in the expected values below, not only as a point.
const glm::vec3 kOrigin(0.0f, 0.0f, 0.0f);
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// The constructor takes the field of view in degrees, then the near and far distances. It takes no
// aspect ratio; FreshCamera expects 1.0 for it.
Target makeCamera() {
    return Target(kEye, kOrigin, 45.0, 0.1, 100.0);
}

// The camera's angles are in degrees and glm::rotate wants radians, so the conversion is done
// here, once per axis helper.
glm::mat4 rx(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f));
}
glm::mat4 ry(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}
glm::mat4 rz(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

// lookAt(eye, target, y) · Rx · Ry · Rz.
glm::mat4 targetView(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& degrees) {
    // With column vectors the rightmost factor acts first: a point is turned about z, then y, then
    // x, and only then moved into the eye's frame. Swapping factors gives another matrix as soon
    // as two angles are non-zero.
    return glm::lookAt(eye, target, kUp) * rx(degrees.x) * ry(degrees.y) * rz(degrees.z);
}

// The double-precision perspective, narrowed element by element.
glm::mat4 narrowedPerspective(double fov, double ratio, double near, double far) {
    // Every argument is a double, the converted angle included, so GLM works in double precision
    // throughout. Rounding happens once per element below, which is what lets callers compare bit
    // for bit.
    const glm::dmat4 wide = glm::perspective(glm::radians(fov), ratio, near, far);
    glm::mat4 narrow;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            narrow[column][row] = static_cast<float>(wide[column][row]);
    return narrow;
}

// False as soon as one element is infinite or NaN, the traces a division by zero leaves in a
// matrix.
bool allFinite(const glm::mat4& m) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!std::isfinite(m[column][row]))
                return false;
    return true;
}

TEST(CameraInterface, Traits) {
    // These are settled at compile time: a broken one stops the build, and the running test has
    // nothing left to do.
    static_assert(std::is_abstract_v<Camera>);
    static_assert(std::has_virtual_destructor_v<Camera>);
    // Copying through the interface would slice a derived camera, so it must not compile. Target
    // itself can still be copied, as its own traits require.
    static_assert(!std::is_copy_constructible_v<Camera>);
    // Room for the virtual table pointer and nothing else: a data member added to the interface
    // would break this.
    static_assert(sizeof(Camera) == sizeof(void*));
    // Returning references lets a caller hold on to a matrix; the storage checks below depend on
    // it.
    static_assert(std::is_same_v<decltype(std::declval<const Camera&>().view()), const glm::mat4&>);
    static_assert(
        std::is_same_v<decltype(std::declval<const Camera&>().projection()), const glm::mat4&>);
}

TEST(CameraInterface, DestroyedThroughTheInterface) {
    // The pointer deletes a Target through Camera, which is defined only because the destructor is
    // virtual.
    const std::unique_ptr<Camera> camera = std::make_unique<Target>(makeCamera());
    EXPECT_TRUE(matNear(camera->view(), glm::lookAt(kEye, kOrigin, kUp)));
}

TEST(Target, Traits) {
    static_assert(std::is_base_of_v<Camera, Target>);
    static_assert(std::is_convertible_v<Target*, Camera*>);
    static_assert(std::is_copy_constructible_v<Target>);
    static_assert(std::is_copy_assignable_v<Target>);
    static_assert(!std::is_default_constructible_v<Target>);
    static_assert(!std::is_abstract_v<Target>);
}

TEST(Target, FreshCamera) {
    const Target camera = makeCamera();
    EXPECT_TRUE(matNear(camera.view(), glm::lookAt(kEye, kOrigin, kUp)));
    EXPECT_TRUE(matNear(camera.projection(), narrowedPerspective(45.0, 1.0, 0.1, 100.0)));
    // Computed in double precision and narrowed, not in single precision.
    EXPECT_TRUE(sameBits(camera.projection(), narrowedPerspective(45.0, 1.0, 0.1, 100.0)));
    EXPECT_DOUBLE_EQ(camera.getRatio(), 1.0);
    EXPECT_DOUBLE_EQ(camera.getFov(), 45.0);
    EXPECT_DOUBLE_EQ(camera.getNear(), 0.1);
    EXPECT_DOUBLE_EQ(camera.getFar(), 100.0);
    EXPECT_TRUE(vecNear(camera.getRotation(), kOrigin));
}

TEST(Target, RepeatedRequestsShareStorage) {
    tovra::test::expectRequestsShareStorage(makeCamera());
}

// A view setter recomputes the view on the next request and leaves the projection's bits and
// storage alone.
TEST(Target, ViewSetters) {
    // The last three fields are the state expected after the change, not its input. A plain
    // function pointer is enough because the lambdas capture nothing.
    struct Case {
        const char* name;
        void (*change)(Target&);
        glm::vec3 eye, target, rotation;
    };
    const Case cases[] = {
        {"setPosition",
         [](Target& c) { c.setPosition(2.0, 1.0, 4.0); },
         {2.0f, 1.0f, 4.0f},
         kOrigin,
         kOrigin},
        {"setTarget",
         [](Target& c) { c.setTarget(1.0, -1.0, 0.5); },
         kEye,
         {1.0f, -1.0f, 0.5f},
         kOrigin},
        {"setRotation",
         [](Target& c) { c.setRotation(15.0, -25.0, 35.0); },
         kEye,
         kOrigin,
         {15.0f, -25.0f, 35.0f}},
        {"move",
         [](Target& c) {
             // move adds to the position along the world axes and leaves the target: (0, 0, 3) +
             // (1, 0, 0) gives (1, 0, 3).
             c.move({1.0f, 0.0f, 0.0f});
         },
         {1.0f, 0.0f, 3.0f},
         kOrigin,
         kOrigin},
        {"move twice",
         [](Target& c) {
             // Moves add up: (0, 0, 3) + (1, 2, 0) + (0, 1, -1) = (1, 3, 2).
             c.move({1.0f, 2.0f, 0.0f}), c.move({0.0f, 1.0f, -1.0f});
         },
         {1.0f, 3.0f, 2.0f},
         kOrigin,
         kOrigin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target camera = makeCamera();
        const glm::mat4& projection = camera.projection();
        // A copy, since the reference above would follow any rewrite and compare equal to itself.
        const glm::mat4 projectionBefore = projection;
        // Asking for the view before the change leaves it up to date, so the new values can show
        // only if the setter marks it stale.
        const glm::mat4& view = camera.view();
        c.change(camera);
        EXPECT_TRUE(vecNear(camera.getPosition(), c.eye));
        EXPECT_TRUE(vecNear(camera.getTarget(), c.target));
        EXPECT_TRUE(vecNear(camera.getRotation(), c.rotation));
        EXPECT_TRUE(matNear(camera.view(), targetView(c.eye, c.target, c.rotation)));
        EXPECT_EQ(&camera.view(), &view);
        EXPECT_EQ(&camera.projection(), &projection);
        EXPECT_TRUE(sameBits(camera.projection(), projectionBefore));
    }
}

// A projection setter leaves the view alone. The view is first turned with `rotate`, which a
// recomputation would replace by a different matrix, so any recomputation would show.
TEST(Target, ProjectionSetters) {
    struct Case {
        const char* name;
        void (*change)(Target&);
        double fov, ratio, near, far;
    };
    const Case cases[] = {
        {"setFov", [](Target& c) { c.setFov(60.0); }, 60.0, 1.0, 0.1, 100.0},
        {"setRatio", [](Target& c) { c.setRatio(16.0 / 9.0); }, 45.0, 16.0 / 9.0, 0.1, 100.0},
        {"setViewDistance", [](Target& c) { c.setViewDistance(0.5, 20.0); }, 45.0, 1.0, 0.5, 20.0},
        {"all three",
         [](Target& c) { c.setFov(90.0), c.setRatio(0.5), c.setViewDistance(1.0, 2.0); }, 90.0, 0.5,
         1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target camera = makeCamera();
        // The cached view becomes Rx(10) · Ry(20) · Rx(10), while the angles sum to (20, 20, 0),
        // from which a rebuild would make Rx(20) · Ry(20).
        camera.rotate({10.0f, 0.0f, 0.0f});
        camera.rotate({0.0f, 20.0f, 0.0f});
        camera.rotate({10.0f, 0.0f, 0.0f});
        const glm::mat4& view = camera.view();
        const glm::mat4 viewBefore = view;
        // Guards the test itself: if both matrices were alike, a needless rebuild would pass
        // unnoticed.
        ASSERT_FALSE(matNear(viewBefore, targetView(kEye, kOrigin, {20.0f, 20.0f, 0.0f})));
        const glm::mat4& projection = camera.projection();
        c.change(camera);
        EXPECT_TRUE(
            matNear(camera.projection(), narrowedPerspective(c.fov, c.ratio, c.near, c.far)));
        EXPECT_TRUE(
            sameBits(camera.projection(), narrowedPerspective(c.fov, c.ratio, c.near, c.far)));
        EXPECT_EQ(&camera.projection(), &projection);
        EXPECT_EQ(&camera.view(), &view);
        EXPECT_TRUE(sameBits(camera.view(), viewBefore));
        EXPECT_DOUBLE_EQ(camera.getFov(), c.fov);
        EXPECT_DOUBLE_EQ(camera.getRatio(), c.ratio);
        EXPECT_DOUBLE_EQ(camera.getNear(), c.near);
        EXPECT_DOUBLE_EQ(camera.getFar(), c.far);
    }
}

// Both matrices are out of date when one is requested. Serving that request must not lose the
// other's pending work, and the two halves try it in either order.
TEST(Target, AViewRequestAlsoBringsTheProjectionUpToDate) {
    Target camera = makeCamera();
    camera.setRatio(16.0 / 9.0);
    camera.setPosition(0.0, 1.0, 3.0);
    (void)camera.view();
    EXPECT_TRUE(matNear(camera.projection(), narrowedPerspective(45.0, 16.0 / 9.0, 0.1, 100.0)));

    Target other = makeCamera();
    other.setPosition(0.0, 1.0, 3.0);
    (void)other.projection();
    EXPECT_TRUE(matNear(other.view(), glm::lookAt({0.0f, 1.0f, 3.0f}, kOrigin, kUp)));
}

TEST(Target, MoveKeepsTheTargetCentred) {
    Target camera = makeCamera();
    camera.move({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(vecNear(camera.getPosition(), {1.0f, 0.0f, 3.0f}));
    EXPECT_TRUE(vecNear(camera.getTarget(), kOrigin));
    EXPECT_TRUE(matNear(camera.view(), glm::lookAt({1.0f, 0.0f, 3.0f}, kOrigin, kUp)));
    // The target lies straight ahead, on the camera's -z axis.
    const glm::vec4 seen = camera.view() * glm::vec4(kOrigin, 1.0f);
    EXPECT_NEAR(seen.x, 0.0f, 1e-5f);
    EXPECT_NEAR(seen.y, 0.0f, 1e-5f);
    // The distance from (1, 0, 3) to the origin is sqrt(1 + 0 + 9) = sqrt(10), negative because
    // the camera looks along -z.
    EXPECT_NEAR(seen.z, -std::sqrt(10.0f), 1e-5f);
}

// With a single turn about a single axis, the incremental product and the rebuild from angles are
// the same matrix, so the two calls can be compared directly.
TEST(Target, RotateMatchesSetRotationOnAFreshCamera) {
    Target turned = makeCamera();
    turned.rotate({0.0f, 30.0f, 0.0f});
    Target set = makeCamera();
    set.setRotation(0.0, 30.0, 0.0);
    EXPECT_TRUE(matNear(turned.view(), set.view()));
    EXPECT_TRUE(matNear(turned.view(), glm::lookAt(kEye, kOrigin, kUp) * ry(30.0f)));
    EXPECT_TRUE(vecNear(turned.getRotation(), {0.0f, 30.0f, 0.0f}));
}

// The three turns of one `rotate` apply about x, then y, then z of the turned frame: with a
// quarter turn about each, the view (here lookAt only moves the eye back along z) sends the x
// axis to z, y to -y and z to x. Any other order sends at least one of them elsewhere.
TEST(Target, RotateTurnsAboutXThenYThenZ) {
    Target camera = makeCamera();
    camera.rotate({90.0f, 90.0f, 90.0f});
    const glm::mat4& view = camera.view();
    // A w of 0 leaves the translation out, so only the turns act. Rightmost first, x goes to y
    // under Rz, stays y under Ry and ends at z under Rx.
    EXPECT_TRUE(vecNear(glm::vec3(view * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)), {0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(vecNear(glm::vec3(view * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)), {0.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(vecNear(glm::vec3(view * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)), {1.0f, 0.0f, 0.0f}));
    // The eye stays 3 in front of the origin.
    EXPECT_TRUE(vecNear(glm::vec3(view * glm::vec4(kOrigin, 1.0f)), {0.0f, 0.0f, -3.0f}));
}

// `rotate` multiplies only the increments onto the cached matrix; a later recomputation uses
// the accumulated angles in the order x, y, z.
TEST(Target, RotateIncrementsUntilTheViewIsMarkedStale) {
    Target camera = makeCamera();
    camera.rotate({10.0f, 0.0f, 0.0f});
    camera.rotate({0.0f, 20.0f, 0.0f});
    camera.rotate({10.0f, 0.0f, 0.0f});
    const glm::mat4 incremental =
        glm::lookAt(kEye, kOrigin, kUp) * rx(10.0f) * ry(20.0f) * rx(10.0f);
    EXPECT_TRUE(matNear(camera.view(), incremental));
    // Asked again on purpose: a second request must neither apply the increments twice nor fall
    // back to the summed angles.
    EXPECT_TRUE(matNear(camera.view(), incremental));
    EXPECT_TRUE(vecNear(camera.getRotation(), {20.0f, 20.0f, 0.0f}));

    // Makes only the projection stale, so the incremental view has to survive it.
    camera.setFov(50.0);
    EXPECT_TRUE(matNear(camera.view(), incremental));

    // A move by nothing leaves the position alone but still marks the view stale, which switches
    // it to the summed angles.
    camera.move({0.0f, 0.0f, 0.0f});
    const glm::mat4 recomputed = glm::lookAt(kEye, kOrigin, kUp) * rx(20.0f) * ry(20.0f) * rz(0.0f);
    ASSERT_FALSE(matNear(incremental, recomputed));
    EXPECT_TRUE(matNear(camera.view(), recomputed));
}

TEST(Target, RotateWhileTheViewIsPending) {
    Target camera = makeCamera();
    camera.setPosition(0.0, 2.0, 3.0);
    camera.rotate({0.0f, 0.0f, 15.0f});
    camera.rotate({5.0f, 0.0f, 0.0f});
    // The turns came as z 15, then x 5, yet the expected order is x, y, z: a view that is already
    // stale is rebuilt from the summed angles, with each turn counted once.
    EXPECT_TRUE(
        matNear(camera.view(), targetView({0.0f, 2.0f, 3.0f}, kOrigin, {5.0f, 0.0f, 15.0f})));
}

TEST(Target, UpdateWithTheViewBitRecomputes) {
    Target camera = makeCamera();
    camera.rotate({10.0f, 0.0f, 0.0f});
    camera.rotate({0.0f, 20.0f, 0.0f});
    camera.rotate({10.0f, 0.0f, 0.0f});
    const glm::mat4& view = camera.view();
    // Bit 1 stands for the view. The result is read through the reference taken above, so update
    // itself must have done the rebuild, not a later request.
    camera.update(1);
    EXPECT_TRUE(matNear(view, targetView(kEye, kOrigin, {20.0f, 20.0f, 0.0f})));

    camera.setFov(80.0);
    camera.update(0);
    EXPECT_TRUE(matNear(camera.projection(), narrowedPerspective(80.0, 1.0, 0.1, 100.0)));
}

// Exact comparison is meant: the double 0.1 narrows to 0.1f, and the two are different numbers.
TEST(Target, SettersNarrowToSinglePrecision) {
    Target camera = makeCamera();
    camera.setPosition(0.1, 0.2, 3.3);
    EXPECT_EQ(camera.getPosition().x, 0.1f);
    EXPECT_EQ(camera.getPosition().y, 0.2f);
    EXPECT_EQ(camera.getPosition().z, 3.3f);
}

TEST(Target, CopiesCarryTheCacheAndThePendingWork) {
    Target turned = makeCamera();
    turned.rotate({10.0f, 0.0f, 0.0f});
    turned.rotate({0.0f, 20.0f, 0.0f});
    turned.rotate({10.0f, 0.0f, 0.0f});
    const Target copy(turned);
    // A copy that rebuilt its view from the angles (20, 20, 0) would differ here, so the cached
    // matrix has to be carried over as it is.
    EXPECT_TRUE(sameBits(copy.view(), turned.view()));
    // The copy owns its matrices: a reference taken from one camera must not see changes to the
    // other.
    EXPECT_NE(&copy.view(), &turned.view());

    // Both matrices are stale and never requested before the assignment, so the pending state must
    // travel along with the parameters.
    Target stale = makeCamera();
    stale.setTarget(1.0, 1.0, 0.0);
    stale.setRatio(2.0);
    Target assigned = makeCamera();
    assigned = stale;
    EXPECT_TRUE(matNear(assigned.view(), glm::lookAt(kEye, {1.0f, 1.0f, 0.0f}, kUp)));
    EXPECT_TRUE(matNear(assigned.projection(), narrowedPerspective(45.0, 2.0, 0.1, 100.0)));
}

// The projection's degenerate distances are GL's business; the view's degenerate directions
// are defined below.
TEST(Target, DegenerateParametersAreNotReported) {
    Target camera = makeCamera();
    // Equal distances make the perspective divide by far - near = 0, so its elements stop being
    // finite, while the view takes no part in that.
    camera.setViewDistance(1.0, 1.0);
    EXPECT_NO_THROW((void)camera.view());
    EXPECT_TRUE(allFinite(camera.view()));
    EXPECT_FALSE(allFinite(camera.projection()));
}

// Straight along y, where y gives no sideways axis, the up is -z looking down and +z looking
// up, so that +x stays to the right; the extra rotation applies as anywhere else.
TEST(Target, LookingAlongTheUpAxisChoosesAnotherUp) {
    // Here up is the vector expected to replace y, handed to lookAt to build the reference matrix.
    const struct {
        const char* name;
        glm::vec3 eye, target, up;
    } cases[] = {
        {"straight down", {0.0f, 5.0f, 0.0f}, kOrigin, {0.0f, 0.0f, -1.0f}},
        {"straight up", {1.0f, -2.0f, 4.0f}, {1.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 1.0f}},
        // Normalised, the sideways length underflows to zero although x is not zero.
        {"all but straight down", {1e-30f, 5.0f, 0.0f}, kOrigin, {0.0f, 0.0f, -1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Target camera(c.eye, c.target, 45.0, 0.1, 100.0);
        EXPECT_TRUE(allFinite(camera.view()));
        EXPECT_TRUE(matNear(camera.view(), glm::lookAt(c.eye, c.target, c.up)));
        // Row 0 of a view is the camera's right axis in world space.
        EXPECT_TRUE(vecNear(matrixRow(camera.view(), 0), {1.0f, 0.0f, 0.0f}));
        camera.setRotation(10.0, 20.0, 30.0);
        EXPECT_TRUE(matNear(camera.view(), glm::lookAt(c.eye, c.target, c.up) * rx(10.0f) *
                                               ry(20.0f) * rz(30.0f)));
    }
}

// A zero direction has no view of its own: the last one stays, and a camera made so looks
// along -z from its position.
TEST(Target, LookingAtItsOwnPositionKeepsTheView) {
    Target camera = makeCamera();
    camera.setRotation(0.0, 30.0, 0.0);
    // Must be a copy, for the comparison has to outlive the next request.
    const glm::mat4 before = camera.view();
    camera.setTarget(kEye.x, kEye.y, kEye.z);
    EXPECT_TRUE(sameBits(camera.view(), before));
    // Once the direction is valid again the view is rebuilt, and the 30 degrees set earlier still
    // count.
    camera.setTarget(1.0, 0.0, 0.0);
    EXPECT_TRUE(matNear(camera.view(), targetView(kEye, {1.0f, 0.0f, 0.0f}, {0.0f, 30.0f, 0.0f})));

    const glm::vec3 eye(2.0f, 1.0f, -3.0f);
    Target made(eye, eye, 45.0, 0.1, 100.0);
    EXPECT_TRUE(sameBits(made.view(), glm::translate(glm::mat4(1.0f), -eye)));
    // The eye is now at (2, 1, -2), one unit from the target (2, 1, -3), so there is a direction
    // again and the ordinary lookAt applies.
    made.move({0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(matNear(made.view(), glm::lookAt(eye + glm::vec3(0.0f, 0.0f, 1.0f), eye, kUp)));
}

TEST(Target, OrthographicAndBack) {
    Target camera = makeCamera();
    // Set before the switch to the box so that the return to perspective can show the ratio was
    // remembered.
    camera.setRatio(2.0);
    const glm::mat4 view = camera.view();
    EXPECT_FALSE(camera.isOrthographic());

    camera.setOrthographic(-4.0, 4.0, -2.0, 3.0, 0.5, 20.0);
    EXPECT_TRUE(camera.isOrthographic());
    // Double arguments make GLM compute in double; the constructor then narrows each element, so
    // the bits can be compared.
    const glm::mat4 box(glm::ortho(-4.0, 4.0, -2.0, 3.0, 0.5, 20.0));
    EXPECT_TRUE(sameBits(camera.projection(), box));
    EXPECT_TRUE(sameBits(camera.view(), view));
    EXPECT_DOUBLE_EQ(camera.getNear(), 0.5);
    EXPECT_DOUBLE_EQ(camera.getFar(), 20.0);
    // The perspective's own values change nothing while the box is in use...
    camera.setFov(60.0);
    EXPECT_TRUE(sameBits(camera.projection(), box));
    // ...but the distances are those of either projection.
    camera.setViewDistance(1.0, 10.0);
    EXPECT_TRUE(
        sameBits(camera.projection(), glm::mat4(glm::ortho(-4.0, 4.0, -2.0, 3.0, 1.0, 10.0))));

    camera.setPerspective();
    EXPECT_FALSE(camera.isOrthographic());
    // Brings together values from three moments: ratio 2 from before the box, and field of view 60
    // and distances 1 and 10 set while it was in use.
    EXPECT_TRUE(sameBits(camera.projection(), narrowedPerspective(60.0, 2.0, 1.0, 10.0)));
    EXPECT_TRUE(sameBits(camera.view(), view));
}

// The view without translation, for skies: the rotation part bit for bit, the eye at the origin.
TEST(CameraInterface, ViewRotationDropsTheTranslation) {
    // An eye away from the origin and three non-zero angles give the view both a translation to
    // drop and a rotation to keep.
    Target camera({1.0f, 2.0f, 5.0f}, {0.0f, -1.0f, 0.0f}, 45.0, 0.1, 100.0);
    camera.setRotation(5.0, 10.0, 15.0);
    const Camera& asCamera = camera;
    const glm::mat4 rotation = asCamera.viewRotation();
    const glm::mat4& view = camera.view();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(rotation[column][row], view[column][row]) << column << ", " << row;
    // Going through mat3 keeps the upper 3 x 3 and fills the rest from the identity, so this
    // covers the bottom row too, which the loop leaves out.
    EXPECT_TRUE(sameBits(rotation, glm::mat4(glm::mat3(view))));
    EXPECT_EQ(rotation[3], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // Without a translation in the view itself, the check above would prove nothing.
    EXPECT_NE(view[3], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace

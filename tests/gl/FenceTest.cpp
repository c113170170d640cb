// Fences: signalled once the GPU has done what came before them, and not before; a wait with
// no time left only polls; a moved-from fence refuses every operation.
#include <GL/glew.h>

#include <chrono>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <tovra/Fence.hpp>

#include "GLContext.hpp"
#include "GpuLatch.hpp"
#include "Throws.hpp"

namespace {

using tovra::Fence;
using tovra::test::messageOf;
using namespace std::chrono_literals;

static_assert(!std::is_copy_constructible_v<Fence> && !std::is_copy_assignable_v<Fence>);
static_assert(std::is_nothrow_move_constructible_v<Fence> &&
              std::is_nothrow_move_assignable_v<Fence>);

class FenceTest : public tovra::test::GLTest {};

TEST_F(FenceTest, IsASyncObjectSignalledOnceTheGPUIsDone) {
    const Fence fence;
    ASSERT_TRUE(fence.valid());
    EXPECT_TRUE(glIsSync(fence.handle()));
    GLint type = 0;
    glGetSynciv(fence.handle(), GL_OBJECT_TYPE, 1, nullptr, &type);
    EXPECT_EQ(type, GL_SYNC_FENCE);
    glFinish();
    EXPECT_TRUE(fence.signaled());
    EXPECT_EQ(fence.wait(0ns), Fence::Status::SIGNALED);
    EXPECT_EQ(fence.wait(-5ms), Fence::Status::SIGNALED);
    fence.waitOnGpu();
    EXPECT_NO_GL_ERROR();
}

// The fence comes after a draw that cannot end before the test lets it: polling it gives
// TIMEOUT, however fast the renderer, and waiting gives SIGNALED once the draw is let go.
TEST_F(FenceTest, WaitWithNoTimeLeftTimesOutOnAnUnsignalledFence) {
    tovra::test::GpuLatch latch;
    latch.hold();
    const Fence fence;
    EXPECT_EQ(fence.wait(0ns), Fence::Status::TIMEOUT);
    EXPECT_FALSE(fence.signaled());
    GLint status = 0;
    glGetSynciv(fence.handle(), GL_SYNC_STATUS, 1, nullptr, &status);
    EXPECT_EQ(status, GL_UNSIGNALED);
    // The GPU waiting for it does not block the caller.
    fence.waitOnGpu();
    latch.release();
    EXPECT_EQ(fence.wait(std::chrono::minutes(1)), Fence::Status::SIGNALED);
    EXPECT_TRUE(fence.signaled());
    EXPECT_NO_GL_ERROR();
}

TEST_F(FenceTest, MovedFromHoldsNoSyncObjectAndRefusesEveryOperation) {
    Fence fence;
    const GLsync handle = fence.handle();
    Fence moved(std::move(fence));
    EXPECT_FALSE(fence.valid()); // NOLINT(bugprone-use-after-move): what is under test
    EXPECT_EQ(moved.handle(), handle);
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)fence.wait(0ns); }),
              "Fence::wait: the fence holds no sync object (moved from)");
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)fence.signaled(); }),
              "Fence::signaled: the fence holds no sync object (moved from)");
    EXPECT_EQ(messageOf<std::logic_error>([&] { fence.waitOnGpu(); }),
              "Fence::waitOnGpu: the fence holds no sync object (moved from)");

    // Assigning deletes the sync object held before; the one taken stays.
    Fence other;
    const GLsync replaced = other.handle();
    other = std::move(moved);
    EXPECT_FALSE(glIsSync(replaced));
    EXPECT_TRUE(glIsSync(handle));
    { const Fence gone(std::move(other)); }
    EXPECT_FALSE(glIsSync(handle));
    EXPECT_NO_GL_ERROR();
}

} // namespace

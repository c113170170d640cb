/*
 * Checks an off-screen render target against a live GL context by asking GL itself about names,
 * bindings, formats and pixels. Small helpers query attachments and renderbuffers and put the
 * bindings back, so a check does not disturb the state that the next one reads. Many tests rely on
 * construction leaving the new frame buffer bound, and draw or query without binding it first. The
 * refused sizes run as a parameterised test that counts live GL objects before and after the
 * failed construction. The fixture resets bindings and clear values after each test.
 */
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/Buffer.hpp>
#include <tovra/FrameBuffer.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::test::boundTexture2D;
using tovra::test::glInteger;
using tovra::test::levelParameter;
using tovra::test::texImage;
using tovra::test::texParameter;
using Bytes = std::vector<std::uint8_t>;

/// The names a frame buffer's attachments hold, as GL reports them.
struct Attached {
    // Zero is never the name of a texture or renderbuffer object, so a nonzero value shows that
    // something is attached.
    GLuint colour = 0;
    GLuint depthStencil = 0;
};

// Queries whichever framebuffer is bound to GL_FRAMEBUFFER, so the caller must bind the right one
// first. GL writes nothing when a query fails, which leaves -1 as the result.
GLint attachmentParameter(GLenum attachment, GLenum parameter) {
    GLint value = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &value);
    return value;
}

// Renderbuffer queries work on the bound object, so this one binds its argument for a moment and
// then restores the former binding. Tests that check GL_RENDERBUFFER_BINDING can therefore call it
// freely.
GLint renderbufferParameter(GLuint renderbuffer, GLenum parameter) {
    const GLint previous = glInteger(GL_RENDERBUFFER_BINDING);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint value = -1;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return value;
}

/// Reads the attachments of `frameBuffer`, leaving the framebuffer binding as it was.
Attached attachedTo(const FrameBuffer& frameBuffer) {
    const GLint previous = glInteger(GL_FRAMEBUFFER_BINDING);
    // Binding to GL_FRAMEBUFFER sets the draw and read targets together. The restore below does
    // the same with the former draw binding, so a different read binding would not survive the
    // call.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer.identifier());
    Attached attached;
    attached.colour = static_cast<GLuint>(
        attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
    // GL answers for the combined point only if depth and stencil hold the same object. Otherwise
    // the query fails and the -1 turns into the largest GLuint, which matches no real name.
    attached.depthStencil = static_cast<GLuint>(
        attachmentParameter(GL_DEPTH_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return attached;
}

/// The next name GL would hand out for each kind of object: framebuffer, renderbuffer,
/// texture.
std::array<GLuint, 3> nextNames() {
    std::array<GLuint, 3> names{};
    // Deleting each name at once makes it free again, so the probe itself adds nothing to the
    // counts. The result predicts the next name only as far as the driver hands out freed names
    // again.
    glGenFramebuffers(1, &names[0]);
    glDeleteFramebuffers(1, &names[0]);
    glGenRenderbuffers(1, &names[1]);
    glDeleteRenderbuffers(1, &names[1]);
    glGenTextures(1, &names[2]);
    glDeleteTextures(1, &names[2]);
    return names;
}

/// How many framebuffers, renderbuffers and textures exist among the 64 names of each kind
/// from `from` on: the range where objects made next get their names.
std::array<int, 3> objectCounts(const std::array<GLuint, 3>& from) {
    std::array<int, 3> counts{};
    // The glIs* calls are true only for names that have become objects, not for names merely
    // reserved. With `from` = {5, 3, 9} the loop tests framebuffers 5 to 68, renderbuffers 3 to 66
    // and textures 9 to 72.
    for (GLuint offset = 0; offset < 64; ++offset) {
        counts[0] += glIsFramebuffer(from[0] + offset) == GL_TRUE ? 1 : 0;
        counts[1] += glIsRenderbuffer(from[1] + offset) == GL_TRUE ? 1 : 0;
        counts[2] += glIsTexture(from[2] + offset) == GL_TRUE ? 1 : 0;
    }
    return counts;
}

// Puts the bindings, the scissor test and the clear values back to GL's initial state after each
// test, before the base class's own TearDown runs, so that a later test on the same context does
// not inherit them.
class FrameBufferTest : public tovra::test::GLTest {
protected:
    // Texture binds act on the active unit, so choosing unit 0 gives each test the same starting
    // point.
    void SetUp() override { glActiveTexture(GL_TEXTURE0); }

    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClearStencil(0);
        GLTest::TearDown();
    }

    /// Builds a frame buffer that is expected to be refused, and returns its message.
    static std::string constructionError(GLuint width, GLuint height) {
        // Only std::runtime_error is turned into a message; another exception type escapes and
        // fails the test. If construction succeeds, the object is destroyed at the end of the try
        // block and the text returned below differs from the expected message, so the comparison
        // fails.
        try {
            const FrameBuffer frameBuffer(width, height);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "<no error>";
    }
};

// These are compile-time checks: a broken trait stops the build, and the test body does nothing
// when run.
TEST_F(FrameBufferTest, TypeTraits) {
    static_assert(std::is_base_of_v<tovra::Buffer, FrameBuffer>);
    static_assert(std::is_convertible_v<FrameBuffer*, tovra::Buffer*>);
    static_assert(std::has_virtual_destructor_v<FrameBuffer>);
    // Each object deletes its GL names when destroyed, so a copy would lead to the same names
    // being deleted twice. Ownership can only be moved.
    static_assert(!std::is_copy_constructible_v<FrameBuffer>);
    static_assert(!std::is_copy_assignable_v<FrameBuffer>);
    static_assert(std::is_nothrow_move_constructible_v<FrameBuffer>);
    static_assert(std::is_nothrow_move_assignable_v<FrameBuffer>);
    static_assert(!std::is_default_constructible_v<FrameBuffer>);
}

TEST_F(FrameBufferTest, ConstructionLeavesItCompleteAndBound) {
    const FrameBuffer frameBuffer(1200, 720);
    const GLuint id = frameBuffer.identifier();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(glIsFramebuffer(id), GL_TRUE);
    // The draw and read targets can differ in GL, so both are checked.
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_DRAW_FRAMEBUFFER_BINDING)), id);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_READ_FRAMEBUFFER_BINDING)), id);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // The helper touches only the framebuffer binding, so the renderbuffer and texture bindings
    // checked next are still those left by construction.
    const Attached attached = attachedTo(frameBuffer);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_RENDERBUFFER_BINDING)), attached.depthStencil);
    EXPECT_EQ(boundTexture2D(0), attached.colour);
    EXPECT_TRUE(frameBuffer.usable());
}

// Callers set the viewport themselves before drawing; a change made by construction would silently
// alter their rendering.
TEST_F(FrameBufferTest, ConstructionLeavesTheViewportAlone) {
    std::array<GLint, 4> before{};
    glGetIntegerv(GL_VIEWPORT, before.data());
    const FrameBuffer frameBuffer(32, 16);
    std::array<GLint, 4> after{};
    glGetIntegerv(GL_VIEWPORT, after.data());
    EXPECT_EQ(after, before);
}

TEST_F(FrameBufferTest, ColourAttachmentIsTheRgbTexture) {
    const FrameBuffer frameBuffer(40, 24);
    // attachmentParameter reads the bound framebuffer, so the binding has to be in place before
    // the queries below.
    frameBuffer.bind();
    EXPECT_EQ(attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_TEXTURE);
    EXPECT_EQ(attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL),
              0);
    const GLuint colour = attachedTo(frameBuffer).colour;
    ASSERT_NE(colour, 0u);
    EXPECT_EQ(glIsTexture(colour), GL_TRUE);

    EXPECT_EQ(levelParameter(colour, 0, GL_TEXTURE_WIDTH), 40);
    EXPECT_EQ(levelParameter(colour, 0, GL_TEXTURE_HEIGHT), 24);
    EXPECT_EQ(levelParameter(colour, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    // Each mipmap level halves the one before, so 40 × 24 gives 20 × 12 at level 1. A level
    // without storage would report 0.
    EXPECT_EQ(levelParameter(colour, 1, GL_TEXTURE_WIDTH), 20);
    EXPECT_EQ(levelParameter(colour, 1, GL_TEXTURE_HEIGHT), 12);
    EXPECT_EQ(texParameter(colour, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(colour, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // GL_NEAREST as the minifying filter samples level 0 only, so drawing that changes level 0
    // shows up without the other levels being rebuilt.
    EXPECT_EQ(texParameter(colour, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(colour, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(FrameBufferTest, DepthStencilAttachmentIsTheRenderbuffer) {
    const FrameBuffer frameBuffer(40, 24);
    frameBuffer.bind();
    // The combined point is a shorthand for the two separate ones, so all three must report the
    // renderbuffer.
    for (const GLenum attachment :
         {GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
        SCOPED_TRACE(attachment);
        EXPECT_EQ(attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  GL_RENDERBUFFER);
    }
    const GLuint renderbuffer = attachedTo(frameBuffer).depthStencil;
    ASSERT_NE(renderbuffer, 0u);
    EXPECT_EQ(glIsRenderbuffer(renderbuffer), GL_TRUE);
    EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_INTERNAL_FORMAT),
              GL_DEPTH24_STENCIL8);
    EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_WIDTH), 40);
    EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_HEIGHT), 24);
    EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_DEPTH_SIZE), 24);
    EXPECT_EQ(renderbufferParameter(renderbuffer, GL_RENDERBUFFER_STENCIL_SIZE), 8);
}

TEST_F(FrameBufferTest, DrawingGoesIntoTheColourTexture) {
    // No bind follows, because construction has already made this the draw and read target.
    const FrameBuffer frameBuffer(8, 4);
    glViewport(0, 0, 8, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A scissored clear paints the lower-left 3 × 2 corner only.
    glEnable(GL_SCISSOR_TEST);
    // The box covers x from 0 to 2 and y from 0 to 1. glClear respects the scissor box but not the
    // viewport.
    glScissor(0, 0, 3, 2);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Bytes expected;
    // Rows go from the bottom up, the order in which GL returns pixels. Pixel (2, 1) lies in the
    // corner and is green; (3, 1) and (2, 2) are red. In all, 8 × 4 pixels of 3 bytes make 96
    // bytes.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool corner = x < 3 && y < 2;
            expected.insert(expected.end(), {static_cast<std::uint8_t>(corner ? 0 : 255),
                                             static_cast<std::uint8_t>(corner ? 255 : 0), 0});
        }
    Bytes read(expected.size());
    const GLint alignment = glInteger(GL_PACK_ALIGNMENT);
    // Alignment 1 packs rows without padding, so the 96-byte vector is exactly large enough. Rows
    // of 8 × 3 = 24 bytes would fit an alignment of 4 too, but a width such as 3 would not.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 8, 4, GL_RGB, GL_UNSIGNED_BYTE, read.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    EXPECT_EQ(read, expected);
    // Reading through the texture as well shows that the pixels landed in the attached texture's
    // level 0.
    EXPECT_EQ(texImage(attachedTo(frameBuffer).colour, 0, GL_RGB), expected);
}

TEST_F(FrameBufferTest, DepthAndStencilCanBeClearedAndRead) {
    const FrameBuffer frameBuffer(4, 4);
    glClearDepth(0.25);
    glClearStencil(7);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Starts outside the range 0 to 1 of a depth value, so a read that fails cannot pass for a
    // result.
    float depth = -1.0f;
    glReadPixels(1, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // A 24-bit depth buffer stores 0.25 as the nearest step of 1/16777215, so the value read back
    // is not exact but is well within the tolerance.
    EXPECT_NEAR(depth, 0.25f, 1e-6f);
    std::uint8_t stencil = 0;
    const GLint alignment = glInteger(GL_PACK_ALIGNMENT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(3, 0, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    EXPECT_EQ(stencil, 7);
}

TEST_F(FrameBufferTest, BindAndUnbind) {
    const FrameBuffer first(8, 8);
    const FrameBuffer second(8, 8);
    first.bind();
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), first.identifier());
    // `first` is bound here, yet unbinding `second` still gives binding 0: unbind resets the
    // target whichever frame buffer holds it.
    second.unbind();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    second.bind();
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_DRAW_FRAMEBUFFER_BINDING)), second.identifier());
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_READ_FRAMEBUFFER_BINDING)), second.identifier());
    second.unbind();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);

    // The same calls through the base class must reach the frame buffer's own behaviour.
    const tovra::Buffer& asBuffer = first;
    asBuffer.bind();
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), first.identifier());
    EXPECT_EQ(asBuffer.identifier(), first.identifier());
    asBuffer.unbind();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(FrameBufferTest, BindDefaultFrameBuffer) {
    const FrameBuffer frameBuffer(8, 8);
    // Makes sure that a nonzero binding is in place; otherwise the zeros below would prove
    // nothing.
    ASSERT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), frameBuffer.identifier());
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), 0);
}

TEST_F(FrameBufferTest, UsableBindsIt) {
    const FrameBuffer frameBuffer(8, 8);
    // Clears the binding that construction left, so the one seen at the end can only come from
    // usable().
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_TRUE(frameBuffer.usable());
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), frameBuffer.identifier());
}

TEST_F(FrameBufferTest, TwoFrameBuffersShareNothing) {
    // Both are alive at once, so GL cannot give the second a name freed by the first.
    const FrameBuffer first(64, 32);
    const FrameBuffer second(64, 32);
    EXPECT_NE(first.identifier(), second.identifier());
    const Attached a = attachedTo(first);
    const Attached b = attachedTo(second);
    EXPECT_NE(a.colour, b.colour);
    EXPECT_NE(a.depthStencil, b.depthStencil);
}

TEST_F(FrameBufferTest, DestructionDeletesAllThreeObjects) {
    GLuint id = 0;
    Attached attached;
    {
        // The inner scope ends the object's life before the checks, while the names noted from it
        // stay available outside.
        const FrameBuffer frameBuffer(16, 16);
        id = frameBuffer.identifier();
        attached = attachedTo(frameBuffer);
        ASSERT_EQ(glIsTexture(attached.colour), GL_TRUE);
        ASSERT_EQ(glIsRenderbuffer(attached.depthStencil), GL_TRUE);
    }
    EXPECT_EQ(glIsFramebuffer(id), GL_FALSE);
    EXPECT_EQ(glIsRenderbuffer(attached.depthStencil), GL_FALSE);
    EXPECT_EQ(glIsTexture(attached.colour), GL_FALSE);
    // The frame buffer was still bound when it was destroyed, and GL resets the binding to 0 when
    // a bound framebuffer is deleted.
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
}

// Sizes no framebuffer can have: construction is refused, every object it made is deleted,
// and nothing it made stays bound.
struct Refused {
    // Serves as the test's name suffix, so it may hold only letters and digits, and as its printed
    // form.
    const char* name;
    GLuint width;
    GLuint height;
};
// Zero is tried on each side alone as well as on both, since one empty side is enough for refusal.
// The last width is 1048576.
const Refused refused[] = {
    {"ZeroByZero", 0, 0},
    {"ZeroWidth", 0, 16},
    {"ZeroHeight", 16, 0},
    {"BeyondTheLimit", 1u << 20, 4},
};
// GoogleTest prints the parameter with this operator; without it, a failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Refused& size) {
    return out << size.name;
}

class FrameBufferRefused : public FrameBufferTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(FrameBufferRefused, ThrowsAndLeaksNothing) {
    const auto& [name, width, height] = GetParam();
    // Made before the names are probed and the objects counted, so it is the same in both counts.
    // It also leaves its own bindings in place, so the zeros checked further down show that the
    // refused construction ended with nothing bound rather than with `other` restored.
    const FrameBuffer other(8, 8);
    const auto from = nextNames();
    const auto before = objectCounts(from);
    EXPECT_EQ(constructionError(width, height), "Incomplete FrameBuffer.");
    // A size beyond the driver's limit is also rejected by the storage calls; the library
    // leaves such errors to its caller.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(objectCounts(from), before);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), 0);
    EXPECT_EQ(boundTexture2D(0), 0u);
    EXPECT_TRUE(other.usable());
}

// The lambda builds readable names, such as
// Sizes/FrameBufferRefused.ThrowsAndLeaksNothing/ZeroWidth, in place of plain indices.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameBufferRefused, ::testing::ValuesIn(refused),
                         [](const auto& info) { return std::string(info.param.name); });

// GL accepts storage of size zero, so the refusal comes from the completeness check alone and
// leaves no error for the caller to clear.
TEST_F(FrameBufferTest, ZeroSizeRaisesNoGLError) {
    EXPECT_EQ(constructionError(0, 0), "Incomplete FrameBuffer.");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameBufferTest, MoveConstructionHandsTheObjectsOver) {
    // Held by pointer so that the moved-from object can be destroyed in mid-test, while `moved` is
    // still alive.
    auto source = std::make_unique<FrameBuffer>(8, 4);
    const GLuint id = source->identifier();
    const Attached attached = attachedTo(*source);

    FrameBuffer moved(std::move(*source));
    EXPECT_EQ(moved.identifier(), id);
    EXPECT_EQ(source->identifier(), 0u);
    EXPECT_FALSE(source->usable());

    FrameBuffer::BindDefaultFrameBuffer();
    // Binding a moved-from object must be harmless: the binding is 0 before the call and has to be
    // 0 after it.
    source->bind();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    // Runs the destructor of the emptied object, which must not delete the objects that `moved`
    // now owns.
    source.reset();
    EXPECT_EQ(glIsFramebuffer(id), GL_TRUE);
    EXPECT_EQ(glIsRenderbuffer(attached.depthStencil), GL_TRUE);
    EXPECT_EQ(glIsTexture(attached.colour), GL_TRUE);

    EXPECT_TRUE(moved.usable());
    EXPECT_EQ(attachedTo(moved).colour, attached.colour);
}

TEST_F(FrameBufferTest, MoveAssignmentDeletesTheTargetsObjects) {
    FrameBuffer target(8, 8);
    const GLuint oldId = target.identifier();
    const Attached old = attachedTo(target);
    FrameBuffer source(4, 4);
    const GLuint id = source.identifier();
    const Attached attached = attachedTo(source);

    target = std::move(source);
    EXPECT_EQ(target.identifier(), id);
    EXPECT_EQ(source.identifier(), 0u);
    // The target's former objects must go at the assignment itself, not when `source` is destroyed
    // later.
    EXPECT_EQ(glIsFramebuffer(oldId), GL_FALSE);
    EXPECT_EQ(glIsRenderbuffer(old.depthStencil), GL_FALSE);
    EXPECT_EQ(glIsTexture(old.colour), GL_FALSE);
    EXPECT_EQ(glIsFramebuffer(id), GL_TRUE);
    EXPECT_EQ(glIsRenderbuffer(attached.depthStencil), GL_TRUE);
    EXPECT_EQ(glIsTexture(attached.colour), GL_TRUE);
    EXPECT_TRUE(target.usable());

    // Self-move must keep the objects. An assignment that released its own names before taking
    // over the source's would end with identifier 0 here.
    FrameBuffer& self = target;
    target = std::move(self);
    EXPECT_EQ(target.identifier(), id);
    EXPECT_TRUE(target.usable());
}

} // namespace

// What a target refuses and reports: blits GL would refuse, limits at their edge, no context,
// the unit its texture binds on.
#include <GL/glew.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/context_error.hpp>
#include <tovra/framebuffer_error.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "Throws.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::test::glInteger;
using tovra::test::messageOf;
using Settings = FrameBuffer::Settings;

// The fixture adds nothing to the shared one; it gives these tests a suite name of their own.
class FrameBufferRefusalTest : public tovra::test::GLTest {};

/// Clears the bound draw framebuffer to one colour.
void clearTo(const FrameBuffer& target, float red, float green, float blue) {
    // The clear colour is context state, so it goes back to GL's initial zeros once used. The
    // default framebuffer is bound on return, whatever was bound before.
    target.bind();
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    FrameBuffer::BindDefaultFrameBuffer();
}

TEST_F(FrameBufferRefusalTest, ABlitOntoAMultisampledTargetIsRefusedBeforeAnyGLCall) {
    // `sameSize` differs from the source in its samples alone, so its refusal cannot come from
    // scaling; `other` differs in size as well.
    const FrameBuffer source(4, 4, Settings{});
    FrameBuffer sameSize(4, 4, Settings{.samples = 4});
    FrameBuffer other(8, 8, Settings{.samples = 4});
    // GL itself refuses it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.identifier());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other.identifier());
    glBlitFramebuffer(0, 0, 4, 4, 0, 0, 8, 8, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Reading the error also takes it off GL's flag, so the check at the end of the test speaks
    // for `blitTo` alone.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    // With both bindings at zero here, the zeros read after the refusals show that `blitTo` left
    // no framebuffer bound.
    FrameBuffer::BindDefaultFrameBuffer();

    EXPECT_EQ(messageOf<tovra::error::framebuffer_error>([&] { source.blitTo(other); }),
              "FrameBuffer::blitTo: GL blits onto single-sampled targets only: from colour "
              "GL_RGBA8, samples 0, depth GL_DEPTH24_STENCIL8 renderbuffer, 4 x 4 onto colour "
              "GL_RGBA8, samples 4, depth GL_DEPTH24_STENCIL8 renderbuffer, 8 x 8");
    EXPECT_NE(messageOf<tovra::error::framebuffer_error>([&] { source.blitTo(sameSize); }), "");
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferRefusalTest, AResolveIntoAnotherColourFormatIsMade) {
    // GL 4.5 core (and Mesa) resolves between formats: not refused.
    FrameBuffer source(4, 4, Settings{.colour = GL_RGBA16F, .samples = 4});
    FrameBuffer target(4, 4, Settings{});
    // Green is 0 or 1 in each channel, values that a half float and an 8-bit channel both hold
    // exactly, so the resolved pixels compare with plain equality.
    clearTo(source, 0.0f, 1.0f, 0.0f);
    source.blitTo(target);
    const std::vector<float> pixels = target.readFloats();
    EXPECT_EQ(pixels[1], 1.0f);
    EXPECT_EQ(pixels[0], 0.0f);
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferRefusalTest, ATargetOfExactlyTheRenderbufferLimitIsMadeAndResizedTo) {
    const auto most = static_cast<GLuint>(glInteger(GL_MAX_RENDERBUFFER_SIZE));
    // Were textures limited to less than renderbuffers, the colour texture would fail first and
    // the test would say nothing about the renderbuffer limit.
    ASSERT_LE(most, static_cast<GLuint>(glInteger(GL_MAX_TEXTURE_SIZE)));
    FrameBuffer target(most, 1, Settings{});
    EXPECT_TRUE(target.usable());
    // Holds two things in turn: first the name of the depth renderbuffer, then that renderbuffer's
    // width. The first query needs `target` to be the bound framebuffer at this point.
    GLint width = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &width);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(width));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(static_cast<GLuint>(width), most);
    // The same limit applied to the other side; one more than it, just below, has to throw.
    target.resize(1, most);
    EXPECT_EQ(target.height(), most);
    EXPECT_THROW(target.resize(most + 1, 1), tovra::error::framebuffer_error);
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferRefusalTest, ItsTextureBindsOnUnitZero) {
    const FrameBuffer target(4, 4);
    // Another unit is made active first, so unit zero afterwards can only be the work of `bind`.
    glActiveTexture(GL_TEXTURE3);
    target.texture().bind();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // This binding is read from the active unit, which the line before has shown to be zero.
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D)), target.texture().identifier());
    glBindTexture(GL_TEXTURE_2D, 0);
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferRefusalTest, AFailedTwoSizeConstructionLeavesNoFramebufferBound) {
    const FrameBuffer callers(4, 4);
    // A bound framebuffer beforehand makes the zero at the end mean something: the failed
    // constructor does not put the caller's binding back, it leaves none.
    callers.bind();
    EXPECT_EQ(messageOf<std::runtime_error>([] { const FrameBuffer empty(0, 4); }),
              "Incomplete FrameBuffer.");
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferRefusalTest, ReadFloatsOfAnSrgbTargetGivesTheEncodedValues) {
    const FrameBuffer target(2, 2, Settings{.colour = GL_SRGB8_ALPHA8});
    // Linear 0.5 written with encoding on is stored as sRGB 188 / 255; the read decodes nothing.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // A clear is encoded like any other write while the enable is on: 1.055 x 0.5^(1/2.4) - 0.055
    // is about 0.7354, and 0.7354 x 255 rounds to 188.
    clearTo(target, 0.5f, 0.5f, 0.5f);
    glDisable(GL_FRAMEBUFFER_SRGB);
    const std::vector<float> pixels = target.readFloats();
    EXPECT_FLOAT_EQ(pixels[0], 188.0f / 255.0f);
    // Alpha is stored linearly in an sRGB format, so it comes back as cleared.
    EXPECT_FLOAT_EQ(pixels[3], 1.0f);
    EXPECT_NO_GL_ERROR();
}

// A context is current on one thread only, so a new thread starts with none. The error is caught
// inside the thread, because one that escaped would end the program, and the join comes before
// `text` is read. An empty result means that `work` threw nothing.
std::string failureOnAnotherThread(const std::function<void()>& work) {
    std::string text;
    std::thread thread([&] {
        try {
            work();
        } catch (const std::exception& error) {
            text = error.what();
        }
    });
    thread.join();
    return text;
}

TEST_F(FrameBufferRefusalTest, ReadAndResizeWithoutAContextSaySo) {
    FrameBuffer target(4, 4);
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_EQ(failureOnAnotherThread([&] { static_cast<void>(target.read()); }),
              "Cannot read a FrameBuffer: no current OpenGL context on this thread?");
    EXPECT_EQ(failureOnAnotherThread([&] { target.resize(8, 8); }),
              "FrameBuffer::resize to 8 x 8: no current OpenGL context on this thread?");
    // The refused resize must leave the recorded size as it was.
    EXPECT_EQ(target.width(), 4U);
    // A construction without a context throws the library's public type for it.
    bool typed = false;
    // The flag is set for the exact type only; anything else is swallowed so that the test fails
    // on `typed` instead of terminating the program.
    std::thread thread([&] {
        try {
            const FrameBuffer none(4, 4);
        } catch (const tovra::error::context_error&) {
            typed = true;
        } catch (...) {
        }
    });
    thread.join();
    EXPECT_TRUE(typed);
    EXPECT_NO_GL_ERROR();
}

} // namespace

// Targets of mixed formats (a G-buffer with an ID attachment) and depth-only targets.
#include <GL/glew.h>

#include <cstdint>
#include <glm/vec4.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/framebuffer_error.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::test::glInteger;
using tovra::test::messageOf;
using tovra::test::texParameter;
using Settings = FrameBuffer::Settings;

class FrameBufferMixedTest : public tovra::test::GLTest {
protected:
    // Tests here leave their target bound, and a failed ASSERT can end one early, so the default
    // frame buffer is put back before the base class does its own teardown.
    void TearDown() override {
        FrameBuffer::BindDefaultFrameBuffer();
        GLTest::TearDown();
    }
};

// One attachment of each kind: floats outside 0 to 1, normalised bytes and unsigned integers. The
// position in the list is the attachment index, so the IDs are at 2 throughout the tests.
const Settings gBuffer{.colours = std::vector<GLenum>{GL_RGBA16F, GL_RGBA8, GL_R32UI}};

TEST_F(FrameBufferMixedTest, EachAttachmentHasItsFormatAndIsClearedAndReadInIt) {
    FrameBuffer target(3, 2, gBuffer);
    EXPECT_TRUE(target.usable());
    const GLenum expected[] = {GL_RGBA16F, GL_RGBA8, GL_R32UI};
    for (GLsizei i = 0; i < 3; ++i) {
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, target.texture(i).identifier());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, static_cast<GLint>(expected[i]));
        // Draw buffers are state of the bound draw frame buffer, so this query depends on the
        // target still being bound here.
        EXPECT_EQ(glInteger(static_cast<GLenum>(GL_DRAW_BUFFER0 + i)),
                  static_cast<GLint>(GL_COLOR_ATTACHMENT0 + i));
    }
    // The ID attachment filters nearest: linear would sample zeros.
    EXPECT_EQ(texParameter(target.texture(2).identifier(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // With the default frame buffer bound, the clears have to find the target by themselves, and
    // the binding checked after them has to be 0 again.
    FrameBuffer::BindDefaultFrameBuffer();
    // A normalised format would clamp -2 and 100 to 0 and 1; the half-float attachment holds both
    // exactly.
    target.clear(0, glm::vec4(-2.0f, 0.5f, 100.0f, 1.0f));
    target.clear(1, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // The value is above 2147483647, so a path through signed integers would not keep it. Only the
    // first component is stored, as the format has one channel.
    target.clear(2, glm::uvec4(4000000000U, 0, 0, 0));
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    const std::vector<float> normals = target.readAs<float>(0);
    ASSERT_EQ(normals.size(), 3U * 2U * 4U);
    EXPECT_EQ(normals[0], -2.0f);
    EXPECT_EQ(normals[2], 100.0f);
    EXPECT_EQ(target.readFloats(1)[0], 1.0f);
    // One value per texel, so 3 x 2 gives six, against the 24 floats of the four-channel
    // attachment above.
    EXPECT_EQ(target.readAs<std::uint32_t>(2), std::vector<std::uint32_t>(6, 4000000000U));
    EXPECT_EQ(target.readId(2, 1, 2), 4000000000U);
    // Pack state a caller left set moves nothing, and stays set.
    glPixelStorei(GL_PACK_SKIP_PIXELS, 3);
    // If the read obeyed this state, 4000000000 (0xEE6B2800) would come back as 2649070
    // (0x00286BEE), and the skip would place it three pixels further on.
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_TRUE);
    EXPECT_EQ(target.readId(0, 0, 2), 4000000000U);
    EXPECT_EQ(glInteger(GL_PACK_SKIP_PIXELS), 3);
    EXPECT_EQ(glInteger(GL_PACK_SWAP_BYTES), GL_TRUE);
    // Pack state belongs to the context, not to the target, so it is reset by hand before anything
    // else reads pixels.
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferMixedTest, AShaderWritesEachAttachmentItsOwnKind) {
    FrameBuffer target(4, 4, gBuffer);
    // Output location i goes to draw buffer i, so the locations must follow the order of formats
    // in gBuffer, and the third output must be a uint to suit GL_R32UI.
    const tovra::test::ScreenTriangle triangle(R"(#version 330 core
in vec2 position;
layout(location = 0) out vec4 normal;
layout(location = 1) out vec4 albedo;
layout(location = 2) out uint id;
void main() {
    normal = vec4(0.0, -1.0, 0.25, 1.0);
    albedo = vec4(0.0, 1.0, 0.0, 1.0);
    id = position.x > 0.0 ? 42u : 7u;
})");
    target.bind();
    glViewport(0, 0, 4, 4);
    triangle.draw(4, 4);
    // Across four pixels the centres lie at x = -0.75, -0.25, 0.25 and 0.75, so column 0 takes the
    // 7 branch and column 3 the 42 branch.
    EXPECT_EQ(target.readId(0, 0, 2), 7U);
    EXPECT_EQ(target.readId(3, 0, 2), 42U);
    EXPECT_EQ(target.readAs<float>(0)[1], -1.0f);
    EXPECT_EQ(target.readFloats(1)[1], 1.0f);
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferMixedTest, WhatDoesNotSuitAnAttachmentIsRefused) {
    FrameBuffer target(2, 2, gBuffer);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { target.clear(2, glm::vec4(1.0f)); }),
              "FrameBuffer::clear: colour attachment 2 of format GL_R32UI is cleared with a "
              "glm::uvec4");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { target.clear(0, glm::ivec4(1)); }),
              "FrameBuffer::clear: colour attachment 0 of format GL_RGBA16F is cleared with a "
              "glm::vec4");
    // Valid indices are 0 to 2. A bad index gives std::out_of_range, while a value of the wrong
    // kind for an existing attachment gives std::invalid_argument.
    EXPECT_THROW(target.clear(3, glm::vec4(1.0f)), std::out_of_range);
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [&] { static_cast<void>(target.readAs<std::uint32_t>(0)); }),
              "FrameBuffer::readAs: colour attachment 0 of format GL_RGBA16F is not read as "
              "std::uint32_t values");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { static_cast<void>(target.readFloats(2)); }),
              "FrameBuffer::readFloats: colour attachment 2 is of integer format GL_R32UI; read it "
              "with readAs");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { static_cast<void>(target.readId(0, 0, 1)); }),
              "FrameBuffer::readId: colour attachment 1 of format GL_RGBA8 holds no unsigned "
              "integers");
    // The target is 2 x 2, so x = 2 is the first column outside it; the attachment itself would be
    // readable.
    EXPECT_THROW(static_cast<void>(target.readId(2, 0, 2)), std::out_of_range);
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] { const FrameBuffer bad(2, 2, {.colours = std::vector<GLenum>{GL_RGB8}}); }),
              "FrameBuffer colours[0] GL_RGB8 is not a colour-renderable sized format");
    // An integer attachment onto a float one is a blit GL refuses.
    FrameBuffer floats(2, 2, {.colours = std::vector<GLenum>{GL_RGBA16F, GL_RGBA8, GL_RGBA8}});
    // The first two attachments agree in format, which leaves the third, GL_R32UI onto GL_RGBA8,
    // as the cause. The check after it shows that the failed blit leaves no GL error pending.
    EXPECT_THROW(target.blitTo(floats), tovra::error::framebuffer_error);
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameBufferMixedTest, ADepthOnlyTargetIsCompleteAndItsDepthSamples) {
    FrameBuffer shadow(
        4, 4,
        {.depthTexture = true, .depth = GL_DEPTH_COMPONENT32F, .colours = std::vector<GLenum>{}});
    EXPECT_TRUE(shadow.usable());
    // With no colour image to name, both the draw and the read buffer are GL_NONE.
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_EQ(glInteger(GL_READ_BUFFER), GL_NONE);
    // It starts at -1 because GL_NONE is 0: a query that failed and wrote nothing would otherwise
    // pass for the expected answer.
    GLint colour = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &colour);
    EXPECT_EQ(colour, GL_NONE);
    // The depth 0.25 is exact in GL_DEPTH_COMPONENT32F, so the 16 values can be compared for
    // equality. The clear depth is context state and goes back to GL's initial 1.0 straight after.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    EXPECT_EQ(shadow.readDepth(), std::vector<float>(16, 0.25f));
    // Its depth texture samples what was written.
    std::vector<float> depth(16);
    glBindTexture(GL_TEXTURE_2D, shadow.depthTexture().identifier());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    EXPECT_EQ(depth, std::vector<float>(16, 0.25f));
    // The colour list is empty, so even the default attachment is out of range.
    EXPECT_THROW(static_cast<void>(shadow.texture()), std::out_of_range);
    EXPECT_THROW(static_cast<void>(shadow.read()), std::logic_error);
    // Resizing has to keep the target depth-only and complete, not just change its size.
    shadow.resize(8, 8);
    EXPECT_TRUE(shadow.usable());
    EXPECT_NO_GL_ERROR();
}

} // namespace

// Every GL owner deletes its names in the context it was made in, whichever is current when
// it goes.
#include <GL/glew.h>

#include <EGL/egl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/Program.hpp>
#include <tovra/Texture.hpp>
#include <tovra/UniformBuffer.hpp>
#include <tovra/VertexArray.hpp>

#include "GLContext.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::HeadlessContext;
using tovra::OwnerContext;

std::vector<std::string>& reports() {
    static std::vector<std::string> received;
    return received;
}

void record(const std::string& message) {
    reports().push_back(message);
}

/// The names of one two-size target and a few other owners, as GL reports them.
struct Names {
    GLuint framebuffer;
    GLuint texture;
    GLuint vertexArray;
    GLuint buffer;

    [[nodiscard]] std::vector<bool> alive() const {
        return {glIsFramebuffer(framebuffer) == GL_TRUE, glIsTexture(texture) == GL_TRUE,
                glIsVertexArray(vertexArray) == GL_TRUE, glIsBuffer(buffer) == GL_TRUE};
    }
};

/// Owners of four kinds, made in the context current now.
struct Owners {
    FrameBuffer target{4, 4};
    tovra::VertexArray array{true};
    tovra::UniformBuffer uniforms{3, 64, tovra::EditMode::DYNAMIC};

    [[nodiscard]] Names names() const {
        return {target.identifier(), target.texture().identifier(), array.identifier(),
                uniforms.identifier()};
    }
};

class OwnerContextTest : public tovra::test::GLTest {
protected:
    void SetUp() override {
        reports().clear();
        OwnerContext::SetStrandedHandler(&record);
    }
    void TearDown() override {
        OwnerContext::SetStrandedHandler(nullptr);
        GLTest::TearDown();
    }
};

TEST_F(OwnerContextTest, OwnersReleasedUnderAnotherContextLeaveItsObjectsAndGoInTheirOwnLater) {
    const HeadlessContext a;
    std::optional<Owners> fromA(std::in_place);
    const Names inA = fromA->names();
    const std::vector<bool> all{true, true, true, true};
    ASSERT_EQ(inA.alive(), all);
    {
        const HeadlessContext b;
        const Owners fromB;
        // Fresh contexts hand out the same numbers: what a deletion in the wrong context hits.
        const Names inB = fromB.names();
        ASSERT_EQ(inB.framebuffer, inA.framebuffer);
        ASSERT_EQ(inB.texture, inA.texture);
        ASSERT_EQ(inB.vertexArray, inA.vertexArray);
        ASSERT_EQ(inB.buffer, inA.buffer);

        fromA.reset();
        EXPECT_EQ(inB.alive(), all);
        // The framebuffer, its renderbuffer and texture, the array, the buffer.
        EXPECT_EQ(OwnerContext::Pending(), 5U);
        ASSERT_EQ(reports().size(), 1U);
        EXPECT_NE(reports()[0].find("was released while context"), std::string::npos)
            << reports()[0];
        EXPECT_NO_GL_ERROR();
    }
    // b is gone and a current again: its names still exist until an owner is made or released
    // here, or the waiting names are asked for.
    EXPECT_EQ(inA.alive(), all);
    const tovra::Texture next(0, GL_TEXTURE_2D);
    EXPECT_EQ(OwnerContext::Pending(), 0U);
    EXPECT_EQ(inA.alive(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(reports().size(), 1U);
    EXPECT_NO_GL_ERROR();
}

TEST_F(OwnerContextTest, WithNoContextCurrentNothingIsDeletedUntilTheOwnContextReturns) {
    HeadlessContext a;
    std::optional<tovra::Texture> texture(std::in_place, 0, GL_TEXTURE_2D);
    texture->bind();
    const GLuint name = texture->identifier();
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext context = eglGetCurrentContext();
    ASSERT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT), EGL_TRUE);
    texture.reset();
    EXPECT_EQ(OwnerContext::Pending(), 1U);
    ASSERT_EQ(reports().size(), 1U);
    EXPECT_NE(reports()[0].find("while no context is current"), std::string::npos) << reports()[0];
    ASSERT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context), EGL_TRUE);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_EQ(OwnerContext::DeletePending(), 1U);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_NO_GL_ERROR();
}

TEST_F(OwnerContextTest, AContextDestroyedWithNamesWaitingTakesThemAlong) {
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext process = eglGetCurrentContext();
    {
        std::optional<HeadlessContext> a(std::in_place);
        std::optional<tovra::Texture> texture(std::in_place, 0, GL_TEXTURE_2D);
        const HeadlessContext b;
        texture.reset();
        EXPECT_EQ(OwnerContext::Pending(), 1U);
        // Destroyed while another is current: its waiting name leaks with it, and no later
        // context made at the same address receives it.
        a.reset();
        EXPECT_EQ(OwnerContext::Pending(), 0U);
    }
    // b put back a, which is gone: the tests' own context is made current again.
    ASSERT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, process), EGL_TRUE);
    EXPECT_NO_GL_ERROR();
}

} // namespace

#include <GL/glew.h>

#include <EGL/egl.h>
#include <array>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

#include "GLContext.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::HeadlessContext;

HeadlessContext::Settings sharing(const HeadlessContext* with) {
    HeadlessContext::Settings settings;
    settings.major = 3;
    settings.minor = 3;
    settings.profile = HeadlessContext::Profile::CORE;
    settings.share = with;
    return settings;
}

class SharedContextTest : public tovra::test::GLTest {
protected:
    void SetUp() override { suiteContext = eglGetCurrentContext(); }
    void TearDown() override {
        EXPECT_EQ(eglGetCurrentContext(), suiteContext);
        GLTest::TearDown();
    }

    EGLContext suiteContext = EGL_NO_CONTEXT;
};

// Four texels of four colours, rows bottom first.
constexpr std::array<std::uint8_t, 16> texels = {
    255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
};

std::array<std::uint8_t, 16> readTwoByTwo() {
    std::array<std::uint8_t, 16> pixels{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// The rule: what one context writes, another sees once the writer's commands have completed
// (glFinish there, or a fence the reader waits on) and the reader binds the object again.
TEST_F(SharedContextTest, ATextureMadeInOneIsSampledInTheOther) {
    const HeadlessContext first(sharing(nullptr));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();

    const HeadlessContext second(sharing(&first));
    EXPECT_NE(eglGetCurrentContext(), suiteContext);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    {
        const tovra::test::ScreenTriangle sample(R"(#version 330 core
uniform sampler2D picture;
in vec2 position;
out vec4 colour;
void main() { colour = texture(picture, position * 0.5 + 0.5); })");
        const tovra::FrameBuffer target(2, 2);
        target.bind();
        glBindTexture(GL_TEXTURE_2D, texture);
        sample.draw(2, 2);
        EXPECT_EQ(readTwoByTwo(), texels);
        glBindTexture(GL_TEXTURE_2D, 0);
        tovra::FrameBuffer::BindDefaultFrameBuffer();
    }
    // Deleted once, in the share group both contexts hold.
    glDeleteTextures(1, &texture);
    EXPECT_NO_GL_ERROR();
}

// An upload thread fills a buffer on its own context and hands it over with a fence, which the
// drawing thread waits on before its first use (tovra::Fence wraps the same sync object).
TEST_F(SharedContextTest, ABufferFromAnUploadThreadIsReadAfterItsFence) {
    const HeadlessContext drawing(sharing(nullptr));
    std::vector<std::uint32_t> values(4096);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint32_t>(i * 2654435761U);

    std::promise<std::pair<GLuint, GLsync>> handed;
    std::thread upload([&] {
        const HeadlessContext uploading(sharing(&drawing));
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(values.size() * 4),
                     values.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Flushed, so that a wait in another context can see the fence signalled.
        glFlush();
        handed.set_value({buffer, fence});
    });
    const auto [buffer, fence] = handed.get_future().get();
    upload.join();

    // No time limit: the wait returns when the upload's commands have completed.
    const GLenum waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    EXPECT_TRUE(waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED) << waited;
    glDeleteSync(fence);
    std::vector<std::uint32_t> read(values.size());
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(read.size() * 4),
                       read.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    EXPECT_EQ(read, values);
    glDeleteBuffers(1, &buffer);
    EXPECT_NO_GL_ERROR();
}

TEST_F(SharedContextTest, AMovedFromContextCannotBeSharedWith) {
    HeadlessContext first;
    const HeadlessContext taken(std::move(first));
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>([&first] {
                  const HeadlessContext second(sharing(&first)); // NOLINT(bugprone-use-after-move)
              }),
              "HeadlessContext: the context to share with was moved from");
}

} // namespace

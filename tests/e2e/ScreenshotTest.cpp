// FrameBuffer::ReadDefaultFrameBuffer on a real window: the pixels drawn, bottom row first,
// the same the X server shows once they are swapped to the screen.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>

#include "xwindow.hpp"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST(Screenshot, ReadsTheWindowBottomRowFirstAsTheScreenShowsIt) {
    // An odd size: rows of 3 bytes a pixel on the screen are not a multiple of 4 bytes long.
    constexpr int width = 161;
    constexpr int height = 97;
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "tovra screenshot", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);
    ASSERT_EQ(glewInit(), GLEW_OK);
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    ASSERT_EQ(framebufferWidth, width);
    ASSERT_EQ(framebufferHeight, height);

    // Dark blue, with an orange block in the lower left corner.
    constexpr std::array<std::uint8_t, 3> background{20, 40, 160};
    constexpr std::array<std::uint8_t, 3> corner{240, 130, 10};
    constexpr int cornerWidth = 37;
    constexpr int cornerHeight = 23;
    glViewport(0, 0, width, height);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, cornerWidth, cornerHeight);
    glClearColor(corner[0] / 255.0f, corner[1] / 255.0f, corner[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // Some other framebuffer bound for reading, and a pack state the read must not use.
    const tovra::FrameBuffer other(8, 8);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 200);
    const tovra::TextureBuffer shot = tovra::FrameBuffer::ReadDefaultFrameBuffer(width, height);
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(other.identifier()));
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(integer(GL_PACK_ROW_LENGTH), 200);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_EQ(shot.width(), static_cast<std::uint32_t>(width));
    ASSERT_EQ(shot.height(), static_cast<std::uint32_t>(height));
    ASSERT_EQ(shot.format(), static_cast<GLenum>(GL_RGBA));
    Bytes expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = x < cornerWidth && y < cornerHeight ? corner : background;
            expected.insert(expected.end(), {c[0], c[1], c[2], 255});
        }
    ASSERT_EQ(Bytes(shot.data_ptr(), shot.data_ptr() + shot.size()), expected);

    // On the screen, after the swap, the rows come top first.
    glfwSwapBuffers(window);
    glFinish();
    const tovra::xwin::Connection x;
    ASSERT_TRUE(x.open());
    const unsigned long shown = x.waitFor("tovra screenshot", 10s);
    ASSERT_NE(shown, 0ul);
    const tovra::xwin::Image screen = x.capture(shown);
    ASSERT_EQ(screen.width, width);
    ASSERT_EQ(screen.height, height);
    int different = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (screen.at(x, y)[c] !=
                    shot.data_ptr()[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4 + c])
                    ++different;
    EXPECT_EQ(different, 0);
}

} // namespace

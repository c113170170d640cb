// Uploads read the caller's pixels as the library's images lay them out, whatever unpack
// state or pixel-unpack buffer the caller left set, and put that state back.
#include <GL/glew.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"

namespace {

using tovra::test::glInteger;
using Bytes = std::vector<std::uint8_t>;

/// A piece of unpack state a caller may leave set.
struct Leftover {
    const char* name;
    GLenum state;
    GLint value;
};

const Leftover leftovers[] = {
    {"RowLength", GL_UNPACK_ROW_LENGTH, 7},       {"SkipPixels", GL_UNPACK_SKIP_PIXELS, 1},
    {"SkipRows", GL_UNPACK_SKIP_ROWS, 1},         {"ImageHeight", GL_UNPACK_IMAGE_HEIGHT, 5},
    {"SkipImages", GL_UNPACK_SKIP_IMAGES, 2},     {"Alignment8", GL_UNPACK_ALIGNMENT, 8},
    {"SwapBytes", GL_UNPACK_SWAP_BYTES, GL_TRUE}, {"UnpackBuffer", GL_PIXEL_UNPACK_BUFFER, 0},
};

std::ostream& operator<<(std::ostream& out, const Leftover& leftover) {
    return out << leftover.name;
}

class UnpackStateTest : public tovra::test::GLTest, public ::testing::WithParamInterface<Leftover> {
protected:
    void SetUp() override {
        const Leftover& leftover = GetParam();
        if (leftover.state == GL_PIXEL_UNPACK_BUFFER) {
            // A buffer too small for any upload here: read from it, every store would fail.
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_UNPACK_BUFFER, 4, nullptr, GL_STATIC_DRAW);
        } else {
            glPixelStorei(leftover.state, leftover.value);
        }
    }
    void TearDown() override {
        const Leftover& leftover = GetParam();
        // Put back as found.
        if (leftover.state == GL_PIXEL_UNPACK_BUFFER)
            EXPECT_EQ(glInteger(GL_PIXEL_UNPACK_BUFFER_BINDING), static_cast<GLint>(buffer));
        else
            EXPECT_EQ(glInteger(leftover.state), leftover.value);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        GLTest::TearDown();
    }
    GLuint buffer = 0;
};

TEST_P(UnpackStateTest, AStoredImageComesBackByteForByte) {
    // 3 x 2 RGB: rows of 9 bytes, no multiple of any alignment.
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const tovra::TextureBuffer image(3, 2, GL_RGB, bytes);
    tovra::Texture texture(0, GL_TEXTURE_2D);
    texture.store(image);
    const GLint unpackBuffer = glInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    EXPECT_EQ(tovra::test::texImage(texture.identifier(), 0, GL_RGB), bytes);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    EXPECT_NO_GL_ERROR();
}

TEST_P(UnpackStateTest, FloatsAndTargetsToo) {
    const std::vector<float> values{0.5f, 1.5f, -2.0f, 4.0f, 8.0f, 16.0f};
    tovra::Texture texture(0, GL_TEXTURE_2D);
    texture.store(tovra::FloatTextureBuffer(3, 2, GL_RED, values), GL_R32F);
    const GLint unpackBuffer = glInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    std::vector<float> stored(values.size());
    const GLint alignment = glInteger(GL_PACK_ALIGNMENT);
    glBindTexture(GL_TEXTURE_2D, texture.identifier());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, stored.data());
    EXPECT_EQ(alignment, glInteger(GL_PACK_ALIGNMENT));
    EXPECT_EQ(stored, values);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    // Both kinds of target allocate storage without data: complete whatever was left set.
    const tovra::FrameBuffer plain(3, 2);
    EXPECT_TRUE(plain.usable());
    const tovra::FrameBuffer sized(3, 2, {.colour = GL_RGBA16F});
    EXPECT_TRUE(sized.usable());
    EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Leftovers, UnpackStateTest, ::testing::ValuesIn(leftovers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

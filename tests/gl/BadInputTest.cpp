// Calls and inputs outside what GL takes, which the library hands on unchecked: the GL error
// each leaves pending (consumed here on purpose) and the state it leaves behind.
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>
#include <tovra/shader_error.hpp>

#include "BuffersGL.hpp"
#include "Files.hpp"
#include "ImagesGL.hpp"

namespace {

namespace fs = std::filesystem;
using tovra::EditMode;
using tovra::Texture;
using tovra::TextureBuffer;
using tovra::VertexArray;
using tovra::VerticeBuffer;
using namespace tovra::test::buffers;
using tovra::test::boundTexture2D;
using tovra::test::glInteger;

class BadInput : public BuffersTest {
protected:
    void SetUp() override {
        BuffersTest::SetUp();
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
    }
    void TearDown() override {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        BuffersTest::TearDown();
    }

    tovra::test::TempDir dir;
};

// A capacity GL cannot allocate: the construction throws, naming the bytes asked for, and
// deletes the name it had made; GL_OUT_OF_MEMORY stays pending for the caller. A buffer made
// beside it afterwards works.
TEST_F(BadInput, BufferCapacityBeyondWhatGLAllocates) {
    const VertexArray vertexArray(false);
    const std::size_t capacity = std::size_t{1} << 34;
    GLuint next = 0;
    glGenBuffers(1, &next);
    glDeleteBuffers(1, &next);
    try {
        const VerticeBuffer buffer(vertexArray, {tovra::layout::VEC1}, capacity, EditMode::STATIC);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot allocate " +
                                                 std::to_string(capacity * sizeof(float)) +
                                                 " bytes for buffer 0; it keeps its 0 elements.");
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
    EXPECT_EQ(glIsBuffer(next), GL_FALSE) << "the name made for the store is gone";
    EXPECT_EQ(boundArrayBuffer(), 0u);

    VerticeBuffer buffer(vertexArray, {tovra::layout::VEC1}, 2, EditMode::STATIC);
    buffer.set({1.0f, 2.0f});
    EXPECT_EQ(buffer.max_size(), 2u);
    EXPECT_EQ(storeOf<float>(buffer.identifier(), 2), (std::vector<float>{1.0f, 2.0f}));
}

// A layout value GL does not take as a component count: GL_INVALID_VALUE from the attribute
// call, the attribute left as it was; the data is stored all the same.
TEST_F(BadInput, LayoutValueBeyondFourFloats) {
    const VertexArray vertexArray(false);
    const auto five = static_cast<tovra::layout::Value>(5);
    const VerticeBuffer buffer(vertexArray, {five}, std::vector<float>(10, 0.5f), EditMode::STATIC);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(attributeOf(vertexArray.identifier(), 0).size, 4) << "GL's default count";
    EXPECT_EQ(storeOf<float>(buffer.identifier(), 10), std::vector<float>(10, 0.5f));
    EXPECT_EQ(buffer.vertices(), 2u);
}

// A slot beyond the texture units: activating it fails with GL_INVALID_ENUM, so the texture
// is bound on the unit that was active, and the slot is remembered for the next bind.
TEST_F(BadInput, TextureSlotBeyondTheUnits) {
    const auto units = static_cast<GLuint>(glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    const Texture texture(0, GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE3);
    texture.bind(units + 10);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(boundTexture2D(3), texture.identifier());
    texture.bind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

// An image wider than GL's largest texture: the buffer is consistent, but GL refuses the level
// with GL_INVALID_VALUE, which stays pending. store() throws and the texture keeps its name and
// its earlier image; the name made for the new image is deleted.
TEST_F(BadInput, ImageWiderThanGLsLargestTexture) {
    const auto widest = static_cast<std::uint32_t>(glInteger(GL_MAX_TEXTURE_SIZE));
    const std::vector<std::uint8_t> bytes(std::size_t{widest} + 1, 7);
    const TextureBuffer buffer(widest + 1, 1, bytes.data(), GL_RED);
    Texture texture(0, GL_TEXTURE_2D);
    const std::vector<std::uint8_t> held = {1, 2, 3, 4, 5, 6};
    texture.store(3, 2, held.data(), GL_RED);
    const GLuint before = texture.identifier();
    GLuint next = 0;
    glGenTextures(1, &next);
    glDeleteTextures(1, &next);
    try {
        texture.store(buffer);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot make a " + std::to_string(widest + 1) + " x 1 image of format GL_RED" +
                      " for texture " + std::to_string(before) + "; it keeps its 3 x 2 image.");
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(texture.identifier(), before);
    EXPECT_EQ(glIsTexture(next), GL_FALSE) << "the name made for the new image is gone";
    EXPECT_EQ(boundTexture2D(0), before);
    EXPECT_EQ(texture.width(), 3);
    EXPECT_EQ(texture.height(), 2);
    std::vector<std::uint8_t> pixels(held.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(pixels, held);
}

// A shader file that starts with a zero byte: GL sees an empty text, which does not compile.
// The failed shader is kept, as after any compile failure.
TEST_F(BadInput, ShaderFileStartingWithAZeroByte) {
    const fs::path file = dir / "zero.vert";
    tovra::test::writeFile(file, std::string(1, '\0') +
                                     "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n");
    tovra::Source source;
    try {
        source.load(file, tovra::Source::VERTEX);
        ADD_FAILURE() << "no exception";
    } catch (const tovra::error::shader_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind(fs::canonical(file).string() + " : \n ", 0), 0u)
            << error.what();
    }
    EXPECT_TRUE(source.usable());
    EXPECT_EQ(source.categorie(), tovra::Source::VERTEX);
    GLint length = -1;
    glGetShaderiv(source.id(), GL_SHADER_SOURCE_LENGTH, &length);
    EXPECT_LE(length, 1);
}

/// A linked program with the uniform `int uCount`, made current.
class BadUniform : public BadInput {
protected:
    void SetUp() override {
        BadInput::SetUp();
        tovra::test::writeFile(dir / "a.vert",
                               "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n");
        tovra::test::writeFile(dir / "a.frag", "#version 450\nuniform int uCount;\nout vec4 c;\n"
                                               "void main() { c = vec4(float(uCount)); }\n");
        const tovra::Source vertex(dir / "a.vert", tovra::Source::VERTEX);
        const tovra::Source fragment(dir / "a.frag", tovra::Source::FRAGMENT);
        program << vertex;
        program << fragment;
        program.link();
        program.use();
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        location = glGetUniformLocation(static_cast<GLuint>(name), "uCount");
        program.setUniform("uCount", 3);
    }

    [[nodiscard]] GLint value() const {
        GLint got = -1;
        glGetUniformiv(static_cast<GLuint>(name), location, &got);
        return got;
    }

    tovra::Program program;
    GLint name = 0;
    GLint location = -1;
};

// A float for an int uniform is no conversion GL makes: refused before any GL call (GL
// would raise GL_INVALID_OPERATION), and the value stays.
TEST_F(BadUniform, ValueOfAnotherType) {
    EXPECT_THROW(program.setUniform("uCount", 2.5f), std::invalid_argument);
    EXPECT_THROW(program.setUniform(std::string("uCount"), 2.5), std::invalid_argument);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(value(), 3);
}

// Without a program in use the uniform call has nothing to set: GL_INVALID_OPERATION.
TEST_F(BadUniform, NoProgramInUse) {
    glUseProgram(0);
    program.setUniform("uCount", 5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    EXPECT_EQ(value(), 3);
}

} // namespace

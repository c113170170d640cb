// A texture bound to an image unit: a compute shader's stores land in it, and what GL would
// refuse is refused before any GL call.
#include <GL/glew.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Texture.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "Throws.hpp"

namespace {

using tovra::Texture;
using tovra::test::glInteger;
using tovra::test::messageOf;

/// A compute program, linked from one stage written here.
class Compute {
public:
    // The program already exists when this body runs, because its member initialiser creates it
    // first. Constructing one therefore needs a current GL context.
    explicit Compute(const char* text) {
        const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glLinkProgram(program);
        // Only marks the shader for deletion; GL keeps it for as long as it is attached to the
        // program.
        glDeleteShader(shader);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // EXPECT rather than ASSERT, which returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(linked, GL_TRUE);
    }
    ~Compute() { glDeleteProgram(program); }
    // A copy would delete the same program a second time.
    Compute(const Compute&) = delete;
    Compute& operator=(const Compute&) = delete;
    void dispatch(GLuint x, GLuint y) const {
        glUseProgram(program);
        // The shaders here have a local size of 1, so x and y are also the numbers of texels
        // written.
        glDispatchCompute(x, y, 1);
        glUseProgram(0);
    }

private:
    GLuint program = glCreateProgram();
};

GLint imageBinding(GLenum what, GLuint unit) {
    // Not a value GL gives for these bindings, so a failed query is noticed.
    GLint value = -1;
    glGetIntegeri_v(what, unit, &value);
    return value;
}

class TextureImageTest : public tovra::test::GLTest {};

TEST_F(TextureImageTest, AComputeShaderWritesTheBoundLevel) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.setMipmapping(false);
    // A null pointer gives the texture its storage without any content; the shader fills it.
    texture.store(4, 2, nullptr, GL_R32F, GL_RED, GL_FLOAT);
    // Unit 2 is the one named by binding = 2 in the shader below, and the two have to be changed
    // together.
    texture.bindImage(2, GL_WRITE_ONLY, GL_R32F);
    EXPECT_EQ(static_cast<GLuint>(imageBinding(GL_IMAGE_BINDING_NAME, 2)), texture.identifier());
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_ACCESS, 2), GL_WRITE_ONLY);
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_FORMAT, 2), GL_R32F);
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_LEVEL, 2), 0);

    // Each texel gets a value made from its place: x = 3, y = 1 gives 3 + 10 + 0.5 = 13.5, the
    // last of the expected values. Swapped axes would show.
    const Compute fill("#version 430\n"
                       "layout(local_size_x = 1) in;\n"
                       "layout(binding = 2, r32f) writeonly uniform image2D target;\n"
                       "void main() {\n"
                       "    ivec2 at = ivec2(gl_GlobalInvocationID.xy);\n"
                       "    imageStore(target, at, vec4(float(at.x + 10 * at.y) + 0.5));\n"
                       "}\n");
    fill.dispatch(4, 2);
    // Image stores are not ordered with later GL commands by themselves. Without this barrier
    // glGetTexImage could return texels from before the dispatch.
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    std::vector<float> values(8);
    glBindTexture(GL_TEXTURE_2D, texture.identifier());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, values.data());
    // Back to 4, GL's initial value, for whatever reads pixels next.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f, 10.5f, 11.5f, 12.5f, 13.5f}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureImageTest, AFormatOfTheSameTexelSizeIsTakenAsGLTakesIt) {
    // An RGBA8 target's colour seen as one 32-bit unsigned integer per texel.
    tovra::FrameBuffer target(2, 2, {});
    // Both formats take 4 bytes per texel, which is the condition GL sets for viewing one as the
    // other.
    target.texture().bindImage(0, GL_READ_ONLY, GL_R32UI);
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_FORMAT, 0), GL_R32UI);
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

struct Refusal {
    const char* name;
    GLenum access;
    GLenum format;
    GLint level;
    // The end of the message only; the test puts the texture's number in front.
    const char* message;
};

// Each row has one bad argument and is otherwise acceptable, so the message shows which check
// spoke. GL_SRGB8_ALPHA8 has the same 4 bytes per texel as the GL_RGBA8 image held, so its size
// cannot be the reason.
const Refusal refusals[] = {
    {"Access", GL_RGBA, GL_RGBA8, 0,
     ": access 0x1908 is not GL_READ_ONLY, GL_WRITE_ONLY or "
     "GL_READ_WRITE"},
    {"NotAnImageFormat", GL_READ_ONLY, GL_SRGB8_ALPHA8, 0,
     ": format GL_SRGB8_ALPHA8 is not an image format"},
    {"Unknown", GL_READ_ONLY, 0x1234, 0, ": format 0x1234 is not an image format"},
    {"OtherSize", GL_READ_WRITE, GL_RGBA16F, 0,
     ": format GL_RGBA16F (8 bytes a texel) does not fit GL_RGBA8 (4 bytes a texel)"},
    {"Level", GL_READ_ONLY, GL_RGBA8, -1, ": level -1 is below 0"},
};

std::ostream& operator<<(std::ostream& out, const Refusal& refusal) {
    return out << refusal.name;
}

class TextureImageRefusal : public TextureImageTest,
                            public ::testing::WithParamInterface<Refusal> {};

TEST_P(TextureImageRefusal, IsMadeBeforeAnyGLCall) {
    const Refusal& refusal = GetParam();
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(2, 2, nullptr, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Compared again after the refusal, since a call that had reached GL could have changed the
    // unit.
    const GLint before = imageBinding(GL_IMAGE_BINDING_NAME, 1);
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [&] { texture.bindImage(1, refusal.access, refusal.format, refusal.level); }),
              "Texture::bindImage of texture " + std::to_string(texture.identifier()) +
                  refusal.message);
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_NAME, 1), before);
    // A bad argument passed on to GL would have left an error here, even with the right exception
    // thrown.
    EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Arguments, TextureImageRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureImageTest, AUnitBeyondTheLimitAndATextureWithoutAnImageAreRefused) {
    Texture texture(0, GL_TEXTURE_2D);
    // Has to come before the store, while the texture has a name but no image.
    EXPECT_EQ(messageOf<std::logic_error>([&] { texture.bindImage(0, GL_READ_ONLY, GL_RGBA8); }),
              "Texture::bindImage of texture " + std::to_string(texture.identifier()) +
                  ": it holds no image");
    texture.store(2, 2, nullptr, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Units count from 0, so the limit itself is the first one refused: with 8 units, 8 is refused
    // and 7 is accepted below.
    const auto units = static_cast<GLuint>(glInteger(GL_MAX_IMAGE_UNITS));
    EXPECT_EQ(
        messageOf<std::invalid_argument>([&] { texture.bindImage(units, GL_READ_ONLY, GL_RGBA8); }),
        "Texture::bindImage of texture " + std::to_string(texture.identifier()) + ": unit " +
            std::to_string(units) + " is not below GL_MAX_IMAGE_UNITS " + std::to_string(units));
    texture.bindImage(units - 1, GL_READ_ONLY, GL_RGBA8);
    EXPECT_EQ(static_cast<GLuint>(imageBinding(GL_IMAGE_BINDING_NAME, units - 1)),
              texture.identifier());
    EXPECT_NO_GL_ERROR();
}

} // namespace

namespace {

TEST_F(TextureImageTest, OneLayerOfAnArrayIsWrittenAsA2DImage) {
    Texture array(0, GL_TEXTURE_2D_ARRAY);
    array.setMipmapping(false);
    array.allocate(2, 2, 3, 1, GL_R32F);
    // Unit 1, layer 2: the last of the three layers, so a layer number that got lost would bind
    // layer 0 and fail.
    array.bindImageLayer(1, 2, GL_WRITE_ONLY, GL_R32F);
    // Not layered, so the shader can declare a plain image2D.
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_LAYERED, 1), GL_FALSE);
    EXPECT_EQ(imageBinding(GL_IMAGE_BINDING_LAYER, 1), 2);
    const Compute fill("#version 430\n"
                       "layout(local_size_x = 1) in;\n"
                       "layout(binding = 1, r32f) writeonly uniform image2D target;\n"
                       "void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), "
                       "vec4(7.0)); }\n");
    fill.dispatch(2, 2);
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    // Two by two texels in three layers, stored one layer after the other: layer 2 fills places 8
    // to 11.
    std::vector<float> values(12, -1.0f);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array.identifier());
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RED, GL_FLOAT, values.data());
    // Layer 2 written; the others hold what allocate left (undefined).
    for (std::size_t i = 8; i < 12; ++i)
        EXPECT_EQ(values[i], 7.0f) << i;
    // The layers are 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(array.bindImageLayer(1, 3, GL_WRITE_ONLY, GL_R32F), std::out_of_range);
    Texture flat(0, GL_TEXTURE_2D);
    flat.store(2, 2, nullptr, GL_R32F, GL_RED, GL_FLOAT);
    // A 2D texture has no layers to choose from, so even layer 0 is refused.
    EXPECT_THROW(flat.bindImageLayer(1, 0, GL_WRITE_ONLY, GL_R32F), std::logic_error);
    EXPECT_NO_GL_ERROR();
}

} // namespace

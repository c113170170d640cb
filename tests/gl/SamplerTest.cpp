// A sampler bound to a unit overrides the texture's own sampling exactly as GL's sampler
// objects do, and unbinding it gives the texture's state back.
#include <GL/glew.h>

#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Sampler.hpp>
#include <tovra/Texture.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::Sampler;
using tovra::Texture;
using tovra::test::glInteger;

// A sampler binding belongs to the context, not to a texture or program, so one left on unit 0
// would go on overriding the sampling of later draws there. The binding and the framebuffer are
// reset before the base class's own teardown runs.
class SamplerTest : public tovra::test::GLTest {
protected:
    void TearDown() override {
        glBindSampler(0, 0);
        tovra::FrameBuffer::BindDefaultFrameBuffer();
        GLTest::TearDown();
    }
};

// A copy would leave two objects deleting one GL name, so samplers can be moved but not copied.
TEST_F(SamplerTest, TypeTraits) {
    EXPECT_FALSE(std::is_copy_constructible_v<Sampler>);
    EXPECT_TRUE(std::is_nothrow_move_constructible_v<Sampler>);
    EXPECT_TRUE(std::is_default_constructible_v<Sampler>);
}

/// A 2 x 1 texture, black then white, filtered nearest, magnified onto 8 x 1 pixels.
std::vector<std::uint8_t> drawWith(const Texture& texture) {
    // Maps position.x from -1..1 to 0..1, so pixel i samples at (i + 0.5) / 8. The second
    // coordinate stays at 0.5, the centre of the only row, so wrapping in T cannot change the
    // result.
    const tovra::test::ScreenTriangle triangle(R"(#version 330 core
in vec2 position;
uniform sampler2D image;
out vec4 colour;
void main() { colour = texture(image, vec2(position.x * 0.5 + 0.5, 0.5)); })");
    tovra::FrameBuffer target(8, 1, {});
    target.bind();
    glViewport(0, 0, 8, 1);
    // The sampler binding of unit 0 is left as the caller set it: that binding is what differs
    // between the draws compared below.
    texture.bind(0);
    triangle.draw(8, 1);
    const tovra::TextureBuffer pixels = target.read();
    std::vector<std::uint8_t> reds;
    // The pixels are read four bytes each, and the first byte of each is the red value.
    for (std::size_t i = 0; i < 8; ++i)
        reds.push_back(pixels.data_ptr()[i * 4]);
    return reds;
}

TEST_F(SamplerTest, ItOverridesTheTexturesFilterAsRawGLDoesUntilUnbound) {
    Texture texture(0, GL_TEXTURE_2D);
    const std::vector<std::uint8_t> bytes{0, 255};
    texture.setMipmapping(false);
    texture.store(2, 1, bytes.data(), GL_RED);
    texture.setWraping(Texture::CLAMP_TO_EDGE, 3);
    const std::vector<std::uint8_t> nearest = drawWith(texture);
    // The texels meet at 0.5: pixel 3 samples at 0.4375, still black, and pixel 4 at 0.5625,
    // white.
    EXPECT_EQ(nearest, (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}));

    // Raw GL's sampler object, for the pixels to match.
    GLuint raw = 0;
    glGenSamplers(1, &raw);
    // The draw magnifies, but the minifying filter matters too: a new sampler object's default one
    // uses mipmaps, and a texture without its full chain would be incomplete under it.
    glSamplerParameteri(raw, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(raw, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(raw, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glBindSampler(0, raw);
    const std::vector<std::uint8_t> rawLinear = drawWith(texture);
    glBindSampler(0, 0);
    glDeleteSamplers(1, &raw);

    Sampler sampler;
    sampler.setSmoothing(true);
    sampler.setWraping(Texture::CLAMP_TO_EDGE, 1);
    // GL_SAMPLER_BINDING is answered for the active texture unit, so unit 0 must be active for the
    // two queries below.
    glActiveTexture(GL_TEXTURE0);
    sampler.bind(0);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_SAMPLER_BINDING)), sampler.identifier());
    EXPECT_EQ(drawWith(texture), rawLinear);
    // Without this check, a sampler with no effect could pass. Linear filtering blends between the
    // texel centres at 0.25 and 0.75, so pixel 2, at 0.3125, is one eighth white.
    EXPECT_NE(rawLinear, nearest);
    Sampler::unbind(0);
    EXPECT_EQ(glInteger(GL_SAMPLER_BINDING), 0);
    EXPECT_EQ(drawWith(texture), nearest);
    EXPECT_NO_GL_ERROR();
}

TEST_F(SamplerTest, ItsSettersSetTheObjectsState) {
    Sampler sampler;
    // The second argument is a mask of axes: 4 sets R and leaves S at GL's default, GL_REPEAT, as
    // the checks below show.
    sampler.setWraping(Texture::MIRRORED_REPEAT, 4);
    sampler.setFiltering(GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST);
    sampler.setBorderColour({0.25f, 0.5f, 0.75f, 1.0f});
    sampler.setLodRange(1.0f, 3.0f);
    sampler.setCompare(GL_LEQUAL);
    const auto parameter = [&](GLenum name) {
        GLint value = 0;
        glGetSamplerParameteriv(sampler.identifier(), name, &value);
        return value;
    };
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_R), GL_MIRRORED_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(parameter(GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    GLfloat values[4] = {};
    glGetSamplerParameterfv(sampler.identifier(), GL_TEXTURE_BORDER_COLOR, values);
    EXPECT_EQ(values[2], 0.75f);
    glGetSamplerParameterfv(sampler.identifier(), GL_TEXTURE_MAX_LOD, values);
    EXPECT_EQ(values[0], 3.0f);
    // GL_NONE turns the comparison mode off, where a comparison function such as GL_LEQUAL both
    // turns it on and sets the function.
    sampler.setCompare(GL_NONE);
    EXPECT_EQ(parameter(GL_TEXTURE_COMPARE_MODE), GL_NONE);
    // Bad arguments must throw before they reach GL: an enum GL refuses would raise an error that
    // the last check of this test would find.
    EXPECT_THROW(sampler.setCompare(GL_RGBA), std::invalid_argument);
    EXPECT_THROW(sampler.setLodRange(2.0f, 1.0f), std::invalid_argument);
    EXPECT_THROW(sampler.setFiltering(GL_RGBA, GL_LINEAR), std::invalid_argument);
    EXPECT_THROW(sampler.setWraping(static_cast<Texture::Wraping>(0x1234), 1),
                 std::invalid_argument);
    // A moved-from sampler holds 0; the name is deleted once.
    const GLuint name = sampler.identifier();
    Sampler other(std::move(sampler));
    EXPECT_EQ(sampler.identifier(), 0U); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(other.identifier(), name);
    EXPECT_NO_GL_ERROR();
}

} // namespace

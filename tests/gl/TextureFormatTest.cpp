// Textures stored with an internal format of their own: sRGB images sampled as linear values,
// float images, HDR files and cube maps, each checked through GL's images and a shader.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::FloatTextureBuffer;
using tovra::FrameBuffer;
using tovra::Texture;
using tovra::TextureBuffer;
using tovra::test::glInteger;
using tovra::test::levelParameter;
using tovra::test::messageOf;
using tovra::test::ScreenTriangle;
using tovra::test::texParameter;

/// Level 0 of a 2D texture as floats of `format`.
std::vector<float> floatImage(GLuint texture, GLenum format, std::size_t channels) {
    // The size comes from GL, so the caller supplies only the channel count. That count has to
    // match `format`, 3 for GL_RGB and 4 for GL_RGBA, or glGetTexImage writes past the end of the
    // vector.
    const auto width = static_cast<std::size_t>(levelParameter(texture, 0, GL_TEXTURE_WIDTH));
    const auto height = static_cast<std::size_t>(levelParameter(texture, 0, GL_TEXTURE_HEIGHT));
    std::vector<float> values(width * height * channels);
    tovra::test::withTexture2D(texture, [&] {
        // Rows of floats are multiples of 4 bytes, so GL's default pack alignment adds no padding,
        // even with three channels.
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, values.data());
        return 0;
    });
    return values;
}

/// What a shader's texture() call returns at each texel centre of a 2D texture, as RGBA
/// floats of a width × height float target.
std::vector<float> sampled(const Texture& texture, GLuint width, GLuint height) {
    // The shader maps positions from -1..1 to 0..1. In a target 4 wide, the first pixel's centre
    // lies at -0.75, which becomes 0.125, the centre of the first of 4 texels. This holds only
    // when the target has the size of the texture.
    const ScreenTriangle sampler(R"(#version 330 core
uniform sampler2D image;
in vec2 position;
out vec4 fragment;
void main() { fragment = texture(image, position * 0.5 + 0.5); })");
    // A 32-bit float target neither clamps nor rounds to 8 bits, so what comes back is what
    // texture() returned.
    const FrameBuffer target(width, height, {.colour = GL_RGBA32F});
    // The texture has to be bound on unit 0, because the sampler uniform is set to 0 below.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.identifier());
    glUseProgram(sampler.program);
    glUniform1i(sampler.uniform("image"), 0);
    sampler.draw(static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindTexture(GL_TEXTURE_2D, 0);
    // Copied out while the target is still alive; it is destroyed on return.
    std::vector<float> values = target.readFloats();
    FrameBuffer::BindDefaultFrameBuffer();
    return values;
}

class TextureFormatTest : public tovra::test::GLTest {
protected:
    void SetUp() override { glActiveTexture(GL_TEXTURE0); }
    // Clears the bindings before the base class tears down, so that a texture or framebuffer bound
    // by one test does not reach the next.
    void TearDown() override {
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLTest::TearDown();
    }
};

// An 8-bit image of 188 everywhere stored as sRGB samples as linear 0.5; stored as it is, as
// 188 / 255.
struct Encoded {
    const char* name;
    // How the client's bytes are laid out, as opposed to what GL keeps, which is `internal`.
    GLenum format;
    GLenum internal;
    // For the colour channels only; the test works out alpha by itself.
    float expected;
};
// The sRGB curve takes 188 / 255 = 0.737 to ((0.737 + 0.055) / 1.055) ^ 2.4, about 0.503, which is
// within the test's tolerance of 0.005 around 0.5. Without decoding the sample stays at 0.737, far
// outside it.
const Encoded encoded[] = {
    {"Srgb8", GL_RGB, GL_SRGB8, 0.5f},
    {"Srgb8Alpha8", GL_RGBA, GL_SRGB8_ALPHA8, 0.5f},
    {"Rgba8", GL_RGBA, GL_RGBA8, 188.0f / 255.0f},
};
// GoogleTest prints the parameter with this when a case fails; without it the output would be the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const Encoded& case_) {
    return out << case_.name;
}

class TextureEncoded : public TextureFormatTest, public ::testing::WithParamInterface<Encoded> {};

TEST_P(TextureEncoded, SamplesLinearValues) {
    const Encoded& case_ = GetParam();
    const int channels = tovra::test::channelsOf(case_.format);
    // 24 bytes for RGB and 32 for RGBA. A row of four RGB pixels is 12 bytes, so it needs no
    // padding for GL's default alignment.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 * 2 * channels), 188);
    // The constructor copies one byte per pixel; the load sets them all.
    TextureBuffer image(4, 2, bytes.data(), case_.format);
    image.load(bytes.data(), bytes.size());

    Texture texture(0, GL_TEXTURE_2D);
    texture.store(image, case_.internal);
    const GLuint id = texture.identifier();
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_INTERNAL_FORMAT),
              static_cast<GLint>(case_.internal));
    // Reading back gives the stored bytes, still encoded. Only the sampling further down shows the
    // difference between the formats.
    EXPECT_EQ(tovra::test::texImage(id, 0, case_.format), bytes);
    // The store defaults, as for every stored image.
    EXPECT_EQ(levelParameter(id, 1, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(texParameter(id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    // Nearest filtering also means that each sample below is one texel and not a blend with the
    // border.
    EXPECT_EQ(texParameter(id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    const std::vector<float> values = sampled(texture, 4, 2);
    // sampled() returns RGBA for a three-channel texture too, so the step is 4 and not `channels`;
    // GL then fills in an alpha of 1.
    for (std::size_t i = 0; i < values.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(values[i + c], case_.expected, 0.005f) << "pixel " << i / 4;
        // Alpha is never encoded.
        EXPECT_NEAR(values[i + 3], channels == 4 ? 188.0f / 255.0f : 1.0f, 0.005f);
    }
}

// The names become part of the test names, which is why they are made of letters and digits only,
// as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Formats, TextureEncoded, ::testing::ValuesIn(encoded),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureFormatTest, AFloatImageKeepsItsValues) {
    // 65504 is the largest finite half float, and the other values are exact in 16 bits as well.
    // The negative values and those above 1 would be lost if anything on the way clamped to 0..1.
    const std::vector<float> rgba{2.0f, 0.5f, -1.0f, 1.0f, 65504.0f, 0.25f, 0.0f, -3.5f};
    struct Case {
        GLenum internal;
        GLenum format;
        std::vector<float> values;
    };
    // The 1e6 and -1e-3 go to the 32-bit format alone: the first is beyond the range of a half
    // float and the second would be rounded.
    for (const Case& case_ : {Case{GL_RGBA16F, GL_RGBA, rgba}, Case{GL_RGBA32F, GL_RGBA, rgba},
                              Case{GL_RGB16F, GL_RGB, {2.0f, 0.5f, -1.0f, 1024.0f, 0.125f, 8.0f}},
                              Case{GL_RGB32F, GL_RGB, {1e6f, -1e-3f, 3.0f, 0.0f, 1.0f, 2.0f}}}) {
        // Failures in the loop are labelled with the number of the internal format, since the
        // cases have no names.
        SCOPED_TRACE(case_.internal);
        const FloatTextureBuffer image(2, 1, case_.format, case_.values);
        Texture texture(0, GL_TEXTURE_2D);
        texture.store(image, case_.internal);
        EXPECT_EQ(levelParameter(texture.identifier(), 0, GL_TEXTURE_INTERNAL_FORMAT),
                  static_cast<GLint>(case_.internal));
        EXPECT_EQ(floatImage(texture.identifier(), case_.format, image.channels()), case_.values);
    }
}

TEST_F(TextureFormatTest, AnHdrFileIsStoredAsHalfFloats) {
    // Powers of two survive the file's shared exponent exactly.
    const std::vector<float> topFirst{2.0f, 0.5f, 0.25f, 8.0f, 4.0f, 1.0f,
                                      0.5f, 0.5f, 0.5f,  1.0f, 0.0f, 0.0f};
    const tovra::test::TempDir directory;
    // ASSERT ends the test here, because everything after it depends on the file.
    ASSERT_TRUE(tovra::test::writeHdr(directory / "sky.hdr", 2, 2, 3, topFirst));
    FloatTextureBuffer image;
    // With true the rows come out bottom first, the order in which GL takes an image; with false,
    // at the end of the test, they stay as written.
    image.load(directory / "sky.hdr", true);
    EXPECT_EQ(image.width(), 2u);
    EXPECT_EQ(image.height(), 2u);
    EXPECT_EQ(image.format(), static_cast<GLenum>(GL_RGB));
    // Bottom row first.
    const std::vector<float> bottomFirst{0.5f, 0.5f, 0.5f,  1.0f, 0.0f, 0.0f,
                                         2.0f, 0.5f, 0.25f, 8.0f, 4.0f, 1.0f};
    // size() counts floats, not pixels: 2 x 2 pixels of 3 channels make 12.
    EXPECT_EQ(std::vector<float>(image.data(), image.data() + image.size()), bottomFirst);

    Texture texture(0, GL_TEXTURE_2D);
    texture.store(image, GL_RGB16F);
    EXPECT_EQ(floatImage(texture.identifier(), GL_RGB, 3), bottomFirst);
    // Loading into a buffer that is already filled replaces its content and adds nothing to it.
    image.load(directory / "sky.hdr", false);
    EXPECT_EQ(std::vector<float>(image.data(), image.data() + image.size()), topFirst);
}

TEST_F(TextureFormatTest, StoreWithAFormatRefusesWhatStoreRefuses) {
    Texture texture(0, GL_TEXTURE_2D);
    // Kept to show that a refusal comes before the store makes a new name, so that the texture
    // remains what it was.
    const GLuint id = texture.identifier();
    // The constructor copies one byte per pixel: 4 of the 16 bytes a 2 x 2 RGBA image needs.
    const std::vector<std::uint8_t> four(4, 1);
    for (const TextureBuffer& image : {TextureBuffer(), TextureBuffer(2, 2, four.data(), GL_RGBA),
                                       TextureBuffer(1, 1, four.data(), GL_BGRA)}) {
        EXPECT_EQ(messageOf<std::runtime_error>([&] { texture.store(image, GL_SRGB8_ALPHA8); }),
                  "Cannot store texture.");
        EXPECT_EQ(texture.identifier(), id);
    }
    // The float overload refuses an empty image in the same way and with the same message.
    EXPECT_EQ(
        messageOf<std::runtime_error>([&] { texture.store(FloatTextureBuffer(), GL_RGBA16F); }),
        "Cannot store texture.");
    EXPECT_EQ(texture.identifier(), id);
}

// The cube's faces in GL's order, each 2 × 2 with a colour per face and quadrant; the
// direction through a quadrant's centre follows GL's table of face coordinates: for each
// face the major axis and the directions the face's s and t (first column, first row) run.
struct Face {
    const char* name;
    std::array<float, 3> axis;
    std::array<float, 3> s;
    std::array<float, 3> t;
};
// The order matters: an index into this array is also the offset from
// GL_TEXTURE_CUBE_MAP_POSITIVE_X and the face number in quadrantColour.
const std::array<Face, 6> faces{{
    {"PositiveX", {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {"NegativeX", {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"PositiveY", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {"NegativeY", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"PositiveZ", {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
    {"NegativeZ", {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
}};

// Red tells the face, from 20 to 220 in steps of 40, green the row and blue the column. Two
// quadrants therefore differ by at least 40 in some channel, so a swapped face or a mirrored axis
// cannot hide in the tolerance of 1.
std::array<std::uint8_t, 4> quadrantColour(std::size_t face, std::size_t row, std::size_t column) {
    return {static_cast<std::uint8_t>(20 + 40 * face), static_cast<std::uint8_t>(row ? 200 : 60),
            static_cast<std::uint8_t>(column ? 200 : 60), 255};
}

std::array<TextureBuffer, 6> cubeFaces() {
    std::array<TextureBuffer, 6> images;
    for (std::size_t f = 0; f < 6; ++f) {
        std::vector<std::uint8_t> bytes;
        // Rows outside and columns inside, because GL expects the texels of a row next to each
        // other.
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t column = 0; column < 2; ++column) {
                const auto colour = quadrantColour(f, row, column);
                bytes.insert(bytes.end(), colour.begin(), colour.end());
            }
        // The constructor takes just 4 of the 16 bytes, one per pixel; the load that follows
        // brings in the whole image.
        images[f] = TextureBuffer(2, 2, bytes.data(), GL_RGBA);
        images[f].load(bytes.data(), bytes.size());
    }
    return images;
}

TEST_F(TextureFormatTest, EachCubeFaceSamplesItsColourInItsDirection) {
    // The store leaves the context-wide switch as it found it, either way.
    Texture::SetSeamlessCubeMaps(true);
    Texture cube(0, GL_TEXTURE_CUBE_MAP);
    // Stored once with the switch on and once with it off, so that a store which simply forced one
    // state would fail one of the two checks.
    cube.storeCube(cubeFaces(), GL_RGBA8);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS), GL_TRUE);
    Texture::SetSeamlessCubeMaps(false);
    cube.storeCube(cubeFaces(), GL_RGBA8);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS), GL_FALSE);
    // The cube is still bound after the store. The parameter and image queries below use that
    // binding and bind nothing themselves.
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_CUBE_MAP)), cube.identifier());
    // A cube map is addressed with three coordinates, so R has to be clamped along with S and T.
    for (const GLenum parameter : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, parameter, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    }
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);

    // Each face's image, as GL holds it.
    const auto images = cubeFaces();
    for (std::size_t f = 0; f < 6; ++f) {
        std::vector<std::uint8_t> held(16);
        // Images are read face by face: glGetTexImage takes a face here and not
        // GL_TEXTURE_CUBE_MAP. Each face is 2 x 2 texels of 4 bytes, hence the 16.
        glGetTexImage(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, held.data());
        EXPECT_EQ(held, std::vector<std::uint8_t>(images[f].data_ptr(), images[f].data_ptr() + 16))
            << faces[f].name;
    }

    // One pixel per face and quadrant, sampled in the direction through its centre.
    std::vector<float> directions;
    // The nesting fixes the pixel order, face * 4 + row * 2 + column, which the checks at the end
    // use to find each colour.
    for (const Face& face : faces)
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t column = 0; column < 2; ++column) {
                // Face coordinates run from -1 to 1, so the centres of two texels lie at -0.5 and
                // 0.5. At a centre the linear filter returns the texel itself, without its
                // neighbours.
                const float s = row == 0 ? -0.5f : 0.5f;
                const float c = column == 0 ? -0.5f : 0.5f;
                // For row 0, column 0 of PositiveX this gives (1, 0, 0) - 0.5 * (0, 0, -1) - 0.5 *
                // (0, -1, 0) = (1, 0.5, 0.5). The direction needs no normalising, since GL divides
                // by the major axis.
                for (std::size_t i = 0; i < 3; ++i)
                    directions.push_back(face.axis[i] + c * face.s[i] + s * face.t[i]);
            }
    // Pixel centres lie at half coordinates, so int(gl_FragCoord.x) turns 0.5 into 0 and 23.5 into
    // 23: each pixel takes its own direction.
    const ScreenTriangle sampler(R"(#version 330 core
uniform samplerCube sky;
uniform vec3 directions[24];
out vec4 fragment;
void main() { fragment = texture(sky, directions[int(gl_FragCoord.x)]); })");
    const FrameBuffer target(24, 1, {.colour = GL_RGBA8});
    // Unit 0, to agree with the value given to the `sky` uniform.
    cube.bind(0);
    glUseProgram(sampler.program);
    glUniform1i(sampler.uniform("sky"), 0);
    // The count is in vectors: 24 of them, from 72 floats.
    glUniform3fv(sampler.uniform("directions"), 24, directions.data());
    sampler.draw(24, 1);
    std::vector<std::uint8_t> pixels(24 * 4);
    glReadPixels(0, 0, 24, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::size_t f = 0; f < 6; ++f)
        for (std::size_t quadrant = 0; quadrant < 4; ++quadrant) {
            // Undoes the pixel order: quadrant 2 is row 1, column 0.
            const auto expected = quadrantColour(f, quadrant / 2, quadrant % 2);
            // Four bytes per pixel, so quadrant 2 of face 1 starts at (4 + 2) * 4 = 24.
            const std::size_t at = (f * 4 + quadrant) * 4;
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(pixels[at + c], expected[c], 1)
                    << faces[f].name << " quadrant " << quadrant << " channel " << c;
        }
}

TEST_F(TextureFormatTest, AFloatCubeKeepsItsValues) {
    std::array<FloatTextureBuffer, 6> images;
    for (std::size_t f = 0; f < 6; ++f)
        images[f] = FloatTextureBuffer(1, 1, GL_RGB, {static_cast<float>(f) * 2.0f, -1.0f, 0.5f});
    Texture cube(0, GL_TEXTURE_CUBE_MAP);
    cube.storeCube(images, GL_RGB16F);
    for (std::size_t f = 0; f < 6; ++f) {
        std::array<float, 3> held{};
        // Reads through the binding storeCube left behind, as the test of the 8-bit cube does.
        glGetTexImage(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGB, GL_FLOAT,
                      held.data());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(held, (std::array{static_cast<float>(f) * 2.0f, -1.0f, 0.5f})) << f;
    }
}

// Every store with a format of its own keeps what the setters chose and the label, as the
// 8-bit store does: each store makes a new name, which gets them again.
struct Kept {
    const char* name;
    GLenum target;
    // Called twice on the same texture by the test, so each call has to build its images afresh
    // and store them in full.
    std::function<void(Texture&)> store;
};
// The images are at least 2 x 2, so that level 1 exists whenever mipmaps are made; the test tells
// the two mipmap settings apart by it.
const Kept kept[] = {
    {"Srgb8Alpha8", GL_TEXTURE_2D,
     [](Texture& texture) {
         const std::vector<std::uint8_t> bytes(4 * 4 * 4, 188);
         TextureBuffer image(4, 4, bytes.data(), GL_RGBA);
         image.load(bytes.data(), bytes.size());
         texture.store(image, GL_SRGB8_ALPHA8);
     }},
    {"Rgba16f", GL_TEXTURE_2D,
     [](Texture& texture) {
         texture.store(FloatTextureBuffer(4, 4, GL_RGBA, std::vector<float>(4 * 4 * 4, 2.0f)),
                       GL_RGBA16F);
     }},
    {"Cube", GL_TEXTURE_CUBE_MAP,
     [](Texture& texture) {
         texture.storeCube(cubeFaces(), GL_SRGB8_ALPHA8);
     }},
    {"FloatCube", GL_TEXTURE_CUBE_MAP,
     [](Texture& texture) {
         std::array<FloatTextureBuffer, 6> images;
         for (FloatTextureBuffer& image : images)
             image = FloatTextureBuffer(2, 2, GL_RGB, std::vector<float>(2 * 2 * 3, 0.5f));
         texture.storeCube(images, GL_RGB16F);
     }},
};
// Names the case in GoogleTest's output, in place of the bytes of a std::function.
std::ostream& operator<<(std::ostream& out, const Kept& case_) {
    return out << case_.name;
}

class TextureFormatKept : public TextureFormatTest, public ::testing::WithParamInterface<Kept> {
protected:
    /// A parameter of the texture, bound to its target on the active unit.
    static GLint parameter(const Texture& texture, GLenum target, GLenum name) {
        glBindTexture(target, texture.identifier());
        // No parameter asked for here has the value -1, so a query that fails cannot pass as a
        // match.
        GLint value = -1;
        glGetTexParameteriv(target, name, &value);
        return value;
    }
    static GLint levelWidth(const Texture& texture, GLenum target, GLint level) {
        glBindTexture(target, texture.identifier());
        GLint value = -1;
        // Level queries take a face and not the cube target. The +X face stands for the other
        // five.
        const GLenum image = target == GL_TEXTURE_CUBE_MAP
                                 ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X)
                                 : target;
        glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &value);
        return value;
    }
};

TEST_P(TextureFormatKept, TheSamplingChosenAndTheLabel) {
    const Kept& case_ = GetParam();
    const bool cube = case_.target == GL_TEXTURE_CUBE_MAP;
    Texture texture(0, case_.target);
    // The first store runs on an untouched texture and shows the defaults; the setters and a
    // second store follow.
    case_.store(texture);
    // Never configured: the store's own defaults, and the mipmap chain.
    const GLint wrap = cube ? GL_CLAMP_TO_EDGE : GL_CLAMP_TO_BORDER;
    const GLint filter = cube ? GL_LINEAR : GL_NEAREST;
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_WRAP_S), wrap);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_WRAP_T), wrap);
    // GL_REPEAT is GL's own initial value: a 2D texture has no R coordinate, and the store leaves
    // that parameter alone.
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_WRAP_R), cube ? wrap : GL_REPEAT);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_MIN_FILTER), filter);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_MAG_FILTER), filter);
    EXPECT_GT(levelWidth(texture, case_.target, 1), 0);

    texture.setFiltering(GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST);
    // The 2 picks the second axis. The checks after the store want T mirrored, with S and R still
    // at their defaults.
    texture.setWraping(Texture::MIRRORED_REPEAT, 2);
    texture.setBorderColour({0.25f, 0.5f, 0.75f, 1.0f});
    texture.setMipmapping(false);
    texture.label("kept");
    const GLuint before = texture.identifier();
    case_.store(texture);
    // The new name is what gives the checks below their meaning: a fresh GL object has none of
    // these settings unless the store applied them again.
    EXPECT_NE(texture.identifier(), before);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_WRAP_S), wrap);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(parameter(texture, case_.target, GL_TEXTURE_WRAP_R), cube ? wrap : GL_REPEAT);
    std::array<float, 4> border{};
    // Relies on the calls to parameter() above having left the texture bound to its target.
    glGetTexParameterfv(case_.target, GL_TEXTURE_BORDER_COLOR, border.data());
    EXPECT_EQ(border, (std::array{0.25f, 0.5f, 0.75f, 1.0f}));
    // GL reports a width of 0 for a level that was never specified, so no chain was made this
    // time.
    EXPECT_EQ(levelWidth(texture, case_.target, 1), 0);
    std::array<char, 16> label{};
    GLsizei length = 0;
    // The length leaves out the terminating zero, so it is 4 for this label.
    glGetObjectLabel(GL_TEXTURE, texture.identifier(), static_cast<GLsizei>(label.size()), &length,
                     label.data());
    EXPECT_EQ(std::string(label.data(), static_cast<std::size_t>(length)), "kept");
    glBindTexture(case_.target, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, TextureFormatKept, ::testing::ValuesIn(kept),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureFormatTest, CubeFacesThatDoNotFitAreRefused) {
    const auto good = cubeFaces();
    Texture flat(0, GL_TEXTURE_2D);
    // The wrong kind of texture is a logic_error, while unfitting faces below give
    // invalid_argument.
    EXPECT_EQ(messageOf<std::logic_error>([&] { flat.storeCube(good, GL_RGBA8); }),
              "Texture::storeCube needs a GL_TEXTURE_CUBE_MAP texture");

    // Enough for the largest image below, 4 x 4 RGBA.
    const std::vector<std::uint8_t> bytes(64, 9);
    struct Case {
        std::size_t face;
        TextureBuffer image;
        const char* message;
    };
    // The 4 x 2 face differs from face 0 in size as well, yet has to be reported as not square, so
    // that check comes before the comparison. The RGB face has the right size and differs in
    // format alone.
    const Case cases[] = {
        {3, TextureBuffer(), "Cube face 3 (-Y) holds no image GL can take"},
        {1, TextureBuffer(4, 2, bytes.data(), GL_RGBA), "Cube face 1 (-X) is 4 x 2, not square"},
        {5, TextureBuffer(4, 4, bytes.data(), GL_RGBA),
         "Cube face 5 (-Z) differs from face 0 in size or format"},
        {2, TextureBuffer(2, 2, bytes.data(), GL_RGB),
         "Cube face 2 (+Y) differs from face 0 in size or format"},
    };
    Texture cube(0, GL_TEXTURE_CUBE_MAP);
    const GLuint id = cube.identifier();
    for (const Case& case_ : cases) {
        // A fresh copy each time, so that one face is wrong and the message has to name it.
        auto faces = good;
        faces[case_.face] = case_.image;
        // A face without its full bytes would be refused as holding no image, and the size and
        // format checks would not be reached.
        if (!case_.image.empty())
            faces[case_.face].load(bytes.data(), bytes.size());
        EXPECT_EQ(messageOf<std::invalid_argument>([&] { cube.storeCube(faces, GL_RGBA8); }),
                  case_.message);
        // A refused store leaves the name alone, whichever face is at fault.
        EXPECT_EQ(cube.identifier(), id);
    }
}

} // namespace

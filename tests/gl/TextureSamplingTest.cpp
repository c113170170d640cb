/*
 * Checks that the sampling state of a tovra::Texture (filters, wrap modes, anisotropy, border
 * colour, mipmapping) reaches GL and survives a new store. A typical test stores an 8 × 8 pattern,
 * calls a setter, reads the parameter back from GL by texture name, then stores again and reads
 * once more, since a store puts a new GL object behind the Texture. Tests of calls that must not
 * touch GL store a second texture last, which leaves it bound, and then check that it still is.
 * The closing tests load image files from a temporary directory through the constructor that takes
 * a path.
 */
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <glm/vec4.hpp>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ImagesPattern.hpp"
#include "Throws.hpp"

namespace {

using tovra::Texture;
using tovra::TextureBuffer;
using tovra::test::levelParameter;
using tovra::test::texImage;
using tovra::test::texParameter;
using Bytes = std::vector<std::uint8_t>;

// The query reads whatever is bound to GL_TEXTURE_2D, so it runs inside withTexture2D. The value
// starts at -1, which no test here expects, so a query that GL rejects without writing anything
// fails the comparison.
float texParameterf(GLuint texture, GLenum parameter) {
    return tovra::test::withTexture2D(texture, [&] {
        float value = -1.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, parameter, &value);
        return value;
    });
}

// Starts from -1 in each component so that an untouched array cannot pass for GL's default border
// colour of four zeros.
std::array<float, 4> borderOf(GLuint texture) {
    return tovra::test::withTexture2D(texture, [&] {
        std::array<float, 4> colour{-1.0f, -1.0f, -1.0f, -1.0f};
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour.data());
        return colour;
    });
}

/// Turns GLEW's record of anisotropic filtering off for its lifetime, as on a driver without it
/// (GLEW's macros read these variables).
class WithoutAnisotropy {
public:
    // std::exchange saves each flag and clears it in one step. Both are cleared because either
    // extension on its own is enough to offer anisotropic filtering.
    WithoutAnisotropy()
        : ext(std::exchange(__GLEW_EXT_texture_filter_anisotropic, GL_FALSE))
        , arb(std::exchange(__GLEW_ARB_texture_filter_anisotropic, GL_FALSE)) {}
    // Puts back the saved values, not GL_TRUE, so a driver that has just one of the two extensions
    // gets its exact record back. As a destructor it also runs when the scope is left by an
    // exception.
    ~WithoutAnisotropy() {
        __GLEW_EXT_texture_filter_anisotropic = ext;
        __GLEW_ARB_texture_filter_anisotropic = arb;
    }
    // A copy would restore the flags when it died, turning the extension on again while the
    // original still counts on it being off.
    WithoutAnisotropy(const WithoutAnisotropy&) = delete;
    WithoutAnisotropy& operator=(const WithoutAnisotropy&) = delete;

private:
    // The flags as they were before construction, held for the destructor.
    GLboolean ext;
    GLboolean arb;
};

// Common ground for the sampling tests. Unit 0 is made active first, because glBindTexture and the
// GL_TEXTURE_BINDING_2D query act on the active unit.
class TextureSamplingTest : public tovra::test::GLTest {
protected:
    void SetUp() override { glActiveTexture(GL_TEXTURE0); }

    // The unbind reaches the active unit alone, so a test that activates another one has to return
    // to unit 0 itself.
    void TearDown() override {
        glBindTexture(GL_TEXTURE_2D, 0);
        GLTest::TearDown();
    }

    /// Stores an 8 × 8 RGBA pattern.
    static void storePattern(Texture& texture) {
        const Bytes bytes = tovra::test::pattern(8, 8, 4);
        texture.store(8, 8, bytes.data(), GL_RGBA);
    }

    // Takes a GL name and not a Texture, so what is compared is GL's own state. GL reports enums
    // as signed integers, hence the casts.
    static void expectFilters(GLuint name, GLenum minification, GLenum magnification) {
        EXPECT_EQ(texParameter(name, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(minification));
        EXPECT_EQ(texParameter(name, GL_TEXTURE_MAG_FILTER), static_cast<GLint>(magnification));
    }
};

TEST_F(TextureSamplingTest, TheDriverFiltersAnisotropically) {
    // The tests below measure the clamping against a real limit; a renderer without the
    // extension would leave them checking only the no-op.
    EXPECT_TRUE(GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic);
    // 1.0 is what MaxAnisotropy gives without the extension, so the limit must be strictly
    // greater.
    EXPECT_GT(Texture::MaxAnisotropy(), 1.0f);
}

// One pair of filters to set. The name ends up in the test's name and in failure messages.
struct Filters {
    const char* name;
    GLenum minification;
    GLenum magnification;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const Filters& value, std::ostream* out) {
    *out << value.name;
}

class TextureFiltering : public TextureSamplingTest,
                         public ::testing::WithParamInterface<Filters> {};

// Covers filters chosen while an image exists: they must show on the current object at once and
// again on the one the second store creates.
TEST_P(TextureFiltering, IsSetAndKeptAcrossAStore) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    texture.setFiltering(GetParam().minification, GetParam().magnification);
    expectFilters(texture.identifier(), GetParam().minification, GetParam().magnification);
    storePattern(texture);
    expectFilters(texture.identifier(), GetParam().minification, GetParam().magnification);
}

// Here no image exists yet when the filters are chosen. The store replaces the GL object made by
// the constructor, so the choice has to be remembered by the Texture and applied during the store.
TEST_P(TextureFiltering, ChosenBeforeTheFirstStoreIsApplied) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.setFiltering(GetParam().minification, GetParam().magnification);
    storePattern(texture);
    expectFilters(texture.identifier(), GetParam().minification, GetParam().magnification);
}

// Covers each of GL's six minification filters once, and both magnification filters. The first row
// equals the store defaults, so it cannot tell a kept choice from a reset one; the other five can.
const Filters filters[] = {
    {"NearestNearest", GL_NEAREST, GL_NEAREST},
    {"LinearNearest", GL_LINEAR, GL_NEAREST},
    {"NearestMipmapNearest", GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
    {"LinearMipmapNearest", GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
    {"NearestMipmapLinear", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    {"LinearMipmapLinear", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
};

// GoogleTest requires these names to be unique and free of spaces and punctuation, for example
// Modes/TextureFiltering.IsSetAndKeptAcrossAStore/LinearNearest.
INSTANTIATE_TEST_SUITE_P(Modes, TextureFiltering, ::testing::ValuesIn(filters),
                         [](const auto& info) { return std::string(info.param.name); });

// A pair of filters that setFiltering must reject, with the full text of the exception expected.
struct Refused {
    const char* name;
    GLenum minification;
    GLenum magnification;
    const char* message;
};

void PrintTo(const Refused& value, std::ostream* out) {
    *out << value.name;
}

class TextureFilteringRefused : public TextureSamplingTest,
                                public ::testing::WithParamInterface<Refused> {};

TEST_P(TextureFilteringRefused, ThrowsBeforeAnyGLCall) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    // GL_LINEAR differs from the store default GL_NEAREST, so the later checks can tell filters
    // that were kept from filters that were reset.
    texture.setFiltering(GL_LINEAR, GL_LINEAR);
    Texture other(0, GL_TEXTURE_2D);
    // A store leaves its texture bound, so from here on `other` is the bound one and a bind made
    // by the refused call would show.
    storePattern(other);
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                  [&] { texture.setFiltering(GetParam().minification, GetParam().magnification); }),
              GetParam().message);
    // No bind happened (the other texture is still bound) and nothing was set or kept.
    EXPECT_EQ(tovra::test::glInteger(GL_TEXTURE_BINDING_2D),
              static_cast<GLint>(other.identifier()));
    expectFilters(texture.identifier(), GL_LINEAR, GL_LINEAR);
    storePattern(texture);
    expectFilters(texture.identifier(), GL_LINEAR, GL_LINEAR);
}

// The message gives the rejected value as at least four hexadecimal digits: GL_REPEAT reads 0x2901
// and zero reads 0x0000. The mipmap filters are valid for minification only, so they are refused
// as magnification. BothInvalid fixes the order of the checks: minification is reported first.
const Refused refused[] = {
    {"WrapModeAsMinification", GL_REPEAT, GL_LINEAR, "Invalid minification filter: 0x2901"},
    {"ZeroMinification", 0, GL_NEAREST, "Invalid minification filter: 0x0000"},
    {"MipmapMagnification", GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR,
     "Invalid magnification filter: 0x2703"},
    {"NearestMipmapMagnification", GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST,
     "Invalid magnification filter: 0x2700"},
    {"BothInvalid", 0xFFFF, 0xFFFF, "Invalid minification filter: 0xFFFF"},
};

INSTANTIATE_TEST_SUITE_P(Values, TextureFilteringRefused, ::testing::ValuesIn(refused),
                         [](const auto& info) { return std::string(info.param.name); });

// setSmoothing(true) must be remembered as setFiltering is; otherwise the second store would bring
// back GL_NEAREST.
TEST_F(TextureSamplingTest, SmoothingIsKeptAcrossAStore) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    texture.setSmoothing(true);
    storePattern(texture);
    expectFilters(texture.identifier(), GL_LINEAR, GL_LINEAR);
}

TEST_F(TextureSamplingTest, WrapModesAreKeptAxisByAxis) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    // The second argument is a mask of axes: 1 is S, 2 is T, 4 is R. Only S is chosen here, so
    // after the store T has the store default and R has GL's own default.
    texture.setWraping(Texture::REPEAT, 1);
    storePattern(texture);
    GLuint name = texture.identifier();
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_R), GL_REPEAT);

    // Each axis is remembered separately: masks 2 and 4 add modes for T and R, and S must keep the
    // REPEAT chosen by the earlier call.
    texture.setWraping(Texture::MIRRORED_REPEAT, 2);
    texture.setWraping(Texture::CLAMP_TO_EDGE, 4);
    storePattern(texture);
    // The name is read again because the store may have changed it.
    name = texture.identifier();
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    // The filters were never chosen: still the store defaults.
    expectFilters(name, GL_NEAREST, GL_NEAREST);
}

TEST_F(TextureSamplingTest, AWrapModeThatIsNoneOfTheModesIsRefusedBeforeAnyGLCall) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    // Mask 7 is 1 + 2 + 4, so all three axes get a mode that is the default of none of them.
    // Finding it at the end proves that nothing overwrote it.
    texture.setWraping(Texture::MIRRORED_REPEAT, 7);
    Texture other(0, GL_TEXTURE_2D);
    storePattern(other);
    // A real GL enum that is no wrap mode, zero, and an arbitrary number. The casts below are well
    // defined because Wraping has GLenum as its underlying type and so can hold any such value.
    for (const GLenum value : {GLenum{GL_LINEAR}, GLenum{0}, GLenum{0x1234}}) {
        EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                      [&] { texture.setWraping(static_cast<Texture::Wraping>(value), 7); }),
                  "Invalid wrap mode: " + std::string(value == GL_LINEAR ? "0x2601"
                                                      : value == 0       ? "0x0000"
                                                                         : "0x1234"));
        EXPECT_EQ(tovra::test::glInteger(GL_TEXTURE_BINDING_2D),
                  static_cast<GLint>(other.identifier()));
    }
    // Nothing kept: a later store gives no GL error and the modes chosen before.
    storePattern(texture);
    // Had a refused value been kept, the store would have passed it to glTexParameteri and left
    // GL_INVALID_ENUM behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        EXPECT_EQ(texParameter(texture.identifier(), axis), GL_MIRRORED_REPEAT);
}

// A requested amount and the amount GL should report. The limit depends on the driver, so the
// table can only mark it, and the test fills it in.
struct Anisotropy {
    const char* name;
    float requested;
    /// The expected value; negative for the driver's limit.
    float expected;
};

void PrintTo(const Anisotropy& value, std::ostream* out) {
    *out << value.name;
}

class TextureAnisotropy : public TextureSamplingTest,
                          public ::testing::WithParamInterface<Anisotropy> {};

// Amounts are clamped to the range from 1 to the driver's limit. With a limit of 16, a request for
// 2 gives 2, 0.25 gives 1 and 1.0e6 gives 16.
TEST_P(TextureAnisotropy, IsClampedAndKeptAcrossAStore) {
    const float limit = Texture::MaxAnisotropy();
    GLfloat reported = 0.0f;
    // `reported` starts at 0, below any valid limit, so a failed query cannot agree with
    // MaxAnisotropy.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &reported);
    EXPECT_EQ(limit, reported);
    const float expected = GetParam().expected < 0.0f ? limit : GetParam().expected;

    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    texture.setAnisotropy(GetParam().requested);
    EXPECT_EQ(texParameterf(texture.identifier(), GL_TEXTURE_MAX_ANISOTROPY_EXT), expected);
    storePattern(texture);
    EXPECT_EQ(texParameterf(texture.identifier(), GL_TEXTURE_MAX_ANISOTROPY_EXT), expected);
}

// Two rows lie below the range and two above it. Infinity still compares as greater than the
// limit, so it is clamped like any large number, unlike NaN, which has a test of its own.
const Anisotropy anisotropies[] = {
    {"One", 1.0f, 1.0f},
    {"Two", 2.0f, 2.0f},
    {"BelowOne", 0.25f, 1.0f},
    {"Negative", -4.0f, 1.0f},
    {"BeyondTheLimit", 1.0e6f, -1.0f},
    {"Infinite", std::numeric_limits<float>::infinity(), -1.0f},
};

INSTANTIATE_TEST_SUITE_P(Amounts, TextureAnisotropy, ::testing::ValuesIn(anisotropies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureSamplingTest, AnisotropyIsANoOpWithoutTheExtension) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    Texture other(0, GL_TEXTURE_2D);
    storePattern(other);
    {
        // Needs a name: an unnamed temporary would be destroyed at the end of its statement and
        // restore the flags before the checks ran.
        const WithoutAnisotropy missing;
        EXPECT_EQ(Texture::MaxAnisotropy(), 1.0f);
        texture.setAnisotropy(8.0f);
        // Not even a bind, and nothing kept for a store made once the driver has it again.
        EXPECT_EQ(tovra::test::glInteger(GL_TEXTURE_BINDING_2D),
                  static_cast<GLint>(other.identifier()));
    }
    // Only GLEW's record was changed and it is restored by now, so GL can be asked directly. 1.0
    // is GL's initial value and shows that the 8.0 never arrived.
    EXPECT_EQ(texParameterf(texture.identifier(), GL_TEXTURE_MAX_ANISOTROPY_EXT), 1.0f);
    storePattern(texture);
    EXPECT_EQ(texParameterf(texture.identifier(), GL_TEXTURE_MAX_ANISOTROPY_EXT), 1.0f);
}

TEST_F(TextureSamplingTest, NaNAnisotropyThrowsBeforeAnyGLCall) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    Texture other(0, GL_TEXTURE_2D);
    storePattern(other);
    // NaN compares false with every number, so clamping cannot give it a place in the range; the
    // setter throws instead.
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                  [&] { texture.setAnisotropy(std::numeric_limits<float>::quiet_NaN()); }),
              "Invalid anisotropy: nan");
    EXPECT_EQ(tovra::test::glInteger(GL_TEXTURE_BINDING_2D),
              static_cast<GLint>(other.identifier()));
    EXPECT_EQ(texParameterf(texture.identifier(), GL_TEXTURE_MAX_ANISOTROPY_EXT), 1.0f);
}

TEST_F(TextureSamplingTest, BorderColourIsSetKeptAndSampled) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    // These components are exact in binary, so the colour can be compared for equality with no
    // tolerance.
    texture.setBorderColour({0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(borderOf(texture.identifier()), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    storePattern(texture);
    EXPECT_EQ(borderOf(texture.identifier()), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Setting the border colour leaves the wrap mode alone; the default mode is the one under
    // which the border is visible.
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
}

TEST_F(TextureSamplingTest, AFreshStoreStillGivesTheDefaults) {
    Texture texture(0, GL_TEXTURE_2D);
    storePattern(texture);
    const GLuint name = texture.identifier();
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
    // A store sets no mode for R by default, so GL's initial GL_REPEAT remains.
    EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_R), GL_REPEAT);
    expectFilters(name, GL_NEAREST, GL_NEAREST);
    EXPECT_EQ(texParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT), 1.0f);
    EXPECT_EQ(borderOf(name), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(texture.mipmapping());
    // The sides go 8, 4, 2, 1, so level 3 is the last of a full chain.
    EXPECT_EQ(levelParameter(name, 3, GL_TEXTURE_WIDTH), 1);
}

TEST_F(TextureSamplingTest, StoreWithoutTheMipmapChain) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.setMipmapping(false);
    storePattern(texture);
    GLuint name = texture.identifier();
    EXPECT_EQ(levelParameter(name, 0, GL_TEXTURE_WIDTH), 8);
    // GL reports width 0 for a level that has no image.
    EXPECT_EQ(levelParameter(name, 1, GL_TEXTURE_WIDTH), 0);
    // Kept for the next store too.
    storePattern(texture);
    name = texture.identifier();
    EXPECT_EQ(levelParameter(name, 1, GL_TEXTURE_WIDTH), 0);
    // Builds the chain on the object already stored, so `name` stays good: level 1 is 4 wide and
    // level 3 is 1 wide.
    texture.generateMipmap();
    EXPECT_EQ(levelParameter(name, 1, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(levelParameter(name, 3, GL_TEXTURE_WIDTH), 1);
    // Turning mipmapping back on affects the next store, which is why a new one follows before the
    // check.
    texture.setMipmapping(true);
    storePattern(texture);
    EXPECT_EQ(levelParameter(texture.identifier(), 1, GL_TEXTURE_WIDTH), 4);
}

TEST_F(TextureSamplingTest, AMovedFromTextureStoresWithTheDefaultsAgain) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.setFiltering(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    texture.setWraping(Texture::REPEAT, 3);
    texture.setMipmapping(false);
    // The move takes the kept choices along with the name: `taken` stores with them, while
    // `texture` falls back to the defaults.
    Texture taken(std::move(texture));
    storePattern(taken);
    expectFilters(taken.identifier(), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    EXPECT_EQ(levelParameter(taken.identifier(), 1, GL_TEXTURE_WIDTH), 0);

    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from texture may store again.
    storePattern(texture);
    expectFilters(texture.identifier(), GL_NEAREST, GL_NEAREST);
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    EXPECT_TRUE(texture.mipmapping());
}

TEST_F(TextureSamplingTest, SettersOnAMovedFromTextureAreKeptForItsNextStore) {
    Texture texture(0, GL_TEXTURE_2D);
    // `texture` has given up its GL object, so there is nothing for the setters below to bind;
    // they can only remember their values until the store creates an object.
    const Texture taken(std::move(texture));
    Texture other(0, GL_TEXTURE_2D);
    storePattern(other);
    // NOLINTBEGIN(bugprone-use-after-move)
    texture.setFiltering(GL_LINEAR, GL_LINEAR);
    texture.setBorderColour({1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(tovra::test::glInteger(GL_TEXTURE_BINDING_2D),
              static_cast<GLint>(other.identifier()));
    storePattern(texture);
    // NOLINTEND(bugprone-use-after-move)
    expectFilters(texture.identifier(), GL_LINEAR, GL_LINEAR);
    EXPECT_EQ(borderOf(texture.identifier()), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
}

// GoogleTest builds a new fixture object for each test, so the tests do not share this directory.
class TextureFileTest : public TextureSamplingTest {
protected:
    tovra::test::TempDir dir;
};

TEST_F(TextureFileTest, AnImageFileIsLoadedAndStoredInOneCall) {
    // 5 × 3 RGB, rows top first in the file.
    const Bytes pixels = tovra::test::pattern(5, 3, 3);
    // An ASSERT and not an EXPECT, since nothing after it makes sense without the file.
    ASSERT_TRUE(tovra::test::writePng(dir / "p.png", 5, 3, 3, pixels));
    // Flipping is the default; only `upright` turns it off, with the third argument.
    const Texture flipped(2, dir / "p.png");
    const Texture upright(1, dir / "p.png", false);
    EXPECT_EQ(levelParameter(flipped.identifier(), 0, GL_TEXTURE_WIDTH), 5);
    EXPECT_EQ(levelParameter(flipped.identifier(), 0, GL_TEXTURE_HEIGHT), 3);
    EXPECT_EQ(levelParameter(flipped.identifier(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(texImage(upright.identifier(), 0, GL_RGB), pixels);
    // Flipped: GL's first row is the file's last.
    Bytes bottomFirst;
    // A row is 5 × 3 = 15 bytes. Row 2 (bytes 30 to 44) is appended first, then row 1 (15 to 29),
    // then row 0 (0 to 14).
    for (int row = 2; row >= 0; --row)
        bottomFirst.insert(bottomFirst.end(), pixels.begin() + row * 15,
                           pixels.begin() + (row + 1) * 15);
    EXPECT_EQ(texImage(flipped.identifier(), 0, GL_RGB), bottomFirst);
    // The store defaults, a mipmap chain, and the slot given.
    expectFilters(flipped.identifier(), GL_NEAREST, GL_NEAREST);
    // 5 / 2 rounds down to 2.
    EXPECT_EQ(levelParameter(flipped.identifier(), 1, GL_TEXTURE_WIDTH), 2);
    flipped.bind();
    EXPECT_EQ(tovra::test::boundTexture2D(2), flipped.identifier());
    // bind() left unit 2 active, while TearDown unbinds on the active unit.
    glActiveTexture(GL_TEXTURE0);
}

// Two failures with different messages: a path with no file behind it, and a file that exists but
// cannot be decoded. The exception leaves the constructor, so `t` never comes into being.
TEST_F(TextureFileTest, FailuresThrowTheLoadersMessages) {
    const std::filesystem::path missing = dir / "none.png";
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>([&] { const Texture t(0, missing); }),
              "Cannot load file : \"" + missing.string() + "\"");
    tovra::test::writeFile(dir / "junk.png", "not an image at all");
    EXPECT_EQ(
        tovra::test::messageOf<std::runtime_error>([&] { const Texture t(0, dir / "junk.png"); }),
        "File is NULL : \"" + (dir / "junk.png").string() + "\"");
}

} // namespace

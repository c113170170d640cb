/*
 * Checks tovra::Texture against a live GL context: creation, upload, binding to units, wrapping
 * and smoothing, comparison, moves and deletion. Small helpers build pixel buffers from generated
 * patterns; a test stores one and reads sizes, pixels and parameters back from GL by texture name.
 * Names are read again after a store, because a store puts a new GL object behind the Texture.
 * Texture units and the unpack alignment are global to the context, so the fixture starts each
 * test on unit 0 and clears up what the test left bound or set.
 */
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <compare>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ImagesPattern.hpp"

namespace tovra {

// The wrapping modes by name, in the parameters of the tests below.
void PrintTo(Texture::Wraping mode, std::ostream* out) {
    // Each case returns, so a value that is none of the five modes falls out of the switch and is
    // printed as a number. The wrapping tests also build their names from this text, so changing a
    // string here renames them.
    switch (mode) {
    case Texture::CLAMP_TO_BORDER:
        *out << "CLAMP_TO_BORDER";
        return;
    case Texture::CLAMP_TO_EDGE:
        *out << "CLAMP_TO_EDGE";
        return;
    case Texture::REPEAT:
        *out << "REPEAT";
        return;
    case Texture::MIRRORED_REPEAT:
        *out << "MIRRORED_REPEAT";
        return;
    case Texture::MIRROR_CLAMP_TO_EDGE:
        *out << "MIRROR_CLAMP_TO_EDGE";
        return;
    }
    *out << static_cast<GLenum>(mode);
}

} // namespace tovra

namespace {

using tovra::Texture;
using tovra::TextureBuffer;
using Wraping = tovra::Texture::Wraping;
using tovra::test::boundTexture2D;
using tovra::test::glInteger;
using tovra::test::levelParameter;
using tovra::test::pattern;
using tovra::test::texImage;
using tovra::test::texParameter;
using Bytes = std::vector<std::uint8_t>;

// The number of units TearDown clears and ConstructionBindsNothing inspects. A test that binds on
// unit 8 or above would need this raised, or its binding would leak into the next test.
constexpr GLuint units = 8;

/// A buffer of the given size and format holding exactly `bytes`.
TextureBuffer sized(std::uint32_t width, std::uint32_t height, GLenum format, const Bytes& bytes) {
    // The constructor copies one byte per pixel position, counted in 32 bits.
    const Bytes positions(std::uint32_t{width * height});
    // The zero-filled `positions` only satisfies the constructor; load then swaps in the real
    // bytes and leaves size and format alone. That allows buffers whose byte count disagrees with
    // their size: a 3 × 3 GL_RGBA buffer is built from 9 bytes and can then hold 35.
    TextureBuffer buffer(width, height, positions.data(), format);
    buffer.load(bytes.data(), bytes.size());
    return buffer;
}

/// A buffer holding a whole picture of the format's channel count.
TextureBuffer image(std::uint32_t width, std::uint32_t height, GLenum format) {
    // The format decides the byte count: 5 × 3 in GL_RGB gives 45 bytes, in GL_RED 15.
    return sized(width, height, format,
                 pattern(static_cast<int>(width), static_cast<int>(height),
                         tovra::test::channelsOf(format)));
}

// Copies the buffer's contents into the type texImage returns, so that the two compare directly.
Bytes bytesOf(const TextureBuffer& buffer) {
    return Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

// Resets the GL state that outlives a test. Textures are local to the test bodies and are already
// destroyed when TearDown runs.
class TextureTest : public tovra::test::GLTest {
protected:
    void SetUp() override { glActiveTexture(GL_TEXTURE0); }

    // Leaves the texture units and pixel store as the next test expects them.
    void TearDown() override {
        // glBindTexture acts on the active unit only, so each unit has to be activated before it
        // can be cleared.
        for (GLuint unit = 0; unit < units; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        // 4 is GL's initial value. UnpackAlignmentIsRestored ends with 8 in place, which would
        // otherwise reach the following tests.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        GLTest::TearDown();
    }

    // Covers the four parameters a store sets by itself. The R axis and the border colour keep
    // GL's initial values and are checked in StoreResetsEveryParameterToTheDefaults.
    static void expectStoreDefaults(GLuint name) {
        EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
        EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
        EXPECT_EQ(texParameter(name, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(texParameter(name, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    }
};

// These are checked while compiling, so breaking one stops the build before any test runs.
TEST_F(TextureTest, TypeTraits) {
    static_assert(!std::is_copy_constructible_v<Texture>);
    static_assert(!std::is_copy_assignable_v<Texture>);
    // Copying is ruled out because two objects would delete the same GL name. With moves that
    // cannot throw, containers such as std::vector can relocate textures without risk of losing
    // one halfway.
    static_assert(std::is_nothrow_move_constructible_v<Texture>);
    static_assert(std::is_nothrow_move_assignable_v<Texture>);
    static_assert(!std::is_polymorphic_v<Texture>);
    static_assert(std::is_same_v<std::underlying_type_t<Wraping>, GLenum>);
    // 33069 is 0x812D, GL_CLAMP_TO_BORDER, and 33071 is 0x812F, GL_CLAMP_TO_EDGE. The enumerators
    // must equal GL's values because they are cast straight to GLenum or GLint.
    static_assert(static_cast<GLenum>(Wraping::CLAMP_TO_BORDER) == 33069);
    static_assert(static_cast<GLenum>(Wraping::CLAMP_TO_EDGE) == 33071);
    static_assert(static_cast<GLenum>(Wraping::REPEAT) == GL_REPEAT);
    static_assert(static_cast<GLenum>(Wraping::MIRRORED_REPEAT) == GL_MIRRORED_REPEAT);
    static_assert(static_cast<GLenum>(Wraping::MIRROR_CLAMP_TO_EDGE) == GL_MIRROR_CLAMP_TO_EDGE);
    static_assert(std::is_same_v<decltype(std::declval<Texture>() <=> std::declval<Texture>()),
                                 std::strong_ordering>);
}

TEST_F(TextureTest, NewTextureIsValidWithoutImage) {
    const Texture texture(0, GL_TEXTURE_2D);
    EXPECT_TRUE(texture.valid());
    EXPECT_NE(texture.identifier(), 0u);
    // The name exists from construction on, but level 0 has no image until a store, so GL reports
    // its size as 0.
    EXPECT_EQ(texture.width(), 0);
    EXPECT_EQ(texture.height(), 0);
    // Both textures are alive at this point, so GL cannot have given them the same name.
    const Texture other(0, GL_TEXTURE_2D);
    EXPECT_NE(other.identifier(), texture.identifier());
}

TEST_F(TextureTest, ConstructionBindsNothing) {
    // Unit 2 is neither the unit SetUp activates nor the slot 5 passed below, so a constructor
    // that switched to either would be noticed.
    glActiveTexture(GL_TEXTURE2);
    const Texture texture(5, GL_TEXTURE_2D);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    for (GLuint unit = 0; unit < units; ++unit)
        EXPECT_EQ(boundTexture2D(unit), 0u) << "unit " << unit;
}

TEST_F(TextureTest, SizeOfTheStoredImageWhateverWasBound) {
    Texture texture(0, GL_TEXTURE_2D);
    // The sides differ so that a swapped width and height would fail.
    texture.store(image(256, 128, GL_RGBA));
    EXPECT_EQ(boundTexture2D(0), texture.identifier());

    const Texture other(0, GL_TEXTURE_2D);
    // Pushes `texture` off the unit, so width() can only answer by binding it again. That binding
    // stays afterwards: asking for the size changes GL state.
    glBindTexture(GL_TEXTURE_2D, other.identifier());
    EXPECT_EQ(texture.width(), 256);
    EXPECT_EQ(boundTexture2D(0), texture.identifier());
    glBindTexture(GL_TEXTURE_2D, other.identifier());
    EXPECT_EQ(texture.height(), 128);
    EXPECT_EQ(boundTexture2D(0), texture.identifier());
}

// Images of every format a decoded file records, rows of lengths that are and are not
// multiples of 4 bytes.
struct Upload {
    // The name is the suffix of the test's name; the fields after it describe the picture that
    // image() builds.
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    GLenum format;
};
// Rows of 4, 12, 20 and 36 bytes are multiples of 4; rows of 5, 6, 15 and 3 are not. At GL's
// initial unpack alignment of 4, the 15-byte rows of Rgb5x3 would be read 16 bytes apart and the
// picture would come out skewed.
const Upload uploads[] = {
    {"Red4x2", 4, 2, GL_RED},   {"Red5x3", 5, 3, GL_RED},   {"Rg3x3", 3, 3, GL_RG},
    {"Rgb4x4", 4, 4, GL_RGB},   {"Rgb5x3", 5, 3, GL_RGB},   {"Rgb1x7", 1, 7, GL_RGB},
    {"Rgba5x3", 5, 3, GL_RGBA}, {"Rgba9x2", 9, 2, GL_RGBA},
};
// GoogleTest prints a failing parameter through this operator.
std::ostream& operator<<(std::ostream& out, const Upload& upload) {
    return out << upload.name;
}

class TextureUpload : public TextureTest, public ::testing::WithParamInterface<Upload> {};

// The expected values come from the buffer and the table, the actual ones from GL. The format is
// used both as the internal format expected and as the one to read back in, so the bytes can be
// compared without conversion.
TEST_P(TextureUpload, PixelsFormatAndLevelsReadBack) {
    const auto& [name, width, height, format] = GetParam();
    const TextureBuffer buffer = image(width, height, format);
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(buffer);
    const GLuint id = texture.identifier();

    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_WIDTH), static_cast<GLint>(width));
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_HEIGHT), static_cast<GLint>(height));
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(format));
    EXPECT_EQ(texImage(id, 0, format), bytesOf(buffer));
    // The mipmap chain exists: level 1 halves each side, rounding down, at least 1.
    EXPECT_EQ(levelParameter(id, 1, GL_TEXTURE_WIDTH), static_cast<GLint>(std::max(width / 2, 1u)));
    // For Rgb1x7, level 1 is 1 × 3: the width 1 / 2 = 0 is raised to 1, and 7 / 2 rounds down to
    // 3.
    EXPECT_EQ(levelParameter(id, 1, GL_TEXTURE_HEIGHT),
              static_cast<GLint>(std::max(height / 2, 1u)));
    expectStoreDefaults(id);
}

INSTANTIATE_TEST_SUITE_P(Images, TextureUpload, ::testing::ValuesIn(uploads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, DecodedFileUploadsUnchanged) {
    tovra::test::TempDir dir;
    // Rows are 7, 14, 21 and 28 bytes long for the four channel counts, so only the last is a
    // multiple of 4.
    for (const int channels : {1, 2, 3, 4}) {
        SCOPED_TRACE(channels);
        ASSERT_TRUE(tovra::test::writePng(dir / "p.png", 7, 3, channels, pattern(7, 3, channels)));
        TextureBuffer buffer;
        buffer.load(dir / "p.png", true);
        Texture texture(0, GL_TEXTURE_2D);
        texture.store(buffer);
        // The reference is the loaded buffer and not the file, so the flip requested in load has
        // no bearing on this comparison.
        EXPECT_EQ(texImage(texture.identifier(), 0, buffer.format()), bytesOf(buffer));
    }
}

TEST_F(TextureTest, UnpackAlignmentIsRestored) {
    for (const GLint alignment : {1, 2, 4, 8}) {
        SCOPED_TRACE(alignment);
        // Stands for a value the calling program has set. The rows below are 15 bytes long and
        // tightly packed, which fits alignment 1 only: at 8, for example, GL would step 16 bytes.
        // The store must therefore use its own setting and put this one back.
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        const TextureBuffer buffer = image(5, 3, GL_RGB);
        Texture texture(0, GL_TEXTURE_2D);
        texture.store(buffer);
        EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), alignment);
        EXPECT_EQ(texImage(texture.identifier(), 0, GL_RGB), bytesOf(buffer));
    }
}

TEST_F(TextureTest, MipmapChainIsGenerated) {
    // A plain colour keeps its value on every level of a generated chain.
    const std::array<std::uint8_t, 4> colour{10, 120, 200, 255};
    Bytes bytes;
    for (int i = 0; i < 8 * 4; ++i)
        bytes.insert(bytes.end(), colour.begin(), colour.end());
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(8, 4, bytes.data(), GL_RGBA);
    const GLuint id = texture.identifier();
    // Each side halves until it reaches 1 and then stays there. The longer side sets the length of
    // the chain: 8, 4, 2, 1 makes four levels.
    const std::pair<GLint, GLint> sizes[] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (GLint level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(levelParameter(id, level, GL_TEXTURE_WIDTH), sizes[level].first);
        EXPECT_EQ(levelParameter(id, level, GL_TEXTURE_HEIGHT), sizes[level].second);
        const Bytes levelBytes = texImage(id, level, GL_RGBA);
        // The index modulo 4 picks the channel, as texels are read back as four bytes each.
        for (std::size_t i = 0; i < levelBytes.size(); ++i)
            ASSERT_EQ(levelBytes[i], colour[i % 4]) << "byte " << i;
    }
    // Level 4 lies past the 1 × 1 level, so GL has no image for it and reports 0.
    EXPECT_EQ(levelParameter(id, 4, GL_TEXTURE_WIDTH), 0);
}

TEST_F(TextureTest, StoreResetsEveryParameterToTheDefaults) {
    // Parameters set behind the texture's back belong to the old object; a store of a texture
    // never configured through its setters gives the new one the defaults.
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(image(4, 4, GL_RGB));
    // Writes straight to the object the store left bound, so the Texture knows nothing of these
    // two values.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Creates a new object. Only choices made through the setters carry over, and there were none.
    texture.store(image(4, 4, GL_RGB));
    const GLuint id = texture.identifier();
    expectStoreDefaults(id);
    // R is left at GL's default; so is the border colour.
    EXPECT_EQ(texParameter(id, GL_TEXTURE_WRAP_R), GL_REPEAT);
    // The border starts at -1 so that a query which wrote nothing would not look like GL's default
    // of zeros.
    std::array<GLint, 4> border{-1, -1, -1, -1};
    tovra::test::withTexture2D(id, [&] {
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border.data());
        return 0;
    });
    EXPECT_EQ(border, (std::array<GLint, 4>{0, 0, 0, 0}));
}

TEST_F(TextureTest, StoreTakesAFreshName) {
    Texture texture(0, GL_TEXTURE_2D);
    const GLuint constructed = texture.identifier();
    texture.store(image(2, 2, GL_RED));
    const GLuint first = texture.identifier();
    EXPECT_TRUE(texture.valid());
    // glIsTexture is true only for a name that has been bound at least once and not deleted, so
    // the answer also shows that the store bound it.
    EXPECT_EQ(glIsTexture(first), GL_TRUE);
    EXPECT_NE(first, constructed);
    texture.store(image(3, 1, GL_RED));
    const GLuint second = texture.identifier();
    EXPECT_TRUE(texture.valid());
    EXPECT_EQ(glIsTexture(second), GL_TRUE);
    // GL may hand out a deleted name again. If the two numbers are equal, glIsTexture would be
    // describing the new object, so the old name is checked only when they differ.
    if (second != first) {
        EXPECT_EQ(glIsTexture(first), GL_FALSE);
    }
    EXPECT_EQ(texture.width(), 3);
}

TEST_F(TextureTest, StoreNullDataAllocatesTheLevel) {
    Texture texture(0, GL_TEXTURE_2D);
    // With a null pointer GL reserves the level but leaves its contents undefined, so only sizes,
    // format and parameters can be checked, not pixels.
    texture.store(6, 5, nullptr, GL_RGB);
    const GLuint id = texture.identifier();
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_WIDTH), 6);
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_HEIGHT), 5);
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(levelParameter(id, 1, GL_TEXTURE_WIDTH), 3);
    expectStoreDefaults(id);
}

// Buffers `store` refuses: empty, too few bytes for their size and format, a format whose
// byte count is not known.
struct Refused {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    GLenum format;
    // How many bytes the buffer really holds, chosen independently of the width, height and
    // format.
    std::size_t bytes;
};
// The rows ending in OneByteShort miss their size by one: 3 × 3 × 4 = 36 against 35, 5 × 3 × 2 =
// 30 against 29, 4 × 4 = 16 against 15. Bgr and Bgra hold full counts of 12 and 16 bytes, so only
// their format can be the reason. WidthBeyondInt is 2^31, one more than a 32-bit signed size can
// hold; its height of 0 keeps the helper from allocating anything.
const Refused refused[] = {
    {"Empty", 0, 0, GL_RED, 0},
    {"EmptyWithASize", 4, 4, GL_RGBA, 0},
    {"RgbWithOneBytePerPixel", 2, 2, GL_RGB, 4},
    {"RgbaOneByteShort", 3, 3, GL_RGBA, 35},
    {"RgOneByteShort", 5, 3, GL_RG, 29},
    {"RedOneByteShort", 4, 4, GL_RED, 15},
    {"WidthBeyondInt", 0x80000000u, 0, GL_RED, 16},
    {"Bgr", 2, 2, GL_BGR, 12},
    {"Bgra", 2, 2, GL_BGRA, 16},
    {"Luminance", 2, 2, GL_LUMINANCE, 4},
    {"SizedRgb8", 2, 2, GL_RGB8, 12},
    {"NoFormat", 2, 2, 0, 16},
};
std::ostream& operator<<(std::ostream& out, const Refused& buffer) {
    return out << buffer.name;
}

class TextureRefusedStore : public TextureTest, public ::testing::WithParamInterface<Refused> {};

// Gives the texture a known image and non-default filters, tries the refused store, then compares
// everything with the state from before.
TEST_P(TextureRefusedStore, ThrowsAndChangesNothing) {
    const auto& [name, width, height, format, count] = GetParam();
    Texture texture(0, GL_TEXTURE_2D);
    const TextureBuffer before = image(3, 2, GL_RGBA);
    texture.store(before);
    // GL_LINEAR is not the store default, so finding it at the end rules out that a new object was
    // set up.
    texture.setSmoothing(true);
    const GLuint id = texture.identifier();

    const Bytes bytes(count, 0xAB);
    const TextureBuffer buffer = sized(width, height, format, bytes);
    // FAIL ends the test at once if nothing is thrown. An exception of an unrelated type is not
    // caught here and makes GoogleTest report the test as failed.
    try {
        texture.store(buffer);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot store texture.");
    }
    // The same name with its old image shows that the buffer is checked before the current object
    // is given up.
    EXPECT_EQ(texture.identifier(), id);
    EXPECT_EQ(glIsTexture(id), GL_TRUE);
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(levelParameter(id, 0, GL_TEXTURE_HEIGHT), 2);
    EXPECT_EQ(texImage(id, 0, GL_RGBA), bytesOf(before));
    EXPECT_EQ(texParameter(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

INSTANTIATE_TEST_SUITE_P(Buffers, TextureRefusedStore, ::testing::ValuesIn(refused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, StoreOfAFreedBufferThrows) {
    TextureBuffer buffer = image(4, 4, GL_RGB);
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(buffer);
    const GLuint id = texture.identifier();
    // Once freed, the buffer is refused like an empty one, and the texture keeps the image stored
    // before.
    buffer.free();
    EXPECT_THROW(texture.store(buffer), std::runtime_error);
    EXPECT_EQ(texture.identifier(), id);
    EXPECT_EQ(texture.width(), 4);
}

TEST_F(TextureTest, StoreAcceptsExactlyEnoughAndMoreBytes) {
    // A 5 × 3 GL_RGB picture needs 45 bytes; the buffers here hold 45, 46 and 145. The surplus is
    // filled with 0xEE and must not turn up in the texture, which is compared with the first 45
    // bytes only.
    for (const std::size_t extra : {0u, 1u, 100u}) {
        SCOPED_TRACE(extra);
        Bytes bytes = pattern(5, 3, 3);
        const Bytes exact = bytes;
        bytes.resize(bytes.size() + extra, 0xEE);
        const TextureBuffer buffer = sized(5, 3, GL_RGB, bytes);
        Texture texture(0, GL_TEXTURE_2D);
        texture.store(buffer);
        EXPECT_EQ(texImage(texture.identifier(), 0, GL_RGB), exact);
    }
}

TEST_F(TextureTest, StoreOfADepthBuffer) {
    const Bytes bytes{0, 64, 128, 255};
    // Depth takes one byte per pixel, exactly what the constructor copies, so no load is needed
    // afterwards as it is in sized().
    const TextureBuffer buffer(2, 2, bytes.data(), GL_DEPTH_COMPONENT);
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(buffer);
    EXPECT_EQ(levelParameter(texture.identifier(), 0, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(texImage(texture.identifier(), 0, GL_DEPTH_COMPONENT), bytes);
}

TEST_F(TextureTest, BindWithASlotActivatesItsUnitAndIsRemembered) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.bind(3);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(boundTexture2D(3), texture.identifier());
    EXPECT_EQ(boundTexture2D(0), 0u);

    // Clears unit 3, which is still the active one, and then leaves it. The bind() without an
    // argument must restore both from the slot remembered by bind(3), which replaced the
    // constructor's slot 0.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    texture.bind();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(boundTexture2D(3), texture.identifier());
    EXPECT_EQ(boundTexture2D(0), 0u);
}

TEST_F(TextureTest, BindUsesTheConstructorsSlot) {
    // bind() without an argument works on a const texture, as it changes no slot.
    const Texture texture(4, GL_TEXTURE_2D);
    texture.bind();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE4);
    EXPECT_EQ(boundTexture2D(4), texture.identifier());
}

TEST_F(TextureTest, ChangeSlotAloneChangesNoGLState) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.bind(1);
    // Only records the slot. The binding on unit 1 and the active unit stay as they are until the
    // next bind().
    texture.changeSlot(2);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(boundTexture2D(1), texture.identifier());
    EXPECT_EQ(boundTexture2D(2), 0u);

    texture.bind();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(boundTexture2D(2), texture.identifier());
}

TEST_F(TextureTest, UnbindReleasesTheActiveUnitOnly) {
    const Texture first(1, GL_TEXTURE_2D);
    const Texture second(2, GL_TEXTURE_2D);
    first.bind();
    second.bind();
    // A static call that takes just the target: it clears whatever the active unit holds. That is
    // unit 2, activated by the last bind, so unit 1 keeps `first`.
    Texture::Unbind(GL_TEXTURE_2D);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(boundTexture2D(2), 0u);
    EXPECT_EQ(boundTexture2D(1), first.identifier());
}

// `setWraping` for every mode and axis mask: the axes named change, the others keep a value
// set beforehand.
class TextureWraping : public TextureTest,
                       public ::testing::WithParamInterface<std::tuple<Wraping, GLuint>> {};

// Checks one mode with one mask, with the axes given known values directly in GL so that an axis
// written by mistake stands out.
TEST_P(TextureWraping, SetsTheAxesOfTheMask) {
    const auto [mode, axes] = GetParam();
    const GLint value = static_cast<GLint>(mode);
    // Must differ from the mode under test, or an axis left alone would look the same as one that
    // was set. Hence MIRRORED_REPEAT for four of the modes and REPEAT when the mode is
    // MIRRORED_REPEAT itself.
    const GLint before = mode == Wraping::MIRRORED_REPEAT ? GL_REPEAT : GL_MIRRORED_REPEAT;
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(image(2, 2, GL_RGB));
    const GLuint id = texture.identifier();
    for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_2D, axis, before);
    const Texture other(0, GL_TEXTURE_2D);
    // Puts another texture on the unit, so the setter has to bind its own before it can change
    // anything. The check after the call expects that even for a mask that names no axis.
    glBindTexture(GL_TEXTURE_2D, other.identifier());

    texture.setWraping(mode, axes);
    EXPECT_EQ(boundTexture2D(0), id);
    // With mask 5, which is 1 + 4, S and R take the new mode while T keeps `before`.
    EXPECT_EQ(texParameter(id, GL_TEXTURE_WRAP_S), (axes & 1) != 0 ? value : before);
    EXPECT_EQ(texParameter(id, GL_TEXTURE_WRAP_T), (axes & 2) != 0 ? value : before);
    EXPECT_EQ(texParameter(id, GL_TEXTURE_WRAP_R), (axes & 4) != 0 ? value : before);
    EXPECT_EQ(texParameter(id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

// Five modes and ten masks make 50 cases. Masks 0 and 8 name no axis, and 0xFFFFFFF9 has only S
// among its lowest three bits, so the higher bits must be ignored.
INSTANTIATE_TEST_SUITE_P(
    ModesAndMasks, TextureWraping,
    ::testing::Combine(::testing::Values(Wraping::CLAMP_TO_BORDER, Wraping::CLAMP_TO_EDGE,
                                         Wraping::REPEAT, Wraping::MIRRORED_REPEAT,
                                         Wraping::MIRROR_CLAMP_TO_EDGE),
                       ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0xFFFFFFF9u)),
    [](const auto& info) {
        // CLAMP_TO_EDGE becomes ClampToEdge.
        std::string mode;
        // True at the start of each word: that letter stays upper case and the rest are lowered.
        // An underscore is dropped and starts the next word.
        bool first = true;
        for (const char c : ::testing::PrintToString(std::get<0>(info.param))) {
            // std::tolower is undefined for negative values, and a plain char may be signed, hence
            // the cast to unsigned char.
            if (c != '_')
                mode += first ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            first = c == '_';
        }
        // The mask is written in decimal, so 0xFFFFFFF9 appears as Mask4294967289.
        return mode + "Mask" + std::to_string(std::get<1>(info.param));
    });

TEST_F(TextureTest, SetSmoothingSetsBothFilters) {
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(image(2, 2, GL_RGB));
    const GLuint id = texture.identifier();
    // Starts with true because the store has already set GL_NEAREST, and a setter that did nothing
    // would pass a first round with false.
    for (const bool smooth : {true, false, true}) {
        SCOPED_TRACE(smooth);
        // Unbinds the texture so that the setter's own bind is what the check below sees.
        glBindTexture(GL_TEXTURE_2D, 0);
        texture.setSmoothing(smooth);
        EXPECT_EQ(boundTexture2D(0), id);
        const GLint expected = smooth ? GL_LINEAR : GL_NEAREST;
        EXPECT_EQ(texParameter(id, GL_TEXTURE_MIN_FILTER), expected);
        EXPECT_EQ(texParameter(id, GL_TEXTURE_MAG_FILTER), expected);
    }
}

TEST_F(TextureTest, SettersAndQueriesUseTheActiveUnit) {
    // The slot is 1, but it matters to bind() alone in this test: the store, the setters and the
    // query work on whichever unit is active.
    Texture texture(1, GL_TEXTURE_2D);
    texture.store(image(2, 2, GL_RGB));
    // Unit 0 is still active, and the store left the texture there.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE5);
    texture.setSmoothing(true);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_EQ(boundTexture2D(5), texture.identifier());
    EXPECT_EQ(boundTexture2D(1), 0u);

    glActiveTexture(GL_TEXTURE6);
    // Mask 0 names no axis and width() only reads, yet the texture ends up bound on unit 6.
    // Callers must expect even calls without a visible effect to replace the active unit's
    // binding.
    texture.setWraping(Wraping::REPEAT, 0);
    (void)texture.width();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE6);
    EXPECT_EQ(boundTexture2D(6), texture.identifier());
    EXPECT_EQ(boundTexture2D(1), 0u);
}

TEST_F(TextureTest, ComparisonsFollowTheNames) {
    const Texture a(0, GL_TEXTURE_2D);
    const Texture b(3, GL_TEXTURE_2D);
    // GL does not promise that names grow with creation, so which of the two is lower is settled
    // at run time. The slots 0 and 3 differ as well, but the order must come from the names.
    const bool less = a.identifier() < b.identifier();
    const Texture& low = less ? a : b;
    const Texture& high = less ? b : a;
    EXPECT_FALSE(low == high);
    EXPECT_TRUE(low != high);
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(low <= high);
    EXPECT_FALSE(low > high);
    EXPECT_FALSE(low >= high);
    EXPECT_TRUE(high > low);
    EXPECT_TRUE(high >= low);
    EXPECT_EQ(low <=> high, std::strong_ordering::less);
    EXPECT_EQ(high <=> low, std::strong_ordering::greater);

    // Comparing an object with itself covers the equal case, which two live textures cannot
    // produce because their names differ.
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a != a);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a >= a);
    EXPECT_EQ(a <=> a, std::strong_ordering::equal);
}

TEST_F(TextureTest, DestructionDeletesTheName) {
    // Declared outside the block so that the name can still be asked about after the texture is
    // destroyed.
    GLuint id = 0;
    {
        Texture texture(0, GL_TEXTURE_2D);
        texture.store(image(2, 2, GL_RGB));
        id = texture.identifier();
        ASSERT_EQ(glIsTexture(id), GL_TRUE);
    }
    EXPECT_EQ(glIsTexture(id), GL_FALSE);
    // GL itself resets the binding of a deleted texture to 0 in the current context.
    EXPECT_EQ(boundTexture2D(0), 0u);
}

TEST_F(TextureTest, MoveConstructionHandsTheNameOver) {
    // Held by a pointer so that the moved-from object can be destroyed in the middle of the test,
    // while the texture that took its name is still alive.
    auto source = std::make_unique<Texture>(2, GL_TEXTURE_2D);
    source->store(image(4, 2, GL_RGBA));
    const GLuint id = source->identifier();

    Texture moved(std::move(*source));
    EXPECT_EQ(moved.identifier(), id);
    EXPECT_FALSE(source->valid());
    EXPECT_EQ(source->identifier(), 0u);
    // Without an object there is no size to query, and the answer is 0.
    EXPECT_EQ(source->width(), 0);

    // The moved-from texture binds and sets nothing, and deletes nothing when it goes.
    glBindTexture(GL_TEXTURE_2D, 0);
    // With slot 2 a real bind would activate unit 2, so the active unit staying at 0 shows that
    // the call did nothing.
    source->bind();
    source->setSmoothing(true);
    source->setWraping(Wraping::REPEAT, 7);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(boundTexture2D(0), 0u);
    // Destroys the moved-from object. If it had kept the name, this would delete the texture
    // `moved` now owns.
    source.reset();
    EXPECT_EQ(glIsTexture(id), GL_TRUE);

    moved.bind();
    // The slot moved along with the name, so bind() activates unit 2.
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(moved.width(), 4);
}

TEST_F(TextureTest, MoveAssignmentDeletesTheTargetsName) {
    Texture target(0, GL_TEXTURE_2D);
    target.store(image(2, 2, GL_RGB));
    const GLuint old = target.identifier();
    Texture source(0, GL_TEXTURE_2D);
    source.store(image(3, 3, GL_RGB));
    const GLuint id = source.identifier();

    // The target's previous object must be deleted here: after the assignment nobody holds its
    // name any more.
    target = std::move(source);
    EXPECT_EQ(target.identifier(), id);
    EXPECT_EQ(source.identifier(), 0u);
    EXPECT_EQ(glIsTexture(old), GL_FALSE);
    EXPECT_EQ(glIsTexture(id), GL_TRUE);
    EXPECT_EQ(target.width(), 3);

    Texture& self = target;
    // Moves the texture onto itself. An assignment that deleted the target's name before taking
    // the source's would destroy the very texture it should keep.
    target = std::move(self);
    EXPECT_EQ(target.identifier(), id);
    EXPECT_EQ(glIsTexture(id), GL_TRUE);
}

TEST_F(TextureTest, AMovedFromTextureCanStoreAgain) {
    Texture source(0, GL_TEXTURE_2D);
    Texture moved(std::move(source));
    // The moved-from texture holds name 0, so the store has to create a new object and leave the
    // one now owned by `moved` alone.
    source.store(image(2, 3, GL_RED));
    EXPECT_TRUE(source.valid());
    EXPECT_NE(source.identifier(), moved.identifier());
    EXPECT_EQ(source.height(), 3);
}

// The demo's picture: three channels, and its top and bottom cannot be mistaken for each
// other, so that a wrong flip shows on screen.
TEST_F(TextureTest, DemoPictureStoresUpright) {
    TextureBuffer buffer;
    // TOVRA_SOURCE_DIR has to be a string literal, since the compiler joins it to the path by
    // placing the two side by side. The flag true flips the rows, so the bottom of the picture
    // comes first, as GL expects.
    buffer.load(TOVRA_SOURCE_DIR "/assets/textures/Brass_Warden_Armored.png", true);
    ASSERT_TRUE(buffer.format() == GL_RGB || buffer.format() == GL_RGBA);
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(buffer);
    const int width = texture.width();
    const int height = texture.height();
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // Read as GL_RGB even if the picture has alpha, so each texel is three bytes and the
    // arithmetic below fits both formats.
    const Bytes texels = texImage(texture.identifier(), 0, GL_RGB);
    // The mean of all channel bytes in one row. Rows are packed without padding, so row r begins
    // at byte r × width × 3: for a width of 4, row 2 begins at byte 24. The check below asks for a
    // gap of more than 10 out of 255 between the bottom and top rows, so a slight difference does
    // not count.
    const auto rowBrightness = [&](int row) {
        long sum = 0;
        for (int i = 0; i < width * 3; ++i)
            sum += texels[static_cast<std::size_t>(row) * width * 3 + i];
        return sum / (width * 3);
    };
    // Row 0 of the texture (t = 0) is the bottom of the picture: the dark base.
    EXPECT_LT(rowBrightness(0) + 10, rowBrightness(height - 1));
}

} // namespace

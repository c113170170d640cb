// Every colour format of the library's table stored and read back exactly with readAs; integer
// textures sample with nearest filters only; an image file stored as sRGB.
#include <GL/glew.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "Throws.hpp"
#include "detail/PixelFormat.hpp"

namespace {

using tovra::Texture;
using tovra::detail::FormatKind;
using tovra::detail::PixelFormat;
using tovra::test::messageOf;
using tovra::test::texParameter;

// Has to match the 2, 2 that roundTrip passes to store. With a smaller count GL would read past
// the end of the vector.
constexpr std::size_t texels = 4; // 2 x 2

/// Values of type T, every one exact in `format`.
template <class T>
std::vector<T> valuesFor(const PixelFormat& format) {
    // One value per channel, with no padding between rows. Three 8-bit channels make 12 bytes, 6
    // to a row, so the comparison in roundTrip holds only if store and readAs both treat rows as
    // tightly packed.
    std::vector<T> values(texels * static_cast<std::size_t>(format.channels));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Signed, so that the negative values below are computed in int. With a std::size_t, -100
        // + k would wrap to a huge unsigned number before the cast.
        const auto k = static_cast<int>(i);
        // Floats run from 0.5 to 4.0 in halves and repeat after eight, needing three significant
        // bits at most. The integers sit where a narrower or wrongly signed path would change
        // them: 4000000000 is above the int32_t range, -100000 is outside 16 bits and -300 outside
        // 8, while a GL_BYTE format gets -100 to -85, which fit. The sixteenth 8-bit value is 17 *
        // 15 + 3 = 258, which the cast wraps to 2.
        if constexpr (std::is_same_v<T, float>)
            values[i] = 0.5f + 0.5f * static_cast<float>(k % 8);
        else if constexpr (std::is_same_v<T, std::uint8_t>)
            values[i] = static_cast<std::uint8_t>(17 * k + 3);
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            values[i] =
                static_cast<std::uint16_t>(format.type == GL_UNSIGNED_BYTE ? 200 + k : 60000 + k);
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            values[i] = 4000000000U - static_cast<std::uint32_t>(k);
        else if constexpr (std::is_same_v<T, std::int16_t>)
            values[i] = static_cast<std::int16_t>(format.type == GL_BYTE ? -100 + k : -300 + k);
        else
            values[i] = -100000 + k;
    }
    return values;
}

/// Stores values of T's type with `type` and reads them back as T.
template <class T>
void roundTrip(const PixelFormat& format, GLenum type) {
    // T and `type` have to name the same data type, because store receives a bare pointer and
    // `type` alone tells GL how to read it.
    const std::vector<T> values = valuesFor<T>(format);
    Texture texture(0, GL_TEXTURE_2D);
    // The comparison looks at level 0 only, so no chain is wanted.
    texture.setMipmapping(false);
    texture.store(2, 2, values.data(), format.value, format.pixelFormat, type);
    // The name is needed in the message because one test runs many formats through here. EXPECT
    // lets the loop go on to the next format after a mismatch.
    EXPECT_EQ(texture.readAs<T>(), values) << format.name;
}

class TextureFormatTableTest : public tovra::test::GLTest {};

TEST_F(TextureFormatTableTest, EveryColourFormatComesBackExactly) {
    int tried = 0;
    for (const PixelFormat& format : tovra::detail::pixelFormats) {
        // An unsized format such as GL_RGBA leaves the precision to the driver, so exact values
        // could not be demanded of it. Depth formats are not colour.
        if (!format.sized || format.kind == FormatKind::depth ||
            format.kind == FormatKind::depthStencil)
            continue;
        ++tried;
        switch (format.type) {
        case GL_FLOAT:
            roundTrip<float>(format, GL_FLOAT);
            break;
        case GL_UNSIGNED_BYTE:
            roundTrip<std::uint8_t>(format, GL_UNSIGNED_BYTE);
            break;
        case GL_UNSIGNED_SHORT:
            roundTrip<std::uint16_t>(format, GL_UNSIGNED_SHORT);
            break;
        case GL_UNSIGNED_INT:
            roundTrip<std::uint32_t>(format, GL_UNSIGNED_INT);
            break;
        case GL_SHORT:
            // The int16_t values are whole negative numbers from -300 up, which only a signed
            // integer format gives back as they went in. Formats of another kind with this type
            // are passed over.
            if (format.kind == FormatKind::signedInteger)
                roundTrip<std::int16_t>(format, GL_SHORT);
            break;
        case GL_INT:
            roundTrip<std::int32_t>(format, GL_INT);
            break;
        case GL_BYTE:
            // Signed 8-bit integers go up as shorts and come back as shorts.
            if (format.kind == FormatKind::signedInteger)
                roundTrip<std::int16_t>(format, GL_SHORT);
            break;
        default:
            break; // packed types
        }
    }
    // Keeps the test from passing on an empty loop, should the table shrink or the filter above
    // skip too much.
    EXPECT_GT(tried, 30);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureFormatTableTest, AnIntegerTextureFiltersNearestOnlyAndSamplesItsValues) {
    Texture texture(0, GL_TEXTURE_2D);
    // Accepted because the texture holds no image yet. The choice is remembered: the integer store
    // below overrides it, and the float store at the end brings it back.
    texture.setSmoothing(true);
    const std::vector<std::uint32_t> ids{7, 8, 9, 10};
    texture.store(2, 2, ids.data(), GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT);
    // GL treats an integer texture with a linear filter as incomplete, so the store has to set
    // nearest filters in spite of the smoothing asked for.
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Built after the store, since a store can give the texture a new name and the messages quote
    // the current one.
    const std::string prefix = "Texture " + std::to_string(texture.identifier()) + ": filter ";
    const std::string suffix = " on integer format GL_R32UI would sample zeros; an integer "
                               "texture takes GL_NEAREST only";
    // The same call as at the top of the test, refused now that an integer image is held.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { texture.setSmoothing(true); }),
              prefix + "GL_LINEAR" + suffix);
    // Nearest sampling between mipmap levels is refused too: plain GL_NEAREST is the one filter
    // accepted.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [&] { texture.setFiltering(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST); }),
              prefix + "GL_NEAREST_MIPMAP_NEAREST" + suffix);
    // The refused calls must have changed neither the filter nor the image.
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture.readAs<std::uint32_t>(), ids);
    // Integer texels are not converted to float on request; the read throws instead.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { static_cast<void>(texture.readAs<float>()); }),
              "Cannot read level 0 of texture " + std::to_string(texture.identifier()) +
                  " of format GL_R32UI as float values");
    // A float store afterwards gets the linear filters chosen before.
    const std::vector<float> values{0.5f, 1.0f, 1.5f, 2.0f};
    texture.store(2, 2, values.data(), GL_R32F, GL_RED, GL_FLOAT);
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureFormatTableTest, AFileStoredAsSrgbKeepsItsBytesAndSamplesLinear) {
    const tovra::test::TempDir dir;
    // Two opaque texels, one mid-grey and one black.
    const std::vector<std::uint8_t> bytes{188, 188, 188, 255, 0, 0, 0, 255};
    const tovra::TextureBuffer image(2, 1, GL_RGBA, bytes);
    image.save(dir / "srgb.png", false);
    Texture texture(0, dir / "srgb.png", false, GL_SRGB8_ALPHA8);
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, texture.identifier());
    // Asks GL itself, so the check does not rest on what Texture remembers of its format.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_SRGB8_ALPHA8);
    // GL decodes sRGB when a shader samples, not when an image is read back, so the file's bytes
    // must return unchanged.
    EXPECT_EQ(texture.readAs<std::uint8_t>(), bytes);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureFormatTableTest, ATargetsTexturesTakeTheirSamplingFromTheCaller) {
    tovra::FrameBuffer shadow(4, 4, {.depthTexture = true, .depth = GL_DEPTH_COMPONENT24});
    // A border of 1 is the farthest depth, so a shadow lookup outside the map finds nothing nearer
    // to the light.
    shadow.depthTexture().setBorderColour({1.0f, 1.0f, 1.0f, 1.0f});
    // Set through texture(0) and checked below through texture() without an index, so both have to
    // give the same colour texture.
    shadow.texture(0).setFiltering(GL_NEAREST, GL_NEAREST);
    // Starts at zero so that a failed query cannot pass for the border of 1.
    GLfloat border[4] = {};
    glBindTexture(GL_TEXTURE_2D, shadow.depthTexture().identifier());
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ(border[0], 1.0f);
    EXPECT_EQ(texParameter(shadow.texture().identifier(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

} // namespace

namespace {

TEST_F(TextureFormatTableTest, ImmutableStorageTakesStoresOfItsShapeOnly) {
    Texture texture(0, GL_TEXTURE_2D);
    // Three levels are the full chain of a 4 x 2 image: 4 x 2, 2 x 1 and 1 x 1.
    texture.allocate(4, 2, 3, GL_RGBA8);
    EXPECT_TRUE(texture.immutableStorage());
    const GLuint name = texture.identifier();
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &value);
    EXPECT_EQ(value, GL_TRUE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &value);
    EXPECT_EQ(value, 3);
    // A store of its shape writes level 0 in place (and the chain), under the same name.
    std::vector<std::uint8_t> bytes(4 * 2 * 4);
    // The largest value is 31 * 7 = 217, so nothing wraps and all 32 bytes differ. A swapped row
    // or channel would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    texture.store(tovra::TextureBuffer(4, 2, GL_RGBA, bytes));
    EXPECT_EQ(texture.identifier(), name);
    EXPECT_EQ(texture.readAs<std::uint8_t>(), bytes);
    // Level 2 is the 1 x 1 end of the chain, one RGBA texel of 4 bytes.
    EXPECT_EQ(texture.readAs<std::uint8_t>(2).size(), 4U);
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [&] { texture.store(tovra::TextureBuffer(2, 2, GL_RGBA, bytes)); }),
              "Texture " + std::to_string(name) +
                  " has immutable storage of 4 x 2 GL_RGBA8; a store of 2 x 2 GL_RGBA needs "
                  "allocate again");
    // Eight floats fill 4 x 2 texels of one channel, so the size fits and the format alone is the
    // reason for the refusal.
    const std::vector<float> floats(8, 1.0f);
    EXPECT_THROW(texture.store(4, 2, floats.data(), GL_R32F, GL_RED, GL_FLOAT),
                 std::invalid_argument);
    EXPECT_EQ(texture.readAs<std::uint8_t>(), bytes);
    // A fourth level is one more than a 4 x 2 image can have.
    EXPECT_THROW(texture.allocate(4, 2, 4, GL_RGBA8), std::invalid_argument);
    // Immutable storage needs a sized format, and GL_RGBA is not one.
    EXPECT_THROW(texture.allocate(4, 2, 1, GL_RGBA), std::invalid_argument);
    // Allocating again makes new storage under a new name.
    texture.allocate(8, 8, 1, GL_R32UI);
    EXPECT_EQ(texParameter(texture.identifier(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    // The old texture object is gone, not merely replaced, so a name saved before allocate must
    // not be used after it.
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_NO_GL_ERROR();
}

} // namespace

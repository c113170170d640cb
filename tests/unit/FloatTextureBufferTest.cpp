/*
 * Exercises FloatTextureBuffer from construction to file loading. Buffers built from given values
 * must hold them unchanged or refuse them with an exact message. Files are written to a temporary
 * directory and loaded back, covering row order, the conversion of 8-bit images to floats, and
 * failures. For failures TextureBuffer serves as the reference: both classes must report the same
 * message for the same path.
 */
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "Throws.hpp"

namespace {

using tovra::FloatTextureBuffer;
using tovra::test::messageOf;
using tovra::test::TempDir;

// Copies the floats out so that whole images compare as vectors. size() counts floats, not pixels:
// a 2 x 1 image of two channels has 4.
std::vector<float> valuesOf(const FloatTextureBuffer& image) {
    return {image.data(), image.data() + image.size()};
}

TEST(FloatTextureBufferTest, TypeTraits) {
    static_assert(std::is_copy_constructible_v<FloatTextureBuffer>);
    // std::vector moves elements when it grows only if the move cannot throw; otherwise it copies
    // those that can be copied, here with their pixels.
    static_assert(std::is_nothrow_move_constructible_v<FloatTextureBuffer>);
    static_assert(std::is_nothrow_move_assignable_v<FloatTextureBuffer>);
    const FloatTextureBuffer empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.format(), static_cast<GLenum>(GL_RED));
}

TEST(FloatTextureBufferTest, HoldsTheValuesOfEachFormat) {
    struct Case {
        GLenum format;
        std::size_t channels;
    };
    for (const Case& case_ : {Case{GL_RED, 1}, Case{GL_RG, 2}, Case{GL_RGB, 3}, Case{GL_RGBA, 4}}) {
        // From 6 floats for GL_RED up to 24 for GL_RGBA. They start at -2.5 and pass 1, so
        // clamping to the range 0 to 1 would show.
        std::vector<float> values(3 * 2 * case_.channels);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i) - 2.5f;
        const FloatTextureBuffer image(3, 2, case_.format, values);
        EXPECT_EQ(image.channels(), case_.channels);
        EXPECT_EQ(image.width(), 3u);
        EXPECT_EQ(image.height(), 2u);
        EXPECT_EQ(valuesOf(image), values);
    }
}

TEST(FloatTextureBufferTest, RefusesValuesThatDoNotFit) {
    // Three channels over 2 x 2 pixels make 12, so 11 is one short.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] { const FloatTextureBuffer image(2, 2, GL_RGB, std::vector<float>(11)); }),
              "FloatTextureBuffer of 2 x 2 pixels needs 12 values, not 11");
    // Three values would fit one three-channel pixel, so only the format can be the reason for the
    // refusal.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] { const FloatTextureBuffer image(1, 1, GL_BGR, std::vector<float>(3)); }),
              "FloatTextureBuffer format 32992 is not GL_RED, GL_RG, GL_RGB or GL_RGBA");
}

TEST(FloatTextureBufferTest, LoadsAnHdrFileAsItIs) {
    // Powers of two survive the file's shared exponent exactly.
    const std::vector<float> topFirst{2.0f, 0.5f, 0.25f, 8.0f, 4.0f, 1.0f,
                                      0.5f, 0.5f, 0.5f,  1.0f, 0.0f, 0.0f};
    const TempDir directory;
    ASSERT_TRUE(tovra::test::writeHdr(directory / "sky.hdr", 2, 2, 3, topFirst));
    FloatTextureBuffer image;
    image.load(directory / "sky.hdr", false);
    EXPECT_EQ(image.width(), 2u);
    EXPECT_EQ(image.height(), 2u);
    EXPECT_EQ(image.format(), static_cast<GLenum>(GL_RGB));
    EXPECT_EQ(valuesOf(image), topFirst);
    // Loading again into the same object replaces its contents. With true the rows come bottom
    // first, while the pixels within each row keep their order.
    image.load(directory / "sky.hdr", true);
    EXPECT_EQ(valuesOf(image), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 2.0f, 0.5f,
                                                   0.25f, 8.0f, 4.0f, 1.0f}));
}

TEST(FloatTextureBufferTest, LoadsAnEightBitFileAsLinearLight) {
    const TempDir directory;
    // Two pixels of grey and alpha, with 128 once in each channel. As grey it becomes about 0.22,
    // as alpha about 0.50, which tells the two conversions apart.
    ASSERT_TRUE(tovra::test::writePng(directory / "grey.png", 2, 1, 2, {128, 255, 255, 128}));
    FloatTextureBuffer image;
    image.load(directory / "grey.png", false);
    EXPECT_EQ(image.format(), static_cast<GLenum>(GL_RG));
    ASSERT_EQ(image.size(), 4u);
    // The decoder's gamma of 2.2 turns the colour channel linear; alpha stays as it is.
    EXPECT_NEAR(image.data()[0], std::pow(128.0f / 255.0f, 2.2f), 1e-5f);
    EXPECT_FLOAT_EQ(image.data()[1], 1.0f);
    EXPECT_FLOAT_EQ(image.data()[2], 1.0f);
    EXPECT_NEAR(image.data()[3], 128.0f / 255.0f, 1e-6f);
}

TEST(FloatTextureBufferTest, FailsAsTextureBufferDoesAndKeepsWhatItHeld) {
    const TempDir directory;
    tovra::test::writeFile(directory / "text.hdr", "#?RADIANCE\nnot an image\n");
    // The header promises 16 x 4 pixels, but the data ends after the first row's run-length
    // marker, whose last byte 0x10 repeats the width of 16.
    tovra::test::writeFile(directory / "short.hdr",
                           "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 16\n\x02\x02\x00\x10");
    // A known value to look for after each failed load.
    FloatTextureBuffer image(1, 1, GL_RED, {7.0f});
    for (const auto& path : {directory / "missing.hdr", directory.path(), directory / "text.hdr",
                             directory / "short.hdr"}) {
        SCOPED_TRACE(path);
        tovra::TextureBuffer bytes;
        const std::string expected =
            messageOf<std::runtime_error>([&] { bytes.load(path, false); });
        // Without this, two empty messages would also count as equal below.
        EXPECT_NE(expected, "");
        EXPECT_EQ(messageOf<std::runtime_error>([&] { image.load(path, false); }), expected);
        // A failed load leaves the earlier image untouched, also after several failures in a row.
        EXPECT_EQ(valuesOf(image), std::vector<float>{7.0f});
    }
}

} // namespace

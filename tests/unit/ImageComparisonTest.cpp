// compareImages counts the pixels apart by more than the tolerance and judges their share;
// tovra-imgdiff applies the same rule to two files and says so by its exit status.
#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/ImageComparison.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "Process.hpp"
#include "Throws.hpp"

namespace {

using tovra::compareImages;
using tovra::TextureBuffer;
using Bytes = std::vector<std::uint8_t>;

/// 2 × 2 RGB pixels, each channel `value` but those given in `changes` (byte index, value).
TextureBuffer rgb(std::uint8_t value, const std::vector<std::pair<int, int>>& changes = {}) {
    // Two by two pixels of three channels make 12 bytes, so an index in `changes` must lie within
    // 0 to 11; index / 3 is the pixel and index % 3 the channel. Index 4 is the green of pixel 1.
    Bytes bytes(12, value);
    for (const auto& [index, changed] : changes)
        bytes[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(changed);
    return TextureBuffer(2, 2, GL_RGB, bytes);
}

// One call of compareImages and what it must return. Both images are 2 × 2, which the checks on
// the pixel count, the share and the 16 picture bytes rely on.
struct Comparison {
    const char* name;
    TextureBuffer a;
    TextureBuffer b;
    int tolerance;
    // The limit is inclusive: one pixel of four passes at 0.25, while two of four fail at 0.49.
    double maxShare;
    // Counts pixels, not channels, and only those with a channel apart by more than `tolerance`; a
    // difference equal to it does not count.
    std::uint64_t differing;
    // Taken over all channels whatever the tolerance: a step of 3 under tolerance 3 gives 3 here
    // but 0 in `differing`.
    int largest;
    bool within;
};

TEST(CompareImages, CountsJudgesAndDrawsTheDifference) {
    // In the two-pixel case, bytes 0 and 11 fall in pixels 0 and 3 and differ by 100 and 155, so
    // the share is 0.5 and the largest 155. In the RGBA case the colours agree, but alpha 100
    // against an implied 255 puts all four pixels 155 apart.
    const Comparison cases[] = {
        {"identical", rgb(100), rgb(100), 0, 0.0, 0, 0, true},
        {"one channel one step, no tolerance", rgb(100), rgb(100, {{4, 101}}), 0, 0.0, 1, 1, false},
        {"within the tolerance", rgb(100), rgb(100, {{4, 103}}), 3, 0.0, 0, 3, true},
        {"one past the tolerance", rgb(100), rgb(100, {{4, 104}}), 3, 0.0, 1, 4, false},
        {"a quarter allowed", rgb(100), rgb(100, {{4, 0}}), 0, 0.25, 1, 100, true},
        {"just under a half allowed", rgb(100), rgb(100, {{0, 0}, {11, 255}}), 0, 0.49, 2, 155,
         false},
        {"every pixel, all allowed", rgb(0), rgb(255), 0, 1.0, 4, 255, true},
        // Grey as its file shows it: the same picture as RGB of equal channels.
        {"grey against RGB", TextureBuffer(2, 2, GL_RED, Bytes(4, 100)), rgb(100), 0, 0.0, 0, 0,
         true},
        // No alpha is opaque.
        {"RGBA against RGB", TextureBuffer(2, 2, GL_RGBA, Bytes(16, 100)), rgb(100), 0, 0.0, 4, 155,
         false},
    };
    for (const Comparison& test : cases) {
        SCOPED_TRACE(test.name);
        const tovra::ImageComparison result =
            compareImages(test.a, test.b, test.tolerance, test.maxShare);
        EXPECT_EQ(result.pixels, 4U);
        EXPECT_EQ(result.differingPixels, test.differing);
        EXPECT_EQ(result.largestDifference, test.largest);
        EXPECT_DOUBLE_EQ(result.share, static_cast<double>(test.differing) / 4);
        EXPECT_EQ(result.within, test.within);
        // Differing pixels red, the others the picture's dimmed grey.
        ASSERT_EQ(result.difference.format(), static_cast<GLenum>(GL_RGBA));
        // Must hold before the loop below, which reads 16 bytes through a raw pointer; a failed
        // ASSERT leaves the test first.
        ASSERT_EQ(result.difference.size(), 16U);
        std::uint64_t red = 0;
        for (std::size_t i = 0; i < 16; i += 4) {
            const std::uint8_t* pixel = result.difference.data_ptr() + i;
            // Opaque even where an input's own alpha is 100, as in the RGBA case.
            EXPECT_EQ(pixel[3], 255);
            // Dimming to a quarter leaves grey at 63 or less, so a red of 128 or more cannot be an
            // unchanged pixel, not even a white one.
            red += pixel[0] >= 128 && pixel[1] == 0 && pixel[2] == 0 ? 1 : 0;
        }
        EXPECT_EQ(red, test.differing);
    }
}

TEST(CompareImages, TheLargerDifferenceIsTheBrighterRed) {
    // Pixel 0 is apart by 10 and pixel 1 by 100; the expected reds are 128 plus half of that.
    // Input steps by 3 bytes a pixel but the picture by 4, so input byte 3 shows up at output byte
    // 4.
    const auto result = compareImages(rgb(100), rgb(100, {{0, 90}, {3, 0}}), 0, 0.0);
    const std::uint8_t* pixels = result.difference.data_ptr();
    EXPECT_EQ(pixels[0], 128 + 5);
    EXPECT_EQ(pixels[4], 128 + 50);
    EXPECT_EQ(pixels[8], 25); // 100 at a quarter
}

TEST(CompareImages, RefusesWhatCannotBeCompared) {
    // Each case breaks one rule. The images are built here, outside the call under test, so the
    // 11-byte one has to be refused by compareImages and not by its constructor.
    const struct {
        TextureBuffer a;
        TextureBuffer b;
        int tolerance;
        double maxShare;
        const char* message;
    } cases[] = {
        {rgb(0), TextureBuffer(2, 3, GL_RGB, Bytes(18)), 0, 0.0,
         "compareImages: images of 2 x 2 and 2 x 3 pixels"},
        {rgb(0), rgb(0), -1, 0.0, "compareImages: tolerance -1 is not within 0 to 255"},
        {rgb(0), rgb(0), 256, 0.0, "compareImages: tolerance 256 is not within 0 to 255"},
        {rgb(0), rgb(0), 0, 1.5, "compareImages: share 1.500000 is not within 0 to 1"},
        {rgb(0), TextureBuffer(2, 2, GL_BGR, Bytes(12)), 0, 0.0,
         "compareImages: image b is not GL_RED, GL_RG, GL_RGB or GL_RGBA"},
        {TextureBuffer(2, 2, GL_RGB, Bytes(11)), rgb(0), 0, 0.0,
         "compareImages: image a holds 11 bytes, where 2 x 2 x 3 are needed"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                      [&] { (void)compareImages(test.a, test.b, test.tolerance, test.maxShare); }),
                  test.message);
    }
}

/// Runs tovra-imgdiff with `arguments`; its exit status.
int imgdiff(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{TOVRA_IMGDIFF};
    command.insert(command.end(), arguments.begin(), arguments.end());
    tovra::test::Process process(command, {});
    // Without an exit status in time the result is -1, which no case expects, so a hanging tool
    // fails the test.
    return process.wait(std::chrono::minutes(2)).value_or(-1);
}

TEST(ImgDiff, ExitStatusSaysSameDiffersOrCannot) {
    const tovra::test::TempDir dir;
    const auto a = (dir / "a.png").string();
    const auto b = (dir / "b.png").string();
    const auto sized = (dir / "other-size.png").string();
    rgb(100).save(a, false);
    // One pixel of four is apart by 10, which sets the limits tried below: tolerance 10 passes and
    // 9 fails, share 0.25 passes and 0.2 fails. PNG is lossless, so the step survives saving.
    rgb(100, {{4, 110}}).save(b, false);
    TextureBuffer(2, 3, GL_RGB, Bytes(18, 100)).save(sized, false);
    tovra::test::writeFile(dir / "broken.png", "not an image");
    const auto diff = (dir / "diff.png").string();

    // Status 1 also covers images of different sizes, for which compareImages itself throws; 2 is
    // for bad arguments and for files that cannot be read or written.
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{a, a}, 0},
        {{a, b}, 1},
        {{a, b, "--tolerance", "10"}, 0},
        {{a, b, "--tolerance", "9"}, 1},
        {{a, b, "--max-share", "0.25"}, 0},
        {{a, b, "--max-share", "0.2"}, 1},
        {{a, sized}, 1},
        {{a, (dir / "missing.png").string()}, 2},
        {{a, (dir / "broken.png").string()}, 2},
        {{a}, 2},
        {{a, b, a}, 2},
        {{a, b, "--tolerance"}, 2},
        {{a, b, "--tolerance", "256"}, 2},
        {{a, b, "--tolerance", "1.5"}, 2},
        {{a, b, "--max-share", "2"}, 2},
        {{a, b, "--max-share", "half"}, 2},
        {{a, b, "--colour"}, 2},
        {{a, b, "--out", (dir / "no-such-folder" / "diff.png").string()}, 2},
        {{a, b, "--out", diff}, 1},
    };
    for (const auto& test : cases) {
        std::string line;
        // Joined only to show the failing command line in the message.
        for (const std::string& argument : test.arguments)
            line += argument + " ";
        EXPECT_EQ(imgdiff(test.arguments), test.status) << line;
    }
    // The difference image of the last case: one red pixel of four.
    TextureBuffer written;
    written.load(diff, false);
    // The expected picture is computed afresh from the same pixels and must match the file at
    // tolerance 0.
    EXPECT_EQ(compareImages(written, compareImages(rgb(100), rgb(100, {{4, 110}}), 0, 0).difference,
                            0, 0.0)
                  .differingPixels,
              0U);
}

} // namespace

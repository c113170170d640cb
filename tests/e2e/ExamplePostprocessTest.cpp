// The post-processing example as a process: what it prints, and what each effect makes of the
// frame drawn offscreen, read back from its window at a known frame.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "Files.hpp"
#include "HeldFrame.hpp"
#include "Process.hpp"

namespace {

using tovra::test::lines;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int frames = 40;
// The colour the cube is drawn on, before the effect.
constexpr std::array<float, 3> background{0.55f, 0.6f, 0.7f};

tovra::test::HeldRun runWith(const std::string& effect) {
    return tovra::test::runHeld({TOVRA_EXAMPLE_POSTPROCESS, effect}, sourceDir, "Post-processing",
                                frames);
}

/// The vignette at pixel (x, y) of the window, rows top first, as the effect's shader makes it.
float vignette(int x, int y) {
    const float u = (static_cast<float>(x) + 0.5f) / windowWidth - 0.5f;
    const float v = (static_cast<float>(windowHeight - 1 - y) + 0.5f) / windowHeight - 0.5f;
    return 1.0f - 0.6f * (u * u + v * v);
}

int channelOf(float value) {
    return static_cast<int>(std::lround(value * 255.0f));
}

bool isBackground(const tovra::xwin::Image& shot, int x, int y) {
    const std::uint8_t* pixel = shot.at(x, y);
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - channelOf(background[c] * vignette(x, y))) > 2)
            return false;
    return true;
}

void expectRun(const tovra::test::HeldRun& run) {
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.lastFrame.find(" gl_error 0 "), std::string::npos) << run.lastFrame;
    ASSERT_EQ(run.shot.width, windowWidth);
    ASSERT_EQ(run.shot.height, windowHeight);
}

TEST(ExamplePostprocess, AsDrawnShowsTheCubeOnTheBackgroundUnderTheVignette) {
    const tovra::test::HeldRun run = runWith("1");
    expectRun(run);
    // The corners are background, darkened by the vignette; the middle is the cube.
    for (const auto& [x, y] :
         std::array<std::array<int, 2>, 4>{{{0, 0},
                                            {windowWidth - 1, 0},
                                            {0, windowHeight - 1},
                                            {windowWidth - 1, windowHeight - 1}}})
        EXPECT_TRUE(isBackground(run.shot, x, y)) << x << ", " << y;
    EXPECT_FALSE(isBackground(run.shot, windowWidth / 2, windowHeight / 2));
    int cube = 0;
    for (int y = 0; y < windowHeight; y += 4)
        for (int x = 0; x < windowWidth; x += 4)
            cube += isBackground(run.shot, x, y) ? 0 : 1;
    EXPECT_GT(cube, (windowWidth / 4) * (windowHeight / 4) / 20);
}

TEST(ExamplePostprocess, GreyHasNoColourLeft) {
    const tovra::test::HeldRun run = runWith("2");
    expectRun(run);
    int coloured = 0;
    int values = 0;
    std::array<bool, 256> seen{};
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            const std::uint8_t* pixel = run.shot.at(x, y);
            coloured += std::abs(pixel[0] - pixel[1]) > 1 || std::abs(pixel[1] - pixel[2]) > 1;
            if (!seen[pixel[0]])
                ++values;
            seen[pixel[0]] = true;
        }
    EXPECT_EQ(coloured, 0);
    // Still a picture, not a flat grey: the cube's texture shows in many shades.
    EXPECT_GT(values, 50);
}

TEST(ExamplePostprocess, EdgesAreDarkWhereTheFrameIsFlat) {
    const tovra::test::HeldRun run = runWith("3");
    expectRun(run);
    int dark = 0;
    int bright = 0;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            const std::uint8_t* pixel = run.shot.at(x, y);
            dark += pixel[0] < 8 ? 1 : 0;
            bright += pixel[0] > 128 ? 1 : 0;
        }
    // The flat background around the cube has no edges; the cube's outline and picture do.
    EXPECT_GT(dark, windowWidth * windowHeight / 2);
    EXPECT_GT(bright, 500);
    EXPECT_LT(run.shot.at(0, 0)[0], 8);
}

TEST(ExamplePostprocess, SaysWhatItDoesAndHowManyFramesItDrew) {
    const tovra::test::HeldRun run =
        tovra::test::runHeld({TOVRA_EXAMPLE_POSTPROCESS}, sourceDir, "Post-processing", 25);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    const std::vector<std::string> expected = {
        "A tumbling cube drawn into a frame buffer, then onto the window through a "
        "post-processing pass, edges to begin with. Keys 1 to 4 choose the effect, Escape ends.",
        "Window closed after 25 frames."};
    EXPECT_EQ(lines(run.out), expected);
    EXPECT_EQ(run.err, "");
}

} // namespace

// The lights example as a process: what it prints, and what its window shows at a known frame.
#include <array>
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

constexpr int windowWidth = 960;
constexpr int windowHeight = 600;

/// The lamps' colours as the window shows them: the lamps are drawn unlit, in their light's
/// colour.
constexpr std::array<std::array<std::uint8_t, 3>, 4> lamps{{
    {255, 89, 64},
    {77, 230, 89},
    {77, 115, 255},
    {255, 230, 128},
}};

/// How many pixels of the shot are `colour`, each channel within 1 (a fraction of 255 that
/// ends in one half may round either way).
int countOf(const tovra::xwin::Image& shot, const std::array<std::uint8_t, 3>& colour) {
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* pixel = shot.at(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int{pixel[c]} - int{colour[c]}) <= 1;
            count += same ? 1 : 0;
        }
    return count;
}

TEST(ExampleLights, ShowsTheLampsAndTheLitCrates) {
    const tovra::test::HeldRun run =
        tovra::test::runHeld({TOVRA_EXAMPLE_LIGHTS}, sourceDir, "Lights", 30);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.lastFrame.find(" gl_error 0 "), std::string::npos) << run.lastFrame;
    ASSERT_EQ(run.shot.width, windowWidth);
    ASSERT_EQ(run.shot.height, windowHeight);
    // Each light's lamp, drawn by one instanced draw, is on screen in its own colour.
    for (const auto& colour : lamps) {
        SCOPED_TRACE(::testing::PrintToString(colour));
        EXPECT_GT(countOf(run.shot, colour), 20);
    }
    // The crates are lit: a good part of the window is brighter than the dark background.
    int bright = 0;
    for (int y = 0; y < run.shot.height; ++y)
        for (int x = 0; x < run.shot.width; ++x) {
            const std::uint8_t* pixel = run.shot.at(x, y);
            if (pixel[0] + pixel[1] + pixel[2] > 120)
                ++bright;
        }
    EXPECT_GT(bright, windowWidth * windowHeight / 20);
}

TEST(ExampleLights, SaysWhatItDoesAndHowManyFramesItDrew) {
    const tovra::test::HeldRun run =
        tovra::test::runHeld({TOVRA_EXAMPLE_LIGHTS}, sourceDir, "Lights", 25);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    const std::vector<std::string> expected = {
        "Crates under 4 point lights. Mouse to look, W A S D, Space and Left Shift to move, the "
        "wheel to zoom, F for anisotropic filtering, Escape to end.",
        "Window closed after 25 frames."};
    EXPECT_EQ(lines(run.out), expected);
    EXPECT_EQ(run.err, "");
}

} // namespace

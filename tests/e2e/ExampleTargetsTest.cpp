// The render-target example as a process, headless and in a window: the picture it writes
// shows the shadows of its depth texture, sRGB-encoded light, and the same frame both ways.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stb/stb_image.h>
#include <string>
#include <thread>
#include <vector>

#include "Files.hpp"
#include "Process.hpp"
#include "xwindow.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

/// A PNG as RGBA bytes, rows top first; empty when it cannot be read.
struct Picture {
    explicit Picture(const std::filesystem::path& file) {
        int channels = 0;
        stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
        if (pixels != nullptr)
            rgba.assign(pixels, pixels + static_cast<std::ptrdiff_t>(width) * height * 4);
        stbi_image_free(pixels);
    }
    [[nodiscard]] std::array<int, 3> at(int x, int y) const {
        const std::uint8_t* pixel = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixel[0], pixel[1], pixel[2]};
    }
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Runs the example from the project root with `arguments` and returns its picture.
Picture run(const std::vector<std::string>& arguments, const std::filesystem::path& png,
            bool headless) {
    std::vector<std::string> command{TOVRA_EXAMPLE_TARGETS};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--png", png.string()});
    Process::Options options{sourceDir, {}};
    if (headless)
        options.environment["DISPLAY"] = std::nullopt;
    Process example(command, options);
    EXPECT_EQ(example.wait(120s), std::optional<int>(0)) << example.err();
    EXPECT_EQ(example.err(), "");
    EXPECT_EQ(lines(example.out()), (std::vector<std::string>{
                                        "Wrote " + png.string() + " (960 x 540).",
                                        "Rendered 3 frames.",
                                    }));
    return Picture(png);
}

TEST(ExampleTargets, HeadlessPictureShowsShadowsAndSky) {
    const tovra::test::TempDir dir;
    const Picture picture = run({"--headless", "--frames", "3"}, dir / "frame.png", true);
    ASSERT_EQ(picture.width, 960);
    ASSERT_EQ(picture.height, 540);

    // Lit floor in front, and the floor in the shadows beside the yellow, red and green
    // boxes: the shadows hold only the sky's bluish light, well below the lit floor's.
    const auto lit = picture.at(300, 470);
    for (const auto& [x, y] : {std::array{620, 343}, std::array{412, 342}, std::array{449, 408}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const auto shadow = picture.at(x, y);
        EXPECT_LT(shadow[0] + shadow[1] + shadow[2], (lit[0] + lit[1] + lit[2]) * 7 / 10);
        EXPECT_GT(shadow[2], shadow[0]);
    }
    // The red box is red; the sky at the top is blue.
    const auto red = picture.at(480, 320);
    EXPECT_GT(red[0], red[1] + 50);
    const auto sky = picture.at(480, 5);
    EXPECT_GT(sky[2], sky[0] + 8);
    // Tone-mapped and sRGB-encoded: light on the lit floor is far from black and not clipped.
    for (const int channel : lit) {
        EXPECT_GT(channel, 120);
        EXPECT_LT(channel, 250);
    }
}

TEST(ExampleTargets, WindowShowsTheHeadlessFrame) {
    const tovra::test::TempDir dir;
    const Picture headless = run({"--headless", "--frames", "3"}, dir / "headless.png", true);
    const Picture window = run({"--frames", "3"}, dir / "window.png", false);
    ASSERT_EQ(window.width, headless.width);
    ASSERT_EQ(window.height, headless.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < window.rgba.size(); ++i)
        differing += std::abs(window.rgba[i] - headless.rgba[i]) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

TEST(ExampleTargets, TargetsFollowTheResizedWindow) {
    const tovra::test::TempDir dir;
    const std::filesystem::path png = dir / "resized.png";
    Process example({TOVRA_EXAMPLE_TARGETS, "--png", png.string()}, {sourceDir, {}});
    const tovra::xwin::Connection x;
    ASSERT_TRUE(x.open());
    const unsigned long window = x.waitFor("Render targets", 60s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x.resize(window, 640, 400));
    // Frames at the new size (each takes well under 200 ms) before the window is closed.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(x.close(window));
    ASSERT_EQ(example.wait(60s), std::optional<int>(0)) << example.err();
    EXPECT_EQ(example.err(), "");
    ASSERT_FALSE(lines(example.out()).empty());
    EXPECT_EQ(lines(example.out()).front(), "Wrote " + png.string() + " (640 x 400).");
    const Picture picture(png);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 400);
    // The whole picture is drawn at the new size: sky at the top, lit floor at the bottom.
    EXPECT_GT(picture.at(320, 3)[1], 120);
    EXPECT_GT(picture.at(100, 390)[1], 120);
}

TEST(ExampleTargets, RefusesUnknownArguments) {
    Process example({TOVRA_EXAMPLE_TARGETS, "--colour"}, {sourceDir, {}});
    ASSERT_EQ(example.wait(60s), std::optional<int>(2));
    EXPECT_EQ(example.out(), "");
    EXPECT_NE(example.err().find("Usage: "), std::string::npos);
}

} // namespace

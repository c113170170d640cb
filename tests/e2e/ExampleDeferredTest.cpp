// The deferred example as a process, headless: what it picks and the picture it writes.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <array>
#include <memory>
#include <stb/stb_image.h>
#include <string>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

TEST(ExampleDeferredTest, ItPicksTheObjectUnderThePixelAndOutlinesIt) {
    const tovra::test::TempDir dir;
    const std::filesystem::path picture = dir / "deferred.png";
    // The middle sphere is under (320, 200), the floor under (320, 20).
    Process run(
        {TOVRA_EXAMPLE_DEFERRED, "--headless", "--png", picture.string(), "--pick", "320", "200"},
        {sourceDir, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
    ASSERT_EQ(run.wait(120s), 0) << run.err();
    EXPECT_NE(run.out().find("picked object 2 at 320, 200."), std::string::npos) << run.out();
    EXPECT_EQ(run.err(), "");
    Process floor({TOVRA_EXAMPLE_DEFERRED, "--headless", "--pick", "320", "20"},
                  {sourceDir, {{"DISPLAY", std::nullopt}}});
    ASSERT_EQ(floor.wait(120s), 0) << floor.err();
    EXPECT_NE(floor.out().find("picked object 4 at 320, 20."), std::string::npos) << floor.out();

    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load(picture.c_str(), &width, &height, &channels, 3), stbi_image_free);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 360);
    // Rows top first in the file: the outline crosses the row of the picked pixel at the middle
    // sphere's edges, yellow, and nowhere on the red sphere's row segment.
    const auto at = [&](int x, int y) {
        const unsigned char* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const int row = 359 - 200;
    int outline = 0;
    for (int x = 0; x < width; ++x) {
        const auto p = at(x, row);
        outline += p[0] > 230 && p[1] > 215 && p[0] - p[2] > 80 ? 1 : 0;
    }
    EXPECT_GE(outline, 2);
    EXPECT_LE(outline, 8);
    // The green sphere's middle is green, lit.
    const auto middle = at(320, row);
    EXPECT_GT(middle[1], middle[0]);
    EXPECT_GT(middle[1], middle[2]);
    // The sun's cascaded shadow of the middle sphere darkens the light floor tile in front of
    // it (row 234 from the top), which is lit a few rows nearer (row 240).
    const auto shadowed = at(360, 234);
    const auto lit = at(360, 240);
    EXPECT_LT(shadowed[0] + shadowed[1] + shadowed[2] + 20, lit[0] + lit[1] + lit[2]);
}

TEST(ExampleDeferredTest, ABadPickIsRefusedWithTheUsage) {
    Process run({TOVRA_EXAMPLE_DEFERRED, "--headless", "--pick", "640", "0"}, {sourceDir, {}});
    EXPECT_EQ(run.wait(60s), 2);
    EXPECT_NE(run.err().find("usage: tovra-example-deferred"), std::string::npos);
}

} // namespace

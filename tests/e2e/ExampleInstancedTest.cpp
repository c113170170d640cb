// The instanced example as a process, headless: what it prints and the picture it writes.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <array>
#include <cstdlib>
#include <memory>
#include <stb/stb_image.h>
#include <string>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

TEST(ExampleInstancedTest, HeadlessItDrawsTheCubesAndWritesThePicture) {
    const tovra::test::TempDir dir;
    const std::filesystem::path picture = dir / "cubes.png";
    // No display: the headless path must not need one.
    Process run({TOVRA_EXAMPLE_INSTANCED, "--headless", "1", picture.string()},
                {sourceDir, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
    ASSERT_EQ(run.wait(120s), 0) << run.err();
    EXPECT_NE(run.out().find("Drew 100000 cubes in one draw call a frame, 1 frames"),
              std::string::npos)
        << run.out();
    EXPECT_EQ(run.err(), "");

    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load(picture.c_str(), &width, &height, &channels, 3), stbi_image_free);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, 960);
    ASSERT_EQ(height, 600);
    const auto at = [&](int x, int y) {
        const unsigned char* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The sky at the top corner is the clear colour; the middle of the picture is the field:
    // cubes of many colours, with the floor showing between them, and no sky.
    const std::array<int, 3> sky{140, 178, 217};
    const std::array<int, 3> floor{46, 51, 61};
    EXPECT_EQ(at(5, 5), sky);
    int samples = 0;
    int cubes = 0;
    for (int y = 250; y < 520; y += 6)
        for (int x = 200; x < 760; x += 6) {
            ++samples;
            EXPECT_NE(at(x, y), sky) << x << ", " << y;
            cubes += at(x, y) != floor ? 1 : 0;
        }
    EXPECT_GT(cubes, samples / 2);
}

TEST(ExampleInstancedTest, AnUnknownArgumentPrintsTheUsage) {
    Process run({TOVRA_EXAMPLE_INSTANCED, "--frames"}, {sourceDir, {}});
    EXPECT_EQ(run.wait(30s), 2);
    EXPECT_NE(run.err().find("Usage:"), std::string::npos) << run.err();
}

// A count that is not a whole number of at least 1 is refused, naming it, before any frame
// ("-1" would otherwise wrap to a count that never ends).
TEST(ExampleInstancedTest, ABadFrameCountIsRefused) {
    for (const char* count : {"-1", "0", "abc", "2x"}) {
        Process run({TOVRA_EXAMPLE_INSTANCED, "--headless", count}, {sourceDir, {}});
        EXPECT_EQ(run.wait(30s), 2) << count;
        EXPECT_NE(run.err().find(std::string("not \"") + count + '"'), std::string::npos)
            << run.err();
    }
}

} // namespace

// The compute examples as processes, headless: what they print and the pictures they write.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <utility>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

/// The picture's pixels that are not `background`, of every `step`-th pixel.
int litSamples(const std::filesystem::path& file, int expectedWidth, int expectedHeight,
               const std::array<int, 3>& background, int step) {
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load(file.c_str(), &width, &height, &channels, 3), stbi_image_free);
    EXPECT_NE(pixels, nullptr) << stbi_failure_reason();
    if (pixels == nullptr)
        return -1;
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    int lit = 0;
    for (int i = 0; i < width * height; i += step) {
        const unsigned char* p = pixels.get() + static_cast<std::size_t>(i) * 3;
        lit += std::array<int, 3>{p[0], p[1], p[2]} != background ? 1 : 0;
    }
    return lit;
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Process::Options noDisplay{sourceDir,
                                 {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}};

TEST(ExampleComputeTest, ParticlesMoveAndDrawFromTheirStorageBuffer) {
    const tovra::test::TempDir dir;
    const auto picture = dir / "particles.png";
    Process run({TOVRA_EXAMPLE_PARTICLES, "--headless", "2", picture.string()}, noDisplay);
    ASSERT_EQ(run.wait(180s), 0) << run.err();
    EXPECT_NE(run.out().find("Moved and drew 1000000 particles, 2 frames"), std::string::npos)
        << run.out();
    EXPECT_EQ(run.err(), "");
    // The clear colour 0.02, 0.02, 0.05 is 5, 5, 13; the particles cover a disc, which falls
    // and spreads as the compute program moves them: more frames, other pixels.
    const int lit = litSamples(picture, 800, 800, {5, 5, 13}, 97);
    EXPECT_GT(lit, 800 * 800 / 97 / 20);
    const auto later = dir / "later.png";
    Process more({TOVRA_EXAMPLE_PARTICLES, "--headless", "40", later.string()}, noDisplay);
    ASSERT_EQ(more.wait(300s), 0) << more.err();
    EXPECT_NE(bytesOf(later), bytesOf(picture));
}

TEST(ExampleComputeTest, CullingDrawsTheCubesInsideTheFrustumAndCountsThem) {
    const tovra::test::TempDir dir;
    const auto picture = dir / "culling.png";
    Process run({TOVRA_EXAMPLE_CULLING, "--headless", "1", picture.string()}, noDisplay);
    ASSERT_EQ(run.wait(180s), 0) << run.err();
    EXPECT_EQ(run.err(), "");
    // Seen from (0, 4, 20) towards the middle, about a quarter of the field is in view.
    const std::string out = run.out();
    const auto at = out.find("Drew ");
    ASSERT_NE(at, std::string::npos) << out;
    const unsigned long drawn = std::strtoul(out.c_str() + at + 5, nullptr, 10);
    EXPECT_GT(drawn, 10000u) << out;
    EXPECT_LT(drawn, 50000u) << out;
    EXPECT_NE(out.find(" of 100000 cubes in one multi-draw a frame, 1 frames"), std::string::npos)
        << out;
    EXPECT_GT(litSamples(picture, 960, 600, {13, 13, 26}, 31), 960 * 600 / 31 / 3);
}

TEST(ExampleComputeTest, TheExamplesRunHeadlessOnly) {
    for (const char* example : {TOVRA_EXAMPLE_PARTICLES, TOVRA_EXAMPLE_CULLING}) {
        Process run({example}, {sourceDir, {}});
        EXPECT_EQ(run.wait(30s), 2) << example;
        EXPECT_NE(run.err().find("Usage:"), std::string::npos) << run.err();
    }
}

// Installed, the examples find their shaders in <prefix>/share/tovra from any folder, and a
// picture without a folder goes into the folder they were started in, nothing under the prefix.
TEST(ExampleComputeTest, InstalledTheyRunFromAnyFolderAndWriteThere) {
    for (const auto& [program, picture] :
         {std::pair{std::filesystem::path(TOVRA_EXAMPLE_PARTICLES), "particles.png"},
          std::pair{std::filesystem::path(TOVRA_EXAMPLE_CULLING), "culling.png"}}) {
        SCOPED_TRACE(program.filename().string());
        const tovra::test::TempDir dir;
        const std::filesystem::path shared = dir / "prefix" / "share" / "tovra";
        std::filesystem::create_directories(shared / "examples");
        std::filesystem::create_directories(dir / "prefix" / "bin");
        std::filesystem::create_directories(dir / "work");
        std::filesystem::copy(sourceDir / "assets", shared / "assets",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(sourceDir / "examples" / "assets", shared / "examples" / "assets",
                              std::filesystem::copy_options::recursive);
        const std::filesystem::path installed = dir / "prefix" / "bin" / program.filename();
        std::filesystem::copy_file(program, installed);
        const Process::Options inWork{dir / "work", noDisplay.environment};
        Process run({installed.string(), "--headless", "1"}, inWork);
        ASSERT_EQ(run.wait(180s), 0) << run.err();
        EXPECT_EQ(run.err(), "");
        const std::filesystem::path written = dir / "work" / picture;
        EXPECT_NE(run.out().find("wrote " + written.string() + "."), std::string::npos)
            << run.out();
        EXPECT_TRUE(std::filesystem::is_regular_file(written));
        EXPECT_FALSE(std::filesystem::exists(shared / picture));
    }
}

// A compute program from one file fills a picture into a storage buffer, read back after the
// barrier: the Mandelbrot set's black body in the middle, colours around it.
TEST(ExampleComputeTest, AComputeProgramComputesThePicture) {
    const tovra::test::TempDir dir;
    const auto picture = dir / "compute.png";
    Process run({TOVRA_EXAMPLE_COMPUTE, "--headless", picture.string()}, noDisplay);
    ASSERT_EQ(run.wait(120s), 0) << run.err();
    EXPECT_EQ(run.err(), "");
    EXPECT_NE(run.out().find("Computed 640 x 480 pixels in groups of 16 x 16"), std::string::npos)
        << run.out();
    const int dark = 640 * 480 - litSamples(picture, 640, 480, {0, 0, 0}, 1);
    EXPECT_GT(dark, 640 * 480 / 10) << "the set's body";
    EXPECT_LT(dark, 640 * 480 / 2) << "the colours around it";
}

} // namespace

// The README's example: the README shows the very file the build compiles, and the program
// draws the triangle it promises.
#include <array>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>

#include "HeldFrame.hpp"

namespace {

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExampleReadme, ReadmeShowsTheWholeFile) {
    const std::string code = slurp(sourceDir / "examples/readme.cpp");
    ASSERT_FALSE(code.empty());
    EXPECT_NE(slurp(sourceDir / "README.md").find("```cpp\n" + code + "```\n"), std::string::npos)
        << "README.md must show examples/readme.cpp exactly, in a cpp block";
}

// Corners red, green, blue at (-0.5, -0.5), (0.5, -0.5), (0, 0.5) on a black window; inside,
// each pixel is the corners' colours weighted by its barycentric coordinates.
TEST(ExampleReadme, DrawsTheColouredTriangle) {
    const tovra::test::HeldRun run =
        tovra::test::runHeld({TOVRA_EXAMPLE_README}, sourceDir, "Triangle", 30);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.shot.width, 640);
    ASSERT_EQ(run.shot.height, 480);

    // The corners in window pixels, y down.
    const std::array<std::array<double, 2>, 3> corner{{{160, 360}, {480, 360}, {320, 120}}};
    const double area = (corner[1][0] - corner[0][0]) * (corner[2][1] - corner[0][1]) -
                        (corner[2][0] - corner[0][0]) * (corner[1][1] - corner[0][1]);
    int inside = 0;
    int faults = 0;
    std::string first;
    for (int y = 0; y < run.shot.height; ++y)
        for (int x = 0; x < run.shot.width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            std::array<double, 3> weight{};
            for (int i = 0; i < 3; ++i) {
                const auto& a = corner[(i + 1) % 3];
                const auto& b = corner[(i + 2) % 3];
                weight[i] = ((b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1])) / area;
            }
            const double least = std::min({weight[0], weight[1], weight[2]});
            const std::uint8_t* seen = run.shot.at(x, y);
            std::array<double, 3> wanted{};
            if (least > 0.01) {
                ++inside;
                wanted = {255 * weight[0], 255 * weight[1], 255 * weight[2]};
            } else if (least > -0.01) {
                continue; // on an edge
            }
            for (int c = 0; c < 3; ++c)
                if (std::abs(seen[c] - wanted[c]) > 3 && faults++ == 0)
                    // Appended to, not prepended: GCC 12 at -O3 warns wrongly of the latter.
                    first =
                        std::string("(").append(std::to_string(x)) + ", " + std::to_string(y) + ")";
        }
    EXPECT_EQ(faults, 0) << "first wrong pixel at " << first;
    EXPECT_GT(inside, 35000); // of the 38400 pixels the triangle covers
}

} // namespace

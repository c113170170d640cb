// The comparison example as a process with no display: it judges its two renders within the
// rule and writes their difference, the odd square red in the bottom left corner.
#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;

TEST(ExampleCompare, JudgesTheRendersAndDrawsTheirDifference) {
    const tovra::test::TempDir dir;
    const auto png = dir / "difference.png";
    tovra::test::Process::Options options{TOVRA_SOURCE_DIR, {}};
    options.environment["DISPLAY"] = std::nullopt;
    tovra::test::Process example({TOVRA_EXAMPLE_COMPARE, "--headless", "--png", png.string()},
                                 options);
    ASSERT_EQ(example.wait(120s), std::optional<int>(0)) << example.err();
    EXPECT_EQ(example.out(), "16 of 4096 pixels differ (share 0.0039), largest difference 128: "
                             "within the rule\n");

    tovra::TextureBuffer difference;
    difference.load(png, false); // top row first: the square is in the last four rows
    ASSERT_EQ(difference.format(), static_cast<GLenum>(GL_RGBA));
    ASSERT_EQ(difference.width(), 64U);
    ASSERT_EQ(difference.height(), 64U);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint8_t* pixel = difference.data_ptr() + (y * 64 + x) * 4;
            const bool red = pixel[0] == 128 + 128 / 2 && pixel[1] == 0 && pixel[2] == 0;
            EXPECT_EQ(red, y >= 60 && x < 4) << x << ", " << y;
        }
    }
}

} // namespace

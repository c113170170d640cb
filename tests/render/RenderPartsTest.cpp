/*
 * Tests the parts of the render tool that need no GL context: PNG checksums and text chunks, the
 * splitting of poses into shards, the orbit and the pose file reader. Each is called directly with
 * small inputs whose results can be worked out by hand, and malformed input must throw.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files.hpp"
#include "PngText.hpp"
#include "Poses.hpp"

namespace {

using namespace tovra::render;

TEST(RenderPartsTest, ChecksumsAreThoseOfPng) {
    // The CRC every PNG ends with, of the chunk type "IEND" and no data.
    const std::string iend = "IEND";
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(iend.data()), iend.size()), 0xAE426082U);
    const std::string nine = "123456789"; // the check value of CRC-32
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(nine.data()), nine.size()), 0xCBF43926U);
}

TEST(RenderPartsTest, TextChunksGoAfterTheHeaderAndReadBack) {
    const std::vector<std::uint8_t> pixels(4 * 3 * 2, 200);
    const std::vector<std::uint8_t> png = encodePng(3, 2, pixels.data());
    const std::vector<std::pair<std::string, std::string>> texts = {{"GL_RENDERER", "r"},
                                                                    {"tovra version", ""}};
    const std::vector<std::uint8_t> marked = withTextChunks(png, texts);
    // A chunk adds 12 bytes (length, type, CRC) to its data: keyword, a zero byte, text.
    // "GL_RENDERER" with "r" makes 11 + 1 + 1 = 13, "tovra version" with no text 13 + 1 = 14.
    EXPECT_EQ(marked.size(), png.size() + (12 + 13) + (12 + 14));
    // The signature takes 8 bytes and the header chunk 25, so the first text chunk starts at 33
    // and its type, after the length, at 37.
    EXPECT_EQ(std::string(marked.begin() + 37, marked.begin() + 41), "tEXt");
    EXPECT_EQ(textChunks(marked), texts);
    EXPECT_TRUE(textChunks(png).empty());

    // PNG keywords have 1 to 79 characters, with no leading space and no line break.
    for (const std::string& keyword :
         {std::string(), std::string(80, 'k'), std::string(" lead"), std::string("a\nb")})
        EXPECT_THROW(static_cast<void>(withTextChunks(png, {{keyword, "x"}})),
                     std::invalid_argument)
            << keyword;
    // The explicit length keeps the zero byte inside the string; the literal alone would end at
    // "a".
    EXPECT_THROW(static_cast<void>(withTextChunks(png, {{"k", std::string("a\0b", 3)}})),
                 std::invalid_argument);
    EXPECT_THROW(static_cast<void>(withTextChunks({1, 2, 3}, texts)), std::invalid_argument);
}

TEST(RenderPartsTest, ShardsSplitThePosesWithoutOverlap) {
    EXPECT_EQ(posesOf(parseShard("0/1"), 3), (std::vector<std::size_t>{0, 1, 2}));
    // Shard i of N takes every Nth pose from i on. A shard beyond the last pose is valid and
    // empty, as the next line shows.
    EXPECT_EQ(posesOf(parseShard("1/4"), 10), (std::vector<std::size_t>{1, 5, 9}));
    EXPECT_EQ(posesOf(parseShard("3/4"), 3), std::vector<std::size_t>{});
    for (const char* bad :
         {"", "1", "4/4", "-1/4", "1/0", "1/4x", "a/4", "+1/4", "1 /4", "1/ 4", "1/+4", "/4"})
        EXPECT_THROW(static_cast<void>(parseShard(bad)), std::invalid_argument) << bad;
}

TEST(RenderPartsTest, AnOrbitCirclesThePictureLookingAtIt) {
    const std::vector<Pose> poses = orbit(4);
    ASSERT_EQ(poses.size(), 4U);
    EXPECT_FLOAT_EQ(poses[0].position.z, 3.0f);
    // A tolerance, as sines and cosines of quarter turns are not exact in floats.
    EXPECT_NEAR(poses[1].position.x, 3.0f, 1e-6);
    EXPECT_NEAR(poses[2].position.z, -3.0f, 1e-6);
    for (const Pose& pose : poses) {
        EXPECT_FLOAT_EQ(pose.position.y, 0.5f);
        EXPECT_EQ(pose.target, glm::vec3(0.0f));
    }
}

// '#' starts a comment wherever it stands; the text before it on the line is still read.
TEST(RenderPartsTest, APoseFileReadsCommentsOnTheirOwnLinesAndAfterAPose) {
    const tovra::test::TempDir scratch;
    const auto file = scratch / "poses.txt";
    // The second comment line holds nothing but spaces before its '#', so it must give no pose.
    tovra::test::writeFile(file, "# position, then target\n0 0 3  0 0 0 # front\n  # \n"
                                 "1 1 2 0 0.5 0#right\n");
    const std::vector<Pose> poses = readPoses(file);
    ASSERT_EQ(poses.size(), 2U);
    EXPECT_EQ(poses[0].position.z, 3.0f);
    EXPECT_EQ(poses[1].target.y, 0.5f);
    tovra::test::writeFile(file, "0 0 3 0 0 # five numbers and a comment\n");
    EXPECT_THROW((void)readPoses(file), std::runtime_error);
}

} // namespace

/*
 * Runs the built tovra-render as a separate process and judges it by what a user sees: its exit
 * status, its two output streams and the files it writes. `render` puts the program in front of
 * the arguments and hands over to `shell`, which sends both streams to files in the test's scratch
 * folder and returns them as an `Outcome`. Every test has a scratch folder of its own, and the
 * pictures are compared byte by byte or read chunk by chunk.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "PngText.hpp"

namespace {

namespace fs = std::filesystem;

// `status` stays -1 when the process did not exit by itself, for example when a signal ended it.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads bytes unchanged, as PNG files need. A file that cannot be opened gives an empty string
// rather than an error.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs the shell `command` from `directory`, with no display server.
Outcome shell(const tovra::test::TempDir& scratch, const std::string& command,
              const fs::path& directory) {
    // Each run in the same scratch folder overwrites these two files, which is why the `Outcome`
    // holds their contents and not their paths.
    const fs::path out = scratch / "stdout";
    const fs::path err = scratch / "stderr";
    // The parentheses make the redirections cover the whole command, even one of several parts.
    // They are opened after the `cd`, so the scratch paths have to be absolute.
    const std::string line = "cd '" + directory.string() + "' && (env -u DISPLAY " + command +
                             ") >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(out), contents(err)};
}

/// Runs tovra-render with `arguments` (shell words) from `directory`.
Outcome render(const tovra::test::TempDir& scratch, const std::string& arguments,
               const fs::path& directory = TOVRA_SOURCE_DIR) {
    // The source folder is the default place to run from because the tool looks for assets/ in the
    // current folder.
    return shell(scratch, "'" TOVRA_RENDER "' " + arguments, directory);
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// What farms rely on: N processes that each take one shard write, together, exactly the files
// of one process doing all, whatever the threads.
TEST(RenderToolTest, ShardsTogetherAreOneUnshardedRunFileByFile) {
    const tovra::test::TempDir scratch;
    const std::string common = " --orbit 10 --size 64x40 --out '";
    const Outcome whole = render(scratch, common + (scratch / "whole").string() + "'");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out.rfind("tovra-render: 10 frames in ", 0), 0U) << whole.out;
    // All four write into one folder. Ten poses do not divide evenly: shards 0 and 1 take three
    // each, shards 2 and 3 two each.
    for (int shard = 0; shard < 4; ++shard) {
        const Outcome part = render(scratch, common + (scratch / "shards").string() + "' --shard " +
                                                 std::to_string(shard) + "/4");
        ASSERT_EQ(part.status, 0) << part.err;
        EXPECT_NE(part.out.find(" frames in "), std::string::npos) << part.out;
    }
    const Outcome threaded =
        render(scratch, common + (scratch / "threads").string() + "' --threads 3");
    ASSERT_EQ(threaded.status, 0) << threaded.err;

    const std::vector<std::string> names = namesIn(scratch / "whole");
    std::vector<std::string> expected;
    // One digit after "pose-000" gives the four-digit number, which holds for up to ten poses.
    for (int i = 0; i < 10; ++i)
        expected.push_back("pose-000" + std::to_string(i) + ".png");
    EXPECT_EQ(names, expected);
    for (const char* other : {"shards", "threads"}) {
        EXPECT_EQ(namesIn(scratch / other), names) << other;
        for (const std::string& name : names)
            EXPECT_TRUE(contents(scratch / "whole" / name) == contents(scratch / other / name))
                << other << "/" << name << " differs";
    }
    // Different poses give different pictures.
    EXPECT_NE(contents(scratch / "whole" / names[0]), contents(scratch / "whole" / names[1]));
}

// PNG stores its numbers with the highest byte first: 00 00 00 0D reads as 13. The cast matters
// where `char` is signed, since a byte such as 0xAE would otherwise extend its sign over the bytes
// already read. The four bytes must lie inside the string.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

TEST(RenderToolTest, EachPngRecordsRendererVersionAndPoseWithRightChecksums) {
    const tovra::test::TempDir scratch;
    const fs::path poses = scratch / "poses.txt";
    // The comment and the blank line count for nothing, so "1 1 2 0 0.5 0" is pose 1 and lands in
    // pose-0001.png.
    tovra::test::writeFile(poses, "# position, then target\n0 0 3  0 0 0\n\n1 1 2 0 0.5 0\n");
    const Outcome run = render(scratch, "--size 32x24 --poses '" + poses.string() + "' --out '" +
                                            (scratch / "out").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string png = contents(scratch / "out" / "pose-0001.png");
    const auto texts = tovra::render::textChunks(std::vector<std::uint8_t>(png.begin(), png.end()));
    // Looking up a keyword that is absent yields an empty text, so a missing chunk fails the
    // checks below instead of stopping the test.
    std::map<std::string, std::string> found(texts.begin(), texts.end());
    EXPECT_NE(found["GL_RENDERER"].find("llvmpipe"), std::string::npos) << found["GL_RENDERER"];
    EXPECT_NE(found["GL_VERSION"].find("Mesa"), std::string::npos) << found["GL_VERSION"];
    EXPECT_EQ(found["tovra version"], TOVRA_VERSION);
    EXPECT_EQ(found["Pose"], "1: position 1 1 2, target 0 0.5 0");

    // Every chunk's CRC is right, so strict readers take the file.
    std::size_t chunks = 0;
    // Starts after the 8-byte signature. A chunk takes at least 12 bytes, so the condition
    // guarantees that its length can be read.
    for (std::size_t at = 8; at + 12 <= png.size(); ++chunks) {
        const std::uint32_t length = bigEndian(png, at);
        // Must hold before the checksum is taken, or a wrong length would lead past the end of the
        // file.
        ASSERT_LE(at + 12 + length, png.size());
        const auto* typed = reinterpret_cast<const std::uint8_t*>(png.data() + at + 4);
        // The CRC covers the type and the data but not the length: it starts at `at + 4`, runs
        // over `length + 4` bytes and is stored right behind them.
        EXPECT_EQ(tovra::render::crc32(typed, length + 4), bigEndian(png, at + 8 + length))
            << "chunk " << png.substr(at + 4, 4);
        at += 12 + length;
    }
    EXPECT_GE(chunks, 8U); // IHDR, five tEXt, IDAT, IEND
    tovra::TextureBuffer decoded;
    decoded.load(scratch / "out" / "pose-0001.png", false);
    EXPECT_EQ(decoded.width(), 32U);
    EXPECT_EQ(decoded.height(), 24U);
}

TEST(RenderToolTest, WritesIntoTheCurrentFolderByDefault) {
    const tovra::test::TempDir scratch;
    // The scratch folder has no assets/, so the path is given in full.
    const Outcome run = render(
        scratch, "--orbit 2 --size 16x16 --assets '" TOVRA_SOURCE_DIR "/assets'", scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(scratch / "pose-0000.png"));
    EXPECT_TRUE(fs::exists(scratch / "pose-0001.png"));
    // No file with the .part ending may remain beside the finished picture.
    EXPECT_FALSE(fs::exists(scratch / "pose-0001.png.part"));
}

// Installed (<prefix>/bin/tovra-render), it takes the prefix's share/tovra/assets when the
// current folder has no assets/, and still writes into the current folder.
TEST(RenderToolTest, AnInstalledCopyFindsItsAssetsFromAnyFolder) {
    const tovra::test::TempDir scratch;
    fs::create_directories(scratch / "prefix" / "bin");
    fs::create_directories(scratch / "prefix" / "share" / "tovra");
    fs::create_directories(scratch / "work");
    // A real copy, so that the program's own path lies under the prefix; the assets can be a link,
    // since they are only read through it.
    fs::copy_file(TOVRA_RENDER, scratch / "prefix" / "bin" / "tovra-render");
    fs::create_directory_symlink(TOVRA_SOURCE_DIR "/assets",
                                 scratch / "prefix" / "share" / "tovra" / "assets");
    const Outcome run = shell(scratch,
                              "'" + (scratch / "prefix" / "bin" / "tovra-render").string() +
                                  "' --orbit 1 --size 8x8",
                              scratch / "work");
    ASSERT_EQ(run.status, 0) << run.err;
    // The captured streams go to the scratch folder itself, so the picture must be the only file
    // here.
    EXPECT_EQ(namesIn(scratch / "work"), std::vector<std::string>{"pose-0000.png"});
}

// The bar is drawn on standard error when that is a terminal (here one made by script(1), of
// Debian's essential bsdutils), never into a file.
TEST(RenderToolTest, AProgressBarShowsOnATerminalOnly) {
    const tovra::test::TempDir scratch;
    const std::string arguments =
        "--orbit 4 --size 16x16 --out '" + (scratch / "out").string() + "'";
    // `-e` passes on the exit status of the command, `-c` gives the command and /dev/null takes
    // the recording. The terminal joins both streams, so the bar is looked for in `out`.
    const Outcome onTerminal =
        shell(scratch, "script -qec \"'" TOVRA_RENDER "' " + arguments + "\" /dev/null",
              TOVRA_SOURCE_DIR);
    EXPECT_EQ(onTerminal.status, 0) << onTerminal.err;
    // The carriage return redraws the bar on the same line; a full one has 40 marks.
    EXPECT_NE(onTerminal.out.find("\r[" + std::string(40, '#') + "] 4/4"), std::string::npos)
        << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("tovra-render: 4 frames in "), std::string::npos)
        << onTerminal.out;
    const Outcome intoFiles = render(scratch, arguments);
    EXPECT_EQ(intoFiles.status, 0) << intoFiles.err;
    EXPECT_EQ(intoFiles.err, "");
}

TEST(RenderToolTest, BadRequestsAreRefusedByName) {
    const tovra::test::TempDir scratch;
    tovra::test::writeFile(scratch / "bad.txt", "0 0 3 0 0 0\n0 0 3 0 zero 0\n");
    // Status 2 stands for a request that is refused, 1 for a rendering that fails. "--size 64" has
    // no height, so the message quotes an empty number. The last message stops at "there is"
    // because what follows depends on the machine's devices.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "tovra-render: give the poses: --orbit N or --poses FILE"},
        {"--orbit 0", 2, "tovra-render: --orbit \"0\" is not a whole number from 1 to 1000000"},
        {"--orbit 4 --shard 4/4", 2, "tovra-render: --shard \"4/4\" is not i/N with 0 <= i < N"},
        {"--orbit 4 --shard 1", 2, "tovra-render: --shard \"1\" is not i/N with 0 <= i < N"},
        {"--orbit 4 --threads 0", 2,
         "tovra-render: --threads \"0\" is not a whole number from 1 to 256"},
        {"--orbit 4 --size 64", 2, "tovra-render: --size \"\" is not a whole number from 1"},
        {"--orbit 4 --frobnicate 1", 2, "tovra-render: unknown argument \"--frobnicate\""},
        {"--orbit 4 --orbit 5", 2, "tovra-render: give one of --orbit and --poses, once"},
        {"--poses '" + (scratch / "bad.txt").string() + "'", 2,
         "tovra-render: " + (scratch / "bad.txt").string() +
             " line 2: expected six numbers (position x y z, target x y z), found \"0 0 3 0 zero "
             "0\""},
        {"--orbit 2 --device 9 --out '" + (scratch / "none").string() + "'", 1,
         "tovra-render: HeadlessContext: no EGL device 9 (asked in the settings); there is"},
    };
    for (const auto& each : cases) {
        const Outcome run = render(scratch, each.arguments);
        EXPECT_EQ(run.status, each.status) << each.arguments << ": " << run.err;
        // Compared as a beginning, so the tool may print more after it.
        EXPECT_EQ(run.err.rfind(each.message, 0), 0U) << each.arguments << ": " << run.err;
    }
    // The summary is printed also when the rendering fails.
    const Outcome failed =
        render(scratch, "--orbit 2 --device 9 --out '" + (scratch / "none").string() + "'");
    EXPECT_EQ(failed.out.rfind("tovra-render: 0 frames in ", 0), 0U) << failed.out;
}

} // namespace

// The capture example as a process with no display: through the ring of reads in flight and
// with a read each frame it writes the same frames, each its own picture, and reports its speed.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The frames' files of one run of the example into `folder`, in frame order.
std::vector<std::string> capture(const std::filesystem::path& folder, bool sync) {
    std::vector<std::string> command{TOVRA_EXAMPLE_CAPTURE, "--headless", "--frames", "7", "--out",
                                     folder.string()};
    if (sync)
        command.emplace_back("--sync");
    Process::Options options{sourceDir, {}};
    options.environment["DISPLAY"] = std::nullopt;
    Process example(command, options);
    EXPECT_EQ(example.wait(120s), std::optional<int>(0)) << example.err();
    EXPECT_EQ(example.err(), "");
    const std::vector<std::string> out = lines(example.out());
    EXPECT_EQ(out.size(), 1U) << example.out();
    const std::regex summary(
        R"(Captured 7 frames of 1200 x 720 \((a ring of 3 reads in flight|read\(\) each frame)\) in \d+\.\d\d s: \d+\.\d frames per second\.)");
    EXPECT_TRUE(!out.empty() && std::regex_match(out.back(), summary)) << example.out();
    std::vector<std::string> frames;
    for (int frame = 0; frame < 7; ++frame)
        frames.push_back(contents(folder / ("frame-00" + std::to_string(frame) + ".png")));
    return frames;
}

TEST(ExampleCapture, TheRingWritesTheFramesAReadEachFrameWrites) {
    const tovra::test::TempDir ring;
    const tovra::test::TempDir sync;
    const std::vector<std::string> pipelined = capture(ring.path(), false);
    const std::vector<std::string> waited = capture(sync.path(), true);
    EXPECT_EQ(pipelined, waited);
    for (std::size_t frame = 0; frame < pipelined.size(); ++frame) {
        EXPECT_GT(pipelined[frame].size(), 1000U) << frame;
        if (frame > 0) {
            EXPECT_NE(pipelined[frame], pipelined[frame - 1]) << frame;
        }
    }
}

// Installed, the example finds its shaders in <prefix>/share/tovra from any folder, and a
// relative --out and --png go into the folder it was started in, nothing under the prefix.
TEST(ExampleCapture, InstalledItRunsFromAnyFolderAndWritesThere) {
    const tovra::test::TempDir dir;
    const std::filesystem::path shared = dir.path() / "prefix" / "share" / "tovra";
    std::filesystem::create_directories(shared / "examples");
    std::filesystem::create_directories(dir.path() / "prefix" / "bin");
    std::filesystem::create_directories(dir.path() / "work");
    std::filesystem::copy(sourceDir / "assets", shared / "assets",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(sourceDir / "examples" / "assets", shared / "examples" / "assets",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path installed = dir.path() / "prefix" / "bin" / "tovra-example-capture";
    std::filesystem::copy_file(TOVRA_EXAMPLE_CAPTURE, installed);
    Process::Options inWork{dir.path() / "work", {}};
    inWork.environment["DISPLAY"] = std::nullopt;
    Process run({installed.string(), "--frames", "2", "--out", "frames", "--png", "last.png"},
                inWork);
    ASSERT_EQ(run.wait(120s), std::optional<int>(0)) << run.err();
    EXPECT_EQ(run.err(), "");
    for (const char* written : {"frames/frame-000.png", "frames/frame-001.png", "last.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "work" / written)) << written;
        EXPECT_FALSE(std::filesystem::exists(shared / written)) << written;
    }
    EXPECT_EQ(contents(dir.path() / "work" / "last.png"),
              contents(dir.path() / "work" / "frames" / "frame-001.png"));
}

} // namespace

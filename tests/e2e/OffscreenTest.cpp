// tovra-offscreen: with no display server at all it writes the picture the demo's window
// shows, as scripts/run-demo.sh saves it.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "HeldFrame.hpp"
#include "Process.hpp"
#include "xwindow.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::Process;

// Working directory for the runs that need assets/ beside them, as the demo and the offscreen
// program both do here.
const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

/// No display of any kind: the program must not need one.
Process::Options withoutDisplay(const std::filesystem::path& directory) {
    // The child's environment differs from the test's own in these two entries, which get no
    // value.
    return {directory, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}};
}

struct OffscreenRun {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs the program to its end and gathers all it left behind; the callers judge the result, so a
// failed run is not an error here.
OffscreenRun runOffscreen(const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory) {
    std::vector<std::string> command{TOVRA_OFFSCREEN};
    // The program's path has to stay first, with the caller's arguments after it in their order.
    command.insert(command.end(), arguments.begin(), arguments.end());
    Process program(command, withoutDisplay(directory));
    OffscreenRun run;
    // The wait comes before the output is read, so that the texts are those of a finished run.
    run.status = program.wait(120s);
    run.out = program.out();
    run.err = program.err();
    return run;
}

// The demo's window, photographed and saved as run-demo.sh does (tovra-xwin shot), against the
// file tovra-offscreen writes: every channel of every pixel within 2.
TEST(Offscreen, WritesWhatTheDemoWindowShows) {
    const tovra::test::TempDir dir;
    const OffscreenRun run = runOffscreen({"--out", (dir / "offscreen.png").string()}, sourceDir);
    // An assertion rather than an expectation: without a finished run there is no picture worth
    // loading below.
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    EXPECT_EQ(run.err, "");

    // 30 frames lies within the 20 to 999 that runHeld asks for, so its reader can be gone before
    // the last frame.
    const tovra::test::HeldRun demo = tovra::test::runHeld({TOVRA_DEMO}, sourceDir, "Scene", 30);
    ASSERT_EQ(demo.status, std::optional<int>(0)) << demo.err;
    // The photograph goes through a PNG file and back, so both pictures are loaded by the same
    // code with the same arguments and their rows come in the same order.
    ASSERT_TRUE(tovra::xwin::writePng((dir / "tovra-demo.png").string(), demo.shot));

    tovra::TextureBuffer offscreen;
    offscreen.load(dir / "offscreen.png", false);
    tovra::TextureBuffer window;
    window.load(dir / "tovra-demo.png", false);
    // The loops below index with a fixed 1200 x 720, so any other size must stop the test here,
    // before they read past the end of a picture.
    ASSERT_EQ(offscreen.width(), 1200u);
    ASSERT_EQ(offscreen.height(), 720u);
    ASSERT_EQ(window.width(), 1200u);
    ASSERT_EQ(window.height(), 720u);
    // The two files may differ in having an alpha channel, so each gets its own stride: channel 2
    // of pixel 10 is at byte 42 with four channels and at byte 32 with three.
    const std::size_t offscreenChannels = offscreen.format() == GL_RGBA ? 4 : 3;
    const std::size_t windowChannels = window.format() == GL_RGBA ? 4 : 3;
    int worst = 0;
    std::size_t beyond = 0;
    std::string first;
    for (std::size_t pixel = 0; pixel < std::size_t{1200} * 720; ++pixel)
        for (std::size_t c = 0; c < 3; ++c) {
            // The subtraction is done in int, so 10 - 13 gives -3 and a difference of 3 instead of
            // wrapping round.
            const int difference = std::abs(offscreen.data_ptr()[pixel * offscreenChannels + c] -
                                            window.data_ptr()[pixel * windowChannels + c]);
            worst = std::max(worst, difference);
            // The count rises only for differences above 2, and the old value is 0 just once, so
            // the first such place is kept. Pixel 2500 is reported as (100, 2), since 2500 = 2 *
            // 1200 + 100.
            if (difference > 2 && beyond++ == 0)
                // Appended to, not prepended: GCC 12 at -O3 warns wrongly of the latter.
                first = std::string("(").append(std::to_string(pixel % 1200)) + ", " +
                        std::to_string(pixel / 1200) + ")";
        }
    // One check after the loops gives a single message with the first place and the worst
    // difference, rather than one for each channel.
    EXPECT_EQ(beyond, 0u) << "first at " << first << ", largest difference " << worst;
    // Opaque throughout, as the window is.
    if (offscreenChannels == 4) {
        std::size_t translucent = 0;
        for (std::size_t pixel = 0; pixel < std::size_t{1200} * 720; ++pixel)
            translucent += offscreen.data_ptr()[pixel * 4 + 3] != 255 ? 1 : 0;
        EXPECT_EQ(translucent, 0u);
    }
}

// By default the picture goes into the folder the program was started in, and it says where:
// run from a folder holding assets/ (the project root), and, installed, from any folder, with
// the assets found in <prefix>/share/tovra and nothing written under the prefix.
TEST(Offscreen, WritesIntoTheCurrentFolderByDefault) {
    // Both layouts get a fresh temporary folder, so a picture from the first round cannot satisfy
    // the second.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed, run from another folder" : "run beside assets/");
        const tovra::test::TempDir dir;
        const std::filesystem::path prefix = dir / "prefix";
        const std::filesystem::path assets =
            installed ? prefix / "share" / "tovra" / "assets" : dir / "assets";
        // The recursive copy makes the last folder but not missing ones above it, so share/tovra
        // has to exist first.
        std::filesystem::create_directories(assets.parent_path());
        std::filesystem::copy(sourceDir / "assets", assets,
                              std::filesystem::copy_options::recursive);
        std::filesystem::path program = TOVRA_OFFSCREEN;
        if (installed) {
            std::filesystem::create_directories(prefix / "bin");
            // The program is copied under the prefix so that its own location is <prefix>/bin, two
            // folders away from share/tovra.
            std::filesystem::copy_file(program, prefix / "bin" / "tovra-offscreen");
            program = prefix / "bin" / "tovra-offscreen";
        }
        // The work folder lies beside the prefix and holds no assets/, so the installed run cannot
        // find them in its current folder.
        const std::filesystem::path here = installed ? dir / "work" : dir.path();
        std::filesystem::create_directories(here);
        Process run({program.string()}, withoutDisplay(here));
        ASSERT_EQ(run.wait(120s), std::optional<int>(0)) << run.err();
        const std::filesystem::path written = here / "offscreen.png";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; what follows "720, " is left open.
        EXPECT_EQ(run.out().rfind("Wrote " + written.string() + " (1200 x 720, ", 0), 0u)
            << run.out();
        tovra::TextureBuffer picture;
        picture.load(written, false);
        EXPECT_EQ(picture.width(), 1200u);
        EXPECT_EQ(picture.height(), 720u);
        if (installed) {
            // The copied assets bring their own PNG files in folders named textures, which are let
            // through; any other PNG under the prefix fails the test.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix))
                EXPECT_FALSE(entry.is_regular_file() && entry.path().extension() == ".png" &&
                             entry.path().parent_path().filename() != "textures")
                    << entry.path();
        }
    }
}

// Failures: a message on standard error and a status other than 0, no file.
TEST(Offscreen, ReportsWhatWentWrong) {
    // Shared by all the cases and never written to by the test itself, which is what lets the last
    // check expect it empty.
    const tovra::test::TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // The folder the program starts in; the case without assets uses the empty temporary one.
        std::filesystem::path directory;
        int status;
        std::string err;
    } cases[] = {
        {"unknown argument",
         {"--size", "9"},
         sourceDir,
         2,
         "tovra-offscreen: unknown argument \"--size\"\n"
         "usage: tovra-offscreen [--out FILE]\n"
         "Draws the demo's scene with no display and writes it to FILE\n"
         "(default offscreen.png in the current folder; .png, .bmp, .tga,\n"
         ".jpg or .jpeg).\n"},
        {"unwritable place",
         {"--out", (dir / "missing" / "x.png").string()},
         sourceDir,
         1,
         "tovra-offscreen: Cannot save file \"" + (dir / "missing" / "x.png").string() +
             "\": cannot create a file beside it (No such file or directory).\n"},
        {"no assets",
         {"--out", (dir / "x.png").string()},
         dir.path(),
         1,
         "tovra-offscreen: Cannot load file : \"assets/textures/Brass_Warden_Armored.png\"\n"},
    };
    for (const auto& [name, arguments, directory, status, err] : cases) {
        SCOPED_TRACE(name);
        const OffscreenRun run = runOffscreen(arguments, directory);
        EXPECT_EQ(run.status, std::optional<int>(status));
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out, "");
    }
    // Catches a picture, a leftover partial file, and a "missing" folder created on the way to the
    // unwritable place.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace

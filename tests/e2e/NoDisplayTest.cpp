// The windowed programs with no display at all: exit status 1 and one line on standard error
// that says so and how to run them (a virtual X server, or --headless where they have it).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Process.hpp"

namespace {

using namespace std::chrono_literals;

// The programs start from the root of the source tree; the path comes from a macro the build must
// define.
const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

// Each program runs as a separate process, and its exact output is compared, so a change to a
// message or its line end must be made here too.
TEST(NoDisplay, EachWindowedProgramSaysHowToRunItAndExitsWithOne) {
    const struct {
        const char* program;
        // The whole text is kept for each program rather than built from its name, since the first
        // message has no name in front and the last two add a --headless hint.
        std::string err;
    } cases[] = {
        {TOVRA_EXAMPLE_README, "No display for the window: run it under xvfb-run -a\n"},
        {TOVRA_EXAMPLE_CUBE, "tovra-example-cube: no display to open a window on (DISPLAY is "
                             "not set); run it under a virtual X server: xvfb-run -a "
                             "tovra-example-cube\n"},
        {TOVRA_EXAMPLE_LIGHTS, "tovra-example-lights: no display to open a window on (DISPLAY "
                               "is not set); run it under a virtual X server: xvfb-run -a "
                               "tovra-example-lights\n"},
        {TOVRA_EXAMPLE_POSTPROCESS,
         "tovra-example-postprocess: no display to open a window on (DISPLAY is not set); run "
         "it under a virtual X server: xvfb-run -a tovra-example-postprocess\n"},
        {TOVRA_EXAMPLE_RELOAD, "tovra-example-reload: no display to open a window on (DISPLAY "
                               "is not set); run it under a virtual X server: xvfb-run -a "
                               "tovra-example-reload\n"},
        {TOVRA_EXAMPLE_INSTANCED,
         "tovra-example-instanced: no display to open a window on (DISPLAY is not set); run it "
         "under a virtual X server: xvfb-run -a tovra-example-instanced, or with no display at "
         "all: tovra-example-instanced --headless\n"},
        {TOVRA_EXAMPLE_TARGETS,
         "tovra-example-targets: no display to open a window on (DISPLAY is not set); run it "
         "under a virtual X server: xvfb-run -a tovra-example-targets, or with no display at "
         "all: tovra-example-targets --headless\n"},
    };
    for (const auto& [program, err] : cases) {
        SCOPED_TRACE(program);
        // A window can be reached through X11 or Wayland, so neither variable gets a value;
        // withholding DISPLAY alone could still leave a Wayland session to find.
        tovra::test::Process run(
            {program}, {sourceDir, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
        // Comparing with a filled optional fails on another status and also when there is no
        // status at all.
        EXPECT_EQ(run.wait(60s), std::optional<int>(1));
        EXPECT_EQ(run.err(), err);
        EXPECT_EQ(run.out(), "");
    }
}

} // namespace

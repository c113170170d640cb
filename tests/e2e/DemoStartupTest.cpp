// The demo as its users meet it: a process with two streams and an exit status.
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "Process.hpp"
#include "VirtualDisplay.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

// Takes the options by value and sets the working directory itself, so a case varies only the
// environment.
Process startDemo(Process::Options options = {}) {
    options.workingDirectory = TOVRA_SOURCE_DIR;
    return Process({TOVRA_DEMO}, options);
}

struct FailedStart {
    const char* name;
    // A variable mapped to nullopt is taken out of the demo's environment; one mapped to a text is
    // set to it.
    std::map<std::string, std::optional<std::string>> environment;
    bool withoutGlx;
    const char* out;
    const char* err;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const FailedStart& run, std::ostream* out) {
    *out << run.name;
}

class DemoFailedStart : public ::testing::TestWithParam<FailedStart> {};

TEST_P(DemoFailedStart, ReportsAndExitsWithOne) {
    const FailedStart& run = GetParam();
    Process::Options options;
    options.environment = run.environment;
    // Declared before the demo, so it is destroyed after it and the server outlives the process
    // using it.
    std::optional<tovra::test::VirtualDisplay> bare;
    if (run.withoutGlx) {
        bare.emplace(std::vector<std::string>{"-extension", "GLX"});
        ASSERT_FALSE(bare->name().empty()) << "could not start Xvfb";
        // Set after the case's environment is copied, so the bare server's display wins.
        options.environment["DISPLAY"] = bare->name();
    }
    Process demo = startDemo(options);
    const auto status = demo.wait(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(demo.out(), run.out);
    EXPECT_EQ(demo.err(), run.err);
}

// The cases fail at successive steps: GLFW's start, the window, then the loading of GL. Only the
// last gets as far as "GLFW Inited". The names become parts of test names, so they have to be
// unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Failures, DemoFailedStart,
    ::testing::Values(FailedStart{"NoDisplay",
                                  {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                                  false,
                                  "",
                                  "GLFW : GLFW Init Error\n"
                                  "tovra-demo: no display to open the window on (DISPLAY is not "
                                  "set); run it under a virtual X server: xvfb-run -a tovra-demo, "
                                  "or scripts/run-demo.sh\n"},
                      FailedStart{"NoGlx", {}, true, "", "GLFW : Window Init Error\n"},
                      FailedStart{"GlOneZero",
                                  {{"MESA_GL_VERSION_OVERRIDE", "1.0"}},
                                  false,
                                  "GLFW Inited\n",
                                  "Failed to initialize GLAD\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

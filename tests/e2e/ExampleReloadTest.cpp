// The reload example as a process: it draws, takes an edited shader while it runs, keeps
// drawing through a broken edit, and its GL objects carry their labels in a trace (as do the
// cube example's).
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Files.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

/// The labels given with glObjectLabel in a trace of `program`, run for `frames` frames, as
/// "<identifier> <label>".
std::vector<std::string>
tracedLabels(const std::string& program, int frames,
             const std::map<std::string, std::optional<std::string>>& extra = {}) {
    const tovra::test::TempDir dir;
    const auto trace = (dir / "run.trace").string();
    Process::Options options{sourceDir, extra};
    options.environment["LD_PRELOAD"] = TOVRA_FRAME_HOOK;
    options.environment["TOVRA_CLOSE_AFTER"] = std::to_string(frames);
    Process run({"/usr/bin/apitrace", "trace", "-o", trace, program}, options);
    EXPECT_EQ(run.wait(120s), std::optional<int>(0)) << run.err();
    Process dump({"/usr/bin/apitrace", "dump", "--color=never", trace}, {".", {}});
    EXPECT_EQ(dump.wait(120s), std::optional<int>(0)) << dump.err();
    std::vector<std::string> labels;
    const std::regex call(
        R"re(glObjectLabel\(identifier = (GL_\w+), name = \d+, length = \d+, label = "([^"]*)"\))re");
    for (const std::string& line : tovra::test::lines(dump.out())) {
        std::smatch match;
        if (std::regex_search(line, match, call))
            labels.push_back(std::string(match[1]) + " " + std::string(match[2]));
    }
    return labels;
}

TEST(ExampleLabels, VisibleInATraceOfTheReloadExample) {
    EXPECT_EQ(tracedLabels(TOVRA_EXAMPLE_RELOAD, 3),
              (std::vector<std::string>{"GL_VERTEX_ARRAY quad", "GL_BUFFER quad corners",
                                        "GL_PROGRAM reload program"}));
}

TEST(ExampleLabels, VisibleInATraceOfTheCubeExample) {
    EXPECT_EQ(tracedLabels(TOVRA_EXAMPLE_CUBE, 3, {{"TOVRA_GL_DEBUG", "1"}}),
              (std::vector<std::string>{"GL_VERTEX_ARRAY cube", "GL_BUFFER cube corners",
                                        "GL_BUFFER cube triangles", "GL_VERTEX_ARRAY screen quad",
                                        "GL_BUFFER screen corners", "GL_TEXTURE picture",
                                        "GL_PROGRAM cube program", "GL_PROGRAM screen program"}));
}

/// Rewrites `file` with a modification time one second later than it had.
void edit(const std::filesystem::path& file, const std::string& text) {
    const auto before = std::filesystem::last_write_time(file);
    tovra::test::writeFile(file, text);
    std::filesystem::last_write_time(file, before + 1s);
}

TEST(ExampleReload, TakesEditsWhileRunningAndKeepsDrawingThroughABrokenOne) {
    const tovra::test::TempDir dir;
    const auto fragment = dir / "live.frag";
    const std::string header = "#version 330 core\n#include \"palette.glsl\"\nin vec2 place;\n"
                               "uniform float uTime;\nout vec4 fragmentColour;\n";
    tovra::test::writeFile(dir / "palette.glsl",
                           "vec3 palette(float t) {\n    return vec3(t);\n}\n");
    tovra::test::writeFile(
        fragment, header + "void main() { fragmentColour = vec4(palette(place.x), 1.0); }\n");

    Process run({TOVRA_EXAMPLE_RELOAD, fragment.string()},
                {sourceDir, {{"LD_PRELOAD", TOVRA_FRAME_HOOK}, {"TOVRA_CLOSE_AFTER", "100000"}}});
    ASSERT_TRUE(run.waitForOutput("Drawing " + fragment.string(), 60s)) << run.out() << run.err();

    // An error in the included file is reported there, and the old program goes on.
    edit(dir / "palette.glsl", "vec3 palette(float t) {\n    return undeclared_colour;\n}\n");
    edit(fragment, header + "void main() { fragmentColour = vec4(palette(place.y), 1.0); }\n");
    const std::string where = (dir / "palette.glsl").string() + ":2:";
    ASSERT_TRUE(run.waitForOutput(where, 60s)) << run.out() << run.err();
    EXPECT_NE(run.out().find("Kept the running program:\n" + where), std::string::npos)
        << run.out();

    edit(dir / "palette.glsl", "vec3 palette(float t) {\n    return vec3(1.0 - t);\n}\n");
    edit(fragment, header + "void main() { fragmentColour = vec4(palette(place.y), 1.0); }\n");
    ASSERT_TRUE(run.waitForOutput("Reloaded " + fragment.string(), 60s)) << run.out() << run.err();
    kill(run.pid(), SIGTERM);
    (void)run.wait(30s);
    // The debug context's compiler messages of the broken edit went to the standard error,
    // one line each.
    EXPECT_NE(run.err().find("GL shader-compiler error high "), std::string::npos) << run.err();
    for (const std::string& line : tovra::test::lines(run.err()))
        EXPECT_EQ(line.rfind("GL shader-compiler error high ", 0), 0U) << line;
}

} // namespace

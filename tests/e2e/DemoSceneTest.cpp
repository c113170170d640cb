// What the demo draws, which GL calls make a frame, and how it fails on bad assets.
#include <gtest/gtest.h>

#include "Files.hpp"
#include "Process.hpp"
#include "xwindow.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <stb/stb_image.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

// Also the working directory of the normal runs, because the demo opens its assets by paths
// relative to where it starts.
const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;
const std::filesystem::path imageFile = "assets/textures/Brass_Warden_Armored.png";

// The order counts, and two failure tests rely on it: one expects the first five lines, the other
// all but the last.
const std::vector<std::string> normalOutput = {
    "GLFW Inited", "Glew Inited",         "Viewport",         "VBO", "VBO - FBO", "Shader - FBO",
    "Shader",      "Render Loop Begin !", "Render Loop End !"};

/// Runs the demo from `directory` until it has drawn for a while, then closes its window.
struct ClosedRun {
    // What waiting for the exit gave; it can be empty, so a test checks for a value before it
    // reads the status.
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Waits for the line that opens the render loop before looking for the window. If that line does
// not come, the window steps are skipped and the exit status and both streams are still collected,
// so the caller sees why the run failed.
ClosedRun runAndClose(const std::filesystem::path& directory,
                      const std::vector<std::string>& prefix = {},
                      std::chrono::milliseconds drawing = 300ms,
                      tovra::xwin::Image* shot = nullptr) {
    // The prefix goes in front, so a tool named there gets the demo's path as its last argument.
    std::vector<std::string> command = prefix;
    command.emplace_back(TOVRA_DEMO);
    Process demo(command, {directory, {}});
    ClosedRun run;
    if (demo.waitForOutput("Render Loop Begin !\n", 60s)) {
        tovra::xwin::Connection x;
        const unsigned long window = x.waitFor("Scene", 20s);
        std::this_thread::sleep_for(drawing);
        // The picture has to be taken before the close, while the window still exists.
        if (shot != nullptr)
            *shot = x.capture(window);
        x.close(window);
    }
    // The streams are read after the wait, so they hold what the demo writes while it shuts down,
    // such as its last line.
    run.status = demo.wait(60s);
    run.out = demo.out();
    run.err = demo.err();
    return run;
}

/// A copy of the assets in a fresh directory, to be spoiled by a test.
struct AssetCopy {
    // The assets lie in `assets` below this directory, so a demo started here finds the spoiled
    // copy by its usual relative paths and the source tree stays untouched.
    tovra::test::TempDir dir;
    AssetCopy() {
        std::filesystem::copy(sourceDir / "assets", dir / "assets",
                              std::filesystem::copy_options::recursive);
    }
};

TEST(DemoScene, NormalRunWritesTheNineLines) {
    const ClosedRun run = runAndClose(sourceDir);
    ASSERT_TRUE(run.status.has_value());
    EXPECT_EQ(*run.status, 0);
    EXPECT_EQ(lines(run.out), normalOutput);
    EXPECT_EQ(run.err, "");
}

// The window shows the picture upright, stretched over 1200 × 720, one texel per sample.
TEST(DemoScene, WindowShowsThePictureUpright) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for three channels whatever the file holds, which is why the sizes
    // and offsets below count 3 bytes a pixel. The rows come top first, as in the window.
    stbi_uc* picture = stbi_load((sourceDir / imageFile).c_str(), &width, &height, &channels, 3);
    ASSERT_NE(picture, nullptr);
    std::vector<std::uint8_t> topFirst(picture, picture + width * height * 3);
    stbi_image_free(picture);

    tovra::xwin::Image shot;
    const ClosedRun run = runAndClose(sourceDir, {}, 500ms, &shot);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    // The loops below scale by the size of the shot, so another window size would shift the
    // sampling; the test stops here instead.
    ASSERT_EQ(shot.width, 1200);
    ASSERT_EQ(shot.height, 720);

    // Nearest filtering: window pixel (x, y) shows the texel its centre falls in. Pixels whose
    // centre lies right on a texel edge may show either neighbour.
    const auto candidates = [](double position, int size) {
        // Gives one texel, or two beside an edge. With a picture 2400 wide in a window of 1200,
        // pixel 0 has its centre at 0.5 * 2400 / 1200 = 1.0; the nudges give 0.999, 1.0 and 1.001,
        // so texels 0 and 1 are both accepted. The clamp keeps a nudged position inside the
        // picture.
        std::vector<int> result;
        for (const double nudge : {-1e-3, 0.0, 1e-3}) {
            const int texel =
                std::clamp(static_cast<int>(std::floor(position + nudge)), 0, size - 1);
            if (std::find(result.begin(), result.end(), texel) == result.end())
                result.push_back(texel);
        }
        return result;
    };
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < shot.height; ++y) {
        const auto rows = candidates((y + 0.5) * height / shot.height, height);
        for (int x = 0; x < shot.width; ++x) {
            const auto columns = candidates((x + 0.5) * width / shot.width, width);
            const std::uint8_t* seen = shot.at(x, y);
            bool matched = false;
            for (const int row : rows)
                for (const int column : columns) {
                    const std::uint8_t* texel =
                        topFirst.data() + (static_cast<std::size_t>(row) * width + column) * 3;
                    // All three channels have to agree with the same texel, each within 2 of 255;
                    // channels matched from different candidates do not count.
                    matched = matched || (std::abs(seen[0] - texel[0]) <= 2 &&
                                          std::abs(seen[1] - texel[1]) <= 2 &&
                                          std::abs(seen[2] - texel[2]) <= 2);
                }
            // The increment runs for each unmatched pixel, but only the first finds a count of 0
            // and records its place, so the message stays short when the whole picture is wrong.
            if (!matched && mismatches++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(mismatches, 0) << "first mismatch at window pixel " << first;
}

/// One GL call of a trace dump: its name and its argument text.
struct Call {
    std::string name;
    std::string arguments;
    // Empty for a call without a return value.
    std::string result;
};

std::vector<Call> tracedCalls(const std::string& dump) {
    // A line such as `12 glCreateProgram() = 3` gives the name glCreateProgram, empty arguments
    // and the result 3. Lines of another form are dropped, so they cannot shift the sequence
    // compared later.
    static const std::regex line(R"(^\d+ (\w+)\((.*)\)(?: = (.*))?$)");
    std::vector<Call> calls;
    for (const std::string& text : lines(dump)) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            calls.push_back({match[1], match[2], match[3]});
    }
    return calls;
}

// Returns both streams joined, so a search finds a message whichever stream the tool used. A
// failed exit is recorded with EXPECT, which lets the function still return its text.
std::string runCapture(const std::vector<std::string>& command) {
    Process tool(command, {".", {}});
    EXPECT_EQ(tool.wait(120s), std::optional<int>(0)) << command.front() << ": " << tool.err();
    return tool.out() + tool.err();
}

// Every frame is the clear, the six drawing calls of the scene and the swap, nothing else.
TEST(DemoScene, EachFrameMakesExactlyTheSceneCalls) {
    const tovra::test::TempDir dir;
    const auto trace = (dir / "demo.trace").string();
    constexpr int frameCount = 5;
    // Nothing here closes the window from outside; the frame count goes in through the
    // environment, and the checks below expect exactly that many frames.
    Process demo(
        {"/usr/bin/apitrace", "trace", "-o", trace, TOVRA_DEMO},
        {sourceDir,
         {{"LD_PRELOAD", TOVRA_FRAME_HOOK}, {"TOVRA_CLOSE_AFTER", std::to_string(frameCount)}}});
    ASSERT_EQ(demo.wait(120s), std::optional<int>(0)) << demo.err();
    EXPECT_EQ(lines(demo.out()), normalOutput);

    const std::vector<Call> calls =
        tracedCalls(runCapture({"/usr/bin/apitrace", "dump", "-v", "--color=never", trace}));

    // The names a frame should use, taken from the construction calls, which end with the
    // second program's link.
    std::vector<std::string> arrays;
    std::vector<std::string> programs;
    std::string imageTexture;
    std::string boundTexture;
    std::string samplerLocation;
    std::size_t constructed = 0;
    // Follows GL's state in call order: the first glTexImage2D belongs to the texture bound last
    // before it. The tests for two programs keep out the first program's link and uniforms, and
    // the name is searched without its closing quote so that "uSamp[0]" matches too.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        std::smatch match;
        if (call.name == "glGenVertexArrays" &&
            std::regex_search(call.arguments, match, std::regex(R"(arrays = &(\d+))")))
            arrays.push_back(match[1]);
        else if (call.name == "glCreateProgram")
            programs.push_back(call.result);
        else if (call.name == "glBindTexture" &&
                 std::regex_search(call.arguments, match, std::regex(R"(texture = (\d+))")))
            boundTexture = match[1];
        else if (call.name == "glTexImage2D" && imageTexture.empty())
            imageTexture = boundTexture;
        else if (call.name == "glGetUniformLocation" && programs.size() == 2 &&
                 call.arguments.find("\"uSamp") != std::string::npos)
            samplerLocation = call.result;
        else if (call.name == "glLinkProgram" && programs.size() == 2)
            constructed = i;
    }
    // The expected frame indexes `arrays[2]` and `programs[1]`, so the counts must hold first. A
    // `constructed` of 0 means that no link of a second program was seen.
    ASSERT_EQ(arrays.size(), 3u);
    ASSERT_EQ(programs.size(), 2u);
    ASSERT_FALSE(imageTexture.empty());
    ASSERT_FALSE(samplerLocation.empty());
    ASSERT_NE(constructed, 0u);

    // The argument texts are compared whole, so they have to be spelled as the dump prints them,
    // down to the order of the mask bits.
    const std::vector<std::pair<std::string, std::string>> frame = {
        {"glClear", "mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT"},
        {"glBindFramebuffer", "target = GL_FRAMEBUFFER, framebuffer = 0"},
        {"glBindVertexArray", "array = " + arrays[2]},
        {"glActiveTexture", "texture = GL_TEXTURE0"},
        {"glBindTexture", "target = GL_TEXTURE_2D, texture = " + imageTexture},
        {"glUseProgram", "program = " + programs[1]},
        {"glUniform1iv", "location = " + samplerLocation + ", count = 2, value = {0, 1}"},
        {"glDrawArrays", "mode = GL_TRIANGLES, first = 0, count = 6"},
        {"glXSwapBuffers", ""},
    };
    std::size_t i = constructed + 1;
    // The uniform table is read right after the link; the first frame starts with the clear.
    while (i < calls.size() && calls[i].name != "glClear")
        ++i;
    // The index runs on from frame to frame without a new search for the clear, so an extra call
    // inside or between frames meets the wrong expected name and fails.
    for (int number = 0; number < frameCount; ++number) {
        for (const auto& [name, arguments] : frame) {
            ASSERT_LT(i, calls.size()) << "frame " << number << " is cut short";
            ASSERT_EQ(calls[i].name, name) << "frame " << number;
            // The swap's arguments are left unchecked; they name the display and drawable, which
            // belong to the run.
            if (!arguments.empty()) {
                ASSERT_EQ(calls[i].arguments, arguments) << "frame " << number;
            }
            ++i;
        }
    }
    // After the last frame only the scene's destruction remains.
    for (; i < calls.size(); ++i) {
        // One frame too many would show up here as another draw or swap.
        EXPECT_NE(calls[i].name, "glDrawArrays");
        EXPECT_NE(calls[i].name, "glXSwapBuffers");
    }

    // Replaying checks glGetError after every call: no call of the run may raise an error.
    const std::string replay = runCapture({"/usr/bin/glretrace", trace});
    EXPECT_EQ(replay.find("glGetError"), std::string::npos) << replay;
}

TEST(DemoScene, MissingShaderEndsTheRunAfterTheBuffers) {
    const AssetCopy copy;
    // The buffers are made before this shader is opened, so the output has to stop after "VBO -
    // FBO".
    std::filesystem::remove(copy.dir / "assets/shaders/Basic.vert");
    Process demo({TOVRA_DEMO}, {copy.dir.path(), {}});
    ASSERT_EQ(demo.wait(60s), std::optional<int>(1));
    const std::vector<std::string> expected = {"GLFW Inited", "Glew Inited", "Viewport", "VBO",
                                               "VBO - FBO"};
    EXPECT_EQ(lines(demo.out()), expected);
    EXPECT_EQ(demo.err(), "Can't open : assets/shaders/Basic.vert\n");
}

TEST(DemoScene, SamplerNotActiveEndsTheFirstFrame) {
    const AssetCopy copy;
    // The sampler is still declared but no longer read, so the program compiles and links, and the
    // run fails only when a frame sets the uniform.
    tovra::test::writeFile(copy.dir / "assets/shaders/Texture.frag",
                           "#version 330 core\n"
                           "uniform sampler2D uSamp[2];\n"
                           "out vec4 colour;\n"
                           "void main() { colour = vec4(1.0); }\n");
    Process demo({TOVRA_DEMO}, {copy.dir.path(), {}});
    ASSERT_EQ(demo.wait(60s), std::optional<int>(1));
    // Leaves out "Render Loop End !" alone: the loop has begun, and the error ends the run before
    // that line.
    std::vector<std::string> expected(normalOutput.begin(), normalOutput.end() - 1);
    EXPECT_EQ(lines(demo.out()), expected);
    // The error names the uniform, the program's files and why the name has no location.
    EXPECT_EQ(demo.err(), "Program 4 (assets/shaders/Texture.vert, assets/shaders/Texture.frag) "
                          "has no active uniform \"uSamp\": it is declared in "
                          "assets/shaders/Texture.frag but not active (the compiler removed it "
                          "as unused)\n");
}

} // namespace

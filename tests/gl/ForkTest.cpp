#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

#include "GLContext.hpp"

namespace {

using tovra::HeadlessContext;

/// Runs `child` in a forked child and returns what it wrote, with "exit N" appended when it
/// ended otherwise than with status 0. The child ends by _exit, running none of the parent's
/// handlers; should it hang, an alarm ends it (and the test fails) instead of the whole suite.
template <typename Child>
std::string inAChild(Child child) {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(120);
        close(ends[0]);
        std::string said;
        try {
            said = child();
        } catch (const std::exception& error) {
            said = std::string("threw ") + error.what();
        }
        const ssize_t written = write(ends[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 3);
    }
    close(ends[1]);
    std::string out;
    std::array<char, 512> chunk{};
    for (ssize_t got = 0; (got = read(ends[0], chunk.data(), chunk.size())) > 0;)
        out.append(chunk.data(), static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " exit " + std::to_string(status);
    return out;
}

/// Clears a 4 × 4 target to (10, 20, 30, 255) and reads its first pixel back, "10 20 30 255".
std::string clearAndRead() {
    const tovra::FrameBuffer target(4, 4);
    glViewport(0, 0, 4, 4);
    glClearColor(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<std::uint8_t, 64> pixels{};
    glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    return std::to_string(pixels[0]) + " " + std::to_string(pixels[1]) + " " +
           std::to_string(pixels[2]) + " " + std::to_string(pixels[3]);
}

using ForkTest = tovra::test::GLTest;

// The child has the parent's context but not the driver's threads behind it: using it there
// fails at once, in words, where the driver alone would wait forever.
TEST_F(ForkTest, AContextMadeBeforeTheForkFailsInTheChild) {
    const HeadlessContext parent(3, 3);
    const std::string said = inAChild([&parent] {
        std::string what;
        try {
            const tovra::FrameBuffer target(4, 4);
            what = "a frame buffer was made; ";
        } catch (const std::runtime_error& error) {
            what = std::string(error.what()) + "; ";
        }
        try {
            parent.makeCurrent();
            what += "made current";
        } catch (const std::runtime_error& error) {
            what += error.what();
        }
        return what;
    });
    EXPECT_NE(said.find("got no GL name from glGenTextures: no current OpenGL context"),
              std::string::npos)
        << said;
    const std::string process = said.substr(said.find("; ") + 2);
    EXPECT_EQ(process.rfind("HeadlessContext: makeCurrent in process ", 0), 0U) << said;
    EXPECT_NE(process.find(" on a context made in process " + std::to_string(getpid()) +
                           " before a fork: make the child's context after the fork"),
              std::string::npos)
        << said;
    // The parent's context is untouched by the child and its end.
    EXPECT_EQ(clearAndRead(), "10 20 30 255");
}

// The rule's other half: a process that forks before it makes any context, as a worker pool
// does, has a working context on each side. Run in a process of its own, since this one made
// the suite's context before the test began, and a fork of a process whose driver threads are
// running is one the driver does not promise to survive.
TEST_F(ForkTest, AContextMadeAfterTheForkWorks) {
    const std::string command = "env -u DISPLAY '" TOVRA_HEADLESS_PROBE "' fork 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        out += chunk.data();
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out, "child 10 20 30 255\nparent 10 20 30 255\n");
    EXPECT_EQ(clearAndRead(), "10 20 30 255");
}

} // namespace

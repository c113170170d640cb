/*
 * Checks what a context made without a window gives: its version, profile and debug flag, its use
 * by a framebuffer straight away, its errors and its moves. The fixture notes the suite's own
 * context and a buffer made in it before each test, and after the test expects both to be in reach
 * again, so a context that is not released properly fails whichever test made it. Behaviour that
 * depends on environment variables is checked in a child process, through `probe`, which returns
 * the exit status and the printed text for the tests to match.
 */
#include <GL/glew.h>

#include <EGL/egl.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

using tovra::HeadlessContext;
using Profile = tovra::HeadlessContext::Profile;
using tovra::test::messageOf;

// Runs each test between a record of the suite's current context and a check that it is current
// again.
class HeadlessContextTest : public tovra::test::GLTest {
protected:
    // Every test here makes contexts of its own; the suite's must be current again after.
    void SetUp() override {
        suiteContext = eglGetCurrentContext();
        ASSERT_NE(suiteContext, EGL_NO_CONTEXT);
        glGenBuffers(1, &suiteBuffer);
        // A generated name becomes a buffer object only when first bound; without this bind
        // `glIsBuffer` would answer false in `TearDown` even in the right context.
        glBindBuffer(GL_ARRAY_BUFFER, suiteBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Runs after the test body has returned, so the contexts made there as locals are already
    // destroyed and their destructors are part of what is checked.
    void TearDown() override {
        EXPECT_EQ(eglGetCurrentContext(), suiteContext);
        // Equal handles alone would not show that GL calls reach the suite's objects; asking for
        // the buffer does.
        EXPECT_EQ(glIsBuffer(suiteBuffer), GL_TRUE) << "the suite's objects are not reachable";
        glDeleteBuffers(1, &suiteBuffer);
        // The shared checks come last, with the suite's context current and the buffer gone.
        GLTest::TearDown();
    }

    EGLContext suiteContext = EGL_NO_CONTEXT;
    GLuint suiteBuffer = 0;
};

// Asks the context that is current at the call. The result stays 0 if GL refuses the name.
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(HeadlessContextTest, TypeTraits) {
    static_assert(std::is_default_constructible_v<HeadlessContext>);
    static_assert(!std::is_copy_constructible_v<HeadlessContext>);
    static_assert(!std::is_copy_assignable_v<HeadlessContext>);
    static_assert(std::is_nothrow_move_constructible_v<HeadlessContext>);
    static_assert(std::is_nothrow_move_assignable_v<HeadlessContext>);
}

TEST_F(HeadlessContextTest, ReportsWhatGLReports) {
    const HeadlessContext context;
    // Construction makes the new context current, which is what lets the `glGetString` calls below
    // answer for it.
    EXPECT_NE(eglGetCurrentContext(), suiteContext);
    EXPECT_EQ(context.version(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_EQ(context.renderer(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_TRUE(context.platform() == "device" || context.platform() == "surfaceless" ||
                context.platform() == "default")
        << context.platform();
    // The default is the compatibility profile.
    EXPECT_EQ(integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT, 0);
}

TEST_F(HeadlessContextTest, GivesTheVersionProfileAndFlagAsked) {
    {
        // Two numbers alone ask for a core context without the debug flag. The block destroys it
        // before the next one is made.
        const HeadlessContext core(3, 3);
        // Folds the version into one number, 3.3 to 33 and 4.6 to 46, so a driver that gives a
        // newer version than asked passes too.
        EXPECT_GE(integer(GL_MAJOR_VERSION) * 10 + integer(GL_MINOR_VERSION), 33);
        EXPECT_NE(integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT, 0);
        EXPECT_EQ(integer(GL_CONTEXT_FLAGS) & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
    }
    {
        const HeadlessContext debug(4, 3, Profile::COMPATIBILITY, true);
        EXPECT_GE(integer(GL_MAJOR_VERSION) * 10 + integer(GL_MINOR_VERSION), 43);
        EXPECT_NE(integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT, 0);
        EXPECT_NE(integer(GL_CONTEXT_FLAGS) & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
    }
}

// A core context has no default vertex array and no default framebuffer: a target made
// right after construction must still render and read back.
TEST_F(HeadlessContextTest, TovraObjectsWorkRightAfterConstruction) {
    const HeadlessContext context(3, 3);
    tovra::FrameBuffer target(3, 2);
    target.bind();
    glViewport(0, 0, 3, 2);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<unsigned char, 3 * 2 * 4> pixels{};
    // Alignment 1 packs the rows without padding, to match the 3 x 2 x 4 = 24 bytes of the array;
    // the 4 set after the read is GL's initial value.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i], 255);
        // 0.5 x 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of one.
        EXPECT_NEAR(pixels[i + 1], 128, 1);
        EXPECT_EQ(pixels[i + 2], 0);
    }
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

TEST_F(HeadlessContextTest, AVersionNoDriverGivesThrowsAndChangesNothing) {
    const std::string message =
        messageOf<std::runtime_error>([] { const HeadlessContext context(9, 9); });
    EXPECT_NE(message.find("cannot make an OpenGL 9.9 core context"), std::string::npos) << message;
    // The message has to carry EGL's own error name as well as the version asked for.
    EXPECT_NE(message.find("no context (eglCreateContext failed with EGL_"), std::string::npos)
        << message;
    // The constructor threw, so no destructor ran for the object; it must itself have left the
    // suite's context current.
    EXPECT_EQ(eglGetCurrentContext(), suiteContext);
}

TEST_F(HeadlessContextTest, ANegativeVersionIsInvalid) {
    // The type tells a senseless request, `std::invalid_argument`, from one the driver cannot
    // meet, which is a `std::runtime_error` above.
    const std::string message =
        messageOf<std::invalid_argument>([] { const HeadlessContext context(-1, 0); });
    EXPECT_EQ(message, "HeadlessContext: no such version as -1.0");
}

TEST_F(HeadlessContextTest, MovesKeepOneOwner) {
    HeadlessContext first;
    const EGLContext made = eglGetCurrentContext();
    const std::string version = first.version();

    // Moving hands the EGL context over without changing which one is current; the source then
    // owns nothing and refuses to be made current.
    HeadlessContext second(std::move(first));
    EXPECT_EQ(second.version(), version);
    EXPECT_EQ(eglGetCurrentContext(), made);
    EXPECT_THROW(first.makeCurrent(), std::runtime_error); // NOLINT(bugprone-use-after-move)

    // This makes a second context and leaves it current, so the assignment below has to release a
    // context while it is in use.
    HeadlessContext third(3, 3);
    third = std::move(second); // releases the 3.3 context, which was current
    EXPECT_EQ(third.version(), version);
    third.makeCurrent();
    EXPECT_EQ(eglGetCurrentContext(), made);
}

/// Runs the probe program under `environment` (shell assignments); its output and status.
std::pair<int, std::string> probe(const std::string& environment, const std::string& arguments) {
    // The variables are set for the child only, so the suite's own EGL is not touched.
    // `environment` is left unquoted for the shell to split into assignments, while the program's
    // path is quoted in case it holds spaces. The error stream is dropped: tests see standard
    // output alone.
    const std::string command = "env -u DISPLAY " + environment + " '" TOVRA_HEADLESS_PROBE "' " +
                                arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, "popen failed"};
    std::string out;
    std::array<char, 256> chunk{};
    // `fgets` gives at most 255 characters at a time; a longer line arrives in pieces that the
    // appends join again.
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        out += chunk.data();
    const int status = pclose(pipe);
    // The wait status is decoded to the exit code, and a command ended by a signal gives -1, which
    // equals no status the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(HeadlessContextTest, NeedsNoDisplayServer) {
    // `probe` takes DISPLAY out of the environment, so no X server can be found through it.
    const auto [status, out] = probe("", "3 3 core");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Core Profile"), std::string::npos) << out;
}

TEST_F(HeadlessContextTest, NoEGLDriverIsNamed) {
    // The EGL loader reads its list of drivers from this variable; a file that does not exist
    // leaves it with none.
    const auto [status, out] = probe("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json", "");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("HeadlessContext: cannot make an OpenGL default context: no EGL driver "
                       "answers"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("default: no display (eglGetDisplay(EGL_DEFAULT_DISPLAY) failed with "),
              std::string::npos)
        << out;
}

// EGL_PLATFORM chooses the platform of eglGetDisplay only; the platforms asked by name are
// not affected, so a nonsense value changes nothing.
TEST_F(HeadlessContextTest, ANonsensePlatformVariableDoesNotMatter) {
    const auto [status, out] = probe("EGL_PLATFORM=nonsense", "");
    EXPECT_EQ(status, 0) << out;
}

// TOVRA_EGL_DEVICE chooses the device of every constructor; what it names must exist and be an
// index, with no fall-back to another display.
TEST_F(HeadlessContextTest, TheDeviceVariableIsHonouredOrRefused) {
    // `output` is the start of what the probe prints. For the empty value it is empty and matches
    // anything, so there only the exit status is checked. "1x" shows that a number with something
    // after it is refused, not read as 1.
    const struct {
        const char* value;
        int status;
        const char* output;
    } cases[] = {
        {"0", 0, "device\n"},
        {"", 0, ""},
        {"7", 1, "HeadlessContext: no EGL device 7 (asked by TOVRA_EGL_DEVICE); there is"},
        {"abc", 1, "HeadlessContext: TOVRA_EGL_DEVICE is \"abc\", not an EGL device index"},
        {"-1", 1, "HeadlessContext: TOVRA_EGL_DEVICE is \"-1\", not an EGL device index"},
        {"1x", 1, "HeadlessContext: TOVRA_EGL_DEVICE is \"1x\", not an EGL device index"},
    };
    for (const auto& each : cases) {
        // The quotes keep the empty value a variable that is set but empty.
        const auto [status, out] = probe(std::string("TOVRA_EGL_DEVICE='") + each.value + "'", "");
        EXPECT_EQ(status, each.status) << each.value << ": " << out;
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(out.rfind(each.output, 0), 0U) << each.value << ": " << out;
    }
}

TEST_F(HeadlessContextTest, AnOverriddenLowVersionIsRefused) {
    // Mesa then claims version 3.1, below the 3.3 asked for, and the context must be refused
    // instead of handed out as too old.
    const auto [status, out] = probe("MESA_GL_VERSION_OVERRIDE=3.1", "3 3 core");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("cannot make an OpenGL 3.3 core context"), std::string::npos) << out;
}

} // namespace

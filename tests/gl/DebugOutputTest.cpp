/*
 * Checks that a debug output owner hands GL's messages to its handler and leaves the context as it
 * found it. Messages are raised by invalid GL calls, by a failing shader or by inserting them as
 * the application, and the handlers mostly gather them in the fixture's `received` for comparison
 * with GL's own log or with exact text. The later tests take a `DebugState` snapshot and the group
 * depth before an owner exists and compare them after it is gone: nested, in any order, after a
 * failed constructor, across contexts and threads. Snapshots read the current context, so the
 * context they were taken in must be current again when they are compared.
 */
#include <EGL/egl.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <tovra/DebugOutput.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/Program.hpp>
#include <tovra/debug_error.hpp>

#include "GLContext.hpp"

namespace {

using tovra::DebugMessage;
using tovra::DebugOutput;

/// A program whose GL name the tests can see.
class Probe : public tovra::Program {
public:
    [[nodiscard]] GLuint name() const { return id; }
};

/// What GL itself logs for `provoke` with debug output on and no callback: the reference the
/// messages handed to a handler are held against.
std::vector<DebugMessage> loggedBy(const std::function<void()>& provoke) {
    // Fetching with null outputs drops one message at a time until the log is empty, so what is
    // read below comes from `provoke` alone.
    while (glGetDebugMessageLog(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) > 0) {
    }
    glEnable(GL_DEBUG_OUTPUT);
    provoke();
    // Turned off whatever it was before, not restored, so this is for tests that start with debug
    // output off.
    glDisable(GL_DEBUG_OUTPUT);
    std::vector<DebugMessage> logged;
    GLint longest = 0;
    glGetIntegerv(GL_MAX_DEBUG_MESSAGE_LENGTH, &longest);
    // Room for the longest message GL can give. With a buffer too small for the next message the
    // fetch returns 0, which would end the loop as if the log were empty.
    std::string text(static_cast<std::size_t>(longest), '\0');
    DebugMessage message;
    GLsizei length = 0;
    while (glGetDebugMessageLog(1, longest, &message.source, &message.type, &message.id,
                                &message.severity, &length, text.data()) > 0) {
        // The length GL reports here counts the closing null: "abc" gives 4, and 3 characters are
        // kept. The test for 0 keeps the subtraction from going to -1, which would turn into a
        // huge size.
        message.text = text.substr(0, static_cast<std::size_t>(length > 0 ? length - 1 : 0));
        logged.push_back(message);
    }
    return logged;
}

// One way to raise a GL error, expected to log exactly one message. The name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct Provoked {
    const char* name;
    std::function<void()> provoke;
};

// googletest finds this by argument lookup when it prints a parameter; without it the raw bytes of
// the struct would be shown.
void PrintTo(const Provoked& sample, std::ostream* out) {
    *out << sample.name;
}

const Provoked provoked[] = {
    {"InvalidEnum",
     [] {
         glEnable(0x7fff);
     }},
    {"NotAProgram",
     [] {
         glUseProgram(0x7fffff);
     }},
    {"InvalidParameter",
     [] {
         GLint value = 0;
         glGetIntegerv(0x7fff, &value);
     }},
};

class DebugOutputTest : public tovra::test::GLTest {
protected:
    /// Collects every message; handed to the owners under test.
    DebugOutput::Handler collect() {
        // The handler keeps a pointer to the fixture, so an owner that uses it must go before the
        // fixture does. Owners that are locals of a test body meet this.
        return [this](const DebugMessage& message) {
            received.push_back(message);
        };
    }

    // The length -1 tells GL that the text ends with a null. A valid insertion gives a message of
    // chosen type, severity and id without setting an error flag, which makes it the probe for who
    // receives messages.
    static void insert(GLenum type, GLenum severity, GLuint id, const char* text) {
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, type, id, severity, -1, text);
    }

    // In order of arrival. With synchronous output the callback runs inside the GL call, so the
    // entries can be checked as soon as that call returns.
    std::vector<DebugMessage> received;
};

class DebugOutputProvoked : public DebugOutputTest,
                            public ::testing::WithParamInterface<Provoked> {};

TEST_F(DebugOutputTest, TypeTraits) {
    // GL holds the owner's address as the callback's user parameter, as the destructor test below
    // checks. A copy or a moved object would live at another address, while GL went on calling the
    // old one.
    static_assert(!std::is_copy_constructible_v<DebugOutput>);
    static_assert(!std::is_copy_assignable_v<DebugOutput>);
    static_assert(!std::is_move_constructible_v<DebugOutput>);
    static_assert(std::is_base_of_v<std::runtime_error, tovra::error::debug_error>);
}

TEST_F(DebugOutputTest, AvailableOnThisContext) {
    EXPECT_TRUE(DebugOutput::Available());
}

TEST_P(DebugOutputProvoked, ReachesTheHandlerAsGLLogsIt) {
    // The reference is taken before the owner exists, because GL logs messages only while no
    // callback is set.
    const std::vector<DebugMessage> expected = loggedBy(GetParam().provoke);
    ASSERT_EQ(expected.size(), 1U);
    // Proves that the sample raises an error and also clears the flag; otherwise the check inside
    // the block could pass on an error left from this first run.
    ASSERT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    {
        const DebugOutput output(collect());
        GetParam().provoke();
        // Handling a message does not swallow the error: the flag is still set, unlike with the
        // throwing handler below.
        EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].type, static_cast<GLenum>(GL_DEBUG_TYPE_ERROR));
    EXPECT_EQ(received[0].type, expected[0].type);
    EXPECT_EQ(received[0].source, expected[0].source);
    EXPECT_EQ(received[0].id, expected[0].id);
    EXPECT_EQ(received[0].severity, expected[0].severity);
    EXPECT_EQ(received[0].text, expected[0].text);
    // None of the samples names a labelled object.
    EXPECT_EQ(received[0].label, "");
}

INSTANTIATE_TEST_SUITE_P(Errors, DebugOutputProvoked, ::testing::ValuesIn(provoked),
                         [](const ::testing::TestParamInfo<Provoked>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DebugOutputTest, AMessageNamingALabelledObjectCarriesItsLabel) {
    Probe program;
    program.label("scene program");
    std::ostringstream lines;
    {
        // Feeds the same message to both sinks, so that the stored label and the printed line can
        // be compared for one event.
        const DebugOutput output([&](const DebugMessage& message) {
            received.push_back(message);
            DebugOutput::StreamHandler(lines)(message);
        });
        // Never linked: GL names the program in its error.
        glUseProgram(program.name());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    }
    ASSERT_EQ(received.size(), 1U);
    EXPECT_NE(received[0].text.find("program " + std::to_string(program.name())), std::string::npos)
        << received[0].text;
    EXPECT_EQ(received[0].label, "scene program");
    // The form is source, type, severity and id, then the text; the object part follows only where
    // there is a label, as the lines in the next test show.
    EXPECT_EQ(lines.str(), "GL api error high " + std::to_string(received[0].id) + ": " +
                               received[0].text + " (object \"scene program\")\n");
}

TEST_F(DebugOutputTest, StreamHandlerWritesOneLinePerMessage) {
    std::ostringstream lines;
    {
        const DebugOutput output(DebugOutput::StreamHandler(lines));
        // The line break inside the text becomes a space and the one at its end is dropped, so
        // "frame\nstart\n" prints as "frame start" and the message stays on one line.
        insert(GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_NOTIFICATION, 42, "frame\nstart\n");
        insert(GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_MEDIUM, 7, "slow path");
    }
    EXPECT_EQ(lines.str(), "GL application marker notification 42: frame start\n"
                           "GL application performance medium 7: slow path\n");
}

TEST_F(DebugOutputTest, ThrowingHandlerThrowsFromTheOffendingCall) {
    std::vector<DebugMessage> others;
    // The handler passed in receives what is not an error; errors are thrown and do not reach it,
    // which the unchanged size of `others` shows further down.
    const DebugOutput output(DebugOutput::ThrowingHandler(
        [&](const DebugMessage& message) { others.push_back(message); }));
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 3, "not an error");
    ASSERT_EQ(others.size(), 1U);
    EXPECT_EQ(others[0].text, "not an error");

    bool after = false;
    try {
        // The callback runs on this thread inside glEnable, because the owner makes output
        // synchronous; that is what lets the exception leave from this very call.
        glEnable(0x7fff);
        after = true;
        FAIL() << "glEnable returned";
    } catch (const tovra::error::debug_error& error) {
        EXPECT_EQ(error.message().type, static_cast<GLenum>(GL_DEBUG_TYPE_ERROR));
        EXPECT_EQ(error.message().source, static_cast<GLenum>(GL_DEBUG_SOURCE_API));
        EXPECT_STREQ(error.what(), "GL_INVALID_ENUM in glEnable(0x7fff)");
    }
    // Shows that control left at the offending call and not at some later one.
    EXPECT_FALSE(after);
    EXPECT_EQ(others.size(), 1U);
    // The exception stands for the error: GL never got to record it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The context goes on working and throwing.
    EXPECT_THROW(glUseProgram(0x7fffff), tovra::error::debug_error);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DebugOutputTest, FiltersSilenceWhatTheySelectUntilTheOwnerGoes) {
    {
        DebugOutput output(collect());
        // Silences messages that come from the API itself, of whatever type and severity. The
        // error flag is set all the same, so glGetError still reports what the handler no longer
        // hears.
        output.filter(GL_DEBUG_SOURCE_API, GL_DONT_CARE, GL_DONT_CARE, false);
        glEnable(0x7fff);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
        insert(GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_NOTIFICATION, 1, "application");
        ASSERT_EQ(received.size(), 1U);
        EXPECT_EQ(received[0].text, "application");

        received.clear();
        // Drops what lies below medium: of the four insertions, notification and low vanish,
        // medium and high arrive.
        output.minimumSeverity(GL_DEBUG_SEVERITY_MEDIUM);
        insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, 2, "notification");
        insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 3, "low");
        insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_MEDIUM, 4, "medium");
        insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, 5, "high");
        ASSERT_EQ(received.size(), 2U);
        EXPECT_EQ(received[0].text, "medium");
        EXPECT_EQ(received[1].text, "high");
    }
    // The selection made through the owner went with it.
    received.clear();
    // A new owner on the same context hears the API error that the old filter silenced and the low
    // message that the old minimum dropped.
    const DebugOutput next(collect());
    glEnable(0x7fff);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    // GL starts with low severity messages disabled, so this arrival also shows that an owner lets
    // them through by default.
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 3, "low");
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0].source, static_cast<GLenum>(GL_DEBUG_SOURCE_API));
    EXPECT_EQ(received[1].text, "low");
}

// GL rejects a severity with a source or type only together with a list of ids, which
// `filter` never passes: Mesa accepts the selection and applies it to that combination alone.
TEST_F(DebugOutputTest, ASeverityWithASourceOrTypeSelectsThatCombination) {
    DebugOutput output(collect());
    // The two selections cross: this one is application and low for any type, the next is marker
    // and high for any source. Of the four messages, id 1 falls to the first and id 3 to the
    // second; id 2 is high but no marker, and id 4 is a marker but only medium.
    output.filter(GL_DEBUG_SOURCE_APPLICATION, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW, false);
    output.filter(GL_DONT_CARE, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH, false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 1, "application low");
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, 2, "application high");
    insert(GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH, 3, "marker high");
    insert(GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_MEDIUM, 4, "marker medium");
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0].text, "application high");
    EXPECT_EQ(received[1].text, "marker medium");
    // A selection that GL had rejected would have come in as an error message of its own.
    for (const DebugMessage& message : received)
        EXPECT_NE(message.type, static_cast<GLenum>(GL_DEBUG_TYPE_ERROR)) << message.text;
}

// Stands for a callback that the application set before any owner. It counts its calls in the int
// registered as user parameter, so that int must not be const and must outlive the registration.
// GL hands the pointer over as const, hence the cast.
void GLAPIENTRY earlierCallback(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*,
                                const void* count) {
    ++*static_cast<int*>(const_cast<void*>(count));
}

// The four values an owner changes and must put back. Message filters and the group depth are not
// part of it.
struct DebugState {
    void* callback = nullptr;
    void* parameter = nullptr;
    GLboolean output = GL_FALSE;
    GLboolean synchronous = GL_FALSE;

    static DebugState Current() {
        DebugState state;
        glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &state.callback);
        glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &state.parameter);
        state.output = glIsEnabled(GL_DEBUG_OUTPUT);
        state.synchronous = glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        return state;
    }
    // Compares member by member, so a callback restored with the wrong parameter counts as a
    // difference.
    bool operator==(const DebugState&) const = default;
};

TEST_F(DebugOutputTest, DestructorRestoresTheCallbackAndStatesBefore) {
    const DebugState untouched = DebugState::Current();
    {
        const DebugOutput output(collect());
        const DebugState installed = DebugState::Current();
        // The handler is reached through the owner's address, so the address identifies which
        // owner is installed.
        EXPECT_EQ(installed.parameter, &output);
        EXPECT_EQ(installed.output, GL_TRUE);
        EXPECT_EQ(installed.synchronous, GL_TRUE);
    }
    EXPECT_EQ(DebugState::Current(), untouched);

    int earlier = 0;
    // A starting state unlike the defaults: callback set, output on, synchronous off. An owner
    // that merely reset everything to the defaults would pass the first half of this test and fail
    // here.
    glDebugMessageCallback(&earlierCallback, &earlier);
    glEnable(GL_DEBUG_OUTPUT);
    glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    const DebugState before = DebugState::Current();
    {
        const DebugOutput outer(collect());
        {
            const DebugOutput inner(collect());
            insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 1, "inner");
        }
        insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 2, "outer");
        // With the inner owner gone, the outer one is installed again, not the callback from
        // before both.
        EXPECT_EQ(DebugState::Current().parameter, &outer);
    }
    EXPECT_EQ(DebugState::Current(), before);
    EXPECT_EQ(received.size(), 2U);
    // An owner takes the place of the earlier callback and does not pass messages on to it.
    EXPECT_EQ(earlier, 0);
    // Synchronous again, so that the earlier callback has run when the insertion returns.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, 3, "earlier");
    EXPECT_EQ(earlier, 1);

    // `earlier` is a local, so GL must drop its address before the test returns.
    glDebugMessageCallback(nullptr, nullptr);
    glDisable(GL_DEBUG_OUTPUT);
    glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
}

// With the caller's groups filling the stack, the owner's own group overflows it: the throwing
// handler throws from the constructor, and GL is left as it was, with no callback to it.
TEST_F(DebugOutputTest, AConstructorThatThrowsLeavesTheStateBefore) {
    const DebugState before = DebugState::Current();
    GLint deepest = 0;
    glGetIntegerv(GL_MAX_DEBUG_GROUP_STACK_DEPTH, &deepest);
    GLint depth = 0;
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    // The reported depth includes the default group, so with a maximum of 64 and a depth of 1
    // there is room for 63 pushes.
    const GLint pushed = deepest - depth;
    for (GLint i = 0; i < pushed; ++i)
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 7, -1, "caller");
    // No destructor runs for an object whose constructor threw, so the constructor itself has to
    // undo the callback and states it had already set.
    EXPECT_THROW(DebugOutput output(DebugOutput::ThrowingHandler()), tovra::error::debug_error);
    EXPECT_EQ(DebugState::Current(), before);
    for (GLint i = 0; i < pushed; ++i)
        glPopDebugGroup();
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    EXPECT_EQ(deepest - depth, pushed);
    // Had the failed constructor popped a group it did not push, the loop above would make one pop
    // too many, and on a stack that started at its default depth GL would record an underflow.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DebugOutputTest, WithoutKhrDebugConstructionSaysSo) {
    // Mesa reads its overrides once, when the process makes its first context: the check runs
    // in a fresh process of this suite (whose context then lacks debug output).
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Set in this process for the child to inherit. The context already current here is not
    // affected, as the overrides were read when it was made.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.2COMPAT", 1);
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_KHR_debug", 1);
    EXPECT_EXIT(
        {
            if (DebugOutput::Available())
                std::exit(2);
            try {
                // The exit codes keep the failures apart: 2 if debug output is reported as
                // available, 3 if construction succeeds, 0 only after the expected exception. Its
                // text goes to standard error, where the death test matches it as a regular
                // expression, hence the escaped parentheses.
                const DebugOutput output;
                std::exit(3);
            } catch (const std::runtime_error& failure) {
                std::cerr << failure.what() << std::endl;
                std::exit(0);
            }
        },
        ::testing::ExitedWithCode(0),
        "Debug output needs OpenGL 4.3 or GL_KHR_debug; this context is OpenGL 4.2 "
        "\\(Compatibility Profile\\) Mesa");
    // Keeps the overrides from processes that later tests start.
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    unsetenv("MESA_EXTENSION_OVERRIDE");
}

TEST_F(DebugOutputTest, OnADebugContextCompilerMessagesArriveToo) {
    // The last argument asks for a debug context, which the flag check below confirms. The new
    // context is current from here on.
    const tovra::HeadlessContext context(3, 3, tovra::HeadlessContext::Profile::CORE, true);
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_NE(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
    {
        const DebugOutput output(collect());
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        // `undeclared_name` fails to compile. A failed compile is no GL error, which is why the
        // test can still end with a check that none is pending.
        const char* text = "#version 330\nvoid main() { undeclared_name = 1.0; }\n";
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glDeleteShader(shader);
    }
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].source, static_cast<GLenum>(GL_DEBUG_SOURCE_SHADER_COMPILER));
    EXPECT_NE(received[0].text.find("undeclared_name"), std::string::npos) << received[0].text;
    EXPECT_NO_GL_ERROR();
}

// An untouched stack reports 1, for the default group, so the tests compare depths with an earlier
// reading and not with 0.
GLint groupDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    return depth;
}

// Owners destroyed in every order: after each destruction a message reaches the newest owner
// still alive, or the callback from before all of them; GL never calls a freed owner (the
// sanitizer build would see it). The groups stay pushed until the owner that took them over
// goes, and in the end the depth, the callback and the states are as they were.
TEST_F(DebugOutputTest, OwnersMayBeDestroyedInAnyOrder) {
    int earlier = 0;
    glDebugMessageCallback(&earlierCallback, &earlier);
    glEnable(GL_DEBUG_OUTPUT);
    const DebugState before = DebugState::Current();
    const GLint depthBefore = groupDepth();

    // Must start sorted: next_permutation then walks through all 3! = 6 orders and returns false
    // after the last.
    std::array<int, 3> order = {0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message()
                     << "destroyed in the order " << order[0] << order[1] << order[2]);
        // Declared before the owners so that it is destroyed after them, as their handlers write
        // into it.
        std::array<std::vector<std::string>, 3> seen;
        std::array<std::unique_ptr<DebugOutput>, 3> owners;
        for (std::size_t i = 0; i < owners.size(); ++i)
            owners[i] = std::make_unique<DebugOutput>(
                [&seen, i](const DebugMessage& message) { seen[i].push_back(message.text); });
        // Each owner pushes one debug group of its own.
        EXPECT_EQ(groupDepth(), depthBefore + 3);
        for (const int gone : order) {
            owners[static_cast<std::size_t>(gone)].reset();
            const std::string text = "after " + std::to_string(gone);
            insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, 1, text.c_str());
            // Searches from the back, since a higher index means a newer owner.
            const auto newest = std::find_if(owners.rbegin(), owners.rend(),
                                             [](const auto& owner) { return owner != nullptr; });
            // After the third destruction no owner is left, and the message belongs to the earlier
            // callback, counted after the loop.
            if (newest == owners.rend())
                continue;
            // Turns the reverse position into an index: with owner 2 alive the distance to `rend`
            // is 3, giving 2; with only owner 0 left it is 1, giving 0.
            const auto expected = static_cast<std::size_t>(owners.rend() - newest - 1);
            ASSERT_FALSE(seen[expected].empty());
            EXPECT_EQ(seen[expected].back(), text);
        }
        // Three messages are sent per order and the last finds no owner, so 2 remain. The sum also
        // catches a message delivered to two owners at once.
        EXPECT_EQ(seen[0].size() + seen[1].size() + seen[2].size(), 2U);
        EXPECT_EQ(DebugState::Current(), before);
        EXPECT_EQ(groupDepth(), depthBefore);
    } while (std::next_permutation(order.begin(), order.end()));
    // Each order's last message went to the callback from before (synchronous output is off
    // there, so it is counted once GL has run it: glFinish).
    glFinish();
    // One message for each of the 6 orders.
    EXPECT_EQ(earlier, 6);

    glDebugMessageCallback(nullptr, nullptr);
    glDisable(GL_DEBUG_OUTPUT);
}

// The main context and a second one, each with its own debug state.
class DebugOutputContexts : public DebugOutputTest {
protected:
    // A failed assertion in here returns from this helper alone; the calling test goes on.
    void makeMainCurrent() const {
        ASSERT_EQ(eglMakeCurrent(mainDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mainContext),
                  EGL_TRUE);
    }

    // Read while the fixture is constructed, so the main context must already be current then. The
    // values stay valid for switching back once a test has made another context current.
    EGLDisplay mainDisplay = eglGetCurrentDisplay();
    EGLContext mainContext = eglGetCurrentContext();
};

// Destroyed while another context is current, an owner undoes its work in its own context
// (made current for it) and leaves the other one current and untouched.
TEST_F(DebugOutputContexts, AnOwnerTearsDownInItsOwnContext) {
    const DebugState mainBefore = DebugState::Current();
    const GLint mainDepth = groupDepth();
    // Making the second context also makes it current, so the snapshots that follow and the owner
    // belong to it.
    const tovra::HeadlessContext second;
    const DebugState secondBefore = DebugState::Current();
    const GLint secondDepth = groupDepth();
    auto owner = std::make_unique<DebugOutput>(collect());
    // From here the owner's context is not the current one, so `reset` has to switch to it and
    // back.
    makeMainCurrent();

    owner.reset();
    EXPECT_EQ(eglGetCurrentContext(), mainContext);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(DebugState::Current(), mainBefore);
    EXPECT_EQ(groupDepth(), mainDepth);

    // The teardown can be checked only from inside the second context, as its debug state cannot
    // be read from the main one.
    second.makeCurrent();
    EXPECT_EQ(DebugState::Current(), secondBefore);
    EXPECT_EQ(groupDepth(), secondDepth);
    insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, 1, "second");
    EXPECT_TRUE(received.empty());
    // Puts the main context back before `second` is destroyed at the end of the test and the
    // fixture tears down.
    makeMainCurrent();
}

// Its context current on another thread, an owner cannot reach it: it detaches, and what GL
// still sends to it there goes to the callback from before it, never to freed memory.
TEST_F(DebugOutputContexts, AnOwnerWhoseContextIsBusyDetaches) {
    const DebugState mainBefore = DebugState::Current();
    const tovra::HeadlessContext second;
    int earlier = 0;
    glDebugMessageCallback(&earlierCallback, &earlier);
    auto owner = std::make_unique<DebugOutput>(collect());
    // Kept as a bare value to compare with after the owner is freed; it is not to be dereferenced.
    const void* const address = owner.get();
    // Also releases the second context from this thread. A context can be current on one thread at
    // a time, so the other thread could not take it otherwise.
    makeMainCurrent();

    // The two promises fix the order: the thread takes the context, then the owner is destroyed,
    // then the thread inserts its message.
    std::promise<void> taken;
    std::promise<void> destroyed;
    std::thread user([&] {
        second.makeCurrent();
        taken.set_value();
        destroyed.get_future().wait();
        insert(GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, 1, "after");
        // GL still has the old owner's address as parameter, because the destroying thread could
        // not change a context held by this one. The message must nevertheless end up in the
        // earlier callback.
        EXPECT_EQ(DebugState::Current().parameter, address);
        // Lets go of the context so that the main thread can make it current for the cleanup.
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    });
    // Without this wait the owner could be destroyed while its context was still free, and it
    // would then tear down normally instead of detaching.
    taken.get_future().wait();
    owner.reset();
    EXPECT_EQ(eglGetCurrentContext(), mainContext);
    EXPECT_EQ(DebugState::Current(), mainBefore);
    destroyed.set_value();
    user.join();
    // The one message sent after the destruction went to the earlier callback and not to the
    // owner's handler.
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(earlier, 1);

    // The detached owner could not undo its work in GL, so the test clears the callback and both
    // states by hand, while `earlier` still exists.
    second.makeCurrent();
    glDebugMessageCallback(nullptr, nullptr);
    glDisable(GL_DEBUG_OUTPUT);
    glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    makeMainCurrent();
}

} // namespace

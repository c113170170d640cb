// Queries count what the GPU did between begin and end, as GL itself would count it; the
// frame profiler reads its results without ever waiting for the GPU. Misuse is refused the
// way GL would refuse it, with the active query left as it was.
#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <tovra/Fence.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/FrameProfiler.hpp>
#include <tovra/Query.hpp>

#include "GLContext.hpp"
#include "GpuLatch.hpp"
#include "ImagesGL.hpp"
#include "ScreenTriangle.hpp"
#include "SelfProcess.hpp"
#include "Throws.hpp"

namespace {

using tovra::FrameProfiler;
using tovra::Query;
using tovra::test::glInteger;
using tovra::test::messageOf;

static_assert(!std::is_copy_constructible_v<Query> && std::is_nothrow_move_constructible_v<Query>);
static_assert(!std::is_copy_constructible_v<FrameProfiler>);

const char* const flat = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); })";

GLint activeQuery(GLenum target) {
    GLint current = -1;
    glGetQueryiv(target, GL_CURRENT_QUERY, &current);
    return current;
}

class QueryTest : public tovra::test::GLTest {};

TEST_F(QueryTest, PrimitivesGeneratedAreTheTrianglesDrawn) {
    const tovra::test::ScreenTriangle triangle(flat);
    const tovra::FrameBuffer target(8, 8);
    target.bind();
    Query primitives(GL_PRIMITIVES_GENERATED);
    primitives.begin();
    EXPECT_EQ(activeQuery(GL_PRIMITIVES_GENERATED), static_cast<GLint>(primitives.identifier()));
    for (int i = 0; i < 5; ++i)
        triangle.draw(8, 8);
    primitives.end();
    EXPECT_FALSE(primitives.active());
    EXPECT_EQ(activeQuery(GL_PRIMITIVES_GENERATED), 0);
    EXPECT_EQ(primitives.result(), 5U);
    EXPECT_TRUE(primitives.ready());
    // Begun again, it counts afresh.
    primitives.begin();
    triangle.draw(8, 8);
    primitives.end();
    EXPECT_EQ(primitives.result(), 1U);
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

// A triangle behind another passes no sample; in front, every pixel's.
TEST_F(QueryTest, AHiddenTrianglePassesNoSample) {
    const tovra::test::ScreenTriangle triangle(flat);
    constexpr int side = 16;
    const tovra::FrameBuffer target(side, side);
    target.bind();
    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    triangle.draw(side, side, -0.5f);
    const struct {
        GLenum target;
        float depth;
        std::uint64_t expected;
    } cases[] = {
        {GL_SAMPLES_PASSED, 0.5f, 0},
        {GL_ANY_SAMPLES_PASSED, 0.5f, 0},
        {GL_SAMPLES_PASSED, -0.9f, side * side},
        // In front of what the case before drew.
        {GL_ANY_SAMPLES_PASSED, -0.95f, 1},
    };
    for (const auto& c : cases) {
        Query samples(c.target);
        samples.begin();
        triangle.draw(side, side, c.depth);
        samples.end();
        EXPECT_EQ(samples.result(), c.expected) << c.target << " at depth " << c.depth;
    }
    glDisable(GL_DEPTH_TEST);
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

// A query after a draw the GPU cannot finish yet is not ready, and ready() does not wait.
TEST_F(QueryTest, ReadyNeverWaitsAndTimesArrive) {
    tovra::test::GpuLatch latch;
    latch.hold();
    Query elapsed(GL_TIME_ELAPSED);
    elapsed.begin();
    elapsed.end();
    Query stamp(GL_TIMESTAMP);
    stamp.timestamp();
    EXPECT_FALSE(elapsed.ready());
    EXPECT_FALSE(stamp.ready());
    latch.release();
    glFinish();
    EXPECT_TRUE(elapsed.ready());
    EXPECT_TRUE(stamp.ready());
    static_cast<void>(elapsed.result());
    EXPECT_GT(stamp.result(), 0U);
    EXPECT_GT(Query::now(), 0U);
    EXPECT_NO_GL_ERROR();
}

TEST_F(QueryTest, MisuseIsRefusedAndLeavesTheActiveQueryAlone) {
    Query samples(GL_SAMPLES_PASSED);
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)samples.result(); }),
              "Query::result: the query of GL_SAMPLES_PASSED was never begun");
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)samples.ready(); }),
              "Query::ready: the query of GL_SAMPLES_PASSED was never begun");
    EXPECT_EQ(messageOf<std::logic_error>([&] { samples.end(); }),
              "Query::end: the query of GL_SAMPLES_PASSED is not active (ended twice, or never "
              "begun)");
    samples.begin();
    const std::string nested = "Query::begin: a query of GL_SAMPLES_PASSED is already active "
                               "(query " +
                               std::to_string(samples.identifier()) + "); GL allows one per target";
    EXPECT_EQ(messageOf<std::logic_error>([&] { samples.begin(); }), nested);
    Query other(GL_SAMPLES_PASSED);
    EXPECT_EQ(messageOf<std::logic_error>([&] { other.begin(); }), nested);
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)samples.result(); }),
              "Query::result: the query of GL_SAMPLES_PASSED is still active; end() it first");
    EXPECT_EQ(activeQuery(GL_SAMPLES_PASSED), static_cast<GLint>(samples.identifier()));
    samples.end();
    EXPECT_EQ(messageOf<std::logic_error>([&] { samples.end(); }),
              "Query::end: the query of GL_SAMPLES_PASSED is not active (ended twice, or never "
              "begun)");
    EXPECT_EQ(samples.result(), 0U);
    EXPECT_FALSE(other.active());

    EXPECT_EQ(messageOf<std::invalid_argument>([] { Query wrong(GL_TEXTURE_2D); }),
              "Query target 0x0DE1 is none of GL_TIME_ELAPSED, GL_SAMPLES_PASSED, "
              "GL_ANY_SAMPLES_PASSED, GL_PRIMITIVES_GENERATED and GL_TIMESTAMP");
    EXPECT_EQ(messageOf<std::logic_error>([&] { samples.timestamp(); }),
              "Query::timestamp: a query of GL_SAMPLES_PASSED is begun and ended; only a "
              "GL_TIMESTAMP query records a time");
    Query stamp(GL_TIMESTAMP);
    EXPECT_EQ(messageOf<std::logic_error>([&] { stamp.begin(); }),
              "Query::begin: a GL_TIMESTAMP query is recorded with timestamp(), not begun");

    // A moved-from query refuses everything; an active one moved keeps running.
    other.begin();
    Query moved(std::move(other));
    EXPECT_TRUE(moved.active());
    EXPECT_EQ(messageOf<std::logic_error>([&] { other.end(); }), // NOLINT(bugprone-use-after-move)
              "Query::end: the query holds no GL name (moved from)");
    { const Query gone(std::move(moved)); }
    EXPECT_EQ(activeQuery(GL_SAMPLES_PASSED), 0);
    EXPECT_NO_GL_ERROR();
}

// GL keeps one occlusion query at a time, whichever of GL_SAMPLES_PASSED and
// GL_ANY_SAMPLES_PASSED it counts: beginning the other kind is refused before GL would raise
// GL_INVALID_OPERATION and leave the second query without a result.
TEST_F(QueryTest, OneOcclusionQueryAtATimeWhicheverItsTarget) {
    for (const auto& [first, second, firstName] :
         {std::tuple{GL_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED, "GL_SAMPLES_PASSED"},
          std::tuple{GL_ANY_SAMPLES_PASSED, GL_SAMPLES_PASSED, "GL_ANY_SAMPLES_PASSED"}}) {
        SCOPED_TRACE(firstName);
        Query running(first);
        Query refused(second);
        running.begin();
        EXPECT_EQ(messageOf<std::logic_error>([&] { refused.begin(); }),
                  std::string("Query::begin: a query of ") + firstName +
                      " is already active (query " + std::to_string(running.identifier()) +
                      "); GL allows one occlusion query at a time");
        EXPECT_FALSE(refused.active());
        EXPECT_EQ(activeQuery(first), static_cast<GLint>(running.identifier()));
        EXPECT_EQ(activeQuery(second), 0);
        EXPECT_NO_GL_ERROR();
        running.end();
        refused.begin(); // free again once the first one ended
        refused.end();
        EXPECT_EQ(refused.result(), 0U);
        EXPECT_NO_GL_ERROR();
    }
}

/// Set where the suite runs again on a context without timer queries, below.
bool withoutTimers() {
    const char* context = std::getenv("TOVRA_TEST_NO_TIMERS");
    return context != nullptr && std::string(context) == "1";
}

// On a context of its own that has neither GL 3.3 nor GL_ARB_timer_query the timer targets are
// refused with no query made; the others work there.
TEST_F(QueryTest, TimersNeedTimerQueries) {
    if (!withoutTimers()) {
        const tovra::test::SelfRun run =
            tovra::test::runSelf("TOVRA_TEST_NO_TIMERS=1 MESA_GL_VERSION_OVERRIDE=3.2COMPAT "
                                 "MESA_EXTENSION_OVERRIDE=-GL_ARB_timer_query",
                                 "QueryTest.TimersNeedTimerQueries");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
        EXPECT_NO_THROW(Query(GL_TIME_ELAPSED));
        return;
    }
    EXPECT_EQ(messageOf<std::runtime_error>([] { Query timer(GL_TIME_ELAPSED); }),
              "Query GL_TIME_ELAPSED: the context has neither GL 3.3 nor GL_ARB_timer_query");
    EXPECT_EQ(messageOf<std::runtime_error>([] { Query timer(GL_TIMESTAMP); }),
              "Query GL_TIMESTAMP: the context has neither GL 3.3 nor GL_ARB_timer_query");
    FrameProfiler profiler(2);
    EXPECT_THROW(profiler.begin("pass"), std::runtime_error);
    Query samples(GL_SAMPLES_PASSED);
    samples.begin();
    samples.end();
    EXPECT_EQ(samples.result(), 0U);
}

// On a context of its own that has neither GL 3.3 nor GL_ARB_occlusion_query2 a
// GL_ANY_SAMPLES_PASSED query is refused with no query made (GL would raise GL_INVALID_ENUM
// at its begin); GL_SAMPLES_PASSED works there and is not refused for the missing target.
TEST_F(QueryTest, AnySamplesPassedNeedsOcclusionQuery2) {
    const char* child = std::getenv("TOVRA_TEST_NO_OCCLUSION2");
    if (child == nullptr || std::string(child) != "1") {
        const tovra::test::SelfRun run =
            tovra::test::runSelf("TOVRA_TEST_NO_OCCLUSION2=1 MESA_GL_VERSION_OVERRIDE=3.2COMPAT "
                                 "MESA_EXTENSION_OVERRIDE=-GL_ARB_occlusion_query2",
                                 "QueryTest.AnySamplesPassedNeedsOcclusionQuery2");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
        return;
    }
    EXPECT_EQ(messageOf<std::runtime_error>([] { Query any(GL_ANY_SAMPLES_PASSED); }),
              "Query GL_ANY_SAMPLES_PASSED: the context has neither GL 3.3 nor "
              "GL_ARB_occlusion_query2");
    Query samples(GL_SAMPLES_PASSED);
    samples.begin();
    samples.end();
    EXPECT_EQ(samples.result(), 0U);
    EXPECT_NO_GL_ERROR();
}

class FrameProfilerTest : public tovra::test::GLTest {};

// Four sections a frame while the GPU is held: the profiler never waits (the held draw's fence
// is still unsignalled after all of it) and has no result yet; once the GPU is let go, every
// section's results arrive in later frames.
TEST_F(FrameProfilerTest, ReadsResultsWithoutEverWaiting) {
    const tovra::test::ScreenTriangle triangle(flat);
    const tovra::FrameBuffer target(8, 8);
    FrameProfiler profiler(3);
    const char* const names[] = {"shadows", "scene", "post", "ui"};
    // While the GPU is held every section is timed: 10 uses stay within the 4 × 3 queries a
    // section may have in flight. Later, how many are in flight depends on the renderer's pace,
    // so a section may go untimed then.
    const auto frame = [&](bool held) {
        target.bind();
        for (const char* name : names) {
            const auto section = profiler.section(name);
            if (held) {
                EXPECT_NE(activeQuery(GL_TIME_ELAPSED), 0);
            }
            triangle.draw(8, 8);
        }
        EXPECT_EQ(activeQuery(GL_TIME_ELAPSED), 0);
        // As a swap would; not while held, where the renderer's queue of batches is short.
        if (!held)
            glFlush();
    };
    tovra::test::GpuLatch latch;
    latch.hold();
    const tovra::Fence held;
    for (int i = 0; i < 10; ++i)
        frame(true);
    EXPECT_FALSE(held.signaled());
    for (const auto& result : profiler.results())
        EXPECT_EQ(result.frames, 0U) << result.name;
    latch.release();
    glFinish();
    // The first ten frames come round to the ten queries of the held frames, all done now.
    for (int i = 0; i < 20; ++i)
        frame(false);
    const auto results = profiler.results();
    ASSERT_EQ(results.size(), 4U);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].name, names[i]);
        EXPECT_GE(results[i].frames, 10U);
        EXPECT_LE(results[i].frames, 60U);
        EXPECT_GE(results[i].maxMilliseconds, results[i].meanMilliseconds);
    }
    const std::regex line(R"(\w+: \d+\.\d{3} ms mean, \d+\.\d{3} ms max over \d+ frames)");
    const std::string report = profiler.report();
    std::size_t lines = 0;
    for (std::size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos;
         at = end + 1, ++lines)
        EXPECT_TRUE(std::regex_match(report.substr(at, end - at), line)) << report;
    EXPECT_EQ(lines, 4U);
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

/// How many of the query names 1 to 2000 are queries in this context.
int liveQueries() {
    int live = 0;
    for (GLuint name = 1; name <= 2000; ++name)
        live += glIsQuery(name) == GL_TRUE ? 1 : 0;
    return live;
}

// While the GPU cannot finish, a section's ring grows to four times the frames in flight and
// no further: past that the section goes untimed, and still nothing waits.
TEST_F(FrameProfilerTest, KeepsAtMostFourTimesItsFramesInFlight) {
    const int before = liveQueries();
    tovra::test::GpuLatch latch;
    latch.hold();
    const tovra::Fence held;
    {
        FrameProfiler profiler(2);
        for (int frame = 0; frame < 30; ++frame) {
            profiler.begin("held");
            profiler.end();
        }
        EXPECT_EQ(liveQueries() - before, 8);
        EXPECT_FALSE(held.signaled());
        EXPECT_EQ(profiler.results().at(0).frames, 0U);
    }
    EXPECT_EQ(liveQueries(), before);
    latch.release();
    EXPECT_NO_GL_ERROR();
}

TEST_F(FrameProfilerTest, SectionsDoNotNest) {
    EXPECT_THROW(FrameProfiler(0), std::invalid_argument);
    FrameProfiler profiler(2);
    profiler.begin("outer");
    EXPECT_EQ(messageOf<std::logic_error>([&] { profiler.begin("inner"); }),
              "FrameProfiler::begin(\"inner\"): section \"outer\" is still open; "
              "GL_TIME_ELAPSED queries do not nest");
    profiler.end();
    EXPECT_EQ(messageOf<std::logic_error>([&] { profiler.end(); }),
              "FrameProfiler::end: no section is open");
    Query mine(GL_TIME_ELAPSED);
    mine.begin();
    EXPECT_THROW(profiler.begin("outer"), std::logic_error);
    mine.end();
    {
        const auto section = profiler.section("outer");
        profiler.end(); // by hand: the scope then ends nothing
    }
    EXPECT_EQ(activeQuery(GL_TIME_ELAPSED), 0);
    ASSERT_EQ(profiler.results().size(), 1U);
    EXPECT_NO_GL_ERROR();
}

} // namespace

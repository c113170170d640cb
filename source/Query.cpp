/*
 * Wraps one GL query object and guards the order of its calls: begin() and end() around the
 * measured commands, or timestamp() alone for GL_TIMESTAMP, and only then ready() or result().
 * `running` and `issued` record how far the query has come, and a call out of order throws
 * std::logic_error before it reaches GL. now() stands apart from this and needs no query object.
 */
#include <GL/glew.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/Query.hpp>

#include "detail/GLVersion.hpp"
#include "detail/Hex.hpp"

namespace tovra {

namespace {

// The null pointer for an unlisted target is what the constructor tests; past that test,
// nameOf(kind) is never null.
const char* nameOf(GLenum target) {
    switch (target) {
    case GL_TIME_ELAPSED:
        return "GL_TIME_ELAPSED";
    case GL_SAMPLES_PASSED:
        return "GL_SAMPLES_PASSED";
    case GL_ANY_SAMPLES_PASSED:
        return "GL_ANY_SAMPLES_PASSED";
    case GL_PRIMITIVES_GENERATED:
        return "GL_PRIMITIVES_GENERATED";
    case GL_TIMESTAMP:
        return "GL_TIMESTAMP";
    default:
        return nullptr;
    }
}

} // namespace

Query::Query(GLenum target)
    : kind(target) {
    if (nameOf(target) == nullptr)
        throw std::invalid_argument(
            "Query target " + detail::hex(target) +
            " is none of GL_TIME_ELAPSED, GL_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED, "
            "GL_PRIMITIVES_GENERATED and GL_TIMESTAMP");
    // The support checks come before glGenQueries(), so a throw leaves no name behind.
    if ((target == GL_TIME_ELAPSED || target == GL_TIMESTAMP) &&
        !detail::contextHas(3, 3, "GL_ARB_timer_query"))
        throw std::runtime_error(std::string("Query ") + nameOf(target) +
                                 ": the context has neither GL 3.3 nor GL_ARB_timer_query");
    if (target == GL_ANY_SAMPLES_PASSED && !detail::contextHas(3, 3, "GL_ARB_occlusion_query2"))
        throw std::runtime_error("Query GL_ANY_SAMPLES_PASSED: the context has neither GL 3.3 nor "
                                 "GL_ARB_occlusion_query2");
    // GL_ANY_SAMPLES_PASSED, which shares the occlusion query, comes with GL 3.3.
    sharesOcclusion =
        target == GL_ANY_SAMPLES_PASSED ||
        (target == GL_SAMPLES_PASSED && detail::contextHas(3, 3, "GL_ARB_occlusion_query2"));
    glGenQueries(1, &id);
    if (id == 0)
        throw std::runtime_error(
            "Query got no GL name from glGenQueries: no current OpenGL context on this thread?");
}

Query::~Query() {
    // glEndQuery() acts on whichever context is current, so the query is ended only in its own.
    if (running && madeIn.current())
        glEndQuery(kind);
    madeIn.release(GL_QUERY, id);
}

Query::Query(Query&& other) noexcept
    : id(std::exchange(other.id, 0))
    , kind(other.kind)
    , running(std::exchange(other.running, false))
    , issued(std::exchange(other.issued, false))
    , sharesOcclusion(other.sharesOcclusion)
    , madeIn(other.madeIn) {}

Query& Query::operator=(Query&& other) noexcept {
    if (this != &other) {
        if (running && madeIn.current())
            glEndQuery(kind);
        madeIn.release(GL_QUERY, id);
        id = std::exchange(other.id, 0);
        kind = other.kind;
        running = std::exchange(other.running, false);
        issued = std::exchange(other.issued, false);
        sharesOcclusion = other.sharesOcclusion;
        madeIn = other.madeIn;
    }
    return *this;
}

void Query::require(const char* operation) const {
    if (id == 0)
        throw std::logic_error(std::string("Query::") + operation +
                               ": the query holds no GL name (moved from)");
}

void Query::begin() {
    require("begin");
    if (kind == GL_TIMESTAMP)
        throw std::logic_error("Query::begin: a GL_TIMESTAMP query is recorded with "
                               "timestamp(), not begun");
    // GL itself is asked, so a query begun by another object or by plain GL calls is found too.
    GLint current = 0;
    glGetQueryiv(kind, GL_CURRENT_QUERY, &current);
    if (current != 0)
        throw std::logic_error(std::string("Query::begin: a query of ") + nameOf(kind) +
                               " is already active (query " + std::to_string(current) +
                               "); GL allows one per target");
    // The two occlusion targets share GL's one occlusion query.
    if (sharesOcclusion) {
        // `sharesOcclusion` is false for GL_SAMPLES_PASSED in a context without the other target,
        // since asking about an unknown target is a GL error.
        const GLenum other = kind == GL_SAMPLES_PASSED ? GL_ANY_SAMPLES_PASSED : GL_SAMPLES_PASSED;
        glGetQueryiv(other, GL_CURRENT_QUERY, &current);
        if (current != 0)
            throw std::logic_error(std::string("Query::begin: a query of ") + nameOf(other) +
                                   " is already active (query " + std::to_string(current) +
                                   "); GL allows one occlusion query at a time");
    }
    // Beginning again is allowed and replaces the former result; result() is then refused until
    // end().
    glBeginQuery(kind, id);
    running = true;
    issued = true;
}

void Query::end() {
    require("end");
    if (!running)
        throw std::logic_error(std::string("Query::end: the query of ") + nameOf(kind) +
                               " is not active (ended twice, or never begun)");
    // GL ends by target, not by name: without the check on `running` this could end the active
    // query of another object.
    glEndQuery(kind);
    running = false;
}

void Query::timestamp() {
    require("timestamp");
    if (kind != GL_TIMESTAMP)
        throw std::logic_error(std::string("Query::timestamp: a query of ") + nameOf(kind) +
                               " is begun and ended; only a GL_TIMESTAMP query records a time");
    // A timestamp is recorded by one command, so `running` stays false and the result may be asked
    // for without end().
    glQueryCounter(id, GL_TIMESTAMP);
    issued = true;
}

void Query::requireResult(const char* operation) const {
    require(operation);
    if (!issued)
        throw std::logic_error(std::string("Query::") + operation + ": the query of " +
                               nameOf(kind) + " was never begun");
    // Asking GL for the result of an active query is an error, so this is caught before the call.
    if (running)
        throw std::logic_error(std::string("Query::") + operation + ": the query of " +
                               nameOf(kind) + " is still active; end() it first");
}

// Does not wait for the result, so it can be polled, say once per frame, until result() would no
// longer block.
bool Query::ready() const {
    requireResult("ready");
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(id, GL_QUERY_RESULT_AVAILABLE, &available);
    return available == GL_TRUE;
}

std::uint64_t Query::result() const {
    requireResult("result");
    // The 64-bit read comes with timer queries (GL 3.3); counts fit the 32-bit one before.
    if (glGetQueryObjectui64v == nullptr) {
        GLuint count = 0;
        glGetQueryObjectuiv(id, GL_QUERY_RESULT, &count);
        return count;
    }
    // A GL_TIME_ELAPSED value counts nanoseconds, and 32 bits would run over after about 4.29
    // seconds.
    GLuint64 value = 0;
    glGetQueryObjectui64v(id, GL_QUERY_RESULT, &value);
    return value;
}

// Reads the clock that a GL_TIMESTAMP query records, in nanoseconds, without waiting for earlier
// commands to finish.
std::uint64_t Query::now() {
    GLint64 time = 0;
    glGetInteger64v(GL_TIMESTAMP, &time);
    return static_cast<std::uint64_t>(time);
}

} // namespace tovra

#pragma once

#include <GL/glew.h>

#include <cstdint>

#include <tovra/OwnerContext.hpp>

namespace tovra {

/// A GL query object: what the GPU measured between `begin()` and `end()`. GL_TIME_ELAPSED
/// (nanoseconds of GPU time), GL_SAMPLES_PASSED (samples that passed the depth test),
/// GL_ANY_SAMPLES_PASSED (1 if any did), GL_PRIMITIVES_GENERATED (primitives out of the
/// vertex stages); or GL_TIMESTAMP, recorded by `timestamp()` instead.
///
///     tovra::Query hidden(GL_SAMPLES_PASSED);
///     hidden.begin();  /* draw */  hidden.end();
///     if (hidden.ready()) std::uint64_t samples = hidden.result();
///
/// GL allows one active query per target, and one occlusion query (GL_SAMPLES_PASSED or
/// GL_ANY_SAMPLES_PASSED) at a time: beginning a second one is refused, as GL would refuse it. Not
/// copyable; a moved-from query holds name 0 and refuses everything. Error texts: docs/errors.md.
class Query {
public:
    /// Makes the query object (glGenQueries). Throws std::invalid_argument for another target,
    /// std::runtime_error when the context lacks the target (GL_TIME_ELAPSED and GL_TIMESTAMP
    /// need GL 3.3 or GL_ARB_timer_query, GL_ANY_SAMPLES_PASSED GL 3.3 or
    /// GL_ARB_occlusion_query2) or GL gives no name.
    explicit Query(GLenum target);
    ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query(Query&& other) noexcept;
    /// Deletes this query (an active one is ended first), then takes the other's.
    Query& operator=(Query&& other) noexcept;

    /// glBeginQuery. Throws std::logic_error, with no GL call made, when a query of the same
    /// target is active (this one or any other: GL_CURRENT_QUERY) or, for an occlusion query,
    /// one of the other occlusion target, for a GL_TIMESTAMP query,
    /// or when moved from. A result not yet read is dropped.
    void begin();
    /// glEndQuery. Throws std::logic_error when the query is not active (ended twice, never
    /// begun) or moved from.
    void end();
    /// Records the GPU's time once the commands before it are done (glQueryCounter). Throws
    /// std::logic_error for a query of another target or when moved from.
    void timestamp();
    /// Whether the result is there, so that `result()` will not wait; never blocks
    /// (GL_QUERY_RESULT_AVAILABLE). Throws std::logic_error as `result()`.
    [[nodiscard]] bool ready() const;
    /// The result, waiting for the GPU if needed (GL_QUERY_RESULT, 64 bits where the context
    /// has them, GL 3.3 or GL_ARB_timer_query, else 32). Throws
    /// std::logic_error for a query never begun (or recorded), one still active, or a
    /// moved-from one.
    [[nodiscard]] std::uint64_t result() const;

    [[nodiscard]] GLenum target() const { return kind; }
    [[nodiscard]] GLuint identifier() const { return id; }
    /// Whether `begin` was called and `end` not yet.
    [[nodiscard]] bool active() const { return running; }

    /// The GPU's time now, in nanoseconds, without waiting (glGetInteger64v GL_TIMESTAMP).
    [[nodiscard]] static std::uint64_t now();

private:
    void require(const char* operation) const;
    void requireResult(const char* operation) const;

    GLuint id = 0;
    GLenum kind = 0;
    bool running = false;
    bool issued = false;
    // An occlusion query on a context with both occlusion targets, which share GL's one.
    bool sharesOcclusion = false;
    OwnerContext madeIn; // where the query is deleted
};

} // namespace tovra

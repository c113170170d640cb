#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/Query.hpp>

namespace tovra {

/// GPU time per named section of a frame, measured with GL_TIME_ELAPSED queries and read
/// without ever waiting: each section keeps a ring of `frames` queries, and a query's result
/// is read when the ring comes round to it again, `frames` uses later, by which time the GPU
/// has long finished it. There is no frame-boundary call and no glFinish. Should a result
/// still be missing then, the section's ring takes one more query instead of waiting; at
/// 4 × `frames` queries in flight
/// the section goes untimed until one of them is done, so a loop that never lets the GPU
/// finish costs no more memory and never blocks. A time
/// longer than the profiler has existed is dropped as impossible (llvmpipe reports one for a
/// context's first timer query when no drawing came before it).
///
///     tovra::FrameProfiler profiler(3);
///     {
///         auto shadows = profiler.section("shadows");   // or begin("shadows") ... end()
///         // ... draw ...
///     }
///     std::cout << profiler.report();
///
/// Sections do not nest (GL measures one GL_TIME_ELAPSED query at a time). Not copyable.
/// Error texts: docs/errors.md.
class FrameProfiler {
public:
    /// What one section measured over the last results (at most `window` of them).
    struct Result {
        std::string name;
        double meanMilliseconds = 0.0;
        double maxMilliseconds = 0.0;
        std::size_t frames = 0;
    };

    /// Ends its section when it goes, unless it was ended already; made by `section`. The
    /// profiler must outlive it and stay where it is.
    class Scope {
    public:
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope(Scope&&) = delete;
        Scope& operator=(Scope&&) = delete;

    private:
        friend class FrameProfiler;
        Scope(FrameProfiler& profiler, std::size_t index)
            : profiler(profiler)
            , index(index) {}
        FrameProfiler& profiler;
        std::size_t index;
    };

    /// Results are read `frames` uses of a section later, and the report covers the last
    /// `window` results of each. Throws std::invalid_argument for 0 of either. Makes no GL
    /// object until a section begins; then throws as `Query` does (GL 3.3 or
    /// GL_ARB_timer_query needed).
    explicit FrameProfiler(std::size_t frames, std::size_t window = 60);

    FrameProfiler(const FrameProfiler&) = delete;
    FrameProfiler& operator=(const FrameProfiler&) = delete;
    FrameProfiler(FrameProfiler&&) noexcept = default;
    FrameProfiler& operator=(FrameProfiler&&) noexcept = default;
    ~FrameProfiler() = default;

    /// Starts timing section `name` (made on its first use): reads the result of the
    /// section's query that comes round, if GL has it, and begins that query. A name costs a
    /// string compare per section; no allocation once every section has been used `frames`
    /// times. Throws std::logic_error, with nothing begun, while a section is open (or another
    /// GL_TIME_ELAPSED query is active).
    void begin(std::string_view name);
    /// Ends the open section. Throws std::logic_error when none is open.
    void end();
    /// `begin(name)` now and `end()` when the returned scope goes.
    [[nodiscard]] Scope section(std::string_view name);

    /// Each section's mean and max GPU milliseconds over its last results, in the order the
    /// sections were first used; a section with no result yet reports 0 frames.
    [[nodiscard]] std::vector<Result> results() const;
    /// One line per section: "<name>: <mean> ms mean, <max> ms max over <n> frames".
    [[nodiscard]] std::string report() const;

private:
    struct Section {
        std::string name;
        std::vector<Query> queries;
        std::size_t next = 0;
        // The last results in nanoseconds, a ring of `window`.
        std::vector<std::uint64_t> times;
        std::size_t newest = 0;
    };

    void collect(Section& section, std::size_t index);

    std::size_t frames;
    std::size_t window;
    std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();
    std::vector<Section> sections;
    // The open section, or none (sections.size()).
    std::size_t open = static_cast<std::size_t>(-1);
    // The open section began no query: its ring is full of results still to come.
    bool untimed = false;
};

} // namespace tovra

#pragma once

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace tovra::bench {

/// The clock a pair is judged on: wall time where GL's own threads do part of the work (the
/// renderer rasterises on worker threads), the calling thread's CPU time where the question is
/// what the calls cost.
enum class Clock { Real, Cpu };

/// One comparison: the library's path against the same GL work written out by hand. The
/// figure is lib / raw, which should stay at or below `goal`. A goal of 0 marks a control, two
/// paths without the library that show how far the measurement itself strays.
struct Pair {
    std::string name;
    double goal;
    Clock clock;
};

using Body = void (*)(benchmark::State&, Clock);

/// The benchmark window's size, which is the demo's: a full-window quad costs the same here.
constexpr int windowWidth = 1200;
constexpr int windowHeight = 720;

/// Registers a pair's benchmark; it runs on the one context made in main.
void pair(const std::string& name, double goal, Clock clock, Body body);
/// Every pair registered so far, in registration order.
[[nodiscard]] const std::vector<Pair>& pairs();

/// Seconds on `clock`, from an arbitrary origin.
[[nodiscard]] double now(Clock clock);

/// The times of one batch on both clocks.
struct Times {
    double real = 0.0;
    double cpu = 0.0;
};

/// Sets the counters the ratio table reads: for the judged clock the median of the rounds'
/// ratios ("ratio") and its quartiles ("q1", "q3"), the number of rounds, and the median on
/// each clock ("real", "cpu"), which shows how much of a difference the renderer's threads make.
void report(benchmark::State& state, Clock clock, const std::vector<Times>& lib,
            const std::vector<Times>& raw);

/// The times of `batch` calls of `work`, after `prepare`. Kept out of line, so that each
/// path's loop exists once, whichever order a round runs the paths in: two copies of one loop
/// at different addresses can differ in speed by a quarter for operations of nanoseconds.
template <typename Prepare, typename Work>
[[gnu::noinline]] Times measure(long batch, Prepare& prepare, Work& work) {
    prepare();
    const double real = now(Clock::Real);
    const double cpu = now(Clock::Cpu);
    for (long i = 0; i < batch; ++i)
        work();
    const double cpuEnd = now(Clock::Cpu);
    return {now(Clock::Real) - real, cpuEnd - cpu};
}

/// Runs the two paths alternately, one batch of `batch` calls each per iteration, lib first
/// on even iterations and raw first on odd ones, and reports the ratios of their times,
/// batch against batch. The prepare functions run before each batch of their path, outside
/// the time. Each path runs once before the first iteration, outside the time too: the
/// renderer compiles shader variants on first use.
///
/// Batches alternate every few milliseconds, so what slows the machine down reaches both
/// paths of a round alike, and the median of many rounds stays steady where the times of
/// single runs vary by tens of percent.
template <typename PrepareLib, typename Lib, typename PrepareRaw, typename Raw>
void alternate(benchmark::State& state, Clock clock, long batch, PrepareLib prepareLib, Lib lib,
               PrepareRaw prepareRaw, Raw raw) {
    prepareLib();
    lib();
    prepareRaw();
    raw();

    std::vector<Times> libTimes;
    std::vector<Times> rawTimes;
    bool libFirst = true;
    for (auto _ : state) {
        if (libFirst) {
            libTimes.push_back(measure(batch, prepareLib, lib));
            rawTimes.push_back(measure(batch, prepareRaw, raw));
        } else {
            rawTimes.push_back(measure(batch, prepareRaw, raw));
            libTimes.push_back(measure(batch, prepareLib, lib));
        }
        libFirst = !libFirst;
    }
    report(state, clock, libTimes, rawTimes);
}

/// `alternate` without preparation.
template <typename Lib, typename Raw>
void alternate(benchmark::State& state, Clock clock, long batch, Lib lib, Raw raw) {
    const auto nothing = [] {
    };
    alternate(state, clock, batch, nothing, lib, nothing, raw);
}

/// The project's assets/ directory (the demo's shaders and picture).
[[nodiscard]] std::filesystem::path assets();
/// A directory of this process's own for generated files, removed when the process ends.
[[nodiscard]] const std::filesystem::path& scratch();
/// Writes `text` to `file`, replacing it.
void writeText(const std::filesystem::path& file, const std::string& text);

/// Marks the benchmark failed when GL has an error pending, and clears the queue. Called after
/// each timed loop, so that a path that stopped doing its GL work cannot pass as a fast one.
void checkGL(benchmark::State& state);

/// The value at `fraction` (0 to 1) of the sorted values, interpolated between neighbours.
[[nodiscard]] double quantile(std::vector<double> values, double fraction);

/// Adds one file's pairs to the run. Each bench file ends with
/// `const Registration registered(__FILE__, addPairs);` in its anonymous namespace, so that a new
/// file needs no edit anywhere else; `add` calls `pair` for each of the file's pairs.
class Registration {
public:
    Registration(const char* file, void (*add)()) noexcept;
};

/// Runs every registration, in the order of their files' names, so that the pairs run in the
/// same order from build to build. main calls it once the context is current.
void registerAll();

} // namespace tovra::bench

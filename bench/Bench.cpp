// What every pair shares: the registry of pairs, the clocks, the ratio counters and the
// scratch files.
#include "Bench.hpp"

#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tovra::bench {

namespace {

std::vector<Pair>& registry() {
    static std::vector<Pair> all;
    return all;
}

/// The files' registrations, in the order their static objects were made.
std::vector<std::pair<const char*, void (*)()>>& registrations() {
    // A function-local static is built on first call, so the list exists whichever file's static
    // Registration object is initialised first.
    static std::vector<std::pair<const char*, void (*)()>> all;
    return all;
}

/// The scratch directory and its removal at exit.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovra-bench-XXXXXX");
        // mkdtemp overwrites the X's in place, so the pattern is a mutable string and root is
        // taken from it only after the call succeeds.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        root = pattern;
    }
    ~Scratch() {
        // The error_code overload reports failure without throwing; an exception leaving this
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // A copy would remove the same directory a second time, while the other object still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::filesystem::path root;
};

} // namespace

// Sorts its own copy, so the caller's order survives. For {1, 2, 4, 8} and 0.25, at is 0.75, which
// lies between indexes 0 and 1 and gives 1 + (2 - 1) * 0.75 = 1.75.
double quantile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // The empty case has to return first: size() is unsigned, and 0 - 1 would wrap to a huge
    // index.
    const double at = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    // At fraction 1 below is already the last index, so the clamp keeps above inside the vector.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

void pair(const std::string& name, double goal, Clock clock, Body body) {
    registry().push_back({name, goal, clock});
    // A failure in a body (a missing asset, a shader that does not compile) fails that
    // benchmark, not the whole run.
    auto guarded = [body, clock](benchmark::State& state) {
        try {
            body(state, clock);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    };
    benchmark::RegisterBenchmark(name.c_str(), guarded)->Unit(benchmark::kMicrosecond);
}

// The reference is to the live list, so a later call to pair can move the elements and invalidate
// pointers or iterators into it.
const std::vector<Pair>& pairs() {
    return registry();
}

double now(Clock clock) {
    timespec time{};
    // The CPU clock counts the calling thread alone, so two readings can be subtracted only when
    // both come from the same thread.
    clock_gettime(clock == Clock::Real ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, Clock clock, const std::vector<Times>& lib,
            const std::vector<Times>& raw) {
    std::vector<double> real;
    std::vector<double> cpu;
    for (std::size_t i = 0; i < std::min(lib.size(), raw.size()); ++i) {
        // A raw time of zero cannot be a divisor. The round is dropped on both clocks, so real and
        // cpu stay the same length; if none is left, the ratios and rounds are all 0.
        if (raw[i].real <= 0.0 || raw[i].cpu <= 0.0)
            continue;
        real.push_back(lib[i].real / raw[i].real);
        cpu.push_back(lib[i].cpu / raw[i].cpu);
    }
    const std::vector<double>& judged = clock == Clock::Real ? real : cpu;
    state.counters["ratio"] = quantile(judged, 0.5);
    state.counters["q1"] = quantile(judged, 0.25);
    state.counters["q3"] = quantile(judged, 0.75);
    state.counters["rounds"] = static_cast<double>(judged.size());
    state.counters["real"] = quantile(real, 0.5);
    state.counters["cpu"] = quantile(cpu, 0.5);
    // Each path's median seconds per batch on the judged clock, for plots of time against size.
    std::vector<double> libSeconds;
    std::vector<double> rawSeconds;
    // Rounds skipped above still count here, and a ratio of medians is not a median of ratios: lib
    // {1, 2, 9} against raw {1, 4, 3} gives medians 2 and 3, yet the median ratio is 1. So lib_s /
    // raw_s need not equal "ratio".
    for (std::size_t i = 0; i < std::min(lib.size(), raw.size()); ++i) {
        libSeconds.push_back(clock == Clock::Real ? lib[i].real : lib[i].cpu);
        rawSeconds.push_back(clock == Clock::Real ? raw[i].real : raw[i].cpu);
    }
    state.counters["lib_s"] = quantile(libSeconds, 0.5);
    state.counters["raw_s"] = quantile(rawSeconds, 0.5);
}

std::filesystem::path assets() {
    return TOVRA_ASSETS;
}

const std::filesystem::path& scratch() {
    // Made on the first call; if the constructor throws, the next call tries again.
    static const Scratch directory;
    return directory.root;
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream)
        throw std::runtime_error("Cannot write " + file.string());
}

void checkGL(benchmark::State& state) {
    GLenum first = GL_NO_ERROR;
    // GL can hold several error flags, and each call clears one. The bound ends the loop even if
    // glGetError never returns GL_NO_ERROR.
    for (int i = 0; i < 32; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (first == GL_NO_ERROR)
            first = error;
    }
    if (first != GL_NO_ERROR) {
        char message[48];
        std::snprintf(message, sizeof message, "GL error 0x%x left pending", first);
        state.SkipWithError(message);
    }
}

Registration::Registration(const char* file, void (*add)()) noexcept {
    // Only the pointer to the file name is kept, so it must outlive registerAll, as a __FILE__
    // literal does.
    registrations().emplace_back(file, add);
}

void registerAll() {
    auto& all = registrations();
    // strcmp orders by text; comparing the pointers themselves would order by address.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
    for (const auto& [file, add] : all)
        add();
    // Emptying the list makes a second call add nothing instead of registering each pair twice.
    all.clear();
}

} // namespace tovra::bench

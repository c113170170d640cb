#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/FrameProfiler.hpp>

namespace tovra {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

} // namespace

FrameProfiler::FrameProfiler(std::size_t frames, std::size_t window)
    : frames(frames)
    , window(window) {
    if (frames == 0 || window == 0)
        throw std::invalid_argument("FrameProfiler of " + std::to_string(frames) +
                                    " frames in flight and a window of " + std::to_string(window) +
                                    ": both must be at least 1");
}

FrameProfiler::Scope::~Scope() {
    // Ended already by hand: nothing to do. An open section's end throws nothing: its query is
    // active.
    if (profiler.open == index) {
        try {
            profiler.end();
        } catch (...) {
        }
    }
}

void FrameProfiler::collect(Section& section, std::size_t index) {
    const std::uint64_t time = section.queries[index].result();
    // A time longer than the profiler has lived cannot be right: llvmpipe gives one for the
    // first timer query of a context begun before any drawing. It is dropped.
    const auto lived = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - made);
    if (time > static_cast<std::uint64_t>(lived.count()))
        return;
    if (section.times.size() < window) {
        section.times.push_back(time);
        section.newest = section.times.size() - 1;
    } else {
        section.newest = (section.newest + 1) % window;
        section.times[section.newest] = time;
    }
}

void FrameProfiler::begin(std::string_view name) {
    if (open != none)
        throw std::logic_error("FrameProfiler::begin(\"" + std::string(name) + "\"): section \"" +
                               sections[open].name +
                               "\" is still open; GL_TIME_ELAPSED queries do not nest");
    GLint active = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &active);
    if (active != 0)
        throw std::logic_error("FrameProfiler::begin(\"" + std::string(name) +
                               "\"): another GL_TIME_ELAPSED query is active (query " +
                               std::to_string(active) + ")");
    auto found = std::find_if(sections.begin(), sections.end(),
                              [name](const Section& section) { return section.name == name; });
    if (found == sections.end()) {
        sections.push_back({std::string(name), {}, 0, {}, 0});
        sections.back().times.reserve(window);
        found = std::prev(sections.end());
    }
    Section& section = *found;
    if (section.queries.size() < frames) {
        section.queries.emplace_back(GL_TIME_ELAPSED);
        section.next = section.queries.size() - 1;
    } else if (section.queries[section.next].ready()) {
        collect(section, section.next);
    } else {
        // The GPU is further behind than `frames` uses: the section takes one more query
        // instead of waiting for this one. At four times `frames` in flight this use of the
        // section goes untimed: reusing or deleting a query still in flight would wait for it
        // (llvmpipe waits in glDeleteQueries).
        if (section.queries.size() >= 4 * frames) {
            untimed = true;
            open = static_cast<std::size_t>(found - sections.begin());
            return;
        }
        section.queries.insert(section.queries.begin() + static_cast<std::ptrdiff_t>(section.next),
                               Query(GL_TIME_ELAPSED));
    }
    section.queries[section.next].begin();
    untimed = false;
    open = static_cast<std::size_t>(found - sections.begin());
}

void FrameProfiler::end() {
    if (open == none)
        throw std::logic_error("FrameProfiler::end: no section is open");
    Section& section = sections[open];
    open = none;
    if (untimed)
        return;
    section.queries[section.next].end();
    section.next = (section.next + 1) % section.queries.size();
}

FrameProfiler::Scope FrameProfiler::section(std::string_view name) {
    begin(name);
    return Scope(*this, open);
}

std::vector<FrameProfiler::Result> FrameProfiler::results() const {
    std::vector<Result> all;
    all.reserve(sections.size());
    for (const Section& section : sections) {
        Result result{section.name, 0.0, 0.0, section.times.size()};
        std::uint64_t sum = 0;
        std::uint64_t most = 0;
        for (const std::uint64_t time : section.times) {
            sum += time;
            most = std::max(most, time);
        }
        if (!section.times.empty())
            result.meanMilliseconds =
                static_cast<double>(sum) / static_cast<double>(section.times.size()) / 1e6;
        result.maxMilliseconds = static_cast<double>(most) / 1e6;
        all.push_back(result);
    }
    return all;
}

std::string FrameProfiler::report() const {
    std::string text;
    for (const Result& result : results()) {
        char line[64];
        std::snprintf(line, sizeof line, ": %.3f ms mean, %.3f ms max over %zu frames\n",
                      result.meanMilliseconds, result.maxMilliseconds, result.frames);
        text += result.name + line;
    }
    return text;
}

} // namespace tovra

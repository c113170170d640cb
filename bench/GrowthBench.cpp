// Growth: N floats appended 6 at a time (one vertex of two vec3 attributes per append) to a
// vertex buffer that starts empty, under each growth policy, beside the same GL work written
// out by hand: a raw buffer that grows by making a new store beside the old one
// (glBufferData), copying the contents on the GPU (glCopyBufferSubData), deleting the old
// store and pointing the attributes at the new one, and that appends with glBufferSubData.
//
// - grow-geometric-N: factor 2 against raw doubling; the times against N show the O(N) line.
// - grow-exact-N: the default exact growth against raw exact growth, O(N²) on both sides.
// - grow-reserved-N: reserve(N), then the appends, against one raw store of N floats.
// - grow-reserved-mapped-N: the same, the raw path appending with the library's own calls
//   (glMapBuffer for reading and writing, a copy, glUnmapBuffer) instead of glBufferSubData:
//   what the library's code costs beside the calls it is made to use.
// - grow-once-S: one exact growth of a full buffer of S floats by one vertex.
// - the "-dynamic" pairs: the same with GL_DYNAMIC_DRAW stores instead of GL_STATIC_DRAW (the
//   demo's usage, and the other pairs'). Mesa formats a usage warning on every map or
//   glBufferSubData of a STATIC store, which costs most of an append; without it the calls
//   around the GL calls weigh more.
//
// Every round starts from a fresh, empty buffer, made outside the time. Judged on the calling
// thread's CPU time: the renderer copies and maps on that thread.
#include <GL/glew.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <list>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

constexpr std::size_t chunk = 6;

enum class Policy { Exact, Geometric, Reserved, ReservedMapped };

/// The vertex array and the growing buffer of the raw path.
class RawGrowing {
public:
    RawGrowing() { glGenVertexArrays(1, &vertexArray); }
    ~RawGrowing() {
        glBindVertexArray(0);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
    }
    RawGrowing(const RawGrowing&) = delete;
    RawGrowing& operator=(const RawGrowing&) = delete;

    GLenum usage = GL_STATIC_DRAW;

    /// A new store of `floats` floats holding `data` (all of it in use) or nothing.
    void fresh(std::size_t floats, const float* data) {
        count = 0;
        capacity = 0;
        grow(floats, data);
        if (data != nullptr)
            count = floats;
    }

    /// Makes a store of `room` floats beside the old one, copies the contents into it on the
    /// GPU, deletes the old store and points the attributes at the new one.
    void grow(std::size_t room, const float* data = nullptr) {
        GLuint store = 0;
        glGenBuffers(1, &store);
        glBindBuffer(GL_COPY_WRITE_BUFFER, store);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(room * sizeof(float)), data,
                     usage);
        if (count > 0) {
            glBindBuffer(GL_COPY_READ_BUFFER, buffer);
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                                static_cast<GLsizeiptr>(count * sizeof(float)));
        }
        glBindVertexArray(vertexArray);
        glDeleteBuffers(1, &buffer);
        buffer = store;
        capacity = room;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(1);
    }

    /// Appends `chunk` floats, growing to `factor` × the new size when they do not fit; with
    /// glBufferSubData, or through a mapping when `mapped`.
    void append(const float* data, double factor, bool mapped = false) {
        if (count + chunk > capacity) {
            const std::size_t needed = count + chunk;
            grow(std::max(needed, static_cast<std::size_t>(
                                      std::floor(factor * static_cast<double>(needed)))));
        }
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (mapped) {
            auto* store = static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE));
            if (store == nullptr)
                throw std::runtime_error("glMapBuffer failed");
            std::memcpy(store + count, data, chunk * sizeof(float));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(count * sizeof(float)),
                            static_cast<GLsizeiptr>(chunk * sizeof(float)), data);
        }
        count += chunk;
    }

    [[nodiscard]] std::vector<float> contents() const {
        std::vector<float> back(count);
        glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(float)),
                           back.data());
        return back;
    }

    GLuint vertexArray = 0;
    GLuint buffer = 0;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

const std::list<layout::Value> vertex{layout::VEC3, layout::VEC3};

template <std::size_t n, Policy policy, EditMode mode = EditMode::STATIC>
void appendAll(benchmark::State& state, Clock clock) {
    constexpr std::size_t appends = n / chunk;
    constexpr std::size_t floats = appends * chunk;
    const double factor = policy == Policy::Geometric ? 2.0 : 1.0;
    std::vector<float> data(chunk);
    std::iota(data.begin(), data.end(), 1.0f);

    VertexArray vertexArray(false);
    std::optional<VerticeBuffer> lib;
    const auto freshLib = [&] {
        lib.reset();
        lib.emplace(vertexArray, vertex, 0, mode);
        lib->setGrowth(factor);
    };
    constexpr bool reserved = policy == Policy::Reserved || policy == Policy::ReservedMapped;
    const auto fillLib = [&] {
        if constexpr (reserved)
            lib->reserve(floats);
        for (std::size_t i = 0; i < appends; ++i)
            lib->push_back(data);
    };

    RawGrowing raw;
    raw.usage = static_cast<GLenum>(mode);
    const auto freshRaw = [&] {
        raw.fresh(0, nullptr);
    };
    const auto fillRaw = [&] {
        if constexpr (reserved)
            raw.grow(floats);
        for (std::size_t i = 0; i < appends; ++i)
            raw.append(data.data(), factor, policy == Policy::ReservedMapped);
    };

    alternate(state, clock, 1, freshLib, fillLib, freshRaw, fillRaw);
    checkGL(state);
    if (lib->size() != floats || lib->extract() != raw.contents() ||
        lib->max_size() != raw.capacity)
        state.SkipWithError("the two buffers do not hold the same vertices in the same room");
    lib.reset();
}

template <std::size_t n>
void growOnce(benchmark::State& state, Clock clock) {
    std::vector<float> full(n);
    std::iota(full.begin(), full.end(), 0.0f);
    const std::vector<float> data(chunk, 7.0f);

    VertexArray vertexArray(false);
    std::optional<VerticeBuffer> lib;
    const auto freshLib = [&] {
        lib.reset();
        lib.emplace(vertexArray, vertex, full, EditMode::STATIC);
    };
    const auto growLib = [&] {
        lib->push_back(data);
    };
    RawGrowing raw;
    const auto freshRaw = [&] {
        raw.fresh(n, full.data());
    };
    const auto growRaw = [&] {
        raw.append(data.data(), 1.0);
    };

    alternate(state, clock, 1, freshLib, growLib, freshRaw, growRaw);
    checkGL(state);
    if (lib->size() != n + chunk || lib->extract() != raw.contents())
        state.SkipWithError("the two buffers do not hold the same floats");
    lib.reset();
}

void addPairs() {
    // Goals: the geometric policy within 1.2 of raw doubling; each exact growth within 1.1
    // of a raw one; reserved appends within 1.1 of raw glBufferSubData appends.
    pair("grow-geometric-10000", 1.20, Clock::Cpu, appendAll<10'000, Policy::Geometric>);
    pair("grow-geometric-20000", 1.20, Clock::Cpu, appendAll<20'000, Policy::Geometric>);
    pair("grow-geometric-40000", 1.20, Clock::Cpu, appendAll<40'000, Policy::Geometric>);
    pair("grow-geometric-80000", 1.20, Clock::Cpu, appendAll<80'000, Policy::Geometric>);
    pair("grow-geometric-160000", 1.20, Clock::Cpu, appendAll<160'000, Policy::Geometric>);
    pair("grow-geometric-320000", 1.20, Clock::Cpu, appendAll<320'000, Policy::Geometric>);
    pair("grow-geometric-640000", 1.20, Clock::Cpu, appendAll<640'000, Policy::Geometric>);
    pair("grow-geometric-1280000", 1.20, Clock::Cpu, appendAll<1'280'000, Policy::Geometric>);
    pair("grow-reserved-10000", 1.10, Clock::Cpu, appendAll<10'000, Policy::Reserved>);
    pair("grow-reserved-20000", 1.10, Clock::Cpu, appendAll<20'000, Policy::Reserved>);
    pair("grow-reserved-40000", 1.10, Clock::Cpu, appendAll<40'000, Policy::Reserved>);
    pair("grow-reserved-80000", 1.10, Clock::Cpu, appendAll<80'000, Policy::Reserved>);
    pair("grow-reserved-160000", 1.10, Clock::Cpu, appendAll<160'000, Policy::Reserved>);
    pair("grow-reserved-320000", 1.10, Clock::Cpu, appendAll<320'000, Policy::Reserved>);
    pair("grow-reserved-640000", 1.10, Clock::Cpu, appendAll<640'000, Policy::Reserved>);
    pair("grow-reserved-1280000", 1.10, Clock::Cpu, appendAll<1'280'000, Policy::Reserved>);
    pair("grow-reserved-mapped-160000", 1.10, Clock::Cpu,
         appendAll<160'000, Policy::ReservedMapped>);
    pair("grow-geometric-dynamic-160000", 1.20, Clock::Cpu,
         appendAll<160'000, Policy::Geometric, EditMode::DYNAMIC>);
    pair("grow-reserved-dynamic-160000", 1.10, Clock::Cpu,
         appendAll<160'000, Policy::Reserved, EditMode::DYNAMIC>);
    pair("grow-reserved-dynamic-mapped-160000", 1.10, Clock::Cpu,
         appendAll<160'000, Policy::ReservedMapped, EditMode::DYNAMIC>);
    pair("grow-exact-10000", 1.10, Clock::Cpu, appendAll<10'000, Policy::Exact>);
    pair("grow-exact-20000", 1.10, Clock::Cpu, appendAll<20'000, Policy::Exact>);
    pair("grow-exact-40000", 1.10, Clock::Cpu, appendAll<40'000, Policy::Exact>);
    pair("grow-exact-80000", 1.10, Clock::Cpu, appendAll<80'000, Policy::Exact>);
    pair("grow-once-10000", 1.10, Clock::Cpu, growOnce<10'000>);
    pair("grow-once-100000", 1.10, Clock::Cpu, growOnce<100'002>);
    pair("grow-once-1000000", 1.10, Clock::Cpu, growOnce<1'000'002>);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

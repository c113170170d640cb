// Storage buffers: 1,000,000 floats appended in chunks of 1,000 to a StorageBuffer<float> that
// has room for them, then all of them extracted, against the raw calls on a buffer at
// GL_SHADER_STORAGE_BUFFER: glBufferSubData per chunk and one glGetBufferSubData. The library
// maps the store for each chunk and for the read. A fresh empty store of the full size is made
// before each round, outside the time. Judged on the calling thread's CPU time, as the other
// buffer pairs.
#include <GL/glew.h>

#include <cstddef>
#include <numeric>
#include <optional>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/StorageBuffer.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

constexpr std::size_t total = 1'000'000;
constexpr std::size_t chunk = 1'000;
constexpr GLuint point = 2;

void appendExtract(benchmark::State& state, Clock clock) {
    std::vector<float> data(chunk);
    std::iota(data.begin(), data.end(), 1.0f);
    std::vector<float> libBack;
    std::vector<float> rawBack;

    std::optional<StorageBuffer<float>> lib;
    const auto freshLib = [&] {
        lib.reset();
        lib.emplace(point, total, EditMode::DYNAMIC_READ);
    };
    const auto runLib = [&] {
        for (std::size_t done = 0; done < total; done += chunk)
            lib->push_back(data);
        libBack = lib->extract();
    };

    GLuint raw = 0;
    const auto freshRaw = [&] {
        glDeleteBuffers(1, &raw);
        glGenBuffers(1, &raw);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, raw);
        glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(total * sizeof(float)),
                     nullptr, GL_DYNAMIC_READ);
    };
    const auto runRaw = [&] {
        for (std::size_t done = 0; done < total; done += chunk) {
            glBindBuffer(GL_SHADER_STORAGE_BUFFER, raw);
            glBufferSubData(GL_SHADER_STORAGE_BUFFER, static_cast<GLintptr>(done * sizeof(float)),
                            static_cast<GLsizeiptr>(chunk * sizeof(float)), data.data());
        }
        // A new array each time, as extract() returns one.
        rawBack = std::vector<float>(total);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, raw);
        glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0,
                           static_cast<GLsizeiptr>(total * sizeof(float)), rawBack.data());
    };

    alternate(state, clock, 1, freshLib, runLib, freshRaw, runRaw);
    checkGL(state);
    if (libBack != rawBack || libBack.size() != total || libBack.back() != data.back())
        state.SkipWithError("the two buffers do not hold the same floats");
    lib.reset();
    glDeleteBuffers(1, &raw);
}

void addPairs() {
    pair("storage-append-extract", 1.05, Clock::Cpu, appendExtract);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

// Buffers: 1,000,000 floats appended in chunks of 1,000 into a store that has room for them,
// and all of them read back. The library maps the store for each chunk (push_back) and for the
// read (extract); the raw path uses glBufferSubData and glGetBufferSubData, or, in the
// "-mapped" pairs, the library's own calls written out. Both bind the
// vertex array and then the buffer before each transfer, as the library does, and both make a
// fresh, empty store of the full size before each round of appends, outside the time. Judged
// on the calling thread's CPU time: the renderer maps and copies on that thread, and the wall
// clock adds the machine's other work to it.
#include <GL/glew.h>

#include <cstddef>
#include <cstring>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

constexpr std::size_t total = 1'000'000;
constexpr std::size_t chunk = 1'000;

std::vector<float> counting(std::size_t count, float from) {
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), from);
    return values;
}

/// A raw vertex array with one buffer of `total` floats, wired as one vec4 attribute.
struct RawBuffer {
    explicit RawBuffer(const float* data) {
        glGenVertexArrays(1, &vertexArray);
        make(data);
    }
    ~RawBuffer() {
        glBindVertexArray(0);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
    }
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;

    /// A new store, with the calls the library makes to replace one: the old buffer's
    /// destructor releases the bindings it holds (the vertex array first) and deletes it, then
    /// the new buffer binds the vertex array, creates its store and wires the attribute.
    /// The order matters beyond the calls: deleted while its vertex array is not bound, the
    /// old store lives on until the attribute is pointed elsewhere, so the new one is made
    /// beside it instead of in its place, and the appends then write to other memory.
    void make(const float* data) {
        if (buffer != 0) {
            GLint current = 0;
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &current);
            if (static_cast<GLuint>(current) == buffer) {
                glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
                if (static_cast<GLuint>(current) == vertexArray)
                    glBindVertexArray(0);
                glBindBuffer(GL_ARRAY_BUFFER, 0);
            }
            glDeleteBuffers(1, &buffer);
        }
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(float)), data,
                     GL_STATIC_DRAW);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
    }

    GLuint vertexArray = 0;
    GLuint buffer = 0;
};

/// The raw path's transfer of one chunk: glBufferSubData, or the library's own calls written
/// out (glMapBuffer for reading and writing, a copy, glUnmapBuffer).
enum class Transfer { SubData, Mapped };

template <Transfer transfer>
void append(benchmark::State& state, Clock clock) {
    const std::vector<float> data = counting(chunk, 0.0f);

    VertexArray vertexArray(false);
    std::optional<VerticeBuffer> lib;
    const auto freshLib = [&] {
        lib.reset();
        lib.emplace(vertexArray, std::list<layout::Value>{layout::VEC4}, total, EditMode::STATIC);
    };
    const auto fillLib = [&] {
        for (std::size_t done = 0; done < total; done += chunk)
            lib->push_back(data);
    };

    RawBuffer raw(nullptr);
    const auto freshRaw = [&] {
        raw.make(nullptr);
    };
    const auto fillRaw = [&] {
        for (std::size_t done = 0; done < total; done += chunk) {
            glBindVertexArray(raw.vertexArray);
            glBindBuffer(GL_ARRAY_BUFFER, raw.buffer);
            if constexpr (transfer == Transfer::SubData) {
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(done * sizeof(float)),
                                static_cast<GLsizeiptr>(chunk * sizeof(float)), data.data());
            } else {
                auto* store = static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE));
                if (store == nullptr)
                    throw std::runtime_error("glMapBuffer failed");
                std::memcpy(store + done, data.data(), chunk * sizeof(float));
                glUnmapBuffer(GL_ARRAY_BUFFER);
            }
        }
    };

    alternate(state, clock, 1, freshLib, fillLib, freshRaw, fillRaw);
    checkGL(state);

    std::vector<float> back(total);
    glBindBuffer(GL_ARRAY_BUFFER, raw.buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total * sizeof(float)),
                       back.data());
    if (lib->size() != total || lib->extract() != back || back[total - 1] != data.back())
        state.SkipWithError("the two buffers do not hold the same chunks");
    lib.reset();
}

template <Transfer transfer>
void extract(benchmark::State& state, Clock clock) {
    const std::vector<float> data = counting(total, 1.0f);
    VertexArray vertexArray(false);
    const VerticeBuffer lib(vertexArray, {layout::VEC4}, data, EditMode::STATIC);
    const RawBuffer raw(data.data());

    bool same = true;
    const auto readLib = [&] {
        const std::vector<float> back = lib.extract();
        same = same && back.back() == data.back();
    };
    const auto readRaw = [&] {
        std::vector<float> back(total);
        glBindVertexArray(raw.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, raw.buffer);
        if constexpr (transfer == Transfer::SubData) {
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total * sizeof(float)),
                               back.data());
        } else {
            const auto* store =
                static_cast<const float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
            if (store == nullptr)
                throw std::runtime_error("glMapBuffer failed");
            std::memcpy(back.data(), store, total * sizeof(float));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
        same = same && back.back() == data.back();
    };
    alternate(state, clock, 1, readLib, readRaw);
    checkGL(state);
    if (!same)
        state.SkipWithError("a read-back returned something else");
}

void addPairs() {
    pair("buffer-append", 1.10, Clock::Cpu, append<Transfer::SubData>);
    pair("buffer-extract", 1.10, Clock::Cpu, extract<Transfer::SubData>);
    // The same comparisons with the library's own GL calls on both sides: what the library's
    // code costs beside the calls it is made to use.
    pair("buffer-append-mapped", 1.10, Clock::Cpu, append<Transfer::Mapped>);
    pair("buffer-extract-mapped", 1.10, Clock::Cpu, extract<Transfer::Mapped>);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

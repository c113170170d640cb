// Never stalling, measured: a capture of 1200 x 720 frames read back through a ReadbackRing of
// three against read() per frame and against the same ring of pixel-pack buffers and fences by
// hand; 1 MB a frame streamed through a StreamBuffer of three regions and drawn from, against
// persistent mapping with fences by hand, glBufferSubData and orphaning; a FrameProfiler of four
// sections around a frame, against the same frame unprofiled. Wall time, as the renderer's
// threads do part of the work; each batch ends with everything it queued done (glFinish), so
// that no path's work spills into the other's time.
#include <GL/glew.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/Fence.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/FrameProfiler.hpp>
#include <tovra/ReadbackRing.hpp>
#include <tovra/StreamBuffer.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

constexpr GLuint width = 1200;
constexpr GLuint height = 720;
constexpr long captureFrames = 300;
constexpr std::size_t inFlight = 3;

GLuint compile(GLenum stage, const char* text) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

/// A program of the two stages' text, linked with plain GL calls.
GLuint link(const char* vertex, const char* fragment) {
    const GLuint program = glCreateProgram();
    for (const GLuint shader :
         {compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)}) {
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        throw std::runtime_error("a benchmark program does not link");
    return program;
}

/// A full-target triangle whose picture changes with the frame number: what a capture reads.
class Painter {
public:
    Painter()
        : program(link(R"(#version 330 core
out vec2 position;
void main() {
    position = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(position, 0.0, 1.0);
})",
                       R"(#version 330 core
uniform float frame;
in vec2 position;
out vec4 colour;
void main() {
    colour = vec4(0.5 + 0.5 * sin(length(position) * 20.0 - frame * 0.2), position, 1.0);
})")) {
        glGenVertexArrays(1, &vertexArray);
        frameAt = glGetUniformLocation(program, "frame");
    }
    ~Painter() {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void paint(GLuint framebuffer, long frame) const {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glUseProgram(program);
        glUniform1f(frameAt, static_cast<float>(frame));
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

private:
    GLuint program;
    GLuint vertexArray = 0;
    GLint frameAt = -1;
};

/// What a captured frame is used for here: its first and last bytes, so that no read is skipped.
std::uint64_t checksum = 0;
void use(const std::uint8_t* bytes, std::size_t size) {
    checksum += bytes[0] + bytes[size / 2] + bytes[size - 1];
}

/// The pixel-pack ring written out: three buffers, glReadPixels into each, a fence after it,
/// glClientWaitSync and glGetBufferSubData three frames later.
class RawRing {
public:
    RawRing() {
        glGenBuffers(static_cast<GLsizei>(inFlight), buffers.data());
        for (const GLuint buffer : buffers) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ~RawRing() { glDeleteBuffers(static_cast<GLsizei>(inFlight), buffers.data()); }
    RawRing(const RawRing&) = delete;
    RawRing& operator=(const RawRing&) = delete;

    void push(GLuint framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[(oldest + count) % inFlight]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        fences[(oldest + count) % inFlight] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        ++count;
    }
    void pop() {
        glClientWaitSync(fences[oldest], GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(fences[oldest]);
        std::vector<std::uint8_t> pixels(bytes);
        glBindBuffer(GL_COPY_READ_BUFFER, buffers[oldest]);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, bytes, pixels.data());
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        use(pixels.data(), pixels.size());
        oldest = (oldest + 1) % inFlight;
        --count;
    }
    [[nodiscard]] std::size_t inFlightNow() const { return count; }

private:
    static constexpr GLsizeiptr bytes = GLsizeiptr{width} * height * 4;
    std::array<GLuint, inFlight> buffers{};
    std::array<GLsync, inFlight> fences{};
    std::size_t oldest = 0;
    std::size_t count = 0;
};

/// A capture of 300 frames through the library's ring.
void captureRing(const Painter& painter, const FrameBuffer& target, ReadbackRing& ring) {
    for (long frame = 0; frame < captureFrames; ++frame) {
        painter.paint(target.identifier(), frame);
        if (ring.inFlight() == ring.frames()) {
            const TextureBuffer picture = *ring.pop();
            use(picture.data_ptr(), picture.size());
        }
        ring.push(target);
    }
    while (const std::optional<TextureBuffer> picture = ring.pop())
        use(picture->data_ptr(), picture->size());
    glFinish();
}

void captureVersusRead(benchmark::State& state, Clock clock) {
    const Painter painter;
    const FrameBuffer target(width, height, {});
    ReadbackRing ring(inFlight);
    alternate(
        state, clock, 1, [&] { captureRing(painter, target, ring); },
        [&] {
            for (long frame = 0; frame < captureFrames; ++frame) {
                painter.paint(target.identifier(), frame);
                const TextureBuffer picture = target.read();
                use(picture.data_ptr(), picture.size());
            }
            glFinish();
        });
    checkGL(state);
    FrameBuffer::BindDefaultFrameBuffer();
}

void captureVersusRawRing(benchmark::State& state, Clock clock) {
    const Painter painter;
    const FrameBuffer target(width, height, {});
    ReadbackRing ring(inFlight);
    RawRing raw;
    alternate(
        state, clock, 1, [&] { captureRing(painter, target, ring); },
        [&] {
            for (long frame = 0; frame < captureFrames; ++frame) {
                painter.paint(target.identifier(), frame);
                if (raw.inFlightNow() == inFlight)
                    raw.pop();
                raw.push(target.identifier());
            }
            while (raw.inFlightNow() > 0)
                raw.pop();
            glFinish();
        });
    checkGL(state);
    FrameBuffer::BindDefaultFrameBuffer();
}

// 1 MB a frame: 65,536 points of four floats, all drawn, into a small target.
constexpr std::size_t points = 65'536;
constexpr std::size_t streamBytes = points * 4 * sizeof(float);
constexpr long streamFrames = 60;
constexpr GLuint pointSide = 64;

/// Draws points from whatever buffer is bound to GL_ARRAY_BUFFER, read from `first` on.
class PointDrawer {
public:
    PointDrawer()
        : program(link(R"(#version 330 core
layout(location = 0) in vec4 point;
void main() { gl_Position = vec4(point.xy, 0.0, 1.0); gl_PointSize = 1.0; })",
                       R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); })")) {
        glGenVertexArrays(1, &vertexArray);
    }
    ~PointDrawer() {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    PointDrawer(const PointDrawer&) = delete;
    PointDrawer& operator=(const PointDrawer&) = delete;

    void draw(GLuint buffer, GLint first) const {
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_POINTS, first, static_cast<GLsizei>(points));
    }

private:
    GLuint program;
    GLuint vertexArray = 0;
};

/// The frame's points: the same megabyte each frame, as a generator would write it.
const std::vector<float>& frameData() {
    static const std::vector<float> data = [] {
        std::vector<float> values(points * 4);
        for (std::size_t i = 0; i < points; ++i) {
            values[i * 4] = static_cast<float>(i % 256) / 128.0f - 1.0f;
            values[i * 4 + 1] = static_cast<float>(i / 256) / 128.0f - 1.0f;
        }
        return values;
    }();
    return data;
}

/// The raw ways of streaming a megabyte a frame.
enum class Raw { Persistent, SubData, Orphaning };

template <Raw way>
void stream(benchmark::State& state, Clock clock) {
    const FrameBuffer target(pointSide, pointSide, {});
    const PointDrawer drawer;
    const std::vector<float>& data = frameData();

    StreamBuffer<std::array<float, 4>> lib(points, 3);
    const auto runLib = [&] {
        target.bind();
        glViewport(0, 0, pointSide, pointSide);
        for (long frame = 0; frame < streamFrames; ++frame) {
            std::memcpy(lib.next(points).data(), data.data(), streamBytes);
            drawer.draw(lib.identifier(), static_cast<GLint>(lib.first()));
            lib.fence();
        }
        glFinish();
    };

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    std::byte* mapped = nullptr;
    std::array<GLsync, 3> fences{};
    std::size_t region = 0;
    if (way == Raw::Persistent) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_ARRAY_BUFFER, 3 * streamBytes, nullptr, flags);
        mapped =
            static_cast<std::byte*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 3 * streamBytes, flags));
    } else {
        glBufferData(GL_ARRAY_BUFFER, streamBytes, nullptr, GL_STREAM_DRAW);
    }
    const auto runRaw = [&] {
        target.bind();
        glViewport(0, 0, pointSide, pointSide);
        for (long frame = 0; frame < streamFrames; ++frame) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            if (way == Raw::Persistent) {
                region = (region + 1) % 3;
                if (fences[region] != nullptr) {
                    glClientWaitSync(fences[region], GL_SYNC_FLUSH_COMMANDS_BIT,
                                     GL_TIMEOUT_IGNORED);
                    glDeleteSync(fences[region]);
                }
                std::memcpy(mapped + region * streamBytes, data.data(), streamBytes);
                drawer.draw(buffer, static_cast<GLint>(region * points));
                fences[region] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                continue;
            }
            if (way == Raw::Orphaning)
                glBufferData(GL_ARRAY_BUFFER, streamBytes, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, streamBytes, data.data());
            drawer.draw(buffer, 0);
        }
        glFinish();
    };

    alternate(state, clock, 1, runLib, runRaw);
    checkGL(state);
    for (const GLsync fence : fences)
        if (fence != nullptr)
            glDeleteSync(fence);
    glDeleteBuffers(1, &buffer);
    FrameBuffer::BindDefaultFrameBuffer();
}

// A frame of four passes onto the window: each a full-window triangle of the painter.
void profiled(benchmark::State& state, Clock clock) {
    const Painter painter;
    FrameProfiler profiler(3);
    long frame = 0;
    static constexpr std::array<const char*, 4> names{"shadows", "scene", "post", "ui"};
    alternate(
        state, clock, 1,
        [&] {
            for (const char* name : names) {
                profiler.begin(name);
                painter.paint(0, ++frame);
                profiler.end();
            }
            glFinish();
        },
        [&] {
            for (std::size_t pass = 0; pass < names.size(); ++pass)
                painter.paint(0, ++frame);
            glFinish();
        });
    checkGL(state);
    if (profiler.results().size() != names.size())
        state.SkipWithError("the profiler lost a section");
}

// The calls of one section alone, on the calling thread's clock: FrameProfiler::begin and end
// against a ring of timer queries by hand that does what it does (the active query checked,
// availability checked and the result read when a query comes round, one more query where it is
// not ready, since beginning it again would wait; glBeginQuery, glEndQuery). Four sections a
// frame and a glFlush after them, as a swap would flush; no drawing: what the profiler adds to
// a frame's CPU time.
void sectionCalls(benchmark::State& state, Clock clock) {
    FrameProfiler profiler(3);
    std::vector<GLuint> queries;
    std::size_t next = 0;
    GLuint64 sum = 0;
    static constexpr std::array<const char*, 4> names{"shadows", "scene", "post", "ui"};
    alternate(
        state, clock, 250,
        [&] {
            for (const char* name : names) {
                profiler.begin(name);
                profiler.end();
            }
            glFlush();
        },
        [&] {
            for (std::size_t section = 0; section < names.size(); ++section) {
                GLint active = 0;
                glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &active);
                GLuint available = GL_FALSE;
                if (queries.size() >= 3)
                    glGetQueryObjectuiv(queries[next], GL_QUERY_RESULT_AVAILABLE, &available);
                if (available == GL_TRUE) {
                    GLuint64 time = 0;
                    glGetQueryObjectui64v(queries[next], GL_QUERY_RESULT, &time);
                    sum += time;
                } else {
                    GLuint made = 0;
                    glGenQueries(1, &made);
                    queries.insert(queries.begin() + static_cast<std::ptrdiff_t>(next), made);
                }
                glBeginQuery(GL_TIME_ELAPSED, queries[next]);
                glEndQuery(GL_TIME_ELAPSED);
                next = (next + 1) % queries.size();
            }
            glFlush();
        });
    glFinish();
    checkGL(state);
    glDeleteQueries(static_cast<GLsizei>(queries.size()), queries.data());
    benchmark::DoNotOptimize(sum);
}

void addPairs() {
    pair("capture-ring-vs-read", 1.0, Clock::Real, captureVersusRead);
    pair("capture-ring-vs-raw-ring", 1.05, Clock::Real, captureVersusRawRing);
    pair("stream-vs-persistent", 1.05, Clock::Real, stream<Raw::Persistent>);
    pair("stream-vs-subdata", 1.0, Clock::Real, stream<Raw::SubData>);
    pair("stream-vs-orphaning", 1.0, Clock::Real, stream<Raw::Orphaning>);
    pair("profiler-four-sections", 1.02, Clock::Real, profiled);
    pair("profiler-section-calls", 1.10, Clock::Cpu, sectionCalls);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

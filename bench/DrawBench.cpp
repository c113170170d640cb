// A draw-heavy frame: 10,000 draws, each binding one of 16 vertex arrays, using one of two
// programs, setting the `mat4` "uModel" and drawing a small triangle. The library sets the
// uniform by name every time; the raw path looked its locations up once. Judged on the
// calling thread's CPU time, which is what the calls cost.
#include <GL/glew.h>

#include <array>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"
#include "RawGL.hpp"

namespace tovra::bench {

namespace {

// The counts divide one another, so the mix repeats every 64 draws: 10,000 is 156 rounds of 64
// plus 16. Neighbouring draws differ in vertex array, program and matrix, so no bind repeats the
// one before it. As 2 divides 16, a given array meets the same program each time.
constexpr std::size_t draws = 10'000;
constexpr std::size_t objects = 16;
constexpr std::size_t programs = 2;
constexpr std::size_t placements = 64;

const std::vector<float> triangle = {0.0f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f, 0.0f, 0.02f, 0.0f};

/// Small shaders of their own, written once into the scratch directory: the vertex stage moves
/// the triangle by "uModel", the fragment stages differ by colour.
struct Shaders {
    std::filesystem::path vertex;
    std::array<std::filesystem::path, programs> fragment;
};

// The static is filled on the first call, which writes the files; later calls return the same
// paths, so both scenes build their programs from identical sources.
const Shaders& shaders() {
    static const Shaders files = [] {
        Shaders made;
        made.vertex = scratch() / "draw.vert";
        writeText(made.vertex, "#version 330 core\n"
                               "layout(location = 0) in vec3 position;\n"
                               "uniform mat4 uModel;\n"
                               "void main() { gl_Position = uModel * vec4(position, 1.0); }\n");
        for (std::size_t i = 0; i < programs; ++i) {
            made.fragment[i] = scratch() / ("draw" + std::to_string(i) + ".frag");
            // The index becomes the red component: program 0 gets `vec4(0.0, 0.5, 0.25, 1.0)` and
            // program 1 gets `vec4(1.0, 0.5, 0.25, 1.0)`, so the two sources really differ.
            writeText(made.fragment[i], "#version 330 core\n"
                                        "out vec4 colour;\n"
                                        "void main() { colour = vec4(" +
                                            std::to_string(i) + ".0, 0.5, 0.25, 1.0); }\n");
        }
        return made;
    }();
    return files;
}

/// 64 places on an 8 × 8 grid across the window.
std::vector<glm::mat4> placed() {
    std::vector<glm::mat4> matrices;
    for (std::size_t i = 0; i < placements; ++i) {
        // Column and row run from 0 to 7, and dividing by 7 spreads them over -0.9 to 0.9. For i =
        // 10, column 2 and row 1 give x ≈ -0.386 and y ≈ -0.643. The triangle reaches 0.02
        // further, still inside the clip range.
        const float x = -0.9f + 1.8f * static_cast<float>(i % 8) / 7.0f;
        const float y = -0.9f + 1.8f * static_cast<float>(i / 8) / 7.0f;
        matrices.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)));
    }
    return matrices;
}

struct LibScene {
    LibScene() {
        for (std::size_t i = 0; i < objects; ++i) {
            arrays.push_back(std::make_unique<VertexArray>(false));
            // The buffer is built on a vertex array held by `unique_ptr`, so that array keeps its
            // address when the vector reallocates its pointers.
            buffers.push_back(std::make_unique<VerticeBuffer>(
                *arrays.back(), std::list<layout::Value>{layout::VEC3}, triangle,
                EditMode::STATIC));
        }
        for (std::size_t i = 0; i < programs; ++i) {
            const Source vertex(shaders().vertex, Source::VERTEX);
            const Source fragment(shaders().fragment[i], Source::FRAGMENT);
            program[i] << vertex;
            program[i] << fragment;
            program[i].link();
        }
    }
    // The body runs before any member is destroyed. The members then go in reverse order of
    // declaration, so `arrays`, declared first, goes last.
    ~LibScene() {
        // Buffers before the vertex arrays they reference.
        buffers.clear();
    }
    LibScene(const LibScene&) = delete;
    LibScene& operator=(const LibScene&) = delete;

    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (std::size_t i = 0; i < draws; ++i) {
            arrays[i % objects]->bind();
            const Program& current = program[i % programs];
            current.use();
            current.setUniform("uModel", matrices[i % placements]);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        // Waits until the queued draws are done, so that none of them are left over when the other
        // path's frame begins.
        glFinish();
    }

    std::vector<std::unique_ptr<VertexArray>> arrays;
    std::vector<std::unique_ptr<VerticeBuffer>> buffers;
    std::array<Program, programs> program;
    const std::vector<glm::mat4> matrices = placed();
};

// The same scene in plain GL calls. It owns the GL names it creates, so copying is deleted: a
// copy's destructor would delete them a second time.
struct RawScene {
    RawScene() {
        glGenVertexArrays(static_cast<GLsizei>(objects), arrays.data());
        glGenBuffers(static_cast<GLsizei>(objects), buffers.data());
        for (std::size_t i = 0; i < objects; ++i) {
            // The vertex array must be bound first: `glVertexAttribPointer` records the current
            // GL_ARRAY_BUFFER in it. That is why `frame` need only bind the vertex array and never
            // the buffer.
            glBindVertexArray(arrays[i]);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangle.size() * sizeof(float)),
                         triangle.data(), GL_STATIC_DRAW);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
            glEnableVertexAttribArray(0);
        }
        for (std::size_t i = 0; i < programs; ++i) {
            program[i] = rawProgram(shaders().vertex, shaders().fragment[i]);
            // Locations belong to one linked program and may differ between programs, so each
            // keeps its own.
            model[i] = glGetUniformLocation(program[i], "uModel");
        }
    }
    ~RawScene() {
        for (const GLuint name : program)
            glDeleteProgram(name);
        glBindVertexArray(0);
        glDeleteBuffers(static_cast<GLsizei>(objects), buffers.data());
        glDeleteVertexArrays(static_cast<GLsizei>(objects), arrays.data());
    }
    RawScene(const RawScene&) = delete;
    RawScene& operator=(const RawScene&) = delete;

    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (std::size_t i = 0; i < draws; ++i) {
            glBindVertexArray(arrays[i % objects]);
            glUseProgram(program[i % programs]);
            // Writes to the program in use, so it must follow `glUseProgram`, and the location
            // must have the same index as the program. GL_FALSE leaves the matrix untransposed,
            // since glm stores columns first as GL expects.
            glUniformMatrix4fv(model[i % programs], 1, GL_FALSE,
                               glm::value_ptr(matrices[i % placements]));
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
    }

    std::array<GLuint, objects> arrays{};
    std::array<GLuint, objects> buffers{};
    std::array<GLuint, programs> program{};
    std::array<GLint, programs> model{};
    const std::vector<glm::mat4> matrices = placed();
};

// Both scenes are built before the timing starts and live in the same GL context. Each frame binds
// its array and program anew for every draw, so bindings left by the other path do not matter.
void draws10000(benchmark::State& state, Clock clock) {
    const LibScene lib;
    const RawScene raw;
    alternate(
        state, clock, 1, [&] { lib.frame(); }, [&] { raw.frame(); });
    checkGL(state);
}

void addPairs() {
    // The library may take 1.05 times the raw path's time: against a raw frame of 10 ms, up to
    // 10.5 ms.
    pair("draws-10000", 1.05, Clock::Cpu, draws10000);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

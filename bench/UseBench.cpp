// What a port of a tutorial program calls every frame: a uniform set by the full name of a
// member of a struct in an array ("lights[2].position"), against the raw call with its
// location looked up once; and a draw through the buffers' own `draw()`, against binding the
// vertex array and drawing by hand. Judged on the calling thread's CPU time.
#include <GL/glew.h>

#include <array>
#include <glm/vec3.hpp>
#include <list>
#include <memory>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "Bench.hpp"
#include "RawGL.hpp"

namespace tovra::bench {

namespace {

constexpr long uniformBatch = 20'000;
// Also the interval at which drawPair calls glFinish, so it must stay the batch size handed to
// alternate there; otherwise the finish would fall in the middle of a batch.
constexpr long drawBatch = 2'000;

struct LightShaders {
    std::filesystem::path vertex;
    std::filesystem::path fragment;
};

// The files are written on the first call and their paths kept in a function-local static, so
// later benchmarks reuse them without writing again. Both the library's program and the raw one
// are built from these paths.
const LightShaders& lightShaders() {
    static const LightShaders files = [] {
        LightShaders made{scratch() / "lights.vert", scratch() / "lights.frag"};
        writeText(made.vertex, "#version 330 core\n"
                               "layout(location = 0) in vec3 position;\n"
                               "void main() { gl_Position = vec4(position, 1.0); }\n");
        // Every member of every light feeds the output colour. A uniform that did not would be
        // dropped by the linker, its location would be -1, and GL would silently ignore the raw
        // path's writes to it.
        writeText(made.fragment, "#version 330 core\n"
                                 "struct Light { vec3 position; vec3 colour; float range; };\n"
                                 "uniform Light lights[4];\n"
                                 "out vec4 colour;\n"
                                 "void main() {\n"
                                 "    vec3 sum = vec3(0.0);\n"
                                 "    for (int i = 0; i < 4; ++i)\n"
                                 "        sum += lights[i].position * lights[i].colour *\n"
                                 "               lights[i].range;\n"
                                 "    colour = vec4(sum, 1.0);\n"
                                 "}\n");
        return made;
    }();
    return files;
}

/// A value that changes with every call, so that GL never skips an unchanged uniform.
glm::vec3 valueOf(long call) {
    // Keeps the low ten bits, so the values run from 0 to 1023 and then start over, and
    // neighbouring calls always differ. Call 1025 gives 1, hence (1, 0.5, -1).
    const auto f = static_cast<float>(call & 1023);
    return {f, f * 0.5f, -f};
}

// Each path has two callables: one that makes its program current and one that sets the uniform.
// The raw one needs the first, since glUniform3f writes to whichever program is in use.
void uniformMember(benchmark::State& state, Clock clock) {
    const Program lib(lightShaders().vertex, lightShaders().fragment);
    const GLuint raw = rawProgram(lightShaders().vertex, lightShaders().fragment);
    // A location holds until the program is linked again, so one lookup serves every raw call.
    const GLint location = glGetUniformLocation(raw, "lights[2].position");
    // Separate counters let both paths walk through the same sequence of values, whatever order
    // their batches run in.
    long libCalls = 0;
    long rawCalls = 0;
    alternate(
        state, clock, uniformBatch, [&] { lib.use(); },
        [&] { lib.setUniform("lights[2].position", valueOf(++libCalls)); },
        [&] { glUseProgram(raw); },
        [&] {
            const glm::vec3 value = valueOf(++rawCalls);
            glUniform3f(location, value.x, value.y, value.z);
        });
    checkGL(state);
    glUseProgram(0);
    glDeleteProgram(raw);
}

/// The same through `setUniformIfActive`, for names a shader variant may drop: the
/// literal's answer is remembered as `setUniform`'s location is.
void uniformIfActive(benchmark::State& state, Clock clock) {
    const Program lib(lightShaders().vertex, lightShaders().fragment);
    const GLuint raw = rawProgram(lightShaders().vertex, lightShaders().fragment);
    const GLint location = glGetUniformLocation(raw, "lights[2].position");
    long libCalls = 0;
    long rawCalls = 0;
    alternate(
        state, clock, uniformBatch, [&] { lib.use(); },
        [&] {
            // The shader uses this member, so a false result means the lookup went wrong, and the
            // pair is reported as failed instead of being timed on calls that set nothing. The
            // test itself is part of the library path's cost.
            if (!lib.setUniformIfActive("lights[2].position", valueOf(++libCalls)))
                state.SkipWithError("the uniform is active");
        },
        [&] { glUseProgram(raw); },
        [&] {
            const glm::vec3 value = valueOf(++rawCalls);
            glUniform3f(location, value.x, value.y, value.z);
        });
    checkGL(state);
    glUseProgram(0);
    glDeleteProgram(raw);
}

// Four corners of a square 0.02 wide in clip space, about 12 pixels across a 1200-pixel window, so
// a draw shades few fragments.
const std::vector<float> quad = {-0.01f, -0.01f, 0.0f, 0.01f,  -0.01f, 0.0f,
                                 0.01f,  0.01f,  0.0f, -0.01f, 0.01f,  0.0f};
// Two triangles sharing the diagonal from corner 0 to corner 2. The list called triangles below is
// this same square with the indices already expanded to six vertices.
const std::vector<unsigned> corners = {0, 1, 2, 2, 3, 0};
const std::vector<float> triangles = {-0.01f, -0.01f, 0.0f, 0.01f,  -0.01f, 0.0f,
                                      0.01f,  0.01f,  0.0f, 0.01f,  0.01f,  0.0f,
                                      -0.01f, 0.01f,  0.0f, -0.01f, -0.01f, 0.0f};

/// Both paths' geometry: the library's buffers, and the same made with plain GL.
struct DrawScene {
    // The library's objects are member initialisers, so they already exist when this body builds
    // the raw ones.
    DrawScene() {
        glGenVertexArrays(2, rawArrays.data());
        glGenBuffers(3, rawBuffers.data());
        glBindVertexArray(rawArrays[0]);
        glBindBuffer(GL_ARRAY_BUFFER, rawBuffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(float)),
                     triangles.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        glBindVertexArray(rawArrays[1]);
        glBindBuffer(GL_ARRAY_BUFFER, rawBuffers[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad.size() * sizeof(float)),
                     quad.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        // The element buffer binding is recorded in the bound vertex array, so this must happen
        // while rawArrays[1] is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawBuffers[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(corners.size() * sizeof(unsigned)), corners.data(),
                     GL_STATIC_DRAW);
        // Unbound so that a later element buffer bind cannot change what rawArrays[1] has
        // recorded.
        glBindVertexArray(0);
    }
    ~DrawScene() {
        glBindVertexArray(0);
        glDeleteBuffers(3, rawBuffers.data());
        glDeleteVertexArrays(2, rawArrays.data());
    }
    // The destructor deletes the raw names, so a copy would delete them a second time.
    DrawScene(const DrawScene&) = delete;
    DrawScene& operator=(const DrawScene&) = delete;

    // Declaration order matters: each vertex array comes before the buffers constructed from it,
    // and destruction in reverse order removes those buffers first.
    VertexArray arrays{false};
    VerticeBuffer vertices{arrays, std::list<layout::Value>{layout::VEC3}, triangles,
                           EditMode::STATIC};
    VertexArray indexedArray{false};
    VerticeBuffer indexedVertices{indexedArray, std::list<layout::Value>{layout::VEC3}, quad,
                                  EditMode::STATIC};
    ElementBuffer indices{indexedArray, corners, EditMode::STATIC};
    // Array 0 goes with buffer 0 for the plain draw; array 1 goes with buffer 1 for the corners
    // and buffer 2 for the indices.
    std::array<GLuint, 2> rawArrays{};
    std::array<GLuint, 3> rawBuffers{};
};

/// Runs the draw pair `lib` against `raw`, drawing with a plain program; every batch ends
/// with `glFinish`, as a frame would.
template <typename Lib, typename Raw>
void drawPair(benchmark::State& state, Clock clock, Lib lib, Raw raw) {
    // One program stays current for both paths, so neither lambda sets it and the pair compares
    // only the draw calls.
    const GLuint program = rawProgram(lightShaders().vertex, lightShaders().fragment);
    glUseProgram(program);
    long libCalls = 0;
    long rawCalls = 0;
    // Each path counts its own calls, so with full batches of 2,000 the finish falls on calls
    // 2,000, 4,000 and so on: the last of each batch. The queued draws are then done before the
    // other path starts.
    const auto finishEvery = [](long& calls) {
        if (++calls % drawBatch == 0)
            glFinish();
    };
    alternate(
        state, clock, drawBatch,
        [&] {
            lib();
            finishEvery(libCalls);
        },
        [&] {
            raw();
            finishEvery(rawCalls);
        });
    checkGL(state);
    glUseProgram(0);
    glDeleteProgram(program);
}

void drawArrays(benchmark::State& state, Clock clock) {
    const DrawScene scene;
    drawPair(
        state, clock, [&] { scene.vertices.draw(); },
        [&] {
            // Bound on every call, not once before the batch, since the comparison is with a draw
            // that may follow any other vertex array.
            glBindVertexArray(scene.rawArrays[0]);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        });
}

void drawElements(benchmark::State& state, Clock clock) {
    const DrawScene scene;
    drawPair(
        state, clock, [&] { scene.indices.draw(); },
        [&] {
            glBindVertexArray(scene.rawArrays[1]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scene.rawBuffers[2]);
            // With an element buffer bound, the last argument is a byte offset into it, so nullptr
            // means the first index.
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        });
}

// Both sides draw four instances of the six indices, 24 vertex references a call. The shader does
// not use the instance number, so the four copies cover the same pixels.
void drawInstanced(benchmark::State& state, Clock clock) {
    const DrawScene scene;
    drawPair(
        state, clock, [&] { scene.indices.draw(GL_TRIANGLES, 4); },
        [&] {
            glBindVertexArray(scene.rawArrays[1]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scene.rawBuffers[2]);
            glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, 4);
        });
}

// All five pairs are judged on CPU time. A goal of 1.02 leaves a library draw 2 % over the raw
// calls; the uniform pairs may take 5 %.
void addPairs() {
    pair("uniform-member", 1.05, Clock::Cpu, uniformMember);
    pair("uniform-if-active", 1.05, Clock::Cpu, uniformIfActive);
    pair("draw-arrays", 1.02, Clock::Cpu, drawArrays);
    pair("draw-elements", 1.02, Clock::Cpu, drawElements);
    pair("draw-elements-instanced", 1.02, Clock::Cpu, drawInstanced);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

// Instancing: 100,000 small cubes (8 corners, 36 indices) on a grid, each with its own place
// and colour, seen through a camera whose matrices sit in a uniform block, drawn into a
// 1024 × 1024 frame buffer with depth testing and back faces culled.
//
// - instanced-100000: the library's one instanced draw (a per-instance VerticeBuffer of place
//   and colour beside the cube's, a UniformBuffer bound to the program's block) against the
//   same GL objects and draw made by hand.
// - instanced-vs-separate-100000: the library's instanced draw against 100,000 raw draws of
//   one cube each, its place and colour set as uniforms before each: the figure is how small
//   a fraction of the separate draws' time the instanced draw takes (goal 1/20).
//
// All three pictures are read back and must be the same, pixel for pixel. Judged on wall
// time: the renderer's threads rasterise, and each frame ends with glFinish.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <list>
#include <stdexcept>
#include <vector>

#include <tovra/ElementBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/UniformBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"
#include "RawGL.hpp"

namespace tovra::bench {

namespace {

constexpr int side = 1024;
constexpr int columns = 400;
constexpr int rows = 250;
// The cast makes the product a std::size_t before it is used for sizes and loop bounds: 400 × 250
// = 100,000.
constexpr std::size_t cubes = static_cast<std::size_t>(columns) * rows;
constexpr GLuint cameraPoint = 0;
// Half a cube's width, since the corners run from -1 to 1. A cube is thus 0.007 wide, a little
// less than the grid's step of about 0.008 (3.2 / 399 across, 2 / 249 up), so neighbours leave a
// gap.
constexpr float edge = 0.0035f;

const std::vector<float> corners = {
    -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1,
};
// Counter-clockwise seen from outside.
const std::vector<unsigned> indices = {
    4, 5, 6, 6, 7, 4, 1, 0, 3, 3, 2, 1, 5, 1, 2, 2, 6, 5,
    0, 4, 7, 7, 3, 0, 3, 7, 6, 6, 2, 3, 0, 1, 5, 5, 4, 0,
};

/// Place (x, y, z) and colour (r, g, b) of every cube.
std::vector<float> instances() {
    // Six floats a cube, row by row, so cube i starts at i * 6. Both attribute offsets and
    // RawSeparate's indexing rely on this order.
    std::vector<float> values;
    values.reserve(cubes * 6);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Dividing by columns - 1 puts the first column at -1.6 and the last at 1.6 exactly on
            // the grid's ends. Cube 401 is row 1, column 1: x is about -1.592, y about -0.992, its
            // red 1/6 and its green 1/4.
            const float x = -1.6f + 3.2f * static_cast<float>(column) / (columns - 1);
            const float y = -1.0f + 2.0f * static_cast<float>(row) / (rows - 1);
            values.insert(values.end(), {x, y, 0.0f, static_cast<float>(column % 7) / 6.0f,
                                         static_cast<float>(row % 5) / 4.0f, 0.5f});
        }
    return values;
}

/// projection, then view: two std140 mat4s.
std::array<glm::mat4, 2> camera() {
    // The order must match the Camera block in the shader: projection at byte 0, view at byte 64.
    // A glm::mat4 is 64 bytes, column by column, as std140 lays out a mat4, so no padding is
    // needed. The aspect of 1 fits the square frame buffer.
    return {glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 100.0f),
            glm::lookAt(glm::vec3(0.4f, 0.6f, 3.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f))};
}

struct Shaders {
    std::filesystem::path instanced;
    std::filesystem::path separate;
    std::filesystem::path fragment;
};

// The files are written on the first call only. Later calls return the same paths, so all paths
// compile the same text.
const Shaders& shaders() {
    static const Shaders files = [] {
        // Both vertex shaders are this head, then their own declarations of place and colour, then
        // the shared body. Only the source of the two values differs, which is what lets the
        // pictures be compared exactly.
        const std::string head = "#version 330 core\n"
                                 "layout(std140) uniform Camera { mat4 projection; mat4 view; };\n"
                                 "layout(location = 0) in vec3 corner;\n"
                                 "out vec3 shade;\n";
        // Corners with positive z keep the full colour and the others get 0.6 of it, so the side
        // faces shade from one to the other. std::to_string writes six decimals, giving 0.003500
        // here; an edge needing more digits would be rounded in the shader.
        const std::string body = "void main() {\n"
                                 "    vec3 lit = corner.z > 0.0 ? vec3(1.0) : vec3(0.6);\n"
                                 "    shade = colour * lit;\n"
                                 "    gl_Position = projection * view * vec4(corner * " +
                                 std::to_string(edge) + " + place, 1.0);\n}\n";
        Shaders made;
        made.instanced = scratch() / "instanced.vert";
        writeText(made.instanced, head +
                                      "layout(location = 1) in vec3 place;\n"
                                      "layout(location = 2) in vec3 colour;\n" +
                                      body);
        made.separate = scratch() / "separate.vert";
        writeText(made.separate, head + "uniform vec3 place;\nuniform vec3 colour;\n" + body);
        made.fragment = scratch() / "cubes.frag";
        writeText(made.fragment, "#version 330 core\n"
                                 "in vec3 shade;\n"
                                 "out vec4 result;\n"
                                 "void main() { result = vec4(shade, 1.0); }\n");
        return made;
    }();
    return files;
}

/// The frame buffer every path draws into, with the state they share.
class Canvas {
public:
    Canvas() {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(2, renderbuffers.data());
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, side, side);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, side, side);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  renderbuffers[1]);
        // Checked once both attachments are in place, as completeness depends on them together.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the instancing frame buffer is incomplete");
        glViewport(0, 0, side, side);
        glEnable(GL_DEPTH_TEST);
        // GL's defaults cull back faces and take counter-clockwise as front, so the winding of the
        // indices decides which faces are seen.
        glEnable(GL_CULL_FACE);
        glClearColor(0.05f, 0.05f, 0.1f, 1.0f);
    }
    // Puts back the default frame buffer, the window's viewport and the two disabled tests, so
    // that code running afterwards doesn't inherit this state.
    ~Canvas() {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, renderbuffers.data());
        glViewport(0, 0, windowWidth, windowHeight);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Reads whatever frame buffer is bound for reading, not a particular object's, so a Canvas
    // must be alive and still bound. Rows of 1024 × 4 bytes fit every pack alignment GL allows, so
    // they arrive without padding.
    [[nodiscard]] static std::vector<unsigned char> pixels() {
        std::vector<unsigned char> read(static_cast<std::size_t>(side) * side * 4);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        return read;
    }

private:
    GLuint framebuffer = 0;
    std::array<GLuint, 2> renderbuffers{};
};

// The library's path. The members are made in the order they are declared, before the
// constructor's body runs, so the buffers exist by the time the program is linked and its block is
// bound.
struct LibScene {
    LibScene() {
        const Source vertex(shaders().instanced, Source::VERTEX);
        const Source fragment(shaders().fragment, Source::FRAGMENT);
        program << vertex;
        program << fragment;
        program.link();
        program.bindUniformBlock("Camera", cameraBlock.binding());
        cameraBlock.write(0, camera());
    }

    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program.use();
        vertexArray.bind();
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(elements.size()),
                                GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(places.instances()));
        // Waits until the drawing is done; without it the clock could stop once the commands are
        // queued.
        glFinish();
    }

    // Declared first because the buffers below are built on it. No attribute locations are given
    // here, while the shader fixes corner at 0, place at 1 and colour at 2, so keep the cube's
    // buffer ahead of the per-instance one.
    VertexArray vertexArray{false};
    VerticeBuffer cube{vertexArray, {layout::VEC3}, corners, EditMode::STATIC};
    ElementBuffer elements{vertexArray, indices, EditMode::STATIC};
    VerticeBuffer places{vertexArray,
                         {layout::VEC3, layout::VEC3},
                         instances(),
                         EditMode::STATIC,
                         VerticeBuffer::PerInstance{}};
    UniformBuffer cameraBlock{cameraPoint, 2 * sizeof(glm::mat4), EditMode::DYNAMIC};
    Program program;
};

/// The cube's vertex array and camera buffer made by hand, for both raw paths.
struct RawObjects {
    // The buffers are, in order, corners, indices, camera and per-instance data. The last gets its
    // store only in RawInstanced.
    RawObjects() {
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)),
                     corners.data(), GL_STATIC_DRAW);
        // The attribute takes the buffer bound to GL_ARRAY_BUFFER at this call, so the corners
        // must be bound first.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        // The element buffer's binding is kept by the vertex array, which must be bound here;
        // frame() then needs to bind only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, buffers[2]);
        const auto matrices = camera();
        glBufferData(GL_UNIFORM_BUFFER, sizeof(matrices), matrices.data(), GL_DYNAMIC_DRAW);
        // This takes over binding point 0 from a LibScene made earlier. Both buffers hold the
        // result of camera(), so the two programs see the same matrices whichever one is bound.
        glBindBufferBase(GL_UNIFORM_BUFFER, cameraPoint, buffers[2]);
    }
    ~RawObjects() {
        glBindVertexArray(0);
        glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    RawObjects(const RawObjects&) = delete;
    RawObjects& operator=(const RawObjects&) = delete;

    // Called from the derived constructors, each with its own vertex shader. The block index is
    // known only after linking, and the binding then belongs to the program.
    void link(const std::filesystem::path& vertex) {
        program = rawProgram(vertex, shaders().fragment);
        glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Camera"), cameraPoint);
    }

    GLuint vertexArray = 0;
    std::array<GLuint, 4> buffers{};
    GLuint program = 0;
};

struct RawInstanced : RawObjects {
    RawInstanced() {
        link(shaders().instanced);
        // A local is enough, because glBufferData copies the floats into the buffer.
        const std::vector<float> values = instances();
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(values.size() * sizeof(float)),
                     values.data(), GL_STATIC_DRAW);
        // Place and colour are interleaved with a stride of 24 bytes: location 1 starts at byte 0,
        // location 2 at byte 12.
        for (GLuint location = 1; location <= 2; ++location) {
            glVertexAttribPointer(
                location, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                reinterpret_cast<const void*>((location - 1) * 3 * sizeof(float)));
            glEnableVertexAttribArray(location);
            // A divisor of 1 moves the attribute on once per cube; with the default of 0 it would
            // move on with each vertex.
            glVertexAttribDivisor(location, 1);
        }
    }

    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                                nullptr, static_cast<GLsizei>(cubes));
        glFinish();
    }
};

// One draw per cube, with no per-instance buffer: place and colour are uniforms, so the values
// stay in ordinary memory for frame() to read.
struct RawSeparate : RawObjects {
    RawSeparate() {
        link(shaders().separate);
        place = glGetUniformLocation(program, "place");
        colour = glGetUniformLocation(program, "colour");
    }

    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        // Cube 401 takes its place from values 2406 to 2408 and its colour from 2409 to 2411.
        // Uniforms belong to the program in use, so glUseProgram has to come before the loop.
        for (std::size_t i = 0; i < cubes; ++i) {
            glUniform3fv(place, 1, &values[i * 6]);
            glUniform3fv(colour, 1, &values[i * 6 + 3]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                           nullptr);
        }
        glFinish();
    }

    GLint place = -1;
    GLint colour = -1;
    const std::vector<float> values = instances();
};

template <typename Raw>
void instancedAgainst(benchmark::State& state, Clock clock) {
    // The canvas comes first so that its frame buffer is bound for all drawing, and is destroyed
    // last, after both scenes.
    const Canvas canvas;
    const LibScene lib;
    const Raw raw;
    alternate(
        state, clock, 1, [&] { lib.frame(); }, [&] { raw.frame(); });
    checkGL(state);
    // Each path draws one more frame outside the timed run, so that each picture read back is
    // known to come from its own path. Each frame clears first, so nothing of the other's remains.
    lib.frame();
    const std::vector<unsigned char> libPicture = Canvas::pixels();
    raw.frame();
    if (Canvas::pixels() != libPicture)
        state.SkipWithError("the two paths drew different pictures");
    // Lets go of the program and vertex array before the scenes' destructors run; GL puts off
    // deleting a program that is still in use.
    glUseProgram(0);
    glBindVertexArray(0);
}

void addPairs() {
    // The numbers are the goals for the library's time over the raw time: 1.05 allows 5% more than
    // the handmade draw, 0.05 is the 1/20 set against separate draws.
    pair("instanced-100000", 1.05, Clock::Real, instancedAgainst<RawInstanced>);
    pair("instanced-vs-separate-100000", 0.05, Clock::Real, instancedAgainst<RawSeparate>);
}

// Its constructor runs during static initialisation, so addPairs reaches the harness without a
// call from here.
const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

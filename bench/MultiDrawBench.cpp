// Draw commands: 10,000 small squares on a grid, each at its own place, drawn into a
// 512 × 512 frame buffer.
//
// - multidraw-vs-separate-10000: one ElementBuffer::draw(commands) (one
//   glMultiDrawElementsIndirect of 10,000 commands, each square's place a per-instance
//   attribute picked by its command's baseInstance) against 10,000 ElementBuffer::draw() calls,
//   the place set as a uniform before each. The figure is the fraction of the separate draws'
//   time the multi-draw takes (goal 1/2).
// - multidraw-vs-instanced-10000: the same multi-draw against one instanced draw of the 10,000
//   squares (ElementBuffer::draw(mode, 10000), the same per-instance places): what the
//   driver's handling of 10,000 commands costs beside the same geometry in one draw.
// - multidraw-10000: the library's multi-draw against the same objects drawn by hand
//   (glBindVertexArray, the element and the indirect buffer bound, glMultiDrawElementsIndirect).
//
// Both pictures are read back and must be the same. Judged on wall time: each frame ends with
// glFinish.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <glm/vec2.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/DrawCommands.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

constexpr int side = 512;
constexpr int grid = 100;
constexpr std::size_t objects = static_cast<std::size_t>(grid) * grid;
constexpr float edge = 0.008f;

const std::vector<float> corners = {-edge, -edge, edge, -edge, edge, edge, -edge, edge};
const std::vector<unsigned> square = {0, 1, 2, 2, 3, 0};

std::vector<float> places() {
    std::vector<float> values;
    values.reserve(objects * 2);
    for (int row = 0; row < grid; ++row)
        for (int column = 0; column < grid; ++column)
            values.insert(values.end(), {-0.99f + 1.98f * static_cast<float>(column) / (grid - 1),
                                         -0.99f + 1.98f * static_cast<float>(row) / (grid - 1)});
    return values;
}

Program program(const std::string& name, const std::string& place) {
    const auto vertexFile = scratch() / (name + ".vert");
    writeText(vertexFile, "#version 430 core\nlayout(location = 0) in vec2 corner;\n" + place +
                              "void main() { gl_Position = vec4(corner + place, 0.0, 1.0); }\n");
    const auto fragmentFile = scratch() / "squares.frag";
    writeText(fragmentFile, "#version 430 core\nout vec4 result;\n"
                            "void main() { result = vec4(1.0, 0.8, 0.2, 1.0); }\n");
    return {vertexFile, fragmentFile};
}

/// The frame buffer both paths draw into.
class Canvas {
public:
    Canvas() {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, side, side);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the multi-draw frame buffer is incomplete");
        glViewport(0, 0, side, side);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    ~Canvas() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        glViewport(0, 0, windowWidth, windowHeight);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    [[nodiscard]] static std::vector<unsigned char> pixels() {
        std::vector<unsigned char> read(static_cast<std::size_t>(side) * side * 4);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        return read;
    }

private:
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

std::vector<DrawElementsCommand> oneCommandEach() {
    std::vector<DrawElementsCommand> commands(objects);
    for (std::size_t i = 0; i < objects; ++i)
        commands[i] = {static_cast<GLuint>(square.size()), 1, 0, 0, static_cast<GLuint>(i)};
    return commands;
}

struct MultiDraw {
    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT);
        shader.use();
        indices.draw(commands);
        glFinish();
    }

    Program shader = program("multidraw", "layout(location = 1) in vec2 place;\n");
    VertexArray vertexArray{false};
    VerticeBuffer vertices{vertexArray, {layout::VEC2}, corners, EditMode::STATIC};
    VerticeBuffer placed{
        vertexArray, {layout::VEC2}, places(), EditMode::STATIC, VerticeBuffer::PerInstance{}};
    ElementBuffer indices{vertexArray, square, EditMode::STATIC};
    DrawCommands commands{oneCommandEach(), EditMode::STATIC};
};

struct RawMultiDraw : MultiDraw {
    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT);
        shader.use();
        glBindVertexArray(vertexArray.identifier());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.identifier());
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, commands.identifier());
        glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(objects), 0);
        glFinish();
    }
};

struct Instanced : MultiDraw {
    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT);
        shader.use();
        indices.draw(GL_TRIANGLES, static_cast<GLsizei>(objects));
        glFinish();
    }
};

struct Separate {
    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT);
        shader.use();
        for (std::size_t i = 0; i < objects; ++i) {
            shader.setUniform("place", glm::vec2(values[2 * i], values[2 * i + 1]));
            indices.draw();
        }
        glFinish();
    }

    Program shader = program("separate", "uniform vec2 place;\n");
    VertexArray vertexArray{false};
    VerticeBuffer vertices{vertexArray, {layout::VEC2}, corners, EditMode::STATIC};
    ElementBuffer indices{vertexArray, square, EditMode::STATIC};
    const std::vector<float> values = places();
};

template <typename Other>
void multiAgainst(benchmark::State& state, Clock clock) {
    const Canvas canvas;
    const MultiDraw multi;
    const Other other;
    alternate(
        state, clock, 1, [&] { multi.frame(); }, [&] { other.frame(); });
    checkGL(state);
    multi.frame();
    const std::vector<unsigned char> picture = Canvas::pixels();
    other.frame();
    if (Canvas::pixels() != picture)
        state.SkipWithError("the multi-draw and the other path's draws differ");
}

void addPairs() {
    pair("multidraw-vs-separate-10000", 0.5, Clock::Real, multiAgainst<Separate>);
    pair("multidraw-vs-instanced-10000", 1.10, Clock::Real, multiAgainst<Instanced>);
    pair("multidraw-10000", 1.02, Clock::Real, multiAgainst<RawMultiDraw>);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench

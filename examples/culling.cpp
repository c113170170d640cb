// Culling on the GPU: 100,000 cubes on a grid, seen by a camera that sees a part of it. A
// compute program writes one DrawCommands entry per cube — one instance when the cube's
// bounding sphere is inside the view frustum, none otherwise — and counts the visible ones;
// one ElementBuffer::draw(commands) then draws them all, each command's baseInstance picking
// its cube's place from a per-instance VerticeBuffer. It prints how many were drawn.
//
//     tovra-example-culling --headless [N [FILE]]   draws N frames (default 1) into a frame
//                                                   buffer and writes the last to FILE (a PNG,
//                                                   default culling.png)
//
// It reads examples/assets/shaders/culling.* from the project root when started there, else
// from the installed <prefix>/share/tovra; a relative FILE is written into the folder it was
// started in, never under the prefix.
#include <GL/glew.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tovra/tovra.hpp>

#include "Arguments.hpp"

namespace {

constexpr int width = 960;
constexpr int height = 600;
constexpr int columns = 400;
constexpr int rows = 250;
constexpr std::size_t cubes = static_cast<std::size_t>(columns) * rows;
constexpr float spacing = 0.3f;
constexpr GLuint placesPoint = 0;
constexpr GLuint commandsPoint = 1;
constexpr GLuint countPoint = 2;

std::vector<glm::vec4> places() {
    std::vector<glm::vec4> all;
    all.reserve(cubes);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            all.emplace_back((static_cast<float>(column) - columns / 2.0f) * spacing, 0.0f,
                             (static_cast<float>(row) - rows / 2.0f) * spacing, 0.1f);
    return all;
}

// The unit cube's 8 corners and 36 indices.
std::vector<float> corners() {
    return {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
}
std::vector<unsigned> triangles() {
    return {4, 5, 6, 6, 7, 4, 1, 0, 3, 3, 2, 1, 5, 1, 2, 2, 6, 5,
            0, 4, 7, 7, 3, 0, 3, 7, 6, 6, 2, 3, 0, 1, 5, 5, 4, 0};
}

int headless(unsigned long frames, const std::string& file) {
    static const auto* const made = new tovra::HeadlessContext(4, 3);
    const tovra::HeadlessContext& context = *made;

    const std::vector<glm::vec4> all = places();
    tovra::StorageBuffer<glm::vec4> placesBuffer(placesPoint, all, tovra::EditMode::STATIC);
    placesBuffer.attach();
    tovra::StorageBuffer<GLuint> visible(countPoint, std::vector<GLuint>{0},
                                         tovra::EditMode::DYNAMIC_READ);
    visible.attach();
    tovra::DrawCommands commands(cubes, tovra::EditMode::DYNAMIC_COPY);
    commands.push_back(std::vector<tovra::DrawElementsCommand>(cubes));
    commands.attach(commandsPoint);

    tovra::VertexArray field(false);
    const tovra::VerticeBuffer cubeCorners(field, {tovra::layout::VEC3}, corners(),
                                           tovra::EditMode::STATIC);
    const tovra::ElementBuffer cubeTriangles(field, triangles(), tovra::EditMode::STATIC);
    std::vector<float> placeFloats;
    for (const glm::vec4& place : all)
        placeFloats.insert(placeFloats.end(), {place.x, place.y, place.z, place.w});
    const tovra::VerticeBuffer placed(field, {tovra::layout::VEC4}, placeFloats,
                                      tovra::EditMode::STATIC, tovra::VerticeBuffer::PerInstance{});

    const tovra::Program cull("examples/assets/shaders/culling.comp");
    const tovra::Program draw("examples/assets/shaders/culling.vert",
                              "examples/assets/shaders/culling.frag");
    tovra::Target camera({0.0f, 4.0f, 20.0f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 200.0);
    camera.setRatio(static_cast<double>(width) / height);

    const tovra::FrameBuffer target(width, height);
    target.bind();
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    GLuint drawn = 0;
    const auto started = std::chrono::steady_clock::now();
    for (unsigned long n = 0; n < frames; ++n) {
        const glm::mat4 viewProjection = camera.projection() * camera.view();
        visible.set({0});
        visible.attach();
        cull.use();
        cull.setUniform("viewProjection", viewProjection);
        cull.setUniform("indices", static_cast<GLuint>(cubeTriangles.size()));
        cull.dispatch(static_cast<GLuint>((cubes + 255) / 256));
        // The commands are read as indirect commands, the count by extract().
        tovra::memoryBarrier(GL_COMMAND_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);

        glClearColor(0.05f, 0.05f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw.use();
        draw.setUniform("viewProjection", viewProjection);
        cubeTriangles.draw(commands);
        drawn = visible.extract().front();
    }
    glFinish();
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    target.read().save(file, true);
    tovra::error::opengl_error::check(true, std::cerr);
    std::cout << "Drew " << drawn << " of " << cubes << " cubes in one multi-draw a frame, "
              << frames << " frames in " << took.count() << " ms on " << context.renderer()
              << "; wrote " << file << '.' << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tovra::example::headlessMain(argc, argv, 1UL, "culling.png", headless);
}

// 100,000 cubes with one draw call: the cube's corners in one vertex buffer, each cube's
// placement (a mat4) and colour in a second, per-instance vertex buffer on the same vertex
// array, and the camera's matrices in a uniform buffer that the cubes' program and the
// floor's program both read as their block "Camera". The camera circles the field by a fixed
// angle per frame. Run it from the project root (or from <prefix>/share/tovra once
// installed): it reads examples/assets/shaders/.
//
//     tovra-example-instanced                          a window; close it to end
//     tovra-example-instanced --headless [N [FILE]]    no window or display: draws N frames
//                                                      (default 1) into a frame buffer and
//                                                      writes the last to FILE (a PNG,
//                                                      default instanced.png)
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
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
constexpr float spacing = 0.12f;
constexpr float edge = 0.08f;
constexpr GLuint cameraPoint = 0;

// The camera's circle about the field's centre, and how far it turns per frame.
constexpr float orbitRadius = 30.0f;
constexpr float orbitHeight = 24.0f;
constexpr float degreesPerFrame = 0.5f;

/// The unit cube's 24 corners, four per face, each with its face's normal (x, y, z, nx, ny,
/// nz), and its 36 indices, counter-clockwise seen from outside.
struct Cube {
    std::vector<float> corners;
    std::vector<unsigned> indices;
};

Cube unitCube() {
    constexpr std::array<std::array<glm::vec3, 3>, 6> faces{{
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    }};
    Cube cube;
    for (const auto& [normal, right, up] : faces) {
        const auto first = static_cast<unsigned>(cube.corners.size() / 6);
        for (const auto& [u, v] : std::array<std::array<float, 2>, 4>{
                 {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}}) {
            const glm::vec3 point = 0.5f * normal + u * right + v * up;
            cube.corners.insert(cube.corners.end(),
                                {point.x, point.y, point.z, normal.x, normal.y, normal.z});
        }
        cube.indices.insert(cube.indices.end(),
                            {first, first + 1, first + 2, first + 2, first + 3, first});
    }
    return cube;
}

/// Per cube: its model matrix (16 floats, column after column), then its colour.
std::vector<float> placements() {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(columns) * rows * 19);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float x = (static_cast<float>(column) - (columns - 1) / 2.0f) * spacing;
            const float z = (static_cast<float>(row) - (rows - 1) / 2.0f) * spacing;
            const float y = 0.6f + 0.5f * std::sin(0.35f * x) * std::cos(0.45f * z);
            glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
            model = glm::rotate(model, 0.37f * static_cast<float>(column * 7 + row * 13),
                                glm::vec3(0.0f, 1.0f, 0.0f));
            model = glm::scale(model, glm::vec3(edge));
            const float* columnFirst = &model[0][0];
            values.insert(values.end(), columnFirst, columnFirst + 16);
            values.insert(values.end(), {0.5f + 0.5f * std::sin(0.05f * static_cast<float>(column)),
                                         0.35f + 0.3f * (y - 0.1f),
                                         0.5f + 0.5f * std::cos(0.07f * static_cast<float>(row))});
        }
    return values;
}

void build(tovra::Program& program, const char* vertexFile, const char* fragmentFile) {
    const tovra::Source vertex(vertexFile, tovra::Source::VERTEX);
    const tovra::Source fragment(fragmentFile, tovra::Source::FRAGMENT);
    program << vertex;
    program << fragment;
    program.link();
    program.bindUniformBlock("Camera", cameraPoint);
}

/// Everything drawn, made on the current context.
class Scene {
public:
    Scene() {
        build(cubeProgram, "examples/assets/shaders/instanced.vert",
              "examples/assets/shaders/instanced.frag");
        build(floorProgram, "examples/assets/shaders/floor.vert",
              "examples/assets/shaders/floor.frag");
        camera.setRatio(static_cast<double>(width) / height);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glClearColor(0.55f, 0.7f, 0.85f, 1.0f);
    }

    [[nodiscard]] std::size_t cubes() const { return placed.instances(); }

    /// Frame `n` (1 is the first): the camera moves, its matrices go to the uniform buffer
    /// once, and both programs read them.
    void draw(unsigned long n) {
        const float angle = glm::radians(degreesPerFrame * static_cast<float>(n));
        camera.setPosition(orbitRadius * std::sin(angle), orbitHeight,
                           orbitRadius * std::cos(angle));
        cameraBlock.write(0, camera.projection());
        cameraBlock.write(sizeof(glm::mat4), camera.view());

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        floorProgram.use();
        ground.bind();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(groundCorners.vertices()));
        cubeProgram.use();
        field.bind();
        // The one draw call of the cubes.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(cubeTriangles.size()),
                                GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(cubes()));
    }

private:
    const Cube cube = unitCube();
    // Each buffer records itself in its vertex array, which must outlive it.
    tovra::VertexArray field{false};
    tovra::VerticeBuffer cubeCorners{
        field, {tovra::layout::VEC3, tovra::layout::VEC3}, cube.corners, tovra::EditMode::STATIC};
    tovra::ElementBuffer cubeTriangles{field, cube.indices, tovra::EditMode::STATIC};
    // Locations 2 to 6, after the two the corners take.
    tovra::VerticeBuffer placed{field,
                                {tovra::layout::MAT4, tovra::layout::VEC3},
                                placements(),
                                tovra::EditMode::STATIC,
                                tovra::VerticeBuffer::PerInstance{}};
    tovra::VertexArray ground{false};
    tovra::VerticeBuffer groundCorners{ground,
                                       {tovra::layout::VEC2},
                                       {-30, -20, 30, 20, 30, -20, -30, -20, -30, 20, 30, 20},
                                       tovra::EditMode::STATIC};
    tovra::UniformBuffer cameraBlock{cameraPoint, 2 * sizeof(glm::mat4), tovra::EditMode::DYNAMIC};
    tovra::Program cubeProgram;
    tovra::Program floorProgram;
    tovra::Target camera{{0.0f, orbitHeight, orbitRadius}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 200.0};
};

int headless(unsigned long frames, const std::string& file) {
    // Kept to the end of the process, as a program's only context usually is: released at
    // exit, the driver would unload with allocations that a leak checker then reports.
    static const auto* const made = new tovra::HeadlessContext(3, 3);
    const tovra::HeadlessContext& context = *made;
    Scene scene;
    const tovra::FrameBuffer target(width, height);
    target.bind();
    glViewport(0, 0, width, height);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long n = 1; n <= frames; ++n)
        scene.draw(n);
    glFinish();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    target.read().save(file, true);
    tovra::error::opengl_error::check(true, std::cerr);
    std::cout << "Drew " << scene.cubes() << " cubes in one draw call a frame, " << frames
              << " frames in " << took.count() << " ms on " << context.renderer() << "; wrote "
              << file << '.' << std::endl;
    return 0;
}

int windowed() {
    if (glfwInit() != GLFW_TRUE) {
        tovra::example::reportNoDisplay("tovra-example-instanced", true);
        return 1;
    }
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "Instanced cubes", nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "Cannot create the window (try --headless)." << std::endl;
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    if (glewInit() != GLEW_OK) {
        std::cerr << "Cannot load the OpenGL functions." << std::endl;
        return 1;
    }
    Scene scene;
    glViewport(0, 0, width, height);
    std::cout << "Drawing " << scene.cubes()
              << " cubes with one draw call a frame. Close the window to end." << std::endl;
    unsigned long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (glfwWindowShouldClose(window) == GLFW_FALSE) {
        scene.draw(++frames);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "Window closed after " << frames << " frames, "
              << static_cast<double>(frames) / took.count() << " frames a second." << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (arguments.empty()) {
            static_cast<void>(tovra::example::useAssets());
            return windowed();
        }
        if (arguments[0] != "--headless" || arguments.size() > 3) {
            std::cerr << "Usage: " << argv[0] << " [--headless [FRAMES [FILE.png]]]" << std::endl;
            return 2;
        }
        const std::optional<unsigned long> frames =
            arguments.size() > 1 ? tovra::example::frameCount(arguments[1]) : 1UL;
        if (!frames) {
            std::cerr << argv[0] << ": FRAMES must be a whole number of at least 1, not \""
                      << arguments[1] << '"' << std::endl;
            return 2;
        }
        // Assets from the project root or the installed share/tovra; the picture where it was
        // started.
        const std::filesystem::path start = tovra::example::useAssets();
        return headless(*frames,
                        (start / (arguments.size() > 2 ? arguments[2] : "instanced.png")).string());
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}

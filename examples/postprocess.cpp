// A textured cube tumbling about a slanted axis, drawn into a frame buffer, then put on the
// window through a post-processing pass that samples the frame buffer's colour texture. Run it
// from the project root (or from <prefix>/share/tovra once installed): it reads
// examples/assets/shaders/ and the demo's picture in assets/textures/.
//
//   1  the picture as drawn      2  grey      3  edges      4  blurred      Escape  end
//
// Every pass ends with a vignette. The cube turns by a fixed angle per frame, not per second,
// so frame n always looks the same. The effect starts as edges, or as the first argument says
// (1 to 4, as the keys).
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <array>
#include <cstdlib>
#include <exception>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <iostream>
#include <vector>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;

constexpr float turnPerFrame = 1.2f; // degrees about the slanted axis
constexpr glm::vec3 turnAxis{1.0f, 2.0f, 0.5f};

/// The effects of the post-processing shader, as its `uEffect` numbers them.
constexpr std::array<const char*, 4> effects{"as drawn", "grey", "edges", "blurred"};
constexpr int startEffect = 2;

/// The unit cube: four corners per face (x, y, z, u, v), two triangles per face.
struct Mesh {
    std::vector<float> vertices;
    std::vector<unsigned> indices;
};

Mesh cube() {
    struct Face {
        glm::vec3 normal;
        glm::vec3 right;
        glm::vec3 up;
    };
    static constexpr std::array<Face, 6> faces{{
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    }};
    static constexpr std::array<glm::vec2, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    Mesh mesh;
    for (const Face& face : faces) {
        const auto first = static_cast<unsigned>(mesh.vertices.size() / 5);
        for (const glm::vec2& corner : corners) {
            const glm::vec3 point =
                0.5f * face.normal + (corner.x - 0.5f) * face.right + (corner.y - 0.5f) * face.up;
            mesh.vertices.insert(mesh.vertices.end(),
                                 {point.x, point.y, point.z, corner.x, corner.y});
        }
        mesh.indices.insert(mesh.indices.end(),
                            {first, first + 1, first + 2, first + 2, first + 3, first});
    }
    return mesh;
}

/// The effect the command line names (1 to 4, as the keys), or the start effect.
int chosenEffect(int argc, char** argv) {
    if (argc < 2)
        return startEffect;
    const int number = std::atoi(argv[1]);
    return number >= 1 && number <= static_cast<int>(effects.size()) ? number - 1 : startEffect;
}

void onKey(GLFWwindow* window, int key, int, int action, int) {
    if (action != GLFW_PRESS)
        return;
    if (key == GLFW_KEY_ESCAPE)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    if (key >= GLFW_KEY_1 && key < GLFW_KEY_1 + static_cast<int>(effects.size()))
        *static_cast<int*>(glfwGetWindowUserPointer(window)) = key - GLFW_KEY_1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (glfwInit() != GLFW_TRUE) {
            tovra::example::reportNoDisplay("tovra-example-postprocess", false);
            return 1;
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        GLFWwindow* window =
            glfwCreateWindow(windowWidth, windowHeight, "Post-processing", nullptr, nullptr);
        if (window == nullptr) {
            std::cerr << "Cannot create the window." << std::endl;
            return 1;
        }
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
        if (glewInit() != GLEW_OK) {
            std::cerr << "Cannot load the OpenGL functions." << std::endl;
            return 1;
        }
        int effect = chosenEffect(argc, argv);
        std::cout << "A tumbling cube drawn into a frame buffer, then onto the window through a "
                     "post-processing pass, "
                  << effects[static_cast<std::size_t>(effect)]
                  << " to begin with. Keys 1 to 4 choose the effect, Escape ends." << std::endl;

        namespace layout = tovra::layout;
        using tovra::EditMode;

        const Mesh mesh = cube();
        const tovra::VertexArray cubeArray(false);
        const tovra::VerticeBuffer cubeCorners(cubeArray, {layout::VEC3, layout::VEC2},
                                               mesh.vertices, EditMode::STATIC);
        const tovra::ElementBuffer cubeTriangles(cubeArray, mesh.indices, EditMode::STATIC);

        const tovra::VertexArray screenArray(false);
        // clang-format off
        const tovra::VerticeBuffer screenCorners(screenArray, {layout::VEC2, layout::VEC2}, {
            -1.0f, -1.0f, 0.0f, 0.0f,
             1.0f, -1.0f, 1.0f, 0.0f,
             1.0f,  1.0f, 1.0f, 1.0f,
            -1.0f, -1.0f, 0.0f, 0.0f,
             1.0f,  1.0f, 1.0f, 1.0f,
            -1.0f,  1.0f, 0.0f, 1.0f,
        }, EditMode::STATIC);
        // clang-format on

        tovra::Texture picture(1, "assets/textures/Brass_Warden_Armored.png");
        picture.setFiltering(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);

        const tovra::FrameBuffer frame(windowWidth, windowHeight);

        const tovra::Program scene("examples/assets/shaders/cube.vert",
                                   "examples/assets/shaders/cube.frag");
        const tovra::Program post("examples/assets/shaders/screen.vert",
                                  "examples/assets/shaders/post.frag");

        tovra::Target camera({0.0f, 0.8f, 2.6f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 100.0);
        camera.setRatio(static_cast<double>(windowWidth) / windowHeight);
        tovra::Transformable placement({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});

        post.use();
        post.setUniform("uFrame", 0);
        post.setUniform("uTexel", glm::vec2(1.0f / windowWidth, 1.0f / windowHeight));
        scene.use();
        scene.setUniform("uPicture", 1);
        scene.setUniform("uView", camera.view());
        scene.setUniform("uProjection", camera.projection());

        glfwSetWindowUserPointer(window, &effect);
        glfwSetKeyCallback(window, onKey);
        glViewport(0, 0, windowWidth, windowHeight);
        tovra::error::opengl_error::check(true, std::cerr);

        unsigned long frames = 0;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            ++frames;
            placement.setRotation(turnPerFrame * static_cast<float>(frames), turnAxis);

            // The scene, into the frame buffer.
            frame.bind();
            glEnable(GL_DEPTH_TEST);
            glClearColor(0.55f, 0.6f, 0.7f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            scene.use();
            scene.setUniform("uModel", placement.model());
            picture.bind();
            cubeTriangles.draw();

            // The frame buffer's colour texture, through the effect, onto the window.
            tovra::FrameBuffer::BindDefaultFrameBuffer();
            glDisable(GL_DEPTH_TEST);
            post.use();
            post.setUniform("uEffect", effect);
            frame.texture().bind(0);
            screenCorners.draw();

            glfwSwapBuffers(window);
            glfwPollEvents();
        }
        std::cout << "Window closed after " << frames << " frames." << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}

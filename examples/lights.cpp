// A field of crates lit by four coloured point lights that circle above them, seen through a
// mouse-look camera. Run it from the project root (or from <prefix>/share/tovra once
// installed): it reads examples/assets/shaders/ and the demo's picture in assets/textures/.
//
//   mouse          look around (the horizon stays level; the pitch stops short of straight up)
//   W A S D        move along the view; Space and Left Shift move up and down
//   scroll wheel   zoom (the field of view, 20 to 90 degrees)
//   F              anisotropic filtering on or off (off at first: a software renderer such
//                  as llvmpipe draws it ten times slower)
//   Escape         end
//
// The lights are an array of structs in the fragment shader, set member by member by their full
// names; the lamps that show where they are are one instanced draw. The window can be resized:
// the viewport follows the framebuffer's size and the camera its ratio. The lights and crates
// turn by a fixed angle per frame, not per second, so frame n always looks the same until the
// camera moves.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <iostream>
#include <string>
#include <vector>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int windowWidth = 960;
constexpr int windowHeight = 600;

constexpr int cratesPerSide = 5;
constexpr float crateSpacing = 2.0f;
// Degrees per frame: the lights' orbit, and each crate's turn about its own tilted axis.
constexpr float orbitPerFrame = 0.8f;
constexpr float turnPerFrame = 0.6f;

constexpr float moveSpeed = 0.08f;       // world units per frame while a key is held
constexpr float mouseSensitivity = 0.1f; // degrees per pixel
constexpr double minFov = 20.0;
constexpr double maxFov = 90.0;

struct Light {
    glm::vec3 colour;
    float radius;
    float height;
    float phase; // degrees
};

constexpr std::array<Light, 4> lights{{
    {{1.0f, 0.35f, 0.25f}, 4.0f, 1.6f, 0.0f},
    {{0.3f, 0.9f, 0.35f}, 3.0f, 2.2f, 90.0f},
    {{0.3f, 0.45f, 1.0f}, 5.0f, 1.2f, 180.0f},
    {{1.0f, 0.9f, 0.5f}, 2.0f, 2.8f, 270.0f},
}};

/// Where light `i` is at frame `frame`: on its circle about the middle of the field.
glm::vec3 lightPosition(std::size_t i, unsigned long frame) {
    const float angle = glm::radians(lights[i].phase + orbitPerFrame * static_cast<float>(frame) *
                                                           (i % 2 == 0 ? 1.0f : -1.0f));
    return {lights[i].radius * std::cos(angle), lights[i].height,
            lights[i].radius * std::sin(angle)};
}

/// The unit cube: four corners per face (x, y, z, normal, u, v), and two triangles per face.
struct Mesh {
    std::vector<float> vertices;
    std::vector<unsigned> indices;
};

Mesh crate() {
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
    static constexpr std::array<std::array<float, 2>, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    Mesh mesh;
    for (const Face& face : faces) {
        const auto first = static_cast<unsigned>(mesh.vertices.size() / 8);
        for (const auto& corner : corners) {
            const glm::vec3 point =
                0.5f * face.normal + (corner[0] - 0.5f) * face.right + (corner[1] - 0.5f) * face.up;
            mesh.vertices.insert(mesh.vertices.end(),
                                 {point.x, point.y, point.z, face.normal.x, face.normal.y,
                                  face.normal.z, corner[0], corner[1]});
        }
        mesh.indices.insert(mesh.indices.end(),
                            {first, first + 1, first + 2, first + 2, first + 3, first});
    }
    return mesh;
}

/// What the callbacks change: the camera, the crates' picture, and the last cursor position.
struct Input {
    tovra::Walkaround* camera = nullptr;
    tovra::Texture* picture = nullptr;
    bool anisotropic = false;
    double cursorX = 0.0;
    double cursorY = 0.0;
    bool cursorKnown = false;
};

Input& input(GLFWwindow* window) {
    return *static_cast<Input*>(glfwGetWindowUserPointer(window));
}

void onResize(GLFWwindow* window, int width, int height) {
    if (width <= 0 || height <= 0)
        return; // minimised: nothing to draw into
    glViewport(0, 0, width, height);
    input(window).camera->setRatio(static_cast<double>(width) / height);
}

void onCursor(GLFWwindow* window, double x, double y) {
    Input& state = input(window);
    if (state.cursorKnown)
        state.camera->rotate({static_cast<float>(state.cursorY - y) * mouseSensitivity,
                              static_cast<float>(x - state.cursorX) * mouseSensitivity, 0.0f});
    state.cursorX = x;
    state.cursorY = y;
    state.cursorKnown = true;
}

void onScroll(GLFWwindow* window, double, double offset) {
    tovra::Walkaround& camera = *input(window).camera;
    camera.setFov(std::clamp(camera.getFov() - 2.0 * offset, minFov, maxFov));
}

void onKey(GLFWwindow* window, int key, int, int action, int) {
    Input& state = input(window);
    if (key != GLFW_KEY_F || action != GLFW_PRESS)
        return;
    state.anisotropic = !state.anisotropic;
    // Clamped to what the driver allows; nothing at all where it has no anisotropic filtering.
    state.picture->setAnisotropy(state.anisotropic ? tovra::Texture::MaxAnisotropy() : 1.0f);
}

/// The offset the held keys ask for this frame, along the view (right, up, forwards).
glm::vec3 walk(GLFWwindow* window) {
    const auto held = [window](int key) {
        return glfwGetKey(window, key) == GLFW_PRESS;
    };
    glm::vec3 offset(0.0f);
    offset.z += held(GLFW_KEY_W) ? moveSpeed : 0.0f;
    offset.z -= held(GLFW_KEY_S) ? moveSpeed : 0.0f;
    offset.x += held(GLFW_KEY_D) ? moveSpeed : 0.0f;
    offset.x -= held(GLFW_KEY_A) ? moveSpeed : 0.0f;
    offset.y += held(GLFW_KEY_SPACE) ? moveSpeed : 0.0f;
    offset.y -= held(GLFW_KEY_LEFT_SHIFT) ? moveSpeed : 0.0f;
    return offset;
}

} // namespace

int main() {
    try {
        if (glfwInit() != GLFW_TRUE) {
            tovra::example::reportNoDisplay("tovra-example-lights", false);
            return 1;
        }
        GLFWwindow* window =
            glfwCreateWindow(windowWidth, windowHeight, "Lights", nullptr, nullptr);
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
        std::cout << "Crates under " << lights.size()
                  << " point lights. Mouse to look, W A S D, Space and Left Shift to move, the "
                     "wheel to zoom, F for anisotropic filtering, Escape to end."
                  << std::endl;

        namespace layout = tovra::layout;
        using tovra::EditMode;

        const Mesh mesh = crate();
        const tovra::VertexArray crateArray(false);
        const tovra::VerticeBuffer crateCorners(crateArray,
                                                {layout::VEC3, layout::VEC3, layout::VEC2},
                                                mesh.vertices, EditMode::STATIC);
        const tovra::ElementBuffer crateTriangles(crateArray, mesh.indices, EditMode::STATIC);

        // Smooth at every distance: trilinear filtering over the mipmap chain (and, with F,
        // anisotropic filtering for the faces seen at a slant).
        tovra::Texture picture(0, "assets/textures/Brass_Warden_Armored.png");
        picture.setFiltering(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        picture.setWraping(tovra::Texture::REPEAT, 3);

        const tovra::Program lit("examples/assets/shaders/lit.vert",
                                 "examples/assets/shaders/lit.frag");
        const tovra::Program lamp("examples/assets/shaders/lamp.vert",
                                  "examples/assets/shaders/lamp.frag");

        tovra::Walkaround camera({0.0f, 2.5f, 9.0f}, 60.0, 1.0, 0.1, 100.0);
        camera.setUpMode(tovra::Walkaround::UpMode::WORLD);
        camera.setPitch(-12.0);

        // One placement per crate, each turning about an axis of its own.
        std::vector<tovra::Transformable> crates;
        std::vector<glm::vec3> axes;
        for (int row = 0; row < cratesPerSide; ++row)
            for (int column = 0; column < cratesPerSide; ++column) {
                const float x = (static_cast<float>(column) - 2.0f) * crateSpacing;
                const float z = (static_cast<float>(row) - 2.0f) * crateSpacing;
                crates.emplace_back(glm::vec3(x, 0.0f, z), glm::vec3(0.0f));
                axes.emplace_back(static_cast<float>(column) - 2.0f, 3.0f,
                                  static_cast<float>(row) - 2.0f);
            }

        Input state;
        state.camera = &camera;
        state.picture = &picture;
        glfwSetKeyCallback(window, onKey);
        glfwSetWindowUserPointer(window, &state);
        glfwSetFramebufferSizeCallback(window, onResize);
        glfwSetCursorPosCallback(window, onCursor);
        glfwSetScrollCallback(window, onScroll);
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        onResize(window, width, height);

        glEnable(GL_DEPTH_TEST);
        glClearColor(0.02f, 0.02f, 0.05f, 1.0f);

        // The lights' fixed members, set once.
        lit.use();
        lit.setUniform("uPicture", 0);
        lit.setUniform("uAmbient", 0.06f);
        for (std::size_t i = 0; i < lights.size(); ++i) {
            const std::string light = "uLights[" + std::to_string(i) + "]";
            lit.setUniform(light + ".colour", lights[i].colour);
            lit.setUniform(light + ".constant", 1.0f);
            lit.setUniform(light + ".linear", 0.09f);
            lit.setUniform(light + ".quadratic", 0.032f);
        }
        lamp.use();
        for (std::size_t i = 0; i < lights.size(); ++i)
            lamp.setUniform("uLamps[" + std::to_string(i) + "].colour", lights[i].colour);
        tovra::error::opengl_error::check(true, std::cerr);

        unsigned long frames = 0;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            ++frames;
            glfwPollEvents();
            if (glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS)
                glfwSetWindowShouldClose(window, GLFW_TRUE);
            camera.moveRelative(walk(window));

            std::array<glm::vec3, lights.size()> positions{};
            for (std::size_t i = 0; i < lights.size(); ++i)
                positions[i] = lightPosition(i, frames);

            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

            lit.use();
            lit.setUniform("uView", camera.view());
            lit.setUniform("uProjection", camera.projection());
            lit.setUniform("uEye", camera.getPosition());
            for (std::size_t i = 0; i < lights.size(); ++i)
                lit.setUniform("uLights[" + std::to_string(i) + "].position", positions[i]);
            picture.bind();
            for (std::size_t i = 0; i < crates.size(); ++i) {
                crates[i].setRotation(turnPerFrame * static_cast<float>(frames), axes[i]);
                lit.setUniform("uModel", crates[i].model());
                crateTriangles.draw();
            }

            lamp.use();
            lamp.setUniform("uView", camera.view());
            lamp.setUniform("uProjection", camera.projection());
            for (std::size_t i = 0; i < lights.size(); ++i)
                lamp.setUniform("uLamps[" + std::to_string(i) + "].position", positions[i]);
            crateTriangles.draw(GL_TRIANGLES, static_cast<GLsizei>(lights.size()));

            glfwSwapBuffers(window);
        }
        std::cout << "Window closed after " << frames << " frames." << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}

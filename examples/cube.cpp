// A textured cube turning in front of a camera, drawn into a frame buffer with depth testing,
// then copied onto the window by a quad that covers it. Run it from the project root (or from
// <prefix>/share/tovra once installed): it reads examples/assets/shaders/ and the demo's
// picture in assets/textures/.
//
// What the demo leaves out is all here: an index buffer, a model transform, a camera, matrix
// uniforms, and drawing through an offscreen frame buffer. The cube turns by a fixed angle
// per frame, not per second, so frame n always looks the same.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <array>
#include <cstdlib>
#include <exception>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <iostream>
#include <optional>
#include <vector>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;

// The camera, and where the cube sits in the world; the cube's edge is 1.
constexpr glm::vec3 eye{1.7f, 1.4f, 2.4f};
constexpr glm::vec3 lookedAt{0.0f, 0.0f, 0.0f};
constexpr double fieldOfView = 45.0;
constexpr double nearPlane = 0.1;
constexpr double farPlane = 100.0;
constexpr glm::vec3 cubePosition{0.25f, 0.0f, 0.0f};

// Degrees turned per frame about the cube's y, then its x axis (frame 1 is the first).
constexpr float yawPerFrame = 1.5f;
constexpr float pitchPerFrame = 0.5f;

// The colour the cube is drawn on, as fractions of 255.
constexpr float backgroundRed = 16.0f / 255.0f;
constexpr float backgroundGreen = 112.0f / 255.0f;
constexpr float backgroundBlue = 64.0f / 255.0f;

/// One face of the cube: its outward normal, and the directions of the picture's right and up
/// edges on it, so that each face shows the whole picture upright seen from outside.
struct Face {
    glm::vec3 normal;
    glm::vec3 right;
    glm::vec3 up;
};

constexpr std::array<Face, 6> faces{{
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
}};

/// Four corners per face (x, y, z, u, v), lower left first and counter-clockwise.
std::vector<float> cubeVertices() {
    static constexpr std::array<glm::vec2, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    std::vector<float> vertices;
    for (const Face& face : faces)
        for (const glm::vec2& corner : corners) {
            const glm::vec3 point =
                0.5f * face.normal + (corner.x - 0.5f) * face.right + (corner.y - 0.5f) * face.up;
            vertices.insert(vertices.end(), {point.x, point.y, point.z, corner.x, corner.y});
        }
    return vertices;
}

/// Two triangles per face, sharing the face's diagonal.
std::vector<unsigned> cubeIndices() {
    std::vector<unsigned> indices;
    for (unsigned first = 0; first < 4 * faces.size(); first += 4)
        indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
    return indices;
}

/// Links a program from a vertex and a fragment stage read from files.
void build(tovra::Program& program, const char* vertexFile, const char* fragmentFile) {
    const tovra::Source vertex(vertexFile, tovra::Source::VERTEX);
    const tovra::Source fragment(fragmentFile, tovra::Source::FRAGMENT);
    program << vertex;
    program << fragment;
    program.link();
}

} // namespace

int main() {
    try {
        if (glfwInit() != GLFW_TRUE) {
            tovra::example::reportNoDisplay("tovra-example-cube", false);
            return 1;
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        // TOVRA_GL_DEBUG set: a debug context, whose messages go to the standard error.
        const bool debugging = std::getenv("TOVRA_GL_DEBUG") != nullptr;
        if (debugging)
            glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
        GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "Cube", nullptr, nullptr);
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
        std::optional<tovra::DebugOutput> debug;
        if (debugging)
            debug.emplace();
        std::cout << "A textured cube turning by " << yawPerFrame << " and " << pitchPerFrame
                  << " degrees a frame, drawn into a frame buffer with depth testing, then "
                     "onto the window. Close the window to end."
                  << std::endl;

        namespace layout = tovra::layout;
        using tovra::EditMode;

        // Each buffer records itself in its vertex array, which must outlive it.
        tovra::VertexArray cube(false);
        tovra::VerticeBuffer cubeCorners(cube, {layout::VEC3, layout::VEC2}, cubeVertices(),
                                         EditMode::STATIC);
        tovra::ElementBuffer cubeTriangles(cube, cubeIndices(), EditMode::STATIC);

        tovra::VertexArray screen(false);
        // clang-format off
        tovra::VerticeBuffer screenCorners(screen, {layout::VEC2, layout::VEC2}, {
            -1.0f, -1.0f, 0.0f, 0.0f,
             1.0f, -1.0f, 1.0f, 0.0f,
             1.0f,  1.0f, 1.0f, 1.0f,
            -1.0f, -1.0f, 0.0f, 0.0f,
             1.0f,  1.0f, 1.0f, 1.0f,
            -1.0f,  1.0f, 0.0f, 1.0f,
        }, EditMode::STATIC);
        // clang-format on

        // Flipped on load: GL wants the bottom row first, and v = 1 is the picture's top.
        tovra::TextureBuffer image;
        image.load("assets/textures/Brass_Warden_Armored.png", true);
        tovra::Texture picture(1, GL_TEXTURE_2D);
        picture.store(image);

        // The frame buffer has no accessor for its colour texture; its constructor leaves that
        // texture bound on the active unit, where its name is read once.
        glActiveTexture(GL_TEXTURE0);
        const tovra::FrameBuffer frame(windowWidth, windowHeight);
        GLint frameColour = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &frameColour);

        tovra::Program cubeProgram;
        build(cubeProgram, "examples/assets/shaders/cube.vert",
              "examples/assets/shaders/cube.frag");
        tovra::Program screenProgram;
        build(screenProgram, "examples/assets/shaders/screen.vert",
              "examples/assets/shaders/screen.frag");

        tovra::Target camera(eye, lookedAt, fieldOfView, nearPlane, farPlane);
        camera.setRatio(static_cast<double>(windowWidth) / windowHeight);
        tovra::Transformable placement(cubePosition, {0.0f, 0.0f, 0.0f});

        // Names for a GL debugger or trace; an object nobody labels costs nothing.
        cube.label("cube");
        cubeCorners.label("cube corners");
        cubeTriangles.label("cube triangles");
        screen.label("screen quad");
        screenCorners.label("screen corners");
        picture.label("picture");
        cubeProgram.label("cube program");
        screenProgram.label("screen program");

        glViewport(0, 0, windowWidth, windowHeight);
        glClearColor(backgroundRed, backgroundGreen, backgroundBlue, 1.0f);
        tovra::error::opengl_error::check(true, std::cerr);

        unsigned long frames = 0;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            ++frames;
            placement.setRotation(yawPerFrame * static_cast<float>(frames),
                                  tovra::Transformable::Y);
            placement.setRotation(pitchPerFrame * static_cast<float>(frames),
                                  tovra::Transformable::X);

            // The cube, into the frame buffer: its own depth buffer hides the far faces.
            frame.bind();
            glEnable(GL_DEPTH_TEST);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            cubeProgram.use();
            cubeProgram.setUniform("uModel", placement.model());
            cubeProgram.setUniform("uView", camera.view());
            cubeProgram.setUniform("uProjection", camera.projection());
            cubeProgram.setUniform("uPicture", 1);
            picture.bind();
            cube.bind();
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cubeTriangles.size()),
                           GL_UNSIGNED_INT, nullptr);

            // The frame buffer's picture, onto the window.
            tovra::FrameBuffer::BindDefaultFrameBuffer();
            glDisable(GL_DEPTH_TEST);
            screenProgram.use();
            screenProgram.setUniform("uFrame", 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(frameColour));
            screen.bind();
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(screenCorners.vertices()));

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

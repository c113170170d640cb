// The demonstration program: one window, one textured quad, drawn until the window is closed.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

#include <tovra/tovra.hpp>

namespace {

constexpr int windowWidth = 1200;
constexpr int windowHeight = 720;

// The three colours of the background gradient, as fractions of 255.
constexpr float c1r = 33.0f / 255.0f, c1g = 114.0f / 255.0f, c1b = 255.0f / 255.0f;
constexpr float c2r = 217.0f / 255.0f, c2g = 63.0f / 255.0f, c2b = 114.0f / 255.0f;
constexpr float c3r = 190.0f / 255.0f, c3g = 105.0f / 255.0f, c3b = 170.0f / 255.0f;

/// After GLFW's start-up failure: the line that says whether there is a display at all and how
/// to run the demo without one.
void explainNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        std::cerr << "tovra-demo: no display to open the window on (DISPLAY is not set)";
    else
        std::cerr << "tovra-demo: cannot open the window on the display \"" << display << '"';
    std::cerr << "; run it under a virtual X server: xvfb-run -a tovra-demo, or scripts/run-demo.sh"
              << std::endl;
}

/// Compiles a vertex and a fragment stage from files and links them into `program`. The
/// sources go as soon as the program is linked.
void build(tovra::Program& program, const char* vertexFile, const char* fragmentFile) {
    const tovra::Source vertex(vertexFile, tovra::Source::VERTEX);
    const tovra::Source fragment(fragmentFile, tovra::Source::FRAGMENT);
    program << vertex;
    program << fragment;
    program.link();
}

} // namespace

int main(int, const char**) {
    try {
        if (glfwInit() != GLFW_TRUE) {
            std::cerr << "GLFW : GLFW Init Error" << std::endl;
            explainNoDisplay();
            return 1;
        }

        // Without a monitor or its mode, GLFW's defaults stand for the colour depths and rate.
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor(); monitor != nullptr) {
            if (const GLFWvidmode* mode = glfwGetVideoMode(monitor); mode != nullptr) {
                glfwWindowHint(GLFW_RED_BITS, mode->redBits);
                glfwWindowHint(GLFW_GREEN_BITS, mode->greenBits);
                glfwWindowHint(GLFW_BLUE_BITS, mode->blueBits);
                glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
            }
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
        glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);

        GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "Scene", nullptr, nullptr);
        if (window == nullptr) {
            std::cerr << "GLFW : Window Init Error" << std::endl;
            return 1;
        }
        glfwMakeContextCurrent(window);
        glfwSwapInterval(0);
        std::cout << "GLFW Inited" << std::endl;

        if (glewInit() != GLEW_OK) {
            std::cerr << "Failed to initialize GLAD" << std::endl;
            return 1;
        }
        std::cout << "Glew Inited" << std::endl;

        glViewport(0, 0, windowWidth, windowHeight);
        tovra::error::opengl_error::check(false, std::cerr, tovra::source_location::current());
        std::cout << "Viewport" << std::endl;

        using tovra::EditMode;
        using tovra::VertexArray;
        using tovra::VerticeBuffer;
        namespace layout = tovra::layout;

        // Two gradient halves (x, y, z, r, g, b); drawn by nothing, kept for the whole run.
        VertexArray vertexArrayA(false);
        VerticeBuffer bufferA(vertexArrayA, {layout::VEC3, layout::VEC3}, 128, EditMode::STATIC);
        // clang-format off
        const std::vector<float> verticesA = {
            -1.0f, -1.0f, 0.0f, c1r, c1g, c1b,
             1.0f, -1.0f, 0.0f, c1r, c1g, c1b,
             1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
             1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
            -1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
            -1.0f, -1.0f, 0.0f, c1r, c1g, c1b,
            -1.0f, -0.0f, 0.0f, c2r, c2g, c2b,
             1.0f, -0.0f, 0.0f, c2r, c2g, c2b,
             1.0f,  1.0f, 0.0f, c3r, c3g, c3b,
             1.0f,  1.0f, 0.0f, c3r, c3g, c3b,
            -1.0f,  1.0f, 0.0f, c3r, c3g, c3b,
            -1.0f,  0.0f, 0.0f, c2r, c2g, c2b,
        };
        // clang-format on
        bufferA << verticesA;
        std::cout << "VBO" << std::endl;

        // One triangle (x, y, z, r, g, b).
        VertexArray vertexArrayB(false);
        VerticeBuffer bufferB(vertexArrayB, {layout::VEC3, layout::VEC3}, 128, EditMode::STATIC);
        // clang-format off
        const std::vector<float> verticesB = {
            -0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f,
             0.5f, -0.5f, 0.0f, 0.0f, 1.0f, 0.0f,
             0.0f,  0.5f, 0.0f, 0.0f, 0.0f, 1.0f,
        };
        // clang-format on
        bufferB << verticesB;

        // The quad that covers the window (x, y, z, u, v): the one drawn every frame.
        VertexArray vertexArrayC(false);
        VerticeBuffer bufferC(vertexArrayC, {layout::VEC3, layout::VEC2}, 64, EditMode::STATIC);
        // clang-format off
        const std::vector<float> verticesC = {
            -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
             1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
             1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
            -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
             1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
            -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
        };
        // clang-format on
        bufferC << verticesC;
        std::cout << "VBO - FBO" << std::endl;

        // Flipped on load, so that the picture's top row lies at v = 1, the window's top.
        tovra::TextureBuffer image;
        image.load("assets/textures/Brass_Warden_Armored.png", true);
        tovra::Texture texture(0, GL_TEXTURE_2D);
        texture.store(image);
        image.free();

        const tovra::FrameBuffer framebuffer1(windowWidth, windowHeight);
        const tovra::FrameBuffer framebuffer2(windowWidth, windowHeight);

        tovra::Program basicProgram;
        build(basicProgram, "assets/shaders/Basic.vert", "assets/shaders/Basic.frag");
        std::cout << "Shader - FBO" << std::endl;

        tovra::Program textureProgram;
        build(textureProgram, "assets/shaders/Texture.vert", "assets/shaders/Texture.frag");
        std::cout << "Shader" << std::endl;

        glClearColor(0, 0, 0, 0);
        std::cout << "Render Loop Begin !" << std::endl;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glfwPollEvents();

            tovra::FrameBuffer::BindDefaultFrameBuffer();
            vertexArrayC.bind();
            texture.bind(0);
            textureProgram.use();
            textureProgram.setUniform("uSamp", std::vector<int>{0, 1});
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(bufferC.vertices()));

            glfwSwapBuffers(window);
        }
        std::cout << "Render Loop End !" << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        // A run that ended in an exception failed, whatever it managed to draw before.
        return 1;
    }
}

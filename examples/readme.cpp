// Draws one triangle with the demo's shaders until the window is closed. Run it from the
// project root: it reads assets/shaders/Basic.vert and Basic.frag.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <exception>
#include <iostream>
#include <vector>

#include <tovra/tovra.hpp>

int main() {
    if (glfwInit() != GLFW_TRUE) { // no display: DISPLAY unset, or no X server there
        std::cerr << "No display for the window: run it under xvfb-run -a" << std::endl;
        return 1;
    }
    GLFWwindow* window = glfwCreateWindow(640, 480, "Triangle", nullptr, nullptr);
    if (window == nullptr)
        return 1;
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK)
        return 1;

    try {
        // tovra objects make GL calls from their constructors: create them after glewInit.
        tovra::Program program;
        {
            const tovra::Source vertex("assets/shaders/Basic.vert", tovra::Source::VERTEX);
            const tovra::Source fragment("assets/shaders/Basic.frag", tovra::Source::FRAGMENT);
            program << vertex;
            program << fragment;
            program.link(); // the sources may go once the program is linked
        }

        // Per vertex: x, y, z, then r, g, b (attributes 0 and 1 of Basic.vert).
        const std::vector<float> corners = {
            -0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f, // red, lower left
            0.5f,  -0.5f, 0.0f, 0.0f, 1.0f, 0.0f, // green, lower right
            0.0f,  0.5f,  0.0f, 0.0f, 0.0f, 1.0f, // blue, top
        };
        tovra::VertexArray triangle(false); // must outlive the buffers made for it
        tovra::VerticeBuffer vertices(triangle, {tovra::layout::VEC3, tovra::layout::VEC3}, corners,
                                      tovra::EditMode::STATIC);

        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            glClear(GL_COLOR_BUFFER_BIT);
            program.use();
            triangle.bind();
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.vertices()));
            glfwSwapBuffers(window);
            glfwPollEvents();
        }
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

// The demonstration program: one window, one textured quad, drawn until the window is closed.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <exception>
#include <iostream>
#include <source_location>

#include <tovra/tovra.hpp>

namespace {

constexpr int windowWidth = 1200;
constexpr int windowHeight = 720;

} // namespace

int main(int, const char**) {
    try {
        if (glfwInit() != GLFW_TRUE) {
            std::cerr << "GLFW : GLFW Init Error" << std::endl;
            return 1;
        }

        // Without a monitor or its mode, GLFW's defaults stand for the colour depths and rate.
        if (GLFWmonitor* monitor = glfwGetPrimaryMonitor(); monitor != nullptr) {
            // Window hints only affect windows created later, so these must all come before
            // glfwCreateWindow.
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
        // GLEW loads its function pointers through the current context, so this must come before
        // glewInit and before any GL call.
        glfwMakeContextCurrent(window);
        // An interval of 0 makes swaps return without waiting for the vertical blank, so the loop
        // is not held to the monitor's rate.
        glfwSwapInterval(0);
        std::cout << "GLFW Inited" << std::endl;

        if (glewInit() != GLEW_OK) {
            std::cerr << "Failed to initialize GLAD" << std::endl;
            return 1;
        }
        std::cout << "Glew Inited" << std::endl;

        glViewport(0, 0, windowWidth, windowHeight);
        // With false, a pending error is written to standard error with this call's position and
        // the run goes on. Reading the error also clears it.
        tovra::error::opengl_error::check(false, std::cerr, std::source_location::current());
        std::cout << "Viewport" << std::endl;

        // The clear colour is context state, so setting it once serves each glClear in the loop.
        glClearColor(0, 0, 0, 0);
        // std::endl flushes, which matters here: the end-to-end tests wait for this line before
        // they look for the window.
        std::cout << "Render Loop Begin !" << std::endl;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // A close request handled here is noticed at the next loop test, so the current frame
            // is still swapped.
            glfwPollEvents();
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

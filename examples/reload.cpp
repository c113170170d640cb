// Live shader editing: a quad coloured by a fragment shader that is rebuilt whenever its file
// changes on disk, while the program runs (after editing a file it includes, save the shader
// itself too: only the stages' own files are watched). A change that does not
// compile or link is reported with its file and line, and the program drawn so far stays.
// Run it from the project root (or from <prefix>/share/tovra once installed), then edit
// examples/assets/shaders/reload.frag; or give another fragment shader as the argument.
//
// It also asks for a debug context, routes GL's debug messages to the standard error and
// labels its GL objects, so that a GL debugger or an apitrace dump names them.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int windowWidth = 640;
constexpr int windowHeight = 480;

/// Writes each message of a failed build as `file:line:column: severity: text`.
void report(const tovra::error::shader_error& failure) {
    static constexpr const char* severities[] = {"error", "warning", "note"};
    for (const tovra::error::Diagnostic& diagnostic : failure.diagnostics())
        std::cout << diagnostic.path.string() << ':' << diagnostic.line << ':' << diagnostic.column
                  << ": " << severities[diagnostic.severity] << ": " << diagnostic.text
                  << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    const std::string fragmentFile = argc > 1 ? argv[1] : "examples/assets/shaders/reload.frag";
    try {
        if (glfwInit() != GLFW_TRUE) {
            tovra::example::reportNoDisplay("tovra-example-reload", false);
            return 1;
        }
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
        GLFWwindow* window =
            glfwCreateWindow(windowWidth, windowHeight, "Reload", nullptr, nullptr);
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
        const tovra::DebugOutput debug(tovra::DebugOutput::StreamHandler(std::cerr));

        tovra::VertexArray quad(false);
        quad.label("quad");
        tovra::VerticeBuffer corners(quad, {tovra::layout::VEC2},
                                     {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1},
                                     tovra::EditMode::STATIC);
        corners.label("quad corners");

        tovra::Program program;
        program.label("reload program");
        try {
            const tovra::Source vertex("examples/assets/shaders/reload.vert",
                                       tovra::Source::VERTEX);
            const tovra::Source fragment(fragmentFile, tovra::Source::FRAGMENT);
            program << vertex;
            program << fragment;
            program.link();
        } catch (const tovra::error::shader_error& failure) {
            report(failure);
            return 1;
        }
        std::cout << "Drawing " << fragmentFile << "; edit it while this runs." << std::endl;

        glViewport(0, 0, windowWidth, windowHeight);
        unsigned long frames = 0;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            ++frames;
            // One file-time query per stage when nothing changed.
            try {
                if (program.reload())
                    std::cout << "Reloaded " << fragmentFile << std::endl;
            } catch (const tovra::error::shader_error& failure) {
                std::cout << "Kept the running program:" << std::endl;
                report(failure);
            }
            glClear(GL_COLOR_BUFFER_BIT);
            program.use();
            try {
                program.setUniform("uTime", static_cast<float>(frames) / 60.0f);
            } catch (const std::out_of_range&) {
                // The edited shader does not use the time.
            }
            quad.bind();
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners.vertices()));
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

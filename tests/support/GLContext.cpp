#include "GLContext.hpp"

#include <GLFW/glfw3.h>
#include <sstream>

namespace tovra::test {

bool makeContext(std::string& why) {
    if (glfwInit() != GLFW_TRUE) {
        why = "glfwInit failed (is DISPLAY set to a running X server?)";
        return false;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "tovra tests", nullptr, nullptr);
    if (window == nullptr) {
        why = "glfwCreateWindow failed (does the X server offer GLX?)";
        return false;
    }
    glfwMakeContextCurrent(window);
    if (const GLenum status = glewInit(); status != GLEW_OK) {
        why = "glewInit failed with status " + std::to_string(status);
        return false;
    }
    // Some drivers leave an error behind from loading; start the suite with a clean queue.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

std::string pendingGLErrors() {
    std::ostringstream out;
    // Bounded: a lost context may report its error on every call.
    for (int i = 0; i < 32; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        out << "0x" << std::hex << error << ' ';
    }
    return out.str();
}

void GLTest::TearDown() {
    EXPECT_NO_GL_ERROR() << "GL error left pending after the test";
}

} // namespace tovra::test

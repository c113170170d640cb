#include "GLContext.hpp"

#include <cstdlib>
#include <exception>
#include <sstream>

#include <tovra/HeadlessContext.hpp>

namespace tovra::test {

// Kept in a variable the linker can see, so that no optimiser drops the only pointer to it and
// the leak checker finds it reachable at exit.
HeadlessContext* suiteContext = nullptr;

bool makeContext(std::string& why) {
    // Kept for the whole process and never released: the tests run on it one after the other.
    // No window and no display server, so any number of test processes can run side by side.
    // Terminating the display at exit would let the driver unload and its allocations be
    // reported as leaks from an unknown module.
    try {
        // TOVRA_TEST_CONTEXT=3.3 runs the suite on a 3.3 core context instead, as the tests
        // of fallbacks for older contexts do in a process of their own.
        const char* asked = std::getenv("TOVRA_TEST_CONTEXT");
        if (suiteContext == nullptr)
            suiteContext = asked != nullptr && std::string(asked) == "3.3"
                               ? new HeadlessContext(3, 3)
                               : new HeadlessContext();
    } catch (const std::exception& failure) {
        why = failure.what();
        return false;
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

/*
 * Gathers the fault operations into one table of name and maker pairs, which four add functions
 * fill. A caller gives a name to get a new operation, or asks for the names in table order. Two
 * further lists name the GL and EGL functions that a fault can be put on, the demo's being a
 * filtered copy of the full one. Each list is a function-local static, built on the first call and
 * then returned by reference.
 */
#include "Operations.hpp"

namespace tovra::test::faults {

namespace {

// The order of the add calls is the order of the names and of the search.
const Operations& table() {
    static const Operations operations = [] {
        Operations made;
        addBufferOperations(made);
        addObjectOperations(made);
        addSyncOperations(made);
        addContextOperations(made);
        return made;
    }();
    return operations;
}

} // namespace

std::unique_ptr<Operation> makeOperation(const std::string& name) {
    // The first match wins, so a later entry of the same name is never made. An unknown name gives
    // null, which the caller must test.
    for (const auto& [known, make] : table())
        if (known == name)
            return make();
    return nullptr;
}

const std::vector<std::string>& operationNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (const auto& entry : table())
            made.push_back(entry.first);
        return made;
    }();
    return names;
}

const std::vector<std::string>& faultableFunctions() {
    static const std::vector<std::string> functions = {
        "glBufferData",
        "glTexImage2D",
        "glRenderbufferStorage",
        "glGenBuffers",
        "glGenVertexArrays",
        "glGenTextures",
        "glGenFramebuffers",
        "glGenRenderbuffers",
        "glCreateProgram",
        "glCreateShader",
        "glMapBuffer",
        "glUnmapBuffer",
        "glGetUniformLocation",
        "glCheckFramebufferStatus",
        "glGetShaderiv",
        "glGetProgramiv",
        "glBufferSubData",
        "glCopyBufferSubData",
        "glFramebufferTexture2D",
        "glFramebufferRenderbuffer",
        "glBlitFramebuffer",
        "glRenderbufferStorageMultisample",
        "eglCreateContext",
    };
    return functions;
}

} // namespace tovra::test::faults

namespace tovra::test::faults {

const std::vector<std::string>& demoFaultableFunctions() {
    // The demo's context is GLFW's, made through GLX. Its buffers never grow, so it makes no
    // copy of a store nor a partial upload; its targets are single-sampled and never blitted.
    static const std::vector<std::string> functions = [] {
        std::vector<std::string> made;
        // Starts from the full list of 23 names and drops five, which leaves 18; a name added
        // there appears here too.
        for (const std::string& function : faultableFunctions())
            if (function != "glBufferSubData" && function != "glCopyBufferSubData" &&
                function != "glBlitFramebuffer" && function != "glRenderbufferStorageMultisample" &&
                function != "eglCreateContext")
                made.push_back(function);
        return made;
    }();
    return functions;
}

} // namespace tovra::test::faults

// tovra-fault-driver: runs one library operation on a real context with libtovra-gl-fault
// preloaded, and judges the outcome through GL.
//
//   tovra-fault-driver count OPERATION         run it without a fault; print "calls F N" for
//                                              each GL function the shim can fail
//   tovra-fault-driver run OPERATION F@N[+]    run it with that fault; print one line, what
//                                              it threw or "sound"
//
// Exit status 0 when the outcome is sound: either the documented exception, with every object
// holding what it held before (read back through GL), or no exception and the objects
// holding what a successful run gives. Then, in both cases, the operation run again without a
// fault must succeed, and once the objects are gone no name may be left alive or have been
// deleted twice. Anything else prints its reason on standard error and exits 1.
#include <GL/glew.h>

#include <dlfcn.h>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "GLContext.hpp"
#include "Operations.hpp"

namespace tovra::test::faults {

namespace {

/// The shim's controls, found in the process; null when the shim is not preloaded.
struct Shim {
    void (*arm)(const char*) = nullptr;
    void (*disarm)() = nullptr;
    unsigned long (*fired)() = nullptr;
    unsigned long (*calls)(const char*) = nullptr;
    unsigned long (*live)() = nullptr;
    unsigned long (*badDeletes)() = nullptr;

    [[nodiscard]] bool found() const {
        return arm != nullptr && disarm != nullptr && fired != nullptr && calls != nullptr &&
               live != nullptr && badDeletes != nullptr;
    }
};

template <typename Function>
void find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

Shim findShim() {
    Shim shim;
    find(shim.arm, "tovra_gl_fault_arm");
    find(shim.disarm, "tovra_gl_fault_disarm");
    find(shim.fired, "tovra_gl_fault_fired");
    find(shim.calls, "tovra_gl_fault_calls");
    find(shim.live, "tovra_gl_fault_live");
    find(shim.badDeletes, "tovra_gl_fault_bad_deletes");
    return shim;
}

bool matches(const std::string& what, const std::string& documented) {
    if (!documented.empty() && documented.back() == '*')
        return what.rfind(documented.substr(0, documented.size() - 1), 0) == 0;
    return what == documented;
}

void drainErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

/// Runs the operation; the text of what it threw, or nothing.
std::optional<std::string> attempt(Operation& operation) {
    try {
        operation.run();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

int judge(const std::string& name, const char* fault) {
    const Shim shim = findShim();
    if (!shim.found()) {
        std::cerr << "libtovra-gl-fault is not preloaded\n";
        return 1;
    }
    const auto operation = makeOperation(name);
    if (!operation) {
        std::cerr << "no operation " << name << "\n";
        return 1;
    }
    const unsigned long liveBefore = shim.live();
    operation->setUp();
    operation->snapshot();
    if (const std::string pending = pendingGLErrors(); !pending.empty()) {
        std::cerr << "setting up left GL errors: " << pending << "\n";
        return 1;
    }

    shim.arm(fault);
    const std::optional<std::string> threw = attempt(*operation);
    shim.disarm();

    std::string problems;
    if (fault == nullptr) {
        for (const std::string& function : faultableFunctions())
            if (const unsigned long calls = shim.calls(function.c_str()); calls != 0)
                std::cout << "calls " << function << ' ' << calls << '\n';
        if (threw)
            problems += "threw without a fault: " + *threw + "; ";
        else
            problems += operation->checkDone();
        if (const std::string pending = pendingGLErrors(); !pending.empty())
            problems += "GL errors without a fault: " + pending + "; ";
    } else {
        if (shim.fired() == 0)
            problems += "the fault was never reached; ";
        if (threw) {
            bool known = false;
            for (const std::string& documented : operation->documented())
                known = known || matches(*threw, documented);
            if (!known)
                problems += "an undocumented exception: " + *threw + "; ";
            // A name of 0 is reported as such, not as whatever fails later for the want of it.
            const std::string function(fault, std::string_view(fault).find('@'));
            if ((function.rfind("glGen", 0) == 0 || function == "glCreateProgram") &&
                threw->find("got no GL name from " + function) == std::string::npos)
                problems += "a name of 0 from " + function + " not reported as such; ";
            problems += operation->checkUnchanged(*threw);
            std::cout << "threw " << threw->substr(0, threw->find('\n')) << '\n';
        } else {
            // GL said the store's contents went: going on as if they were there is the silent
            // failure this looks for.
            if (std::string(fault).rfind("glUnmapBuffer@", 0) == 0)
                problems += "glUnmapBuffer gave GL_FALSE and nothing was reported; ";
            problems += operation->checkDone();
            std::cout << "sound\n";
        }
        // A failed GL call raises its error; the library leaves it to the caller.
        drainErrors();
        // The objects still work.
        if (const auto again = attempt(*operation))
            problems += "the operation failed again without a fault: " + *again + "; ";
        else
            problems += operation->checkDone();
        drainErrors();
    }

    operation->tearDown();
    if (shim.live() != liveBefore)
        problems += "names alive before " + std::to_string(liveBefore) + ", after " +
                    std::to_string(shim.live()) + "; ";
    if (shim.badDeletes() != 0)
        problems += std::to_string(shim.badDeletes()) + " names deleted that were not alive; ";
    if (!problems.empty()) {
        std::cerr << name << " with " << (fault != nullptr ? fault : "no fault") << ": " << problems
                  << "\n";
        return 1;
    }
    return 0;
}

} // namespace

} // namespace tovra::test::faults

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "count" && argc == 3) || (mode == "run" && argc == 4))) {
        std::cerr << "usage: tovra-fault-driver count OPERATION | run OPERATION FUNCTION@N[+]\n";
        return 2;
    }
    std::string why;
    if (!tovra::test::makeContext(why)) {
        std::cerr << "No GL context: " << why << std::endl;
        return 1;
    }
    return tovra::test::faults::judge(argv[2], mode == "run" ? argv[3] : nullptr);
}

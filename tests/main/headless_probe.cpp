// Makes one headless context in a process of its own, so that tests can run it under an
// environment that breaks EGL. Arguments: [major minor [core|compatibility [debug]]].
// Prints the platform, renderer and version and exits 0, or prints the failure and exits 1.
#include <GL/glew.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <tovra/HeadlessContext.hpp>

int main(int argc, char** argv) {
    try {
        using Profile = tovra::HeadlessContext::Profile;
        // Kept to the end of the process, as a program's only context usually is: released
        // at exit, the driver's last allocations would be reported as leaks by the sanitizer
        // build once it has unloaded.
        static const auto* const made = new tovra::HeadlessContext(
            argc < 3 ? tovra::HeadlessContext()
                     : tovra::HeadlessContext(std::atoi(argv[1]), std::atoi(argv[2]),
                                              argc > 3 && std::string(argv[3]) == "compatibility"
                                                  ? Profile::COMPATIBILITY
                                                  : Profile::CORE,
                                              argc > 4 && std::string(argv[4]) == "debug"));
        const tovra::HeadlessContext& context = *made;
        std::cout << context.platform() << '\n'
                  << context.renderer() << '\n'
                  << context.version() << std::endl;
    } catch (const std::exception& failure) {
        std::cout << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

// Makes one headless context in a process of its own, so that tests can run it under an
// environment that breaks EGL. Arguments: [major minor [core|compatibility [debug]]].
// Prints the platform, renderer and version and exits 0, or prints the failure and exits 1.
// With the one argument `fork`, it forks before any context exists; the child and then the
// parent each make a 3.3 context, clear a 4 x 4 target to (10, 20, 30, 255) and print
// "child R G B A" and "parent R G B A" from its first pixel.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

namespace {

/// Makes a context, clears a target and prints its first pixel after `who`. The context is
/// kept to the end of the process, as below.
void clearAndPrint(const char* who) {
    static const auto* const context = new tovra::HeadlessContext(3, 3);
    static_cast<void>(context);
    const tovra::FrameBuffer target(4, 4);
    glViewport(0, 0, 4, 4);
    glClearColor(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<std::uint8_t, 64> pixels{};
    glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::cout << who << ' ' << int{pixels[0]} << ' ' << int{pixels[1]} << ' ' << int{pixels[2]}
              << ' ' << int{pixels[3]} << std::endl;
}

int forkFirst() {
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        alarm(120); // should the driver ever hang here, the test fails instead of waiting
        try {
            clearAndPrint("child");
        } catch (const std::exception& failure) {
            std::cout << "child: " << failure.what() << std::endl;
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    clearAndPrint("parent");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 2 && std::string(argv[1]) == "fork")
            return forkFirst();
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

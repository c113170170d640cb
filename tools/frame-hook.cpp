// libtovra-frame-hook: loaded with LD_PRELOAD into a GLFW program, it counts buffer swaps.
//
//   TOVRA_CLOSE_AFTER=N     set the window's close flag after the N-th swap, so the program
//                           ends normally after exactly N frames
//   TOVRA_FRAME_LOG=FILE    append a line per noted frame (the first, the 1000th and the
//                           last): frame number, resident memory in KiB, the pending GL error
//                           (taken with glGetError, so use it only where that does not matter)
//                           and the wall-clock time in nanoseconds
#include <GLFW/glfw3.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

long envNumber(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
}

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long long nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void note(long frame) {
    const char* file = std::getenv("TOVRA_FRAME_LOG");
    if (file == nullptr)
        return;
    using GetError = unsigned (*)();
    auto getError = reinterpret_cast<GetError>(dlsym(RTLD_DEFAULT, "glGetError"));
    const unsigned error = getError != nullptr ? getError() : 0;
    if (FILE* log = std::fopen(file, "a")) {
        std::fprintf(log, "frame %ld rss_kib %ld gl_error %u time_ns %lld\n", frame, residentKiB(),
                     error, nowNanoseconds());
        std::fclose(log);
    }
}

} // namespace

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    using Swap = void (*)(GLFWwindow*);
    using SetClose = void (*)(GLFWwindow*, int);
    static auto realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    static auto setClose = reinterpret_cast<SetClose>(dlsym(RTLD_NEXT, "glfwSetWindowShouldClose"));
    static const long closeAfter = envNumber("TOVRA_CLOSE_AFTER");
    static long frames = 0;

    realSwap(window);
    ++frames;
    const bool last = closeAfter > 0 && frames == closeAfter;
    if (frames == 1 || frames == 1000 || last)
        note(frames);
    if (last)
        setClose(window, GLFW_TRUE);
}

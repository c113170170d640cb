// tovra-bench-launch REPORT PROGRAM [ARGUMENT...]: runs PROGRAM with the arguments, its
// standard streams and environment inherited, waits for it, and appends one line to REPORT:
//
//   launch_ns T status S maxrss_kib M
//
// T is the wall-clock time (CLOCK_REALTIME, as the frame hook logs it) just before the program
// is started, S its exit status (128 + the signal when a signal ended it), M its peak resident
// memory from wait4. Exits with the program's status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REPORT PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long launched = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;

    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "cannot run %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }

    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    FILE* report = std::fopen(argv[1], "a");
    if (report == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(report, "launch_ns %lld status %d maxrss_kib %ld\n", launched, code,
                 usage.ru_maxrss);
    std::fclose(report);
    return code;
}

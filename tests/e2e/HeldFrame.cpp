#include "HeldFrame.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "Files.hpp"
#include "Process.hpp"

namespace tovra::test {

namespace {

using namespace std::chrono_literals;

/// Reads one line from `reader`, the non-blocking reading end of a pipe, and closes it as soon
/// as the line is there; empty when `program` ends or `timeout` passes first.
std::string readLine(int reader, Process& program, std::chrono::milliseconds timeout) {
    if (reader < 0)
        return {};
    std::string text;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd ready{reader, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char chunk[256];
            const ssize_t count = read(reader, chunk, sizeof chunk);
            if (count > 0) {
                text.append(chunk, static_cast<std::size_t>(count));
                continue;
            }
            // The writer has gone without a whole line.
            std::this_thread::sleep_for(1ms);
        }
        if (program.wait(0ms))
            break;
    }
    close(reader);
    return text.substr(0, text.find('\n'));
}

/// Whether the process is waiting in the hook's open of its log, (O_WRONLY | O_CREAT |
/// O_APPEND): the kernel shows the system call a process is blocked in, with its arguments.
bool waitsInLogOpen(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string directory;
    std::string path;
    std::string flags;
    if (!(file >> number >> directory >> path >> flags) || number != SYS_openat)
        return false;
    return std::stoul(flags, nullptr, 16) == (O_WRONLY | O_CREAT | O_APPEND);
}

} // namespace

HeldRun runHeld(const std::vector<std::string>& command, const std::filesystem::path& directory,
                const std::string& title, int frames) {
    EXPECT_TRUE(frames >= 20 && frames < 1000) << "see the declaration";
    const TempDir dir;
    const std::filesystem::path fifo = dir / "frames";
    HeldRun run;
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
        return run;
    }

    // A reader from the start, so that the first frame's log does not wait.
    const int early = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(early, 0) << "open: " << std::strerror(errno);
    Process program(command, {directory,
                              {{"LD_PRELOAD", TOVRA_FRAME_HOOK},
                               {"TOVRA_CLOSE_AFTER", std::to_string(frames)},
                               {"TOVRA_FRAME_LOG", fifo.string()}}});
    const std::string first = readLine(early, program, 60s);
    EXPECT_EQ(first.rfind("frame 1 ", 0), 0u) << "first frame log: " << first;

    // No reader now: the last frame's log waits for one.
    bool held = false;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!held && std::chrono::steady_clock::now() < end && !program.wait(0ms)) {
        held = waitsInLogOpen(program.pid());
        if (!held)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(held) << "the program never reached its last frame";
    if (held) {
        const xwin::Connection x;
        const unsigned long window = x.waitFor(title, 20s);
        EXPECT_NE(window, 0u) << "no window titled " << title;
        if (window != 0)
            run.shot = x.capture(window);
        // Opening the pipe for reading lets the program go on and end.
        run.lastFrame =
            readLine(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), program, 60s);
    }

    run.status = program.wait(60s);
    run.out = program.out();
    run.err = program.err();
    return run;
}

} // namespace tovra::test

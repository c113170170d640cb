/*
 * Starts an Xvfb child in the constructor, waits on a pipe for the display number it reports, and
 * ends and reaps it in the destructor. The constructor throws nothing for a failed pipe, fork or
 * exec: the name stays empty, and callers must test it.
 */
#include "VirtualDisplay.hpp"

#include <cctype>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovra::test {

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& extraArguments) {
    int channel[2];
    if (pipe(channel) != 0)
        return;
    std::vector<std::string> arguments = {"Xvfb",      "-displayfd",  std::to_string(channel[1]),
                                          "-nolisten", "tcp",         "-screen",
                                          "0",         "1280x1024x24"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    server = fork();
    if (server == 0) {
        close(channel[0]);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        // _exit keeps the failed child from running the exit handlers and flushing the stdio
        // buffers it copied from the parent.
        _exit(127);
    }
    // With our copy of the write end closed, read sees end of file if the child dies before it
    // writes.
    close(channel[1]);
    // Xvfb writes its display number on the descriptor once it accepts connections.
    std::string number;
    pollfd ready{channel[0], POLLIN, 0};
    // Each wait lasts at most 10 seconds. A timeout, end of file or newline ends the loop, so "42"
    // and a newline give ":42".
    while (poll(&ready, 1, 10000) > 0) {
        char c = 0;
        if (read(channel[0], &c, 1) != 1 || c == '\n')
            break;
        if (std::isdigit(static_cast<unsigned char>(c)) != 0)
            number += c;
    }
    close(channel[0]);
    if (!number.empty())
        display = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

} // namespace tovra::test

/*
 * Starts a command with fork and execve and sends its two output streams to temporary files, which
 * are read back whole on request. A file, unlike a pipe, can't fill up and block the child while
 * nobody reads. Waiting is done by polling, and the reaped flag ties the waiting methods to the
 * destructor: once the child is collected, its pid is not waited for or killed again.
 */
#include "Process.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tovra::test {

namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at the first equals sign, so A=b=c gives name A and value b=c. Going through a map lets
// an override replace the inherited entry instead of adding a second one.
std::vector<std::string> environmentFor(const Process::Options& options) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : options.environment) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers refer to the strings' own buffers, so the vector must outlive them unchanged; the
// closing null is the end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

Process::Process(const std::vector<std::string>& command, const Options& options) {
    static int serial = 0;
    const auto base = std::filesystem::temp_directory_path() /
                      ("tovra-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    outFile = base.string() + ".out";
    errFile = base.string() + ".err";

    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = environmentFor(options);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    // The close-on-exec flag isn't copied by dup2, so the new program keeps only descriptors 1 and
    // 2.
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0)
        throw std::runtime_error("cannot create the capture files " + base.string());

    child = fork();
    if (child == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Runs before execve, so a relative program path is resolved against the working
        // directory; execve does no PATH search.
        if (chdir(options.workingDirectory.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        // Ends the forked copy without running the parent's exit handlers or flushing its copied
        // stdio buffers.
        _exit(127);
    }
    close(out);
    close(err);
    if (child < 0)
        throw std::runtime_error("cannot start " + command.front());
}

Process::~Process() {
    if (child > 0 && !reaped) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(outFile, ignored);
    std::filesystem::remove(errFile, ignored);
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!reaped) {
        int raw = 0;
        // Polled before the deadline check, so a zero timeout still looks once.
        const pid_t done = waitpid(child, &raw, WNOHANG);
        if (done == child) {
            reaped = true;
            // After death by signal, status stays empty although reaped is true.
            if (WIFEXITED(raw))
                status = WEXITSTATUS(raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

bool Process::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (out().find(text) != std::string::npos)
            return true;
        // Reads again because the child may have written between the first read and its exit;
        // reaped covers a signal death.
        if (wait(std::chrono::milliseconds(0)) || reaped)
            return out().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string Process::out() const {
    return slurp(outFile);
}

std::string Process::err() const {
    return slurp(errFile);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // "a\n\nb\n" gives a, an empty line and b, with no extra entry for the final newline.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace tovra::test

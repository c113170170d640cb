#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovra::test {

/// A child process with its standard output and error captured in files.
class Process {
public:
    struct Options {
        std::filesystem::path workingDirectory = ".";
        /// Variables to set (a value) or to remove (std::nullopt) in the inherited environment.
        std::map<std::string, std::optional<std::string>> environment;
    };

    Process(const std::vector<std::string>& command, const Options& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    /// Waits up to `timeout` for the process to end; its exit status, or std::nullopt when it
    /// is still running (or was killed by a signal).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    /// Waits until standard output contains `text`, or the process ends, or `timeout` passes.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    [[nodiscard]] std::string out() const;
    [[nodiscard]] std::string err() const;
    [[nodiscard]] int pid() const { return child; }

private:
    int child = -1;
    bool reaped = false;
    std::optional<int> status;
    std::filesystem::path outFile;
    std::filesystem::path errFile;
};

/// Splits text into lines, without their line ends.
std::vector<std::string> lines(const std::string& text);

} // namespace tovra::test

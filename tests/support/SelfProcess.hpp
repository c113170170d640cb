#pragma once

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace tovra::test {

/// What running this test binary again, in a process of its own, gave: its exit status (as
/// pclose gives it) and its standard output and error together.
struct SelfRun {
    int status = -1;
    std::string output;
};

/// Runs this test binary again with `environment` ("NAME=value ...", given to env) and only the
/// tests of `filter`: the way to run tests on a context that environment variables shape, which
/// the driver reads once per process.
inline SelfRun runSelf(const std::string& environment, const std::string& filter) {
    std::array<char, 4096> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        ADD_FAILURE() << "cannot read /proc/self/exe";
        return {};
    }
    const std::string command = "env " + environment + " '" + std::string(self.data()) +
                                "' --gtest_filter='" + filter + "' 2>&1";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    SelfRun run;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), child) != nullptr)
        run.output += chunk.data();
    run.status = pclose(child);
    return run;
}

} // namespace tovra::test

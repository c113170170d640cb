// Every GL call that can fail, made to fail at each of its calls, once and for good, in each
// library operation and in the demo: the outcome must be sound every time.
#include <chrono>
#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files.hpp"
#include "Operation.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

/// "calls F N" lines, as the driver prints them and the shim reports them.
std::map<std::string, unsigned long> callCounts(const std::string& text) {
    std::map<std::string, unsigned long> counts;
    std::istringstream in(text);
    std::string word;
    std::string function;
    unsigned long count = 0;
    while (in >> word) {
        if (word == "calls" && in >> function >> count)
            counts[function] = count;
    }
    return counts;
}

/// The faults to try for a function called `calls` times: each call once, and each call on.
std::vector<std::string> faultsFor(const std::string& function, unsigned long calls) {
    std::vector<std::string> faults;
    for (unsigned long n = 1; n <= calls; ++n) {
        faults.push_back(function + "@" + std::to_string(n));
        faults.push_back(function + "@" + std::to_string(n) + "+");
    }
    return faults;
}

/// The counts of every case run in this process, in all and by the function made to fail,
/// printed at its end.
struct Tally {
    struct Counts {
        int cases = 0;
        int threw = 0;
        int sound = 0;
        int unsound = 0;
    };
    Counts all;
    std::map<std::string, Counts> byFunction;

    enum Outcome { THREW, SOUND, UNSOUND };
    void add(const std::string& function, Outcome outcome) {
        for (Counts* counts : {&all, &byFunction[function]}) {
            ++counts->cases;
            ++(outcome == THREW   ? counts->threw
               : outcome == SOUND ? counts->sound
                                  : counts->unsound);
        }
    }
    static void print(const std::string& what, const Counts& counts) {
        std::cout << what << ": " << counts.cases << ", documented exception " << counts.threw
                  << ", sound result " << counts.sound << ", unsound " << counts.unsound << '\n';
    }
    ~Tally() {
        if (all.cases == 0)
            return;
        print("fault cases", all);
        for (const auto& [function, counts] : byFunction)
            print("  " + function, counts);
        std::cout.flush();
    }
};
Tally tally;

class LibraryOperation : public ::testing::TestWithParam<std::string> {};

TEST_P(LibraryOperation, EveryFaultGivesTheDocumentedErrorOrASoundResult) {
    const std::string& operation = GetParam();
    const Process::Options options{".", {{"LD_PRELOAD", TOVRA_GL_FAULT}}};
    Process count({TOVRA_FAULT_DRIVER, "count", operation}, options);
    ASSERT_EQ(count.wait(60s), std::optional<int>(0)) << count.err();
    const auto counts = callCounts(count.out());
    ASSERT_FALSE(counts.empty()) << "the operation makes no call that can fail";

    for (const auto& [function, calls] : counts) {
        for (const std::string& fault : faultsFor(function, calls)) {
            Process run({TOVRA_FAULT_DRIVER, "run", operation, fault}, options);
            const auto status = run.wait(60s);
            if (status == std::optional<int>(0)) {
                tally.add(function, run.out().rfind("threw", 0) == 0 ? Tally::THREW : Tally::SOUND);
            } else {
                tally.add(function, Tally::UNSOUND);
                ADD_FAILURE() << fault << ": " << run.out() << run.err();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, LibraryOperation,
                         ::testing::ValuesIn(tovra::test::faults::operationNames()),
                         [](const auto& info) { return info.param; });

const std::vector<std::string> demoOutput = {
    "GLFW Inited", "Glew Inited",         "Viewport",         "VBO", "VBO - FBO", "Shader - FBO",
    "Shader",      "Render Loop Begin !", "Render Loop End !"};

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The demo run for two frames with the shim, and the shim's report.
struct DemoRun {
    std::optional<int> status;
    std::string out;
    std::string err;
    std::string report;
};

DemoRun runDemo(const std::string& fault) {
    const tovra::test::TempDir dir;
    const auto report = dir / "report";
    Process demo({TOVRA_DEMO},
                 {TOVRA_SOURCE_DIR,
                  {{"LD_PRELOAD", std::string(TOVRA_FRAME_HOOK) + " " + TOVRA_GL_FAULT},
                   {"TOVRA_CLOSE_AFTER", "2"},
                   {"TOVRA_GL_FAULT", fault},
                   {"TOVRA_GL_FAULT_REPORT", report.string()}}});
    DemoRun run;
    run.status = demo.wait(60s);
    run.out = demo.out();
    run.err = demo.err();
    run.report = slurp(report);
    return run;
}

const std::map<std::string, unsigned long>& demoCounts() {
    static const std::map<std::string, unsigned long> counts = [] {
        const DemoRun run = runDemo("");
        EXPECT_EQ(run.status, std::optional<int>(0)) << run.err;
        EXPECT_EQ(lines(run.out), demoOutput);
        return callCounts(run.report);
    }();
    return counts;
}

class DemoUnderFault : public ::testing::TestWithParam<std::string> {};

// A fault the demo meets ends its run through its one handler: one line on standard error,
// exit status 1, every name deleted exactly once.
TEST_P(DemoUnderFault, PrintsOneLineAndExitsWithOne) {
    const std::string& function = GetParam();
    const auto found = demoCounts().find(function);
    ASSERT_NE(found, demoCounts().end()) << "the demo never calls " << function;
    for (const std::string& fault : faultsFor(function, found->second)) {
        const DemoRun run = runDemo(fault);
        std::string problems;
        if (run.report.find("fired 0") != std::string::npos)
            problems += "the fault was never reached; ";
        if (run.report.find("leaked") != std::string::npos ||
            run.report.find("bad-delete") != std::string::npos)
            problems += "names: " + run.report;
        if (run.status != std::optional<int>(1))
            problems += "exit status " + (run.status ? std::to_string(*run.status) : "none") + "; ";
        // One report: a shader error's text is its file (or "Unknow") and " : " on a line of
        // its own, then GL's log.
        const auto err = lines(run.err);
        const bool shaderReport = !err.empty() && err.front().ends_with(" : ");
        if (err.size() != 1 && !shaderReport)
            problems += "standard error is not one report: " + run.err + "; ";
        const auto out = lines(run.out);
        if (out.size() >= demoOutput.size() ||
            !std::equal(out.begin(), out.end(), demoOutput.begin()))
            problems += "standard output is not the start of a normal run's: " + run.out + "; ";
        if (problems.empty()) {
            tally.add(function, Tally::THREW);
        } else {
            tally.add(function, Tally::UNSOUND);
            ADD_FAILURE() << fault << ": " << problems;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Functions, DemoUnderFault,
                         ::testing::ValuesIn(tovra::test::faults::demoFaultableFunctions()),
                         [](const auto& info) { return info.param; });

} // namespace

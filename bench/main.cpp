// tovra-bench: every library path beside the raw-GL path that does the same GL work, run in
// one process on one context. Each pair is one benchmark that alternates the two paths and
// reports the ratio lib / raw of their times (the counter "ratio", with its quartiles "q1" and
// "q3" over the rounds); after the usual table comes one line per pair against its goal.
// bench/ratios.sh runs it with repetitions; with several, the table shows the median over
// them.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

/// Shows the runs with the reporter the command line asked for, and keeps every run's ratio
/// counters for the table at the end.
class PairReporter : public benchmark::BenchmarkReporter {
public:
    explicit PairReporter(std::unique_ptr<benchmark::BenchmarkReporter> shown)
        : shown(std::move(shown)) {}

    bool ReportContext(const Context& context) override { return shown->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failures.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
            // Single repetitions, or, when only aggregates are shown, their median.
            const bool single = run.run_type == Run::RT_Iteration;
            if (!single && run.aggregate_name != "median")
                continue;
            const auto counter = [&run](const char* name) {
                const auto found = run.counters.find(name);
                return found == run.counters.end() ? 0.0 : static_cast<double>(found->second);
            };
            Ratios& ratios = (single ? measured : aggregated)[run.run_name.function_name];
            ratios.median.push_back(counter("ratio"));
            ratios.low.push_back(counter("q1"));
            ratios.high.push_back(counter("q3"));
            ratios.rounds.push_back(counter("rounds"));
            ratios.real.push_back(counter("real"));
            ratios.cpu.push_back(counter("cpu"));
        }
        shown->ReportRuns(runs);
    }

    void Finalize() override { shown->Finalize(); }

    [[nodiscard]] const std::vector<std::string>& failed() const { return failures; }

    /// One line per pair that ran.
    void printRatios(std::ostream& out) const {
        out << "\nRatios lib / raw on the judged clock: median of the rounds (middle half of the "
               "rounds);\nthe last two columns: the median on each clock\n";
        char line[160];
        std::snprintf(line, sizeof line, "%-28s %-5s %7s %15s %6s  %-8s %6s %6s\n", "pair", "clock",
                      "ratio", "middle half", "goal", "verdict", "real", "cpu");
        out << line;
        double fewest = 1e9;
        for (const Pair& pair : pairs()) {
            const Ratios* found = nullptr;
            if (const auto single = measured.find(pair.name); single != measured.end())
                found = &single->second;
            else if (const auto median = aggregated.find(pair.name); median != aggregated.end())
                found = &median->second;
            if (found == nullptr || found->median.empty())
                continue;
            const Ratios& ratios = *found;
            fewest =
                std::min(fewest, *std::min_element(ratios.rounds.begin(), ratios.rounds.end()));
            const double ratio = quantile(ratios.median, 0.5);
            const bool control = pair.goal <= 0.0;
            char goal[16] = "-";
            if (!control)
                std::snprintf(goal, sizeof goal, "%.2f", pair.goal);
            const char* verdict = control ? "control" : ratio <= pair.goal ? "meets" : "MISSES";
            std::snprintf(line, sizeof line,
                          "%-28s %-5s %7.3f %7.3f-%-7.3f %6s  %-8s %6.3f %6.3f\n",
                          pair.name.c_str(), pair.clock == Clock::Real ? "real" : "cpu", ratio,
                          quantile(ratios.low, 0.5), quantile(ratios.high, 0.5), goal, verdict,
                          quantile(ratios.real, 0.5), quantile(ratios.cpu, 0.5));
            out << line;
        }
        if (fewest < 10.0)
            out << "(some pairs ran fewer than 10 rounds: a smoke run, not a measurement)\n";
        out.flush();
    }

private:
    /// Per pair, one entry per repetition.
    struct Ratios {
        std::vector<double> median;
        std::vector<double> low;
        std::vector<double> high;
        std::vector<double> rounds;
        std::vector<double> real;
        std::vector<double> cpu;
    };

    std::unique_ptr<benchmark::BenchmarkReporter> shown;
    std::map<std::string, Ratios> measured;
    std::map<std::string, Ratios> aggregated;
    std::vector<std::string> failures;
};

/// The value of --benchmark_format, read before Google Benchmark takes its flags away.
std::string formatFlag(int argc, char** argv) {
    constexpr std::string_view flag = "--benchmark_format=";
    std::string format = "console";
    for (int i = 1; i < argc; ++i)
        if (std::string_view argument(argv[i]); argument.starts_with(flag))
            format = argument.substr(flag.size());
    return format;
}

std::unique_ptr<benchmark::BenchmarkReporter> reporterFor(const std::string& format) {
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    const bool colour = isatty(STDOUT_FILENO) != 0;
    return std::make_unique<benchmark::ConsoleReporter>(
        colour ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None);
}

/// The one hidden window of the demo's size, current with GLEW loaded.
void makeContext() {
    if (glfwInit() != GLFW_TRUE)
        throw std::runtime_error("glfwInit failed (is DISPLAY set to a running X server?)");
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window =
        glfwCreateWindow(windowWidth, windowHeight, "tovra bench", nullptr, nullptr);
    if (window == nullptr)
        throw std::runtime_error("glfwCreateWindow failed (does the X server offer GLX?)");
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    if (glewInit() != GLEW_OK)
        throw std::runtime_error("glewInit failed");
    glViewport(0, 0, windowWidth, windowHeight);
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

} // namespace tovra::bench

int main(int argc, char** argv) {
    using namespace tovra::bench;
    const std::string format = formatFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    try {
        makeContext();
        benchmark::AddCustomContext("gl_renderer",
                                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        registerAll();

        PairReporter reporter(reporterFor(format));
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        // With JSON on standard output the table goes to the error stream, to keep it parsable.
        reporter.printRatios(format == "json" ? std::cerr : std::cout);
        for (const std::string& failure : reporter.failed())
            std::cerr << "failed: " << failure << '\n';
        return reporter.failed().empty() ? 0 : 1;
    } catch (const std::exception& failure) {
        std::cerr << "tovra-bench: " << failure.what() << std::endl;
        return 1;
    }
}

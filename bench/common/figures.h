// What a benchmark program reports beyond Google Benchmark's table: each of
// its figures (a counter of one benchmark) on a line of its own, beside the
// goal it is held to, and whether the goal is met. The program fails (exit
// status 1) when a benchmark failed or a figure it was to give is missing or
// not a number, so that a broken benchmark is never read as a slow or a
// fast one. A goal not met is reported, not failed: it is a finding.
//
//   const bench::Figure figures[] = {
//       {"StatusRoundTrip", "ratio", bench::AtMost(1.3), "x an empty round trip"},
//   };
//   int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
#pragma once
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "identity/folders_for_tests.h"

namespace bench {

struct Goal {
    enum class Kind { None, AtMost, AtLeast } kind = Kind::None;
    double limit = 0;
    bool MetBy(double value) const { return kind == Kind::AtMost ? value <= limit : value >= limit; }
};
inline Goal AtMost(double limit) { return {Goal::Kind::AtMost, limit}; }
inline Goal AtLeast(double limit) { return {Goal::Kind::AtLeast, limit}; }
// A figure shown for what it tells, held to no number.
inline Goal NoGoal() { return {}; }

struct Figure {
    const char* benchmark;  // the name as registered, arguments after a '/': "BM_FindLast/100000"
    const char* counter;
    Goal goal;
    const char* meaning;  // what the number is, and against what
};

// Keeps every run for the report, and shows the usual table meanwhile.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    struct Result {
        bool failed = false;
        std::string error;
        std::map<std::string, double> counters;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Result& result = results[name];
            result.failed = run.error_occurred;
            result.error = run.error_message;
            for (const auto& [counter, value] : run.counters) result.counters[counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Result> results;
};

inline std::string GoalText(const Goal& goal) {
    char text[48];
    switch (goal.kind) {
    case Goal::Kind::AtMost: std::snprintf(text, sizeof text, "goal <= %g", goal.limit); break;
    case Goal::Kind::AtLeast: std::snprintf(text, sizeof text, "goal >= %g", goal.limit); break;
    case Goal::Kind::None: std::snprintf(text, sizeof text, "no goal"); break;
    }
    return text;
}

// Runs the benchmarks the command line selects, then one line per figure:
//   figure: <program> <benchmark> <counter> = <value>  <goal>  <met|NOT MET>  (<meaning>)
// and a "failed:" line for each failure. Windows are built on the toolkit's
// offscreen platform unless the caller chose another, so no display is
// needed and none changes the figures.
template <size_t N>
int RunAndReport(int argc, char** argv, const Figure (&figures)[N]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    suite::NameFoldersForTests();
    std::string program = argv[0];
    program = program.substr(program.find_last_of('/') + 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::vector<std::string> failures;
    for (const auto& [name, result] : reporter.results)
        if (result.failed) failures.push_back(name + ": " + result.error);
    if (reporter.results.empty()) failures.push_back("no benchmark ran");
    std::fflush(stdout);
    for (const Figure& figure : figures) {
        auto run = reporter.results.find(figure.benchmark);
        if (run == reporter.results.end()) continue;  // not selected by the command line
        if (run->second.failed) continue;              // told as a failure
        auto counter = run->second.counters.find(figure.counter);
        if (counter == run->second.counters.end() || !std::isfinite(counter->second)) {
            failures.push_back(std::string(figure.benchmark) + ": gave no " + figure.counter);
            continue;
        }
        double value = counter->second;
        const char* verdict = figure.goal.kind == Goal::Kind::None ? "-" : figure.goal.MetBy(value) ? "met" : "NOT MET";
        std::printf("figure: %s %s %s = %.4g  %s  %s  (%s)\n", program.c_str(), figure.benchmark, figure.counter,
                    value, GoalText(figure.goal).c_str(), verdict, figure.meaning);
    }
    for (const std::string& failure : failures) std::printf("failed: %s %s\n", program.c_str(), failure.c_str());
    std::fflush(stdout);
    return failures.empty() ? 0 : 1;
}

}  // namespace bench

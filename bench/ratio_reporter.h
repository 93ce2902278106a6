// Google Benchmark's console report, then one line per pair of benchmarks:
// the time of one over the time of the other, against a goal. With
// repetitions the mean is taken. The goals also go into the report's context
// ("goal LABEL": "OURS / REFERENCE <= GOAL"), where bench/run reads them from
// the JSON output.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct RatioGoal {
    const char* label;
    const char* ours;
    const char* reference;
    double goal;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::initializer_list<RatioGoal> goals) : goals(goals) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The mean, when there is one, follows the single runs and wins.
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || mean)) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const RatioGoal& goal : goals) {
            const auto ours = times.find(goal.ours);
            const auto reference = times.find(goal.reference);
            if (ours == times.end() || reference == times.end()) {
                continue;
            }
            const double ratio = ours->second / reference->second;
            std::printf("%s = %.2f (%s / %s, goal at most %.2f)%s\n", goal.label, ratio, goal.ours, goal.reference,
                        goal.goal, ratio <= goal.goal ? "" : ": missed");
        }
    }

private:
    std::vector<RatioGoal> goals;
    std::map<std::string, double> times;
};

// The whole main of a benchmark program that reports ratios.
inline int runBenchmarksWithRatios(int argc, char** argv, std::initializer_list<RatioGoal> goals)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const RatioGoal& goal : goals) {
        char text[200];
        std::snprintf(text, sizeof text, "%s / %s <= %.2f", goal.ours, goal.reference, goal.goal);
        benchmark::AddCustomContext(std::string("goal ") + goal.label, text);
    }
    RatioReporter reporter(goals);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

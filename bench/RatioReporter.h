#pragma once
// Keeps the best time per iteration of every benchmark, so that a benchmark's main() can print the
// ratios against its baseline at the end (run with --benchmark_repetitions=N on a busy machine).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The fastest repetition: the figure least disturbed by other load on the machine.
            const auto [it, added] = times.emplace(run.benchmark_name(), run.GetAdjustedRealTime());
            if (!added)
                it->second = std::min(it->second, run.GetAdjustedRealTime());
        }
    }
    std::map<std::string, double> times;
};

} // namespace benchsupport

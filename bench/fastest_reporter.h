// The console output of a benchmark run, keeping for each benchmark the
// fastest time per item of its repetitions (from its items_per_second), for
// the ratios the benchmarks print beside their references.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

class FastestReporter : public benchmark::ConsoleReporter {
public:
    FastestReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type != Run::RT_Iteration || run.error_occurred || rate == run.counters.end()) continue;
            const double nanoseconds = 1e9 / rate->second.value;
            const std::string& name = run.run_name.function_name;
            auto entry = std::find_if(nanosecondsPerItem.begin(), nanosecondsPerItem.end(),
                                      [&](const auto& recorded) { return recorded.first == name; });
            if (entry == nanosecondsPerItem.end()) nanosecondsPerItem.emplace_back(name, nanoseconds);
            else if (nanoseconds < entry->second) entry->second = nanoseconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::vector<std::pair<std::string, double>> nanosecondsPerItem;  // in the order run
};

// The two number conversions against the standard library, on one fixed set of
// doubles, each benchmark going over the whole set once per iteration:
//
//   double → text:  numberText             vs std::to_chars (shortest form)
//                                          vs snprintf "%.16G"
//   text → double:  parseNumberItem        vs std::from_chars vs strtod
//
// Goals: numberText takes at most half the time of the shortest to_chars, and
// parseNumberItem is no slower than from_chars. After the run a summary gives
// the CPU time per number of each benchmark and the two ratios ours/reference
// (the fastest repetition of each, when repetitions are asked for).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decimal/number_parse.h"
#include "decimal/number_text.h"
#include "fastest_reporter.h"

namespace {

constexpr std::size_t numberCount = 10'000;

// Random 64-bit patterns, so that every exponent occurs, subnormals included;
// infinities and NaNs are skipped. The texts are "%.17g", which gives the
// double back exactly and which all three parsers accept. They lie in one
// buffer, each ended by a NUL for strtod.
struct NumberSet {
    std::vector<double> values;
    std::string buffer;
    std::vector<std::string_view> texts;

    NumberSet() {
        std::mt19937_64 random(0x5EED'2024'0C0F'FEE1u);
        while (values.size() < numberCount) {
            const std::uint64_t bits = random();
            if (((bits >> 52) & 0x7FF) == 0x7FF) continue;
            values.push_back(std::bit_cast<double>(bits));
        }
        std::vector<std::size_t> starts, lengths;
        for (const double value : values) {
            char text[32];
            const int length = std::snprintf(text, sizeof text, "%.17g", value);
            starts.push_back(buffer.size());
            lengths.push_back(static_cast<std::size_t>(length));
            buffer.append(text, static_cast<std::size_t>(length));
            buffer.push_back('\0');
        }
        for (std::size_t i = 0; i < numberCount; ++i) texts.emplace_back(buffer.data() + starts[i], lengths[i]);
        check();
    }

    // Every parser must take each whole text; the correctly rounded ones must
    // give the double back.
    void check() const {
        for (std::size_t i = 0; i < numberCount; ++i) {
            const std::string_view text = texts[i];
            double parsed = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
            char* strtodEnd = nullptr;
            const double viaStrtod = std::strtod(text.data(), &strtodEnd);
            const bool ok = error == std::errc{} && end == text.data() + text.size() && parsed == values[i] &&
                            strtodEnd == text.data() + text.size() && viaStrtod == values[i] &&
                            vantrelo::parseNumberItem(text).result == vantrelo::ParseResult::number;
            if (!ok) {
                std::fprintf(stderr, "conversion_bench: the text \"%s\" is not taken by every parser\n", text.data());
                std::exit(EXIT_FAILURE);
            }
        }
    }
};

const NumberSet& numberSet() {
    static const NumberSet set;
    return set;
}

void reportNumbers(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numberCount));
}

void BM_numberText(benchmark::State& state) {
    const auto& values = numberSet().values;
    for (auto _ : state) {
        for (const double value : values) {
            vantrelo::NumberText text = vantrelo::numberText(value);
            benchmark::DoNotOptimize(text);
        }
    }
    reportNumbers(state);
}

void BM_toCharsShortest(benchmark::State& state) {
    const auto& values = numberSet().values;
    char buffer[32];
    for (auto _ : state) {
        for (const double value : values) {
            std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
            benchmark::DoNotOptimize(result);
        }
    }
    reportNumbers(state);
}

void BM_snprintf16G(benchmark::State& state) {
    const auto& values = numberSet().values;
    char buffer[32];
    for (auto _ : state) {
        for (const double value : values) {
            int length = std::snprintf(buffer, sizeof buffer, "%.16G", value);
            benchmark::DoNotOptimize(length);
        }
    }
    reportNumbers(state);
}

void BM_parseNumberItem(benchmark::State& state) {
    const auto& texts = numberSet().texts;
    for (auto _ : state) {
        for (const std::string_view text : texts) {
            vantrelo::ParseOutcome outcome = vantrelo::parseNumberItem(text);
            benchmark::DoNotOptimize(outcome);
        }
    }
    reportNumbers(state);
}

void BM_fromChars(benchmark::State& state) {
    const auto& texts = numberSet().texts;
    for (auto _ : state) {
        for (const std::string_view text : texts) {
            double value = 0;
            std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(value);
        }
    }
    reportNumbers(state);
}

void BM_strtod(benchmark::State& state) {
    const auto& texts = numberSet().texts;
    for (auto _ : state) {
        for (const std::string_view text : texts) {
            char* end;
            double value = std::strtod(text.data(), &end);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(end);
        }
    }
    reportNumbers(state);
}

BENCHMARK(BM_numberText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_toCharsShortest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_snprintf16G)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_parseNumberItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fromChars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_strtod)->Unit(benchmark::kMicrosecond);

void printRatio(const FastestReporter& reporter, const char* ours, const char* reference, double goal) {
    const auto& times = reporter.nanosecondsPerItem;
    const auto timeOf = [&](const char* name) {
        return std::find_if(times.begin(), times.end(), [&](const auto& recorded) { return recorded.first == name; });
    };
    const auto oursTime = timeOf(ours), referenceTime = timeOf(reference);
    if (oursTime == times.end() || referenceTime == times.end()) return;
    const double ratio = oursTime->second / referenceTime->second;
    std::printf("%-20s / %-20s = %.3f  (goal at most %.2f: %s)\n", ours, reference, ratio, goal,
                ratio <= goal ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    numberSet();  // made and checked before any timing

    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nCPU time per number:\n");
    for (const auto& [name, nanoseconds] : reporter.nanosecondsPerItem) {
        std::printf("  %-20s %8.2f ns\n", name.c_str(), nanoseconds);
    }
    printRatio(reporter, "BM_numberText", "BM_toCharsShortest", 0.5);
    printRatio(reporter, "BM_parseNumberItem", "BM_fromChars", 1.0);
    return 0;
}

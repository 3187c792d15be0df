// The calculator's evaluation, evaluateComplexPower in its own integer
// arithmetic, against the long-double evaluation it replaced
// (long_double_complex_power.h), on one fixed set of inputs that reach an
// answer in both; each benchmark goes over the whole set once per iteration.
// After the run a summary gives the CPU time per evaluation of each (the
// fastest repetition, when repetitions are asked for) and their ratio, and how
// many of the inputs give the same six stored values in both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "calc/complex_power.h"
#include "long_double_complex_power.h"
#include "fastest_reporter.h"

namespace {

constexpr std::size_t inputCount = 4'000;

struct Input {
    double a, b, c;
};

// Bases of either sign from 2^−40 to 2^40, a tenth of them negative with b a
// multiple of 1/2; b and c of either sign from 10^−3 to 10^2 (a few zeros),
// kept where both evaluations reach an answer.
std::vector<Input> makeInputs() {
    std::mt19937_64 generator(0xC0'4F1E'5EED'2024u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto signedValue = [&](double lowest, double highest) {
        const double magnitude = std::pow(10.0, lowest + (highest - lowest) * unit(generator));
        return generator() % 2 == 0 ? magnitude : -magnitude;
    };
    std::vector<Input> inputs;
    while (inputs.size() < inputCount) {
        const int binaryExponent = static_cast<int>(generator() % 81) - 40;
        double a = std::ldexp(1.0 + unit(generator), binaryExponent);
        if (generator() % 2 == 0) a = -a;
        double b = generator() % 20 == 0 ? 0.0 : signedValue(-3, 2);
        const double c = generator() % 20 == 0 ? 0.0 : signedValue(-3, 2);
        if (generator() % 10 == 0) {
            a = -std::fabs(a);
            b = static_cast<double>(static_cast<int>(generator() % 201) - 100) / 2;
        }
        if (vantrelo::evaluateComplexPower(a, b, c).failure != vantrelo::PowerFailure::none) continue;
        if (vantrelo::bench::evaluateComplexPowerInLongDouble(a, b, c).error != 0) continue;
        inputs.push_back({a, b, c});
    }
    return inputs;
}

const std::vector<Input>& inputs() {
    static const std::vector<Input> set = makeInputs();
    return set;
}

void reportEvaluations(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputs().size()));
}

void BM_evaluateComplexPower(benchmark::State& state) {
    for (auto _ : state) {
        for (const Input& input : inputs()) {
            vantrelo::PowerEvaluation result = vantrelo::evaluateComplexPower(input.a, input.b, input.c);
            benchmark::DoNotOptimize(result);
        }
    }
    reportEvaluations(state);
}

void BM_longDoubleComplexPower(benchmark::State& state) {
    for (auto _ : state) {
        for (const Input& input : inputs()) {
            vantrelo::bench::LongDoubleEvaluation result =
                vantrelo::bench::evaluateComplexPowerInLongDouble(input.a, input.b, input.c);
            benchmark::DoNotOptimize(result);
        }
    }
    reportEvaluations(state);
}

BENCHMARK(BM_evaluateComplexPower)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_longDoubleComplexPower)->Unit(benchmark::kMicrosecond);

bool sameBits(double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); }

// How many inputs give the same six stored values, bit for bit, in both.
std::size_t agreeingInputs() {
    std::size_t agreeing = 0;
    for (const Input& input : inputs()) {
        const auto ours = vantrelo::evaluateComplexPower(input.a, input.b, input.c);
        const auto reference = vantrelo::bench::evaluateComplexPowerInLongDouble(input.a, input.b, input.c);
        agreeing += sameBits(ours.lnAbsA, reference.lnAbsA) && sameBits(ours.theta, reference.theta) &&
                    sameBits(ours.modulus, reference.modulus) && sameBits(ours.realPart, reference.realPart) &&
                    sameBits(ours.imagPart, reference.imagPart) && sameBits(ours.angle, reference.angle);
    }
    return agreeing;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::size_t agreeing = agreeingInputs();  // also makes the inputs before any timing

    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nCPU time per evaluation (%zu inputs):\n", inputs().size());
    const auto& times = reporter.nanosecondsPerItem;
    for (const auto& [name, nanoseconds] : times) std::printf("  %-26s %8.1f ns\n", name.c_str(), nanoseconds);
    const auto timeOf = [&](const char* name) {
        return std::find_if(times.begin(), times.end(), [&](const auto& recorded) { return recorded.first == name; });
    };
    const auto ours = timeOf("BM_evaluateComplexPower"), reference = timeOf("BM_longDoubleComplexPower");
    if (ours != times.end() && reference != times.end()) {
        std::printf("BM_evaluateComplexPower / BM_longDoubleComplexPower = %.2f\n", ours->second / reference->second);
    }
    std::printf("the same six stored values in both: %zu of %zu inputs\n", agreeing, inputs().size());
    return 0;
}

// The correctly rounded elementary functions (real/elementary_functions.h),
// each as it is called, beside the C library's long double functions (logl,
// log2l, exp2l, sinl, cosl, atanl) on the same arguments, each a value of the
// 80-bit format and so exactly a long double. For each function:
//   typical  the time per argument over 4096 random arguments of its usual
//            range (Google Benchmark, the fastest repetition), ours and the
//            C library's;
//   worst    the largest time of one call over those arguments and the hard
//            cases (tests/reference/hard_cases.txt: values nearest a rounding
//            midpoint, the ends of the ranges, the nearest approaches to a
//            multiple of π/2), the fastest of 5 runs of 16 calls each, at the
//            argument where it is met, with the C library's time there and
//            its own worst over the same arguments;
//   beyond   how many of those arguments the enclosure evaluation does not
//            decide at its first precision, and so evaluates again at twice it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fastest_reporter.h"
#include "real/elementary_evaluations.h"
#include "real/elementary_functions.h"

namespace {

using vantrelo::ExtendedReal;

constexpr std::size_t argumentCount = 4096;

struct Function {
    const vantrelo::ElementaryEvaluation* evaluation;
    long double (*library)(long double);
    const char* libraryName;
    int lowestExponent, highestExponent;  // of the arguments, 2^e ≤ |x| < 2^(e+1)
    bool positive;
};

long double exp2Library(long double x) { return exp2l(x); }

// argumentsOf finds a set by a row's position here, and the benchmarks keep pointers to the rows.
// The highest exponent for exp2l is 13, so |x| stays below 2^14 = 16384 and 2^x below the overflow
// limit of the 80-bit format.
const Function functions[] = {
    {&vantrelo::naturalLogarithmEvaluation, logl, "logl", -64, 64, true},
    {&vantrelo::binaryLogarithmEvaluation, log2l, "log2l", -64, 64, true},
    {&vantrelo::binaryPowerEvaluation, exp2Library, "exp2l", -20, 13, false},
    {&vantrelo::sineEvaluation, sinl, "sinl", -10, 20, false},
    {&vantrelo::cosineEvaluation, cosl, "cosl", -10, 20, false},
    {&vantrelo::arctangentEvaluation, atanl, "atanl", -30, 30, false},
};

// Draws an exponent uniformly from the row's range, then a sign, then the significand bits. For
// exponents −10 to 20 the span is 31, and a remainder of 0 to 30 added to −10 reaches both ends. A
// positive-only row draws no sign, so it takes two numbers from the generator instead of three.
ExtendedReal randomArgument(std::mt19937_64& random, const Function& f) {
    const int span = f.highestExponent - f.lowestExponent + 1;
    const auto exponent = static_cast<std::int32_t>(f.lowestExponent + static_cast<int>(random() % span));
    const bool negative = !f.positive && (random() & 1) != 0;
    return {negative, {random() | vantrelo::significandTopBit, exponent}};
}

long double toLongDouble(const ExtendedReal& x) {
    // The significand is an integer whose leading bit is worth 2^63, hence the −63: significand
    // 2^63 with exponent 0 gives 2^63 · 2^−63 = 1. The conversion is exact only where long double
    // holds 64 significand bits.
    const long double magnitude = std::ldexp(static_cast<long double>(x.significand()), x.exponent() - 63);
    return x.negative ? -magnitude : magnitude;
}

const std::vector<ExtendedReal>& randomArgumentsOf(const Function& f) {
    static const std::vector<std::vector<ExtendedReal>> sets = [] {
        std::vector<std::vector<ExtendedReal>> made;
        std::mt19937_64 random(0xE1E'4E47'A1u);
        for (const Function& function : functions) {
            std::vector<ExtendedReal> set;
            for (std::size_t i = 0; i < argumentCount; ++i) set.push_back(randomArgument(random, function));
            made.push_back(std::move(set));
        }
        return made;
    }();
    return sets[static_cast<std::size_t>(&f - functions)];
}

void BM_ours(benchmark::State& state, const Function* f) {
    const std::vector<ExtendedReal>& set = randomArgumentsOf(*f);
    for (auto _ : state) {
        for (const ExtendedReal& x : set) {
            ExtendedReal result = vantrelo::correctlyRounded(*f->evaluation, x);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * set.size()));
}

void BM_library(benchmark::State& state, const Function* f) {
    std::vector<long double> set;
    for (const ExtendedReal& x : randomArgumentsOf(*f)) set.push_back(toLongDouble(x));
    for (auto _ : state) {
        for (long double x : set) {
            long double result = f->library(x);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * set.size()));
}

std::string oursName(const Function& f) { return "ours/" + std::string(f.evaluation->name); }
std::string libraryName(const Function& f) { return std::string("libm/") + f.libraryName; }

// The time of one call, the fastest of 5 runs of 16 calls, in nanoseconds.
template <typename Call>
double nanosecondsPerCall(const Call& call) {
    constexpr int calls = 16;
    double fastest = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) call();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count() / calls);
    }
    return fastest;
}

// The hard cases of one function, from the file the reference check reads.
std::vector<ExtendedReal> hardCasesOf(const std::string& name) {
    std::ifstream file(VANTRELO_HARD_CASES);
    std::vector<ExtendedReal> cases;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string function, argument;
        if (!(fields >> function >> argument) || function != name) continue;
        char sign = 0;
        std::uint64_t significand = 0;
        int exponent = 0;
        if (std::sscanf(argument.c_str(), "%c%" SCNx64 ":%d", &sign, &significand, &exponent) != 3) continue;
        cases.push_back({sign == '-', {significand, significand == 0 ? 0 : static_cast<std::int32_t>(exponent)}});
    }
    return cases;
}

std::string argumentText(const ExtendedReal& x) {
    char text[48];
    std::snprintf(text, sizeof text, "%c%016" PRIX64 ":%d", x.negative ? '-' : '+', x.significand(),
                  static_cast<int>(x.exponent()));
    return text;
}

// Whether the enclosure evaluation needs more than its first precision at x.
bool beyondTheFirstPrecision(const vantrelo::ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    if (evaluation.direct(x)) return false;
    const vantrelo::EnclosureArithmetic first(vantrelo::firstEnclosurePrecision);
    return !vantrelo::EnclosureArithmetic::roundedToExtended(evaluation.enclosed(first, x)).has_value();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Function& f : functions) {
        randomArgumentsOf(f);
        benchmark::RegisterBenchmark(oursName(f).c_str(), BM_ours, &f)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(libraryName(f).c_str(), BM_library, &f)->Unit(benchmark::kMicrosecond);
    }
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto timeOf = [&](const std::string& name) {
        for (const auto& [recorded, nanoseconds] : reporter.nanosecondsPerItem) {
            if (recorded == name) return nanoseconds;
        }
        return 0.0;
    };
    std::printf("\nEach function as called beside the C library's long double one, in nanoseconds:\n"
                "typical over %zu random arguments (fastest repetition); worst of one call over\n"
                "them and the hard cases, with the C library's time at that argument and its own\n"
                "worst; and how many arguments need more than %d bits.\n",
                argumentCount, vantrelo::firstEnclosurePrecision);
    std::printf("  %-5s %9s %9s %8s  %9s %-24s %9s %9s  %s\n", "", "typical", "libm", "ratio", "worst", "at",
                "libm there", "libm worst", "beyond");
    for (const Function& f : functions) {
        const std::string name(f.evaluation->name);
        std::vector<ExtendedReal> arguments = randomArgumentsOf(f);
        const std::vector<ExtendedReal> hard = hardCasesOf(name);
        if (hard.empty()) {
            std::fprintf(stderr, "no hard cases of %s in %s\n", name.c_str(), VANTRELO_HARD_CASES);
            return 1;
        }
        arguments.insert(arguments.end(), hard.begin(), hard.end());
        double worst = 0, libraryWorst = 0;
        ExtendedReal slowest{};
        std::size_t beyond = 0;
        for (const ExtendedReal& x : arguments) {
            const double ours = nanosecondsPerCall([&] {
                ExtendedReal result = vantrelo::correctlyRounded(*f.evaluation, x);
                benchmark::DoNotOptimize(result);
            });
            if (ours > worst) worst = ours, slowest = x;
            const long double y = toLongDouble(x);
            libraryWorst = std::max(libraryWorst, nanosecondsPerCall([&] {
                long double result = f.library(y);
                benchmark::DoNotOptimize(result);
            }));
            beyond += beyondTheFirstPrecision(*f.evaluation, x) ? 1 : 0;
        }
        const long double slowestY = toLongDouble(slowest);
        const double libraryThere = nanosecondsPerCall([&] {
            long double result = f.library(slowestY);
            benchmark::DoNotOptimize(result);
        });
        const double typical = timeOf(oursName(f));
        const double library = timeOf(libraryName(f));
        std::printf("  %-5s %9.1f %9.1f %8.1f  %9.1f %-24s %9.1f %9.1f  %zu of %zu\n", name.c_str(), typical, library,
                    library > 0 ? typical / library : 0.0, worst, argumentText(slowest).c_str(), libraryThere,
                    libraryWorst, beyond, arguments.size());
    }
    return 0;
}

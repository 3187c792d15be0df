// The correctly rounded elementary functions (real/elementary_functions.h)
// beside the C library's long double functions (logl, log2l, exp2l, sinl,
// cosl, atanl) on the same arguments, 4096 of them per function, each a
// value of the 80-bit format and so exactly a long double. For each function:
//   fast     the fast evaluation and its decision alone (real/correct_rounding.h),
//   whole    the function as called, slow path included where it is reached,
//   libm     the C library's function;
// then, after the run, the time per argument of each (the fastest
// repetition), the ratios to the C library, the share of arguments that reach
// the enclosure evaluation (over the set and over a million more), and the
// enclosure evaluation's own time, largest over the set and a few hard cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

struct ArgumentSet {
    std::vector<ExtendedReal> ours;
    std::vector<long double> library;
};

// Builds the sets of all rows on the first call, from one generator with a fixed seed, so that
// each run measures the same arguments. The generator runs on from row to row, so inserting a row
// changes the sets after it.
const ArgumentSet& argumentsOf(const Function& f) {
    static std::vector<ArgumentSet> sets = [] {
        std::vector<ArgumentSet> made;
        std::mt19937_64 random(0xE1E'4E47'A1u);
        for (const Function& function : functions) {
            ArgumentSet set;
            for (std::size_t i = 0; i < argumentCount; ++i) {
                set.ours.push_back(randomArgument(random, function));
                set.library.push_back(toLongDouble(set.ours.back()));
            }
            made.push_back(std::move(set));
        }
        return made;
    }();
    // The index is the distance from the start of functions, so f must refer to an element of that
    // array, never to a copy.
    return sets[static_cast<std::size_t>(&f - functions)];
}

// False when the enclosure evaluation is needed: there is no exact value, and the fast evaluation
// gives either nothing or an approximation that leaves the rounding undecided.
bool decidedFast(const vantrelo::ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    if (evaluation.exactValue(x)) return true;
    const auto approximation = evaluation.fast(x);
    return approximation && vantrelo::roundedIfDecided(*approximation);
}

// Leaves out the exact-value test and the enclosure evaluation, so an undecided argument costs
// only its failed attempt here.
void BM_fast(benchmark::State& state, const Function* f) {
    const ArgumentSet& set = argumentsOf(*f);
    for (auto _ : state) {
        for (const ExtendedReal& x : set.ours) {
            auto approximation = f->evaluation->fast(x);
            auto decided = approximation ? vantrelo::roundedIfDecided(*approximation) : std::nullopt;
            benchmark::DoNotOptimize(decided);
        }
    }
    // Counts arguments, not passes over the set, so that the time per item is the time per
    // argument.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * set.ours.size()));
}

void BM_whole(benchmark::State& state, const Function* f) {
    const ArgumentSet& set = argumentsOf(*f);
    for (auto _ : state) {
        for (const ExtendedReal& x : set.ours) {
            ExtendedReal result = vantrelo::correctlyRounded(*f->evaluation, x);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * set.ours.size()));
}

void BM_library(benchmark::State& state, const Function* f) {
    const ArgumentSet& set = argumentsOf(*f);
    for (auto _ : state) {
        for (long double x : set.library) {
            long double result = f->library(x);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * set.library.size()));
}

// Used both to register a benchmark and to look up its time afterwards, so the two spellings
// cannot drift apart: kind "fast" and name "sin" give "fast/sin".
std::string nameOf(const char* kind, const Function& f) { return std::string(kind) + "/" + std::string(f.evaluation->name); }

// The enclosure evaluation's time on one argument, the fastest of five runs, in nanoseconds.
double enclosedNanoseconds(const vantrelo::ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    // Larger than any real measurement, so the first run replaces it. Taking the fastest of five
    // drops runs slowed by interruptions, and also a first run that had to work out constants.
    double fastest = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ExtendedReal result = vantrelo::correctlyRoundedByEnclosures(evaluation.enclosed, x);
        benchmark::DoNotOptimize(result);
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

// Arguments on which the enclosure evaluation has the most to do: values
// nearest a rounding midpoint (tests/reference/hard_cases.txt), and for sine
// and cosine the nearest approach to a multiple of π/2 and the top of the range.
struct HardCase {
    const char* function;
    ExtendedReal x;
};
// Each value is a sign, a significand and an exponent, worth significand · 2^(exponent − 63). All
// 64 bits set with exponent 16383 give (2^64 − 1) · 2^16320, the largest finite value of the
// 80-bit format.
const HardCase hardCases[] = {
    {"ln", {false, {0x9B7DCA8B4CF2452Cu, -66}}},   {"log2", {false, {0xCB38524240B7E7B4u, 12}}},
    {"exp2", {true, {0xB2DD8CD49AD1665Fu, -13}}},  {"sin", {false, {0x95346B333EDB0826u, -6}}},
    {"sin", {false, {0xF28AB66522546EE1u, 10594}}}, {"sin", {false, {~std::uint64_t{0}, 16383}}},
    {"cos", {false, {0x98A1CDD2247C78D0u, 1}}},     {"cos", {false, {0xF28AB66522546EE1u, 10594}}},
    {"atan", {false, {0xAD5847ABBAB0A5A3u, 16}}},
};

const vantrelo::ElementaryEvaluation* evaluationNamed(const std::string& name) {
    for (const Function& f : functions) {
        if (f.evaluation->name == name) return f.evaluation;
    }
    return nullptr;
}

// The form in which an argument is handed to the child process, so it must stay readable by the
// sscanf in timeFirstCall. The value 1 becomes +8000000000000000:0; the hexadecimal significand
// loses no bits.
std::string argumentText(const ExtendedReal& x) {
    char text[48];
    std::snprintf(text, sizeof text, "%c%016llX:%d", x.negative ? '-' : '+', static_cast<unsigned long long>(x.significand()),
                  static_cast<int>(x.exponent()));
    return text;
}

// The child's side of a first call: the one call of the enclosure evaluation
// in this process, its time in nanoseconds on standard output.
int timeFirstCall(const char* name, const char* argument) {
    const vantrelo::ElementaryEvaluation* evaluation = evaluationNamed(name);
    char sign = 0;
    unsigned long long significand = 0;
    int exponent = 0;
    // An unknown function name or an argument that does not yield all three parts gives status 2,
    // which the parent takes as a failed measurement.
    if (evaluation == nullptr || std::sscanf(argument, "%c%llX:%d", &sign, &significand, &exponent) != 3) return 2;
    const ExtendedReal x{sign == '-', {significand, static_cast<std::int32_t>(exponent)}};
    const auto start = std::chrono::steady_clock::now();
    ExtendedReal result = vantrelo::correctlyRoundedByEnclosures(evaluation->enclosed, x);
    benchmark::DoNotOptimize(result);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.0f\n", elapsed.count());
    return 0;
}

// The first call's time in a fresh process (this program run again), the
// fastest of five processes, in nanoseconds; negative when a run fails.
double firstCallNanoseconds(const char* program, const Function& f, const ExtendedReal& x) {
    double fastest = 1e300;
    const std::string name(f.evaluation->name);
    const std::string argument = argumentText(x);
    for (int run = 0; run < 5; ++run) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return -1;
        // The child sends its standard output into the pipe and starts this program afresh; a fork
        // alone would inherit the constants already worked out in the parent.
        const pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            execl(program, program, "--first-call", name.c_str(), argument.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the stdio buffers inherited from the
            // parent, whose pending text would otherwise be flushed into the pipe.
            _exit(127);
        }
        // The parent has to give up its write end, or read would never report the end of the
        // output and the loop below would wait for ever.
        close(pipeEnds[1]);
        std::string output;
        char buffer[64];
        // Reads to the end before waitpid, so that the child cannot block on a full pipe while the
        // parent waits for it.
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A killed child, a nonzero status or no output ends the measurement at once, rather than
        // giving the minimum of the runs that succeeded.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) return -1;
        fastest = std::min(fastest, std::strtod(output.c_str(), nullptr));
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before benchmark::Initialize, since the library knows no such option and
    // ReportUnrecognizedArguments would end the child with status 1. The count of 4 is program,
    // flag, function name and argument.
    if (argc == 4 && std::string(argv[1]) == "--first-call") return timeFirstCall(argv[2], argv[3]);
    const char* program = argv[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const Function& f : functions) {
        // Makes the sets now, so that the first benchmark is not charged for them.
        argumentsOf(f);
        benchmark::RegisterBenchmark(nameOf("fast", f).c_str(), BM_fast, &f)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(nameOf("whole", f).c_str(), BM_whole, &f)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("libm/") + f.libraryName).c_str(), BM_library, &f)
            ->Unit(benchmark::kMicrosecond);
    }
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Gives 0 for a benchmark that did not run, for instance when a filter left it out; the ratios
    // to the C library test for that before dividing.
    const auto timeOf = [&](const std::string& name) {
        for (const auto& [recorded, nanoseconds] : reporter.nanosecondsPerItem) {
            if (recorded == name) return nanoseconds;
        }
        return 0.0;
    };
    std::printf("\nCPU time per argument (%zu arguments each; fastest repetition) and the share of\n"
                "arguments reaching the enclosure evaluation, over the set and over 2^20 more:\n",
                argumentCount);
    std::printf("  %-5s %9s %9s %9s %11s %12s %10s %10s\n", "", "fast ns", "whole ns", "libm ns", "fast/libm",
                "whole/libm", "slow (set)", "slow (2^20)");
    std::mt19937_64 random(0x5104'0A7Bu);
    for (const Function& f : functions) {
        const double fast = timeOf(nameOf("fast", f));
        const double whole = timeOf(nameOf("whole", f));
        const double library = timeOf(std::string("libm/") + f.libraryName);
        std::size_t slowInSet = 0;
        for (const ExtendedReal& x : argumentsOf(f).ours) slowInSet += decidedFast(*f.evaluation, x) ? 0 : 1;
        std::size_t slowInMore = 0;
        constexpr std::size_t more = std::size_t{1} << 20;
        for (std::size_t i = 0; i < more; ++i) slowInMore += decidedFast(*f.evaluation, randomArgument(random, f)) ? 0 : 1;
        std::printf("  %-5s %9.1f %9.1f %9.1f %11.2f %12.2f %10zu %11zu\n", std::string(f.evaluation->name).c_str(), fast,
                    whole, library, library > 0 ? fast / library : 0.0, library > 0 ? whole / library : 0.0, slowInSet,
                    slowInMore);
    }

    std::printf("\nThe enclosure evaluation alone, largest over 256 arguments of the set and the\n"
                "hard cases: once its constants are known (fastest of 5 runs per argument), and\n"
                "on its first call in a fresh process (fastest of 5 processes per argument):\n");
    std::printf("  %-5s %9s  %-24s %11s  %s\n", "", "later", "at", "first call", "at");
    for (const Function& f : functions) {
        double largest = 0;
        ExtendedReal slowest{};
        const auto consider = [&](const ExtendedReal& x) {
            const double nanoseconds = enclosedNanoseconds(*f.evaluation, x);
            if (nanoseconds > largest) largest = nanoseconds, slowest = x;
        };
        const auto& set = argumentsOf(f).ours;
        // Takes every 16th argument (4096 / 256 = 16), from index 0 to 4080. With fewer than 256
        // arguments the step would be 0 and the first one would be timed 256 times.
        for (std::size_t i = 0; i < 256; ++i) consider(set[i * (set.size() / 256)]);
        // The first call on each hard case and on the slowest argument.
        std::vector<ExtendedReal> firstCallArguments;
        for (const HardCase& hard : hardCases) {
            if (f.evaluation->name == hard.function) {
                consider(hard.x);
                firstCallArguments.push_back(hard.x);
            }
        }
        // Has to follow the hard cases, since one of them may be the slowest; it is then measured
        // twice, which cannot lower the maximum.
        firstCallArguments.push_back(slowest);
        double largestFirst = 0;
        ExtendedReal slowestFirst{};
        for (const ExtendedReal& x : firstCallArguments) {
            const double nanoseconds = firstCallNanoseconds(program, f, x);
            // One failed measurement ends the whole program with status 1; the rows already
            // printed stay.
            if (nanoseconds < 0) {
                std::fprintf(stderr, "the first call of %s at %s failed\n", std::string(f.evaluation->name).c_str(),
                             argumentText(x).c_str());
                return 1;
            }
            if (nanoseconds > largestFirst) largestFirst = nanoseconds, slowestFirst = x;
        }
        std::printf("  %-5s %6.0f ns  %-24s %8.0f ns  %s\n", std::string(f.evaluation->name).c_str(), largest,
                    argumentText(slowest).c_str(), largestFirst, argumentText(slowestFirst).c_str());
    }
    return 0;
}

// Seeded random inputs for the calculator, one run a line "a b c", to run
// through builds for different processors and compare what they write:
//
//   cross_power_cases COUNT [SEED]
//
// The numbers are decimal texts of 17 significant digits (or short exact
// ones), of both signs and of magnitudes from 1E−330 to 1E+310, in these
// kinds of run:
//   wide        all three over the whole range: mostly the failures
//   moderate    |a| from 1E−12 to 1E+12, |b| and |c| up to about 100
//   turn        |theta| = |c × ln|a|| within a few units in the last place of 2^31
//   edge        a modulus within a few units in the last place of the largest
//               double, the smallest normal one, the smallest subnormal one or
//               half of it, for positive and for negative bases
//   half        negative bases with b a multiple of 1/2
//   failure     a zero base, theta beyond the doubles, a power beyond them,
//               |theta| beyond 2^31, a power far below the subnormals
//   near one    a within a few units in the last place of 1, b large
// The generator is meant to run on the build machine only; its own doubles
// (ln |a| and the bounds) come from the C library there.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>

namespace {

// Each full expression draws from the generator at most once, so that the
// order of the draws does not depend on the compiler.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : random_(seed) {}

    std::uint64_t below(std::uint64_t bound) { return random_() % bound; }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low + 1)));
    }
    bool oneIn(std::uint64_t n) { return below(n) == 0; }
    double sign() { return oneIn(2) ? -1.0 : 1.0; }

    // "±d.dddddddddddddddd E±x": 17 significant digits, x from low to high.
    std::string decimal(int low, int high, bool positive = false) {
        std::string text = positive || oneIn(2) ? "" : "-";
        text += static_cast<char>('1' + below(9));
        text += '.';
        for (int i = 0; i < 16; ++i) text += static_cast<char>('0' + below(10));
        text += 'E';
        text += std::to_string(between(low, high));
        return text;
    }

    // value × (1 + k × 2^−53) for a small whole k of either sign: a few units
    // in the last place around value.
    double near(double value, int units) {
        const auto k = static_cast<double>(between(-units, units));
        return value * (1.0 + k * 0x1p-53);
    }

private:
    std::mt19937_64 random_;
};

std::string text(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.16E", value);
    return buffer;
}

// A base away from 1 (|ln|a|| at least about 0.1), either sign or positive.
std::string base(Draw& draw, bool positive = false) {
    for (;;) {
        std::string a = draw.decimal(-12, 12, positive);
        const double lnA = std::log(std::fabs(std::strtod(a.c_str(), nullptr)));
        if (std::fabs(lnA) > 0.1) return a;
    }
}

double lnAbs(const std::string& a) { return std::log(std::fabs(std::strtod(a.c_str(), nullptr))); }

struct Run {
    std::string a, b, c;
};

Run wide(Draw& draw) {
    std::string a = draw.decimal(-330, 310);
    std::string b = draw.decimal(-330, 310);
    return {a, b, draw.decimal(-330, 310)};
}

Run moderate(Draw& draw) {
    std::string a = draw.decimal(-12, 12);
    std::string b = draw.decimal(-6, 1);
    return {a, b, draw.decimal(-6, 1)};
}

Run turn(Draw& draw) {
    std::string a = base(draw);
    std::string b = draw.decimal(-3, 0);
    const double theta = draw.sign() * 0x1p31;
    return {a, b, text(draw.near(theta / lnAbs(a), 12))};
}

Run edge(Draw& draw) {
    // ln of the largest double, of the smallest normal, of the smallest
    // subnormal, and of half of it.
    const double logarithms[] = {709.782712893384, -708.3964185322641, -744.4400719213812, -745.1332191019411};
    const double target = logarithms[draw.below(4)];
    const bool negative = draw.oneIn(2);
    std::string a = base(draw, true);
    if (!negative) {
        const double b = draw.near(target / lnAbs(a), 16);
        std::string c = draw.oneIn(2) ? "0" : draw.decimal(-3, 1);
        return {a, text(b), c};
    }
    // |a|^b × e^(−cπ): the modulus of a negative base.
    std::string b = draw.decimal(-3, 1);
    const double c = draw.near((std::strtod(b.c_str(), nullptr) * lnAbs(a) - target) / std::numbers::pi, 16);
    return {"-" + a, b, text(c)};
}

Run half(Draw& draw) {
    std::string a = base(draw, true);
    const double b = static_cast<double>(draw.between(-80, 80)) / 2;
    char halves[16];
    std::snprintf(halves, sizeof halves, "%g", b);
    std::string c = draw.oneIn(2) ? "0" : draw.decimal(-20, 1);
    return {"-" + a, halves, c};
}

Run failure(Draw& draw) {
    switch (draw.below(5)) {
        case 0: {
            std::string b = draw.decimal(-5, 5);
            return {draw.oneIn(2) ? "0" : "-0", b, draw.decimal(-5, 5)};
        }
        case 1: {
            std::string a = base(draw);
            std::string b = draw.decimal(-3, 1);
            return {a, b, text(draw.sign() * 1.7976931348623157E308 / std::fabs(lnAbs(a)) * (1 + 0x1p-20))};
        }
        case 2: {
            std::string a = base(draw);
            const double lnA = lnAbs(a);
            return {a, text((lnA > 0 ? 710.0 : -710.0) / lnA * (1 + static_cast<double>(draw.below(1000)))), "0"};
        }
        case 3: {
            std::string a = base(draw);
            std::string b = draw.decimal(-3, 0);
            const double theta = draw.sign() * 0x1p31 * (1 + static_cast<double>(draw.below(1000)) / 100);
            return {a, b, text(theta / lnAbs(a))};
        }
        default: {
            std::string a = base(draw);
            const double lnA = lnAbs(a);
            std::string c = draw.decimal(-3, 1);
            return {a, text((lnA > 0 ? -800.0 : 800.0) / lnA * (1 + static_cast<double>(draw.below(1000)))), c};
        }
    }
}

Run nearOne(Draw& draw) {
    const double a = draw.near(1.0, 64);
    std::string b = draw.decimal(10, 18);
    return {text(a), b, draw.decimal(-3, 1)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: cross_power_cases COUNT [SEED]\n");
        return 2;
    }
    const unsigned long long count = std::strtoull(argv[1], nullptr, 10);
    Draw draw(argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 0x5EED'CA5E);
    for (unsigned long long i = 0; i < count; ++i) {
        Run run;
        switch (draw.below(20)) {
            case 0: case 1: case 2: case 3: case 4: run = wide(draw); break;
            case 5: case 6: case 7: case 8: case 9: run = moderate(draw); break;
            case 10: case 11: run = turn(draw); break;
            case 12: case 13: case 14: run = edge(draw); break;
            case 15: case 16: run = half(draw); break;
            case 17: case 18: run = failure(draw); break;
            default: run = nearOne(draw); break;
        }
        std::printf("%s %s %s\n", run.a.c_str(), run.b.c_str(), run.c.c_str());
    }
    return std::ferror(stdout) ? 1 : 0;
}

// The complex power a ^ (b + c·i): shown values, failures and their order, the
// cosine step's bound, and agreement with an independent complex power.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "calc/complex_power.h"
#include "decimal/number_text.h"

namespace vantrelo {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double halfPi = std::numbers::pi / 2;
constexpr double ln2 = std::numbers::ln2;  // the double nearest ln 2
constexpr double e = std::numbers::e;      // 2.718281828459045; ln e rounds to 1
const double twoTo31 = std::ldexp(1.0, 31);
const double aboveTwoTo31 = std::nextafter(twoTo31, INFINITY);

std::string textOf(double value) { return std::string(numberText(value).view()); }

// What a stored value must be: a shown text, an exact double, or anything.
struct Expect {
    const char* text = nullptr;
    std::optional<double> exact;
};
Expect shows(const char* text) { return {text, {}}; }
Expect is(double value) { return {nullptr, value}; }
const Expect any{};

void check(const char* name, const char* what, double value, const Expect& expect) {
    if (expect.text != nullptr) {
        EXPECT_EQ(textOf(value), expect.text) << name << ": " << what;
    }
    if (expect.exact) {
        EXPECT_EQ(value, *expect.exact) << name << ": " << what;
    }
}

struct Case {
    const char* name;
    double a, b, c;
    PowerFailure failure;
    Expect modulus, angle, realPart, imagPart;
};

Case ok(const char* name, double a, double b, double c, Expect modulus, Expect angle,
        Expect realPart, Expect imagPart) {
    return {name, a, b, c, PowerFailure::none, modulus, angle, realPart, imagPart};
}
Case fails(const char* name, double a, double b, double c, PowerFailure failure) {
    return {name, a, b, c, failure, any, any, any, any};
}

TEST(ComplexPower, Table) {
    using enum PowerFailure;
    const Case table[] = {
        ok("2^3", 2, 3, 0, is(8), is(0), is(8), is(0)),
        // First quadrant: the angle goes out to pi + ln 2 and back, one ulp up.
        ok("2^(1+i)", 2, 1, 1, is(2), shows(" .6931471805599454"), shows(" 1.538477802727944"), any),
        ok("2^(1-i)", 2, 1, -1, is(2), shows("-.6931471805599454"), shows(" 1.538477802727944"), any),
        ok("1^anything", 1, 1E308, 1E308, is(1), is(0), is(1), is(0)),
        // cos theta is 6.1E-17 > 0, under 5E-16: half pi, exactly, after the round trip.
        ok("e^(i pi/2)", e, 0, halfPi, is(1), is(halfPi), shows(" 6.123233995736766D-17"), is(1)),
        ok("e^(1+i pi)", e, 1, pi, is(e), is(pi), is(-e), shows(" 3.328935140402784D-16")),
        // Negative bases: the principal value.
        ok("(-1)^2", -1, 2, 0, is(1), is(0), is(1), is(0)),
        ok("(-1)^.5", -1, .5, 0, is(1), is(halfPi), is(0), is(1)),
        ok("(-1)^1.5", -1, 1.5, 0, is(1), is(-halfPi), is(0), is(-1)),
        ok("(-4)^.5", -4, .5, 0, is(2), is(halfPi), is(0), is(2)),
        ok("(-2)^1", -2, 1, 0, is(2), is(pi), is(-2), is(0)),
        ok("(-1)^(2^53-1), odd", -1, 9007199254740991.0, 0, is(1), is(pi), is(-1), is(0)),
        ok("(-1)^1E300, even", -1, 1E300, 0, is(1), is(0), is(1), is(0)),
        // ln 2 − pi = −2.44844547302984793; modulus and parts in the cross check.
        ok("(-2)^(1+i)", -2, 1, 1, any, shows("-2.448445473029848"), any, any),
        fails("(-2)^(-300i)", -2, 0, -300, powerOverflow),
        // The logarithm.
        fails("0^1", 0, 1, 1, logarithmOfZero),
        fails("-0^1", -0.0, 1, 1, logarithmOfZero),
        fails("0^-1", 0, -1, 0, logarithmOfZero),
        fails("0^huge", 0, 1E308, 1E308, logarithmOfZero),
        ok("smallest subnormal", 4.9406564584124654E-324, 1, 0,
           is(std::numeric_limits<double>::denorm_min()), is(0), is(std::numeric_limits<double>::denorm_min()), is(0)),
        // The product theta.
        fails("ln 10 x 7.9E307", 10, 1, 7.9E307, thetaOverflow),
        fails("ln 10 x 7.8E307", 10, 1, 7.8E307, cosineArgumentTooLarge),
        // The power.
        ok("2^1023", 2, 1023, 0, is(std::ldexp(1.0, 1023)), is(0), is(std::ldexp(1.0, 1023)), is(0)),
        fails("2^1024", 2, 1024, 0, powerOverflow),
        fails("1E300^20", 1E300, 20, 0, powerOverflow),
        fails("2^1E6", 2, 1E6, 0, powerOverflow),
        fails("subnormal^-1", 4.9406564584124654E-324, -1, 0, powerOverflow),
        ok("2^-1074", 2, -1074, 0, is(std::numeric_limits<double>::denorm_min()), is(0),
           is(std::numeric_limits<double>::denorm_min()), is(0)),
        // 2^-1075 is halfway between 0 and the smallest subnormal: to even, 0.
        ok("2^-1075", 2, -1075, 0, is(0), is(0), is(0), is(0)),
        // The arctangent (ln 2 × 10^−20, the double 6.9314718055994524E−21)
        // is lost in the round trip past ±pi; the angle is the arctangent itself.
        ok("2^(1+1E-20 i), mended angle", 2, 1, 1E-20, is(2), shows(" 6.931471805599452D-21"), is(2),
           shows(" 1.38629436111989D-20")),
        ok("2^(1-1E-20 i), mended angle", 2, 1, -1E-20, is(2), shows("-6.931471805599452D-21"), is(2),
           shows("-1.38629436111989D-20")),
        // The definition's digits, not the nearest double's: 65^10 is
        // 1346274334462890625 exactly, 2^(10 × log2 65) rounded twice shows ...89D+18.
        ok("65^10", 65, 10, 0, shows(" 1.34627433446289D+18"), is(0), shows(" 1.34627433446289D+18"), is(0)),
        // log2 11.595079609928909 = E244A992F0F50F01.47 units of 2^−62, to 64 bits
        // …0F01; 2^(6 × that) = 2430202.19435721146753 (mpmath), shown …211.
        ok("11.595079609928909^6", 11.595079609928909, 6, 0, shows(" 2430202.194357211"), is(0),
           shows(" 2430202.194357211"), is(0)),
        // A cosine of exactly 5E-16 is not taken as 0: theta = ln 2 × c is the
        // double 5E-16, the turned cosine −sin theta is −5E-16 itself, and the
        // angle is pi + atan(S/C), two units above the double of half pi.
        ok("(-2)^(.5 + 7.213475204444817E-16 i), cosine at the bound", -2, .5, 7.213475204444817E-16, any,
           is(std::nextafter(std::nextafter(halfPi, 2.0), 2.0)), any, any),
        // Nothing to turn into a quadrant: the angle stays atan(tan ln 2).
        ok("2^(-2000+i)", 2, -2000, 1, is(0), is(ln2), is(0), is(0)),
        // The cosine, after the power.
        fails("10^(1E9 i)", 10, 0, 1E9, cosineArgumentTooLarge),
        ok("10^(9E8 i)", 10, 0, 9E8, is(1), any, any, any),
        fails("10^(400+1E9 i)", 10, 400, 1E9, powerOverflow),
        ok("theta = 2^31", e, 0, twoTo31, is(1), any, any, any),
        ok("theta = -2^31", e, 0, -twoTo31, is(1), any, any, any),
        fails("theta above 2^31", e, 0, aboveTwoTo31, cosineArgumentTooLarge),
        fails("theta below -2^31", e, 0, -aboveTwoTo31, cosineArgumentTooLarge),
        fails("(-e)^(i 2^31 +)", -e, 0, aboveTwoTo31, cosineArgumentTooLarge),
    };
    for (const Case& row : table) {
        const PowerEvaluation v = evaluateComplexPower(row.a, row.b, row.c);
        EXPECT_EQ(v.failure, row.failure) << row.name;
        check(row.name, "modulus", v.modulus, row.modulus);
        check(row.name, "angle", v.angle, row.angle);
        check(row.name, "realPart", v.realPart, row.realPart);
        check(row.name, "imagPart", v.imagPart, row.imagPart);
    }
}

// A failure leaves the values of the steps before it and 0 for every step
// not reached, all six of them.
TEST(ComplexPower, ValuesStoredBeforeAFailure) {
    const struct {
        const char* name;
        double a, b, c;
        PowerFailure failure;
        double lnAbsA, theta, modulus;
    } rows[] = {
        {"a = 0", 0.0, 2, 3, PowerFailure::logarithmOfZero, 0, 0, 0},
        {"a = -0", -0.0, -1, 1E300, PowerFailure::logarithmOfZero, 0, 0, 0},
        {"at the product", 10, 1, 7.9E307, PowerFailure::thetaOverflow, std::numbers::ln10, 0, 0},
        // theta: the exact product, rounded once either way
        {"at the power", 2, 1024, 3, PowerFailure::powerOverflow, ln2, 3 * ln2, 0},
        {"at the cosine", 10, 1, 7.8E307, PowerFailure::cosineArgumentTooLarge, std::numbers::ln10,
         1.7960163725353558E+308, 10},
    };
    for (const auto& row : rows) {
        const PowerEvaluation v = evaluateComplexPower(row.a, row.b, row.c);
        EXPECT_EQ(v.failure, row.failure) << row.name;
        EXPECT_EQ(v.lnAbsA, row.lnAbsA) << row.name;
        EXPECT_EQ(v.theta, row.theta) << row.name;
        EXPECT_EQ(v.modulus, row.modulus) << row.name;
        EXPECT_EQ(v.realPart, 0) << row.name;
        EXPECT_EQ(v.imagPart, 0) << row.name;
        EXPECT_EQ(v.angle, 0) << row.name;
    }
}

TEST(ComplexPower, CosineArgumentBound) {
    const struct {
        double theta;
        bool allowed;
    } table[] = {
        {0, true},
        {std::ldexp(1.0, 27), true},
        {-std::ldexp(1.0, 27), true},
        {twoTo31, true},
        {-twoTo31, true},
        {aboveTwoTo31, false},
        {-aboveTwoTo31, false},
        {1E300, false},
    };
    for (const auto& row : table) EXPECT_EQ(cosineArgumentAllowed(row.theta), row.allowed) << row.theta;
}

// Against the complex power of the C library in long double, exp(y · log x),
// within about 15 digits; theta stays small so that its rounding to double
// costs nothing at that level.
TEST(ComplexPower, AgreesWithAnIndependentComplexPower) {
    const struct {
        double a, b, c;
    } table[] = {
        {2, 1, 1},     {-2, 1, 1},      {3, -2.5, .7},    {-3, -2.5, .7}, {.5, 10, -3},
        {-.5, .3, 2},  {-1, .3, -.2},   {1E-5, -3, .1},   {-7, 2.75, -.4}, {-.25, -1.2, 1.1},
        {-10, 1, 0},   {5, .5, -.6},
    };
    for (const auto& row : table) {
        const PowerEvaluation v = evaluateComplexPower(row.a, row.b, row.c);
        ASSERT_EQ(v.failure, PowerFailure::none) << row.a << ' ' << row.b << ' ' << row.c;
        const std::complex<long double> z =
            std::pow(std::complex<long double>(row.a, 0), std::complex<long double>(row.b, row.c));
        const long double size = std::abs(z);
        const long double tolerance = 1E-14L * size;
        EXPECT_NEAR(v.modulus, size, tolerance) << row.a << ' ' << row.b << ' ' << row.c;
        EXPECT_NEAR(v.realPart, z.real(), tolerance) << row.a << ' ' << row.b << ' ' << row.c;
        EXPECT_NEAR(v.imagPart, z.imag(), tolerance) << row.a << ' ' << row.b << ' ' << row.c;
        EXPECT_NEAR(std::remainder(v.angle - std::arg(z), 2 * std::numbers::pi_v<long double>), 0, 1E-14L)
            << row.a << ' ' << row.b << ' ' << row.c;
    }
}

}  // namespace
}  // namespace vantrelo

namespace vantrelo {
namespace {

// The evaluation raises no floating-point exception, and leaves those raised
// before it as they were: failures, overflow and underflow, and over a grid
// of bases and exponents that puts the point in every quadrant, reduces b of
// a negative base modulo 2 from every size, and takes the arctangent of
// quotients on both sides of 1.
TEST(ComplexPower, LeavesNoFloatingPointExceptionPending) {
    std::vector<std::array<double, 3>> inputs = {{2, 1024, 0}, {2, -2000, 1}, {10, 1, 7.9e307}, {0, 1, 1},
                                                 {-2, 1, 1},   {10, 0, 9e8},   {-1e-300, 3.5, 1e-3}};
    for (double a : {2.0, -2.0, 0.3, -0.3, 1e-300, -7.5, 1e300, -1.0}) {
        for (double b : {0.0, 0.5, -1.25, 3.7, -999999.7, 2.5, 123456.789, 0x1p60}) {
            for (double c : {0.0, 0.2, -1.3, 5.0, -40.0}) inputs.push_back({a, b, c});
        }
    }
    for (const auto& in : inputs) {
        std::feclearexcept(FE_ALL_EXCEPT);
        evaluateComplexPower(in[0], in[1], in[2]);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << in[0] << " " << in[1] << " " << in[2];
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT | FE_DIVBYZERO);
    evaluateComplexPower(-3, 2.25, 0.5);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT | FE_DIVBYZERO);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace vantrelo

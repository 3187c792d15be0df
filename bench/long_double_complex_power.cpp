// a ^ (b + c·i) in long double, step by step; see long_double_complex_power.h.
#include "long_double_complex_power.h"

#include <cfenv>
#include <cmath>
#include <numbers>

namespace vantrelo::bench {
namespace {

constexpr int errorIllegalFunctionCall = 5;
constexpr int errorOverflow = 6;

// The doubles' pi and half pi, 400921FB54442D18 and 3FF921FB54442D18.
constexpr double pi = std::numbers::pi;
constexpr double halfPi = std::numbers::pi / 2;

constexpr long double piLong = std::numbers::pi_v<long double>;
// π × log2 e = π / ln 2, rounded once: the factor of c in the exponent of the
// power for a negative base, 2^(−c × π × log2 e) being e^(−cπ).
constexpr long double piTimesLog2e = 4.532360141827193809627682945716666810L;

// The cosine step's bound on |theta|, 2^31.
constexpr long double largestCosineArgument = 2147483648.0L;

// Below 5E−16 in magnitude (the double 3CC203AF9EE75616) the cosine counts as
// 0 and the angle is half pi.
constexpr double cosineTreatedAsZero = 5E-16;

// Meant as the first extended value that rounds to infinity as a double,
// halfway between the largest double and 2^1024; as written it is
// 2^1024 − 2^969, a quarter of a unit of the double above that point, so a
// value in between is stored as an infinity instead of failing. Kept as it was.
constexpr long double doubleOverflowThreshold = 0x1.FFFFFFFFFFFFFCp1023L;

// Stores an extended value as a double, rounded to nearest; false, with
// nothing stored, when the rounding would go beyond the largest double.
bool storeDouble(long double value, double& stored) {
    if (!(std::fabs(value) < doubleOverflowThreshold)) return false;
    stored = static_cast<double>(value);
    return true;
}

struct CosineSine {
    long double cosine;
    long double sine;
};

// cos(b × π) and sin(b × π), from b reduced modulo 2 exactly and then to the
// nearest multiple q of 1/2, |f| ≤ 1/4 remaining (b ≡ ±(q/2 + f), exactly).
CosineSine halfTurns(double b) {
    const double r = std::fmod(b, 2.0);  // exact, in (−2, 2)
    const double s = std::fabs(r);
    const double q = std::round(2 * s);  // 0 to 4
    const double f = s - q / 2;          // exact: q/2 and s within a factor 2
    const long double cosF = std::cos(f * piLong);
    const long double sinF = std::sin(f * piLong);
    CosineSine turn{};
    switch (static_cast<int>(q) % 4) {
        case 0: turn = {cosF, sinF}; break;
        case 1: turn = {-sinF, cosF}; break;
        case 2: turn = {-cosF, -sinF}; break;
        default: turn = {sinF, -cosF}; break;
    }
    if (r < 0) turn.sine = -turn.sine;
    return turn;
}

// (cosT + i·sinT) × (cosTurn + i·sinTurn), each product whose turn factor is
// an exact 0 left out.
CosineSine turned(CosineSine theta, CosineSine turn) {
    if (turn.sine == 0) return {theta.cosine * turn.cosine, theta.sine * turn.cosine};
    if (turn.cosine == 0) return {-(theta.sine * turn.sine), theta.cosine * turn.sine};
    return {theta.cosine * turn.cosine - theta.sine * turn.sine,
            theta.sine * turn.cosine + theta.cosine * turn.sine};
}

LongDoubleEvaluation failed(LongDoubleEvaluation stored, int error) {
    stored.error = error;
    return stored;
}

LongDoubleEvaluation evaluate(double a, double b, double c) {
    LongDoubleEvaluation v;
    const long double magnitude = std::fabs(static_cast<long double>(a));

    // lnAbsA = ln |a|.
    if (magnitude == 0) return failed(v, errorIllegalFunctionCall);
    v.lnAbsA = static_cast<double>(std::log(magnitude));

    // theta = lnAbsA × c.
    if (!storeDouble(static_cast<long double>(v.lnAbsA) * c, v.theta)) return failed(v, errorOverflow);

    // modulus = |a| ^ b, times e^(−cπ) for a negative base, as one power of 2.
    long double exponent = b * std::log2(magnitude);
    if (a < 0) exponent = exponent - c * piTimesLog2e;
    if (!storeDouble(std::exp2(exponent), v.modulus)) return failed(v, errorOverflow);

    // C + i·S = e^(i·theta), turned by b × π for a negative base.
    if (!(std::fabs(static_cast<long double>(v.theta)) <= largestCosineArgument))
        return failed(v, errorIllegalFunctionCall);
    const long double theta = v.theta;
    CosineSine cs{std::cos(theta), std::sin(theta)};
    if (a < 0) cs = turned(cs, halfTurns(b));
    v.realPart = static_cast<double>(cs.cosine * v.modulus);
    v.imagPart = static_cast<double>(cs.sine * v.modulus);

    // The angle: atan(S / C) in (−pi/2, pi/2), or half pi for a cosine near 0,
    // then into the quadrant of (realPart, imagPart) by stored double additions.
    double angle = std::fabs(cs.cosine) < cosineTreatedAsZero
                       ? halfPi
                       : static_cast<double>(std::atan(cs.sine / cs.cosine));
    const double re = v.realPart;
    const double im = v.imagPart;
    if (re < 0 && im < 0) angle = -pi + angle;
    if (angle < -pi) angle = angle + pi;
    if (re < 0 && im >= 0) angle = pi + angle;
    if (angle > pi) angle = angle + -pi;
    if (re >= 0 && im < 0) angle = -pi + angle;
    if (angle < -pi) angle = angle + pi;
    if (re > 0 && im > 0) angle = pi + angle;
    if (angle > pi) angle = angle + -pi;
    v.angle = angle;
    return v;
}

}  // namespace

// Overflow and underflow inside the functions stay silent: the floating-point
// environment is handed back as it was found, with no exception pending.
LongDoubleEvaluation evaluateComplexPowerInLongDouble(double a, double b, double c) {
    std::fenv_t environment;
    std::feholdexcept(&environment);
    const LongDoubleEvaluation result = evaluate(a, b, c);
    std::fesetenv(&environment);
    return result;
}

}  // namespace vantrelo::bench

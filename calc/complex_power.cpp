// a ^ (b + c·i), step by step; see complex_power.h.
#include "calc/complex_power.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "real/double_addition.h"
#include "real/elementary_functions.h"
#include "real/elementary_tables.h"
#include "real/extended_real.h"
#include "real/ieee_double_arithmetic.h"

namespace vantrelo {
namespace {

// The doubles' pi and half pi, 400921FB54442D18 and 3FF921FB54442D18.
constexpr double pi = 0x1.921FB54442D18p1;
constexpr double halfPi = 0x1.921FB54442D18p0;

// π and π × log2 e = π / ln 2, each rounded once to 64 bits: the factor of f
// in the turn, and of c in the exponent of the power for a negative base,
// 2^(−c × π × log2 e) being e^(−cπ).
constexpr ExtendedReal piExtendedReal{false, piMagnitude};
constexpr ExtendedReal piTimesLog2e{false, piTimesLog2eMagnitude};

// The cosine step's bound on |theta|, 2^31.
constexpr double largestCosineArgument = 2147483648.0;

// Below 5E−16 in magnitude (the double 3CC203AF9EE75616) the cosine counts as
// 0 and the angle is half pi.
constexpr double cosineTreatedAsZero = 5E-16;

ExtendedReal extended(double value) { return extendedRealFromDouble(value); }

// Stores an intermediate of a step that can overflow as a double; false,
// with nothing stored, when the rounding would go beyond the largest double.
bool storeReportingOverflow(const ExtendedReal& value, double& stored) {
    const DoubleRounding rounded = roundToDouble(value);
    if (rounded.overflow) return false;
    stored = rounded.value;
    return true;
}

// The double of an intermediate of a step that cannot overflow: its magnitude
// is bounded by a stored double.
double boundedDouble(const ExtendedReal& value) {
    const DoubleRounding rounded = roundToDouble(value);
    assert(!rounded.overflow);
    return rounded.value;
}

double magnitudeOf(double value) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63));
}

// b modulo 2, exactly, with b's sign (as fmod): for |b| ≥ 2^53, b is an even
// integer; below, b − 2n with 2n = b truncated to a multiple of 2 (its
// fraction bits of weight below 2 cleared), the difference exact: it is a
// multiple of b's last place below 2.
double remainderModuloTwo(double b) {
    const double size = magnitudeOf(b);
    if (size < 2) return b;
    if (size >= 0x1p53) return b < 0 ? -0.0 : 0.0;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(b);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;  // 1 to 52
    const double twiceN = std::bit_cast<double>(bits & ~((std::uint64_t{1} << (53 - exponent)) - 1));
    return b - twiceN;
}

struct CosineSine {
    ExtendedReal cosine;
    ExtendedReal sine;
};

// cos(b × π) and sin(b × π), from b reduced modulo 2 exactly and then to the
// nearest multiple q of 1/2, |f| ≤ 1/4 remaining (b ≡ ±(q/2 + f), exactly):
// the quarter turns are exact, so the pair is exact where b is a multiple of
// 1/2, and the remaining cosine and sine are of a small argument.
CosineSine halfTurns(double b) {
    const double r = remainderModuloTwo(b);  // in (−2, 2)
    const double s = magnitudeOf(r);
    const double twice = 2 * s;  // exact, in [0, 4); to the nearest integer, halves up
    const int q = twice >= 3.5 ? 4 : twice >= 2.5 ? 3 : twice >= 1.5 ? 2 : twice >= 0.5 ? 1 : 0;
    const double f = s - q / 2.0;  // exact: q/2 and s within a factor 2
    const ExtendedReal angle = extended(f) * piExtendedReal;
    const ExtendedReal sinF = sine(angle);
    const ExtendedReal cosF = cosine(angle);
    CosineSine turn{};
    switch (q % 4) {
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
CosineSine turned(const CosineSine& theta, const CosineSine& turn) {
    const ExtendedReal zero{};
    if (turn.sine == zero) return {theta.cosine * turn.cosine, theta.sine * turn.cosine};
    if (turn.cosine == zero) return {-(theta.sine * turn.sine), theta.cosine * turn.sine};
    return {theta.cosine * turn.cosine - theta.sine * turn.sine, theta.sine * turn.cosine + theta.cosine * turn.sine};
}

PowerEvaluation failed(PowerEvaluation stored, PowerFailure failure) {
    stored.failure = failure;
    return stored;
}

}  // namespace

bool cosineArgumentAllowed(double theta) { return theta <= largestCosineArgument && theta >= -largestCosineArgument; }

// The evaluation raises no floating-point exception: its sums of doubles are
// formed in integers (addDoubles), and every double operation left (the
// comparisons, and the reduction of b in halfTurns) is exact.
PowerEvaluation evaluateComplexPower(double a, double b, double c) {
    PowerEvaluation v;
    const ExtendedReal magnitude = absolute(extended(a));

    // lnAbsA = ln |a|.
    if (magnitude.isZero()) return failed(v, PowerFailure::logarithmOfZero);
    v.lnAbsA = boundedDouble(naturalLogarithm(magnitude));

    // theta = lnAbsA × c.
    if (!storeReportingOverflow(extended(v.lnAbsA) * extended(c), v.theta)) {
        return failed(v, PowerFailure::thetaOverflow);
    }

    // modulus = |a| ^ b, times e^(−cπ) for a negative base, as one power of 2.
    ExtendedReal exponent = extended(b) * binaryLogarithm(magnitude);
    if (a < 0) exponent = exponent - extended(c) * piTimesLog2e;
    if (!storeReportingOverflow(binaryPower(exponent).value, v.modulus)) {
        return failed(v, PowerFailure::powerOverflow);
    }

    // C + i·S = e^(i·theta), turned by b × π for a negative base.
    if (!cosineArgumentAllowed(v.theta)) return failed(v, PowerFailure::cosineArgumentTooLarge);
    const ExtendedReal theta = extended(v.theta);
    CosineSine cs{cosine(theta), sine(theta)};
    if (a < 0) cs = turned(cs, halfTurns(b));
    const ExtendedReal modulus = extended(v.modulus);
    v.realPart = boundedDouble(cs.cosine * modulus);
    v.imagPart = boundedDouble(cs.sine * modulus);

    // The angle: atan(S / C) in (−pi/2, pi/2), or half pi for a cosine near 0.
    const double arctangentOfQuotient = absolute(cs.cosine) < extended(cosineTreatedAsZero)
                                            ? halfPi
                                            : boundedDouble(arctangent(cs.sine / cs.cosine));
    // Into the quadrant of (realPart, imagPart), one stored double addition at
    // a time (−0 compares equal to 0), each rounded as the IEEE addition
    // (real/double_addition.h). The first and fourth quadrants go out past
    // ±pi and back.
    double angle = arctangentOfQuotient;
    const double re = v.realPart;
    const double im = v.imagPart;
    if (re < 0 && im < 0) angle = addDoubles(-pi, angle);
    if (angle < -pi) angle = addDoubles(angle, pi);
    if (re < 0 && im >= 0) angle = addDoubles(pi, angle);
    if (angle > pi) angle = addDoubles(angle, -pi);
    if (re >= 0 && im < 0) angle = addDoubles(-pi, angle);
    if (angle < -pi) angle = addDoubles(angle, pi);
    if (re > 0 && im > 0) angle = addDoubles(pi, angle);
    if (angle > pi) angle = addDoubles(angle, -pi);
    // A first- or fourth-quadrant point whose arctangent was lost in the round
    // trip (it came back as ±pi): the arctangent itself.
    const bool roundTrip = (re > 0 && im > 0) || (re >= 0 && im < 0);
    if (roundTrip && (angle == pi || angle == -pi)) angle = arctangentOfQuotient;
    v.angle = angle;
    return v;
}

}  // namespace vantrelo

// The arithmetic of the calculator: a ^ (b + c·i) for real a, b, c, with no
// side effects. The dialogue around it reads a, b, c and shows what it stores.
//
// The definition, which fixes every bit on every processor:
//   - Every stored value (lnAbsA, theta, modulus, realPart, imagPart, angle)
//     is a double, rounded to nearest with ties to even from the step's
//     intermediate, to a subnormal or 0 below the normal range; a value whose
//     rounded magnitude exceeds the largest double is an overflow (error 6)
//     where a step can overflow, as named below.
//   - The intermediates have a 64-bit significand and the exponent range of
//     the 80-bit extended format (real/extended_real.h). Every arithmetic
//     operation between them gives its exact result rounded once to that
//     format, to nearest with ties to even.
//   - Every elementary function (ln, log2, 2^x, sine, cosine, arctangent)
//     gives its exact value rounded once to that format, to nearest with ties
//     to even (real/elementary_functions.h).
//   - The constants π and π × log2 e are their exact values rounded to 64
//     bits; the doubles pi and half pi of the quadrant steps are the doubles
//     nearest to π and π/2.
//   - The quadrant steps are double additions and comparisons, each an IEEE
//     double operation, rounded to nearest with ties to even: the additions
//     formed in integers (real/double_addition.h), so that the evaluation
//     raises no floating-point exception (the build also refuses a target
//     whose doubles are evaluated more widely, real/ieee_double_arithmetic.h).
//
// The steps, in order; the first failure ends the evaluation:
//
//   logarithm     lnAbsA = ln |a|.            a = 0 (either sign): fails
//                                             (logarithmOfZero).
//   thetaProduct  theta = lnAbsA × c.         Beyond the doubles: fails
//                                             (thetaOverflow).
//   power         modulus = |a| ^ b, as 2^(b × log2 |a|) for a > 0, and as
//                 2^(b × log2 |a| − c × (π × log2 e)) for a < 0 (the principal
//                 value, e^(−cπ) folded into the one power). Beyond the
//                 doubles: fails (powerOverflow); below them it becomes 0 or
//                 subnormal.
//   cosine        C = cos theta, S = sin theta; |theta| > 2^31: fails
//                 (cosineArgumentTooLarge).
//                 For a < 0 the pair is turned by b × π as well, the turn
//                 taken from b reduced modulo 2 and then to the nearest
//                 multiple q/2 of 1/2 (halves away from 0), b ≡ ±(q/2 + f)
//                 with |f| ≤ 1/4, all exactly: the quarter turns q are exact,
//                 so the pair is exact where b is a multiple of 1/2 and never
//                 fails however large b is; f × π gives cos and sin of the
//                 rest, and each product of the turn whose factor is an exact
//                 0 is left out.
//                 realPart = C × modulus, imagPart = S × modulus.
//   angle         half pi when |C| < 5E−16, else atan(S / C); then moved into
//                 its quadrant by eight fixed double additions and tests (see
//                 complex_power.cpp), each result stored: in the first and
//                 fourth quadrants the angle makes a round trip through ±pi,
//                 which can change its last bit. Where that round trip ends
//                 at exactly ±pi (an arctangent too small to survive it), the
//                 angle is the arctangent itself.
//
// The dialogue (calculator.cpp) shows an echo line after the power step and
// before the cosine step, so a failure at the cosine comes after that line,
// every other one before it; it reports each failure as a run-time error.
//
// a, b and c are finite (they come from the number parse).
#pragma once

#include <cstdint>

namespace vantrelo {

// The step that failed, and how.
enum class PowerFailure : std::uint8_t {
    none,
    logarithmOfZero,         // the logarithm of |a| = 0
    thetaOverflow,           // lnAbsA × c beyond the doubles
    powerOverflow,           // the modulus beyond the doubles
    cosineArgumentTooLarge,  // |theta| > 2^31
};

struct PowerEvaluation {
    PowerFailure failure = PowerFailure::none;  // the first failure, or none
    // The stored values; those of the steps not reached stay 0.
    double lnAbsA = 0;
    double theta = 0;
    double modulus = 0;
    double realPart = 0;
    double imagPart = 0;
    double angle = 0;
};

PowerEvaluation evaluateComplexPower(double a, double b, double c);

// The cosine step's rule on its argument: |theta| ≤ 2^31.
bool cosineArgumentAllowed(double theta);

}  // namespace vantrelo

// The calculator's evaluation as it was before its own arithmetic: long double
// (the 80-bit format on x86) and the C library's logl, log2l, exp2l, cosl,
// sinl and atanl. Kept only as the reference of complex_power_bench; the same
// steps as calc/complex_power.h, with the same stored values where the
// library's functions round as the correctly rounded ones do.
#pragma once

namespace vantrelo::bench {

struct LongDoubleEvaluation {
    int error = 0;  // 0, 5 (Illegal function call) or 6 (Overflow)
    double lnAbsA = 0;
    double theta = 0;
    double modulus = 0;
    double realPart = 0;
    double imagPart = 0;
    double angle = 0;
};

LongDoubleEvaluation evaluateComplexPowerInLongDouble(double a, double b, double c);

}  // namespace vantrelo::bench

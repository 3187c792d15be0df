// The calculator's own double operations (the additions and comparisons of
// the quadrant steps) must be IEEE double operations, each rounded to 53 bits:
// a target that evaluates doubles in a wider format (FLT_EVAL_METHOD not 0, as
// i386 with x87 arithmetic) would change the angles, so it is refused here at
// build time. Contraction of a product and a sum into one fused operation is
// switched off for every layer by the number library's compile options.
#pragma once

#include <cfloat>
#include <limits>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "Vantrelo needs double arithmetic in IEEE double (FLT_EVAL_METHOD 0); for i386 build with -msse2 -mfpmath=sse"
#endif

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "Vantrelo needs IEEE 754 binary64 doubles");

"""Writes tests/reference/hard_cases.txt: arguments on which the elementary
functions are hardest to get right, for check_elementary_functions.py.

  - structured cases: the ends of each range, beside 1 for the logarithms,
    the exact and near-exact cases, the edges of the reductions' tables;
  - for sine and cosine, the arguments of binades up to the top of the range
    nearest to a multiple of π/2, from the continued fraction of 2^(e − 63) × 2/π;
  - for every function, arguments whose value lies nearest to a rounding
    boundary (a midpoint between two values of the format), found by a search
    over runs of consecutive arguments: within a run the value, in units of
    its last place, is a quadratic in the argument's index to far better than
    the distances sought, so it is stepped by finite differences in integers,
    and the nearest found are measured again with mpmath directly.

Run once: /usr/bin/python3 tests/reference/make_hard_cases.py > tests/reference/hard_cases.txt
(a few minutes); the search is seeded, so the file is reproducible."""

import random
import sys

from mpmath import mp, mpf
import mpmath

from extended_format import ExtendedReal, SMALLEST_NORMAL_EXPONENT, LARGEST_EXPONENT, TOP_BIT
from mpmath_reference import FUNCTIONS, scaled_at_precision, to_mpf

ALL_ONES = (1 << 64) - 1


def value(negative, significand, exponent):
    return ExtendedReal(negative, significand, exponent)


def structured():
    cases = []
    add = lambda function, x, why: cases.append((function, x, why))
    for function in ("ln", "log2"):
        for d in (1, 2, 3, 4, 6):
            add(function, value(False, TOP_BIT + d, 0), "1 + %d units" % d)
            add(function, value(False, (1 << 64) - d, -1), "1 - %d units" % d)
        add(function, value(False, TOP_BIT, SMALLEST_NORMAL_EXPONENT - 63), "the smallest subnormal")
        add(function, value(False, ALL_ONES, LARGEST_EXPONENT), "the largest value")
        add(function, value(False, TOP_BIT, 1), "2")
        add(function, value(False, TOP_BIT, -1), "1/2")
        add(function, value(False, 0xB504F333F9DE6484, 0), "below sqrt 2")
        add(function, value(False, 0xB504F333F9DE6485, 0), "above sqrt 2")
        for i in (1, 52, 53, 127):
            add(function, value(False, TOP_BIT + (i << 56), 0), "an interval's start")
            add(function, value(False, TOP_BIT + (i << 56) - 1, 0), "an interval's end")
    for x, why in ((value(False, TOP_BIT, -16445), "the smallest subnormal"),
                   (value(True, TOP_BIT, -16445), "minus the smallest subnormal"),
                   (value(False, TOP_BIT, -64), "2^-64"), (value(True, TOP_BIT, -65), "-2^-65"),
                   (value(True, TOP_BIT, -66), "-2^-66"), (value(False, TOP_BIT, -1), "1/2"),
                   (value(True, TOP_BIT, -1), "-1/2"), (value(False, TOP_BIT, -7), "1/128"),
                   (value(True, 0xC000000000000000, -6), "-3/128"),
                   (value(False, ALL_ONES, 13), "16384 - 2^-50"),
                   (value(False, 0xFFFE000000000000, 13), "16383.5"),
                   (value(True, 0xFFF8000000000000, 13), "-16382 (normal)"),
                   (value(True, 0xFFF8000000000001, 13), "-16382 - 2^-50"),
                   (value(True, 0x807B000000000000, 14), "-16445.5"),
                   (value(True, 0x807B800000000000, 14), "-16445.75"),
                   (value(True, 0x807BFFFFFFFFFFFF, 14), "-16446 + 2^-49"),
                   (value(False, 0x8000000000000001, 0), "1 + 2^-63")):
        add("exp2", x, why)
    for function in ("sin", "cos"):
        add(function, value(False, TOP_BIT, 31), "2^31")
        add(function, value(True, TOP_BIT, 31), "-2^31")
        add(function, value(False, 0xC90FDAA22168C234, -1), "below pi/4")
        add(function, value(False, 0xC90FDAA22168C235, -1), "above pi/4")
        add(function, value(False, TOP_BIT, -16445), "the smallest subnormal")
        add(function, value(True, TOP_BIT, -33), "-2^-33")
        for n in (355, 103993, 104348, 833719, 1146408, 4272943, 5419351, 80143857, 165707065, 411557987):
            x = value(False, n << (64 - n.bit_length()), n.bit_length() - 1)
            add(function, x, "%d, a numerator of pi's continued fraction" % n)
    for x, why in ((value(False, TOP_BIT, -16445), "the smallest subnormal"),
                   (value(True, TOP_BIT, -8000), "-2^-8000"), (value(False, TOP_BIT, 0), "1"),
                   (value(False, TOP_BIT + 1, 0), "1 + 2^-63"), (value(False, ALL_ONES, -1), "1 - 2^-64"),
                   (value(False, ALL_ONES, LARGEST_EXPONENT), "the largest value"),
                   (value(True, TOP_BIT, 64), "-2^64"), (value(False, TOP_BIT, -64), "2^-64"),
                   (value(False, TOP_BIT, 7), "128"), (value(False, TOP_BIT + 1, 7), "128 + 2^-56"),
                   (value(False, ALL_ONES, -8), "below 1/128"), (value(False, TOP_BIT, -33), "2^-33")):
        add("atan", x, why)
    return cases


def nearest_to_quarter_turns(per_exponent=2):
    """For binades [2^e, 2^(e+1)) from e = −1 to the top of the range (each
    up to 2^64, every 16th above, and the 40 whose nearest approach is the
    nearest of all), the significands m that bring m × 2^(e − 63) nearest to
    a multiple of π/2: multiples below 64 of the denominators of the
    convergents of β = 2^(e − 63) × 2/π (modulo 1) that fall in [2^63, 2^64),
    as ‖m β‖ is smallest there. β's bits are those of 2/π from mpmath."""
    fraction_bits = 320
    total = LARGEST_EXPONENT + 64 + 400
    with mp.workprec(total + 64):
        two_over_pi = int(mpmath.floor(mpmath.ldexp(2 / mpmath.pi, total)))
    found = {}
    for e in range(-1, LARGEST_EXPONENT + 1):
        # frac(β) × 2^320, rounded down.
        a = (two_over_pi >> (total - (e - 63) - fraction_bits)) & ((1 << fraction_bits) - 1)
        one = 1 << fraction_bits
        candidates = []
        n, d = a, one
        q0, q1 = 0, 1
        while n != 0:
            n, d = d, n
            partial = n // d
            n -= partial * d
            q0, q1 = q1, partial * q1 + q0
            if q1 >= 1 << 64:
                break
            for c in range(max(1, -(-TOP_BIT // q1)), 64):
                m = c * q1
                if m >= 1 << 64:
                    break
                product = m * a
                distance = min(product % one, one - product % one)
                candidates.append((distance, m))
        candidates.sort()
        found[e] = candidates[:per_exponent]
    nearest = sorted(found, key=lambda e: found[e][0][0] if found[e] else one)[:40]
    cases = []
    for e in range(-1, LARGEST_EXPONENT + 1):
        if not (e <= 64 or e % 16 == 0 or e in nearest):
            continue
        for distance, m in found[e]:
            x = value(False, m, e)
            why = "%.3g of a quarter turn from a multiple of it" % (distance / one)
            cases.append(("sin", x, why))
            cases.append(("cos", x, why))
    return cases


def midpoint_distance(function, x):
    """The distance of f(x) from the nearest midpoint, in units of the last place."""
    with mp.workprec(400):
        y = FUNCTIONS[function](to_mpf(x))
        negative, n, e = scaled_at_precision(y, 390)
    # n has 390 bits: the last place of the format is 2^(390 − 64) of its units.
    ulp = 1 << (390 - 64)
    rest = n % ulp
    return abs(mpf(rest) / ulp - mpf(1) / 2)


def search(function, rng, runs, length):
    """Runs of consecutive arguments stepped by finite differences; the
    nearest few to a midpoint, measured again with mpmath."""
    found = []
    for _ in range(runs):
        if function in ("ln", "log2"):
            e, negative = rng.randrange(-100, 100), False
        elif function == "exp2":
            e, negative = rng.randrange(-20, 13), rng.randrange(2) == 1
        elif function in ("sin", "cos"):
            e, negative = rng.randrange(-10, 31), False
        else:
            e, negative = rng.randrange(-30, 30), False
        start = rng.randrange(TOP_BIT, (1 << 64) - length)
        with mp.workprec(300):
            points = [FUNCTIONS[function](to_mpf(value(negative, start + i, e))) for i in (0, length // 2, length)]
            if any(p == 0 for p in points) or len({mpmath.frexp(abs(p))[1] for p in points}) != 1:
                continue  # the value crosses a binade, or 0: its last place changes
            # The value in units of 2^−64 of its last place (the guard bits below).
            exponent = mpmath.frexp(abs(points[0]))[1] - 1
            scale = mpf(2) ** (63 - exponent + 64 + 24)
            p0, p1, p2 = (abs(p) * scale for p in points)
            h = length // 2
            c = (p0 - 2 * p1 + p2) / (2 * h * h)
            b = (p1 - p0) / h - c * h
            d0, d1, d2 = int(mpmath.nint(p0)), int(mpmath.nint(b + c)), int(mpmath.nint(2 * c))
        best = None
        mask = (1 << 64) - 1
        half = 1 << 63
        for i in range(length):
            distance = abs(((d0 >> 24) & mask) - half)
            if best is None or distance < best[0]:
                best = (distance, i)
            d0 += d1
            d1 += d2
        x = value(negative, start + best[1], e)
        found.append((midpoint_distance(function, x), x))
    found.sort(key=lambda t: t[0])
    return found


def main():
    rng = random.Random(20260824)
    cases = structured() + nearest_to_quarter_turns()
    print("# Hard cases of the elementary functions, for check_elementary_functions.py:")
    print("# FUNCTION ARGUMENT (±significand:exponent, ±S × 2^(E − 63)) # why")
    print("# Written by tests/reference/make_hard_cases.py; do not edit.")
    for function, x, why in cases:
        print("%s %s # %s" % (function, x, why))
    for function in ("ln", "log2", "exp2", "sin", "cos", "atan"):
        for distance, x in search(function, rng, runs=400, length=1 << 17)[:6]:
            print("%s %s # %s of a unit from a midpoint" % (function, x, mpmath.nstr(distance, 3)))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())

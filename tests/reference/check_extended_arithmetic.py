"""The four operations of the signed 80-bit arithmetic against exact rational
arithmetic: each result must be the exact sum, difference, product or quotient
rounded once to the format, written exactly as the format's value is (a zero
as +0000000000000000:0, whatever the operands' exponents).

Random operands first, then the families where a rounding is decided by one
bit that random operands seldom reach: the sticky bit of a sum or difference
at every alignment shift, products and quotients around the subnormal
boundary and the overflow boundary, and the operands zero and infinity.

usage: check_extended_arithmetic.py DRIVER [COUNT]"""

import random
import sys
from extended_format import (INFINITY_EXPONENT, SMALLEST_NORMAL_EXPONENT, TOP_BIT, ExtendedReal, random_operand,
                             round_exact, run_driver)

ALL_ONES = (1 << 64) - 1
SUBNORMAL_FLOOR = SMALLEST_NORMAL_EXPONENT - 63  # the exponent of 2^−16445, the smallest subnormal


def boundary_families():
    """(op, a, b) where one bit decides the rounding."""
    cases = []
    # A sum or difference whose smaller operand is shifted by s places: its
    # bits below the kept ones are a round bit and a sticky bit at every s.
    for s in range(0, 140):
        for big in (TOP_BIT, TOP_BIT | 1, TOP_BIT | 2, ALL_ONES):
            for small in (TOP_BIT, TOP_BIT | 1, ALL_ONES, TOP_BIT | (1 << 62)):
                for op in ("add", "sub"):
                    cases.append((op, ExtendedReal(False, big, 0), ExtendedReal(False, small, -s)))
    # 1 + 2^−64 + 2^−128 written as 1 + 2^−63 − (2^−64 − 2^−128): not a tie.
    cases.append(("sub", ExtendedReal(False, TOP_BIT | 1, 0), ExtendedReal(False, ALL_ONES, -65)))
    # Products and quotients whose exact result lies at, just above or just
    # below half the smallest subnormal, the smallest subnormal, the smallest
    # normal value and the largest finite value, at every exponent near them.
    significands = (TOP_BIT, TOP_BIT | 1, ALL_ONES, ALL_ONES - 1, 0xC000000000000000)
    for target in (SUBNORMAL_FLOOR - 1, SUBNORMAL_FLOOR, SMALLEST_NORMAL_EXPONENT, 16383):
        for shift in range(-3, 66, 1):
            exponent = target - shift
            for sa in significands:
                for sb in significands:
                    cases.append(("mul", ExtendedReal(False, sa, exponent), ExtendedReal(True, sb, shift - 1)))
                    cases.append(("div", ExtendedReal(True, sa, exponent), ExtendedReal(False, sb, -shift)))
    # Products of operands with two bits set, pushed into the subnormal range
    # by every shift: their few bits fall on the round bit, on a tie, and on a
    # sticky bit far below it.
    for i in range(0, 63, 5):
        for j in range(0, 63, 3):
            for shift in range(1, 66):
                cases.append(("mul", ExtendedReal(False, TOP_BIT | (1 << i), SMALLEST_NORMAL_EXPONENT - shift),
                              ExtendedReal(False, TOP_BIT | (1 << j), 0)))
    # Zero and infinity as operands.
    zero, one = ExtendedReal(False, 0, 0), ExtendedReal(False, TOP_BIT, 0)
    tiny = ExtendedReal(False, TOP_BIT, SUBNORMAL_FLOOR)
    infinity = ExtendedReal(False, TOP_BIT, INFINITY_EXPONENT)
    for x in (one, tiny, ExtendedReal(True, ALL_ONES, 16383)):
        cases += [("div", zero, x), ("mul", zero, x), ("add", zero, x), ("sub", x, x),
                  ("mul", infinity, x), ("div", infinity, x), ("div", x, infinity),
                  ("add", infinity, x), ("sub", x, infinity)]
    return cases


def exact(op, a, b):
    """The exact result rounded once (b nonzero for a quotient; not ∞ − ∞,
    0 × ∞ or ∞ / ∞)."""
    if a.is_infinite() or b.is_infinite():
        b_negative = b.negative != (op == "sub")
        if op in ("add", "sub"):
            return a if a.is_infinite() else ExtendedReal(b_negative, TOP_BIT, INFINITY_EXPONENT)
        negative = a.negative != b.negative
        if op == "div" and b.is_infinite():
            return ExtendedReal(negative, 0, 0)
        return ExtendedReal(negative, TOP_BIT, INFINITY_EXPONENT)
    (na, ea), (nb, eb) = a.scaled(), b.scaled()
    if op in ("add", "sub"):
        b_negative = b.negative if op == "add" else not b.negative
        low = min(ea, eb)
        total = (-na if a.negative else na) * 2 ** (ea - low) + (-nb if b_negative else nb) * 2 ** (eb - low)
        if total == 0:
            # Only (−0) + (−0) and (−0) − (+0) give −0.
            return ExtendedReal(a.is_zero() and b.is_zero() and a.negative and b_negative, 0, 0)
        return round_exact(total < 0, abs(total), 1, low)
    # A product or quotient, also one that underflows to 0, has the sign of the exact result.
    negative = a.negative != b.negative
    if op == "mul":
        return round_exact(negative, na * nb, 1, ea + eb)
    return round_exact(negative, na, nb, ea - eb)


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(20260807)
    requests, expected = [], []
    for i in range(count):
        a = random_operand(rng)
        b = random_operand(rng)
        if i % 4 == 0 and a.exponent > -16380:
            # Nearby operands, for cancellation.
            b = ExtendedReal(rng.randrange(2), (a.significand - rng.randrange(8)) | (1 << 63), a.exponent - rng.randrange(3))
        if i % 50 == 0:
            b = ExtendedReal(rng.randrange(2), 0, 0)
        for op in ("add", "sub", "mul", "div"):
            if op == "div" and b.is_zero():
                continue
            requests.append("%s %s %s" % (op, a, b))
            expected.append(exact(op, a, b))
    for op, a, b in boundary_families():
        requests.append("%s %s %s" % (op, a, b))
        expected.append(exact(op, a, b))
    results = run_driver(driver, requests)
    failures = 0
    for request, line, want in zip(requests, results, expected):
        if line != str(want):
            failures += 1
            if failures <= 10:
                print("FAIL %s = %s, exact rounded %s" % (request, line, want))
    print("%d operations, %d equal to the exact result rounded once" % (len(requests), len(requests) - failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

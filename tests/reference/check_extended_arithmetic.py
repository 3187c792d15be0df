"""The four operations of the signed 80-bit arithmetic against exact rational
arithmetic: each result must be the exact sum, difference, product or quotient
rounded once to the format.

usage: check_extended_arithmetic.py DRIVER [COUNT]"""

import random
import sys
from extended_format import Extended, random_operand, round_exact, run_driver


def exact(op, a, b):
    """The exact result rounded once (both operands finite, b nonzero for a quotient)."""
    (na, ea), (nb, eb) = a.scaled(), b.scaled()
    if op in ("add", "sub"):
        b_negative = b.negative if op == "add" else not b.negative
        low = min(ea, eb)
        total = (-na if a.negative else na) * 2 ** (ea - low) + (-nb if b_negative else nb) * 2 ** (eb - low)
        if total == 0:
            # Only (−0) + (−0) and (−0) − (+0) give −0.
            return Extended(a.is_zero() and b.is_zero() and a.negative and b_negative, 0, 0)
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
            b = Extended(rng.randrange(2), (a.significand - rng.randrange(8)) | (1 << 63), a.exponent - rng.randrange(3))
        if i % 50 == 0:
            b = Extended(rng.randrange(2), 0, 0)
        for op in ("add", "sub", "mul", "div"):
            if op == "div" and b.is_zero():
                continue
            requests.append("%s %s %s" % (op, a, b))
            expected.append(exact(op, a, b))
    results = run_driver(driver, requests)
    failures = 0
    for request, line, want in zip(requests, results, expected):
        got = Extended.parse(line)
        if got != want:
            failures += 1
            if failures <= 10:
                print("FAIL %s = %s, exact rounded %s" % (request, got, want))
    print("%d operations, %d equal to the exact result rounded once" % (len(requests), len(requests) - failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

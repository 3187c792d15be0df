"""The two steps of the fast evaluation of ln and log2 (real/logarithm_fast.cpp)
against mpmath: each step's approximation must hold the exact value within its
stated bound, and the value it decides must be the exact value correctly
rounded. The arguments are those where the reductions change their table
entries and beside them (the ends of the significand's 128 intervals, the
crossings of the steps of 2^-13 of the second reduction), beside 1 on both
sides of where the first step starts to apply, the ends of the range, and
random ones over the whole range. The share of arguments each step leaves to
the next is written out.

usage: check_logarithm_steps.py DRIVER [FUNCTION …] [--count N]"""

import argparse
import random
import sys

from extended_format import Extended, LARGEST_EXPONENT, SMALLEST_NORMAL_EXPONENT, TOP_BIT, run_driver
from mpmath_reference import reference, within_bound

INDEX_BITS = 7
FIRST_HALVED = 53
FINE_ENTRIES = 128
ALL_ONES = (1 << 64) - 1


def first_reciprocal(i):
    """The reciprocal R of the first table, as the generator chooses it (units of 2^-16)."""
    if i in (0, (1 << INDEX_BITS) - 1):
        return 1 << 16
    numerator = (1 << (16 + INDEX_BITS + 1)) << (1 if i >= FIRST_HALVED else 0)
    denominator = 2 * ((1 << INDEX_BITS) + i) + 1
    return (2 * numerator // denominator + 1) // 2


def structured_arguments(rng):
    arguments = []
    for i in range(1 << INDEX_BITS):
        start = ((1 << INDEX_BITS) + i) << (63 - INDEX_BITS)
        for e in (0, -1, 1, -60, SMALLEST_NORMAL_EXPONENT, LARGEST_EXPONENT):
            for s in (start, start + 1, start - 1, start + rng.randrange(1 << 56)):
                if s >> 63 and not (s == TOP_BIT and e == 0):
                    arguments.append(Extended(False, s, e))
    # t1 = m' R / 2^16 - 1 crossing j 2^-13: m' R = 2^80 + j 2^67 (units of 2^-80).
    for i in range(1 << INDEX_BITS):
        halved = i >= FIRST_HALVED
        r = first_reciprocal(i)
        for j in range(-FINE_ENTRIES // 2, FINE_ENTRIES // 2 + 1):
            m = ((1 << 80) + j * (1 << 67)) // (r if halved else 2 * r)
            for s in (m - 1, m, m + 1):
                if s >> 63 == 1 and (s >> (63 - INDEX_BITS)) & ((1 << INDEX_BITS) - 1) == i:
                    arguments.append(Extended(False, s, rng.choice((0, -1, 5, -300, 16000))))
    # 1 + k 2^-14 and 1 - k 2^-14 and beside them; the first step leaves |x - 1| <= 2^-13.
    for k in (1, 2, 3, 4, 5, 8, 64, 127, 128, 255):
        above, below = TOP_BIT + (k << 49), (1 << 64) - (k << 50)
        for d in (-2, -1, 0, 1, 2):
            arguments.append(Extended(False, above + d, 0))
            arguments.append(Extended(False, below + d, -1))
    arguments += [Extended(False, TOP_BIT, SMALLEST_NORMAL_EXPONENT - 63), Extended(False, TOP_BIT | 1, SMALLEST_NORMAL_EXPONENT),
                  Extended(False, ALL_ONES, LARGEST_EXPONENT), Extended(False, TOP_BIT | 1, 0), Extended(False, ALL_ONES, -1)]
    return arguments


def random_arguments(rng, count):
    arguments = []
    for _ in range(count):
        choice = rng.random()
        if choice < 0.4:
            e = rng.randrange(SMALLEST_NORMAL_EXPONENT, LARGEST_EXPONENT + 1)
        elif choice < 0.8:
            e = rng.randrange(-64, 65)
        elif choice < 0.9:
            e = rng.choice((0, -1))
        else:
            # From 2^-13 to 2^-11 beside 1, where the first step's bound is loosest.
            d = rng.randrange(1 << 51, 1 << 53)
            arguments.append(Extended(False, TOP_BIT + d, 0) if rng.randrange(2) else Extended(False, (1 << 64) - d, -1))
            continue
        arguments.append(Extended(False, rng.getrandbits(64) | TOP_BIT, e))
    return [x for x in arguments if not (x.significand == TOP_BIT and x.exponent == 0)]


def check(driver, function, count, rng):
    arguments = structured_arguments(rng) + random_arguments(rng, count)
    lines = run_driver(driver, ["%s %s steps" % (function, x) for x in arguments])
    failures = []
    given = [0, 0]
    decided = [0, 0]
    held = [0, 0]
    for x, line in zip(arguments, lines):
        fields = line.split()
        want, value = reference(function, x)
        for step in (0, 1):
            approximation, decided_text = fields[2 * step], fields[2 * step + 1]
            if approximation == "-":
                if step == 1:
                    failures.append("%s %s: no second step" % (function, x))
                continue
            given[step] += 1
            if within_bound(approximation, value):
                held[step] += 1
            else:
                failures.append("%s %s: step %d's approximation %s is not within its bound" % (function, x, step + 1, approximation))
            if decided_text != "-":
                decided[step] += 1
                if Extended.parse(decided_text) != want:
                    failures.append("%s %s: step %d decided %s, exact value rounded %s"
                                    % (function, x, step + 1, decided_text, want))
    total = len(arguments)
    print("%-4s %d arguments: the first step given for %d, bound held %d, decided %d (left to the second %d, %.5f%%); "
          "the second bound held %d of %d, decided %d (left to the enclosures %d)"
          % (function, total, given[0], held[0], decided[0], total - decided[0], 100.0 * (total - decided[0]) / total,
             held[1], given[1], decided[1], total - decided[1]))
    for failure in failures[:10]:
        print("FAIL " + failure)
    return not failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("functions", nargs="*", default=["ln", "log2"])
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=2026)
    options = parser.parse_args()
    ok = True
    for function in options.functions:
        rng = random.Random("%s-steps-%d" % (function, options.seed))
        ok = check(options.driver, function, options.count, rng) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

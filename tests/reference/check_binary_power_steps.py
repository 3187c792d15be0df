"""Each of the two steps of the fast evaluation of 2^x (real/binary_power_fast.cpp)
against mpmath, alone: the first step's approximation and the second's must each
lie within its own stated bound of the exact value, on every argument, also
where the first step decides and the second is never asked. The arguments are
those where a step can go wrong: beside the steps of its tables (x = K + i/128
+ l/2^14, at them, a few units away and at the half steps where g changes
sign), tiny arguments, the ends of the range beside 16384 and −16446, the
subnormal results, and random ones over the range.

usage: check_binary_power_steps.py DRIVER [--count N] [--seed S]"""

import argparse
import random
import sys

from extended_format import Extended, SMALLEST_NORMAL_EXPONENT, TOP_BIT, run_driver
from mpmath_reference import reference, within_bound


def value_of(numerator, shift):
    """numerator × 2^−shift as a value of the format, or None when it is 0 or
    does not fit in 64 bits."""
    if numerator == 0:
        return None
    negative = numerator < 0
    n = abs(numerator)
    if n.bit_length() > 64:
        drop = n.bit_length() - 64
        if n & ((1 << drop) - 1):
            return None
        n >>= drop
        shift -= drop
    s = n << (64 - n.bit_length())
    return Extended(negative, s, n.bit_length() - 1 - shift)


def arguments(rng, count):
    found = []
    while len(found) < count:
        kind = rng.randrange(6)
        if kind <= 1:
            # Beside a step of the tables: K + j/2^14 (+ 2^−15 for the half
            # steps, where g changes sign), moved by a few units of 2^−49.
            k = rng.randrange(-16445, 16383)
            j = rng.randrange(1 << 14)
            half = rng.randrange(2)
            offset = rng.choice([0, 1, -1, 2, -2, rng.randrange(-1000, 1000)])
            x = value_of((((k << 15) + 2 * j + half) << 34) + offset, 49)
        elif kind == 2:
            # Tiny: |x| from 2^−16445 to 2^−15.
            e = rng.randrange(SMALLEST_NORMAL_EXPONENT - 63, -15)
            x = Extended(rng.randrange(2) == 1, rng.getrandbits(64) | TOP_BIT, e)
        elif kind == 3:
            # Beside 16384, and beside −16446 where the results are the
            # smallest subnormals.
            if rng.randrange(2):
                x = Extended(False, (1 << 64) - rng.randrange(1, 1 << rng.randrange(1, 50)), 13)
            else:
                x = value_of(-((16446 << 48) - rng.randrange(1, 1 << rng.randrange(1, 48))), 48)
        elif kind == 4:
            # Subnormal results: −16446 < x < −16382.
            x = value_of(-(rng.randrange(16382 << 48, 16446 << 48)), 48)
        else:
            x = Extended(rng.randrange(2) == 1, rng.getrandbits(64) | TOP_BIT, rng.randrange(-70, 14))
        if x is not None:
            found.append(x)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=2026)
    options = parser.parse_args()
    rng = random.Random("exp2-steps-%d" % options.seed)
    xs = arguments(rng, options.count)
    lines = run_driver(options.driver, ["exp2 %s steps" % x for x in xs])
    failures = []
    held = [0, 0]
    approximated = 0
    for n, x in enumerate(xs):
        fields = lines[n].split()
        first, second = fields[0], fields[2]  # each step's approximation, beside the value it decides
        if (first == "-") != (second == "-"):
            failures.append("exp2 %s: one step gives an approximation, the other none" % x)
            continue
        if first == "-":
            continue
        approximated += 1
        _, value = reference("exp2", x)
        for step, text in enumerate((first, second)):
            if within_bound(text, value):
                held[step] += 1
            else:
                failures.append("exp2 %s: the %s step's approximation %s is not within its bound"
                                % (x, ("first", "second")[step], text))
    print("exp2 steps: %d arguments, %d approximated; the first step's bound held %d times, the second's %d"
          % (len(xs), approximated, held[0], held[1]))
    for failure in failures[:10]:
        print("FAIL " + failure)
    return 1 if failures or approximated == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

"""The elementary functions of the 80-bit arithmetic against mpmath: every
result must be the exact value correctly rounded to the format (to nearest,
ties to even). Random arguments over each function's whole range and the hard
cases (tests/reference/hard_cases.txt and the near-misses made here) are sent
to the reference driver, which answers with the result and whether it is a
direct value (an exact case); the check also holds the enclosures of the
enclosure evaluation, at several precisions, to the exact value and to their
stated radius.

usage: check_elementary_functions.py DRIVER [FUNCTION …] [--count N]"""

import argparse
import os
import random
import sys

from extended_format import ExtendedReal, LARGEST_EXPONENT, SMALLEST_NORMAL_EXPONENT, TOP_BIT, run_driver
from mpmath_reference import FUNCTIONS, mp, mpf, mpmath, reference, scaled_at_precision, to_mpf

HERE = os.path.dirname(os.path.abspath(__file__))
ALL_FUNCTIONS = ["ln", "log2", "exp2", "sin", "cos", "atan"]
ENCLOSURE_CHECKS = 400
ENCLOSURE_PRECISION = 72
# The precisions the enclosures are checked at besides, from the smallest, with
# fewer arguments each.
ENCLOSURE_PRECISIONS = (8, 16, 24, 32, 48, 64, 96, 128, 160, 192, 320)
ENCLOSURE_SPOT_CHECKS = 40
ENCLOSURE_SECONDS = 60
# Arguments whose enclosures at small precisions once took a wrong radius into
# an endless doubling; checked at every precision.
ENCLOSURE_ARGUMENTS = {"exp2": ["+C000000000000000:-1"], "ln": ["+82554E56D8D47CA9:-24"]}


def significand(rng):
    """64 bits with the top one set; often runs of zeros or ones."""
    kind = rng.randrange(4)
    s = rng.getrandbits(64) | TOP_BIT
    if kind == 0:
        s &= ~((1 << rng.randrange(64)) - 1)
    elif kind == 1:
        s = (1 << 64) - 1 - rng.randrange(1 << rng.randrange(1, 40))
    elif kind == 2:
        s = TOP_BIT | rng.randrange(1 << rng.randrange(1, 40))
    return s


def format_value(negative, n, e):
    """±n × 2^e for an integer n > 0 exactly representable in the format, normalised."""
    shift = 64 - n.bit_length()
    assert shift >= 0
    return ExtendedReal(negative, n << shift, e + 63 - shift)


def nearest_format_value(value):
    """The format value nearest to an mpf (for building arguments)."""
    from mpmath_reference import scaled_at_precision
    from extended_format import round_exact
    negative, n, e = scaled_at_precision(value, 200)
    return round_exact(negative, n, 1, e)


def neighbour(x, steps):
    """x moved by `steps` units in the last place of its significand (same binade)."""
    s = x.significand + steps
    if s >= 1 << 64 or s < TOP_BIT:
        return x
    return ExtendedReal(x.negative, s, x.exponent)


def random_exponent_value(rng, low, high, negative=None):
    e = rng.randrange(low, high + 1)
    s = significand(rng)
    if e < SMALLEST_NORMAL_EXPONENT:
        # A subnormal of the format: its bits below 2^−16445 are zero.
        keep = 64 - (SMALLEST_NORMAL_EXPONENT - e)
        if keep <= 0:
            e, keep = SMALLEST_NORMAL_EXPONENT - 63, 1
        s &= ~((1 << (64 - keep)) - 1)
        s |= TOP_BIT
    if negative is None:
        negative = rng.randrange(2) == 1
    return ExtendedReal(negative, s, e)


def random_arguments(function, rng, count):
    arguments = []
    for _ in range(count):
        choice = rng.random()
        if function in ("ln", "log2"):
            if choice < 0.35:
                x = random_exponent_value(rng, SMALLEST_NORMAL_EXPONENT - 63, LARGEST_EXPONENT, False)
            elif choice < 0.65:
                x = random_exponent_value(rng, -64, 64, False)
            else:
                # Beside 1, from above and from below.
                d = rng.randrange(1, 1 << rng.randrange(1, 63))
                x = ExtendedReal(False, TOP_BIT + d, 0) if rng.randrange(2) else ExtendedReal(False, (1 << 64) - d, -1)
        elif function == "exp2":
            if choice < 0.4:
                x = random_exponent_value(rng, -70, 13)
            elif choice < 0.55:
                x = random_exponent_value(rng, SMALLEST_NORMAL_EXPONENT - 63, -70)
            elif choice < 0.8:
                # The ends of the range: beside 16384 and in the subnormal results.
                if rng.randrange(2):
                    x = ExtendedReal(False, (1 << 64) - rng.randrange(1, 1 << rng.randrange(1, 50)), 13)
                else:
                    whole = rng.randrange(16380, 16447)
                    x = format_value(True, (whole << 48) + rng.randrange(1 << 48), -48)
            else:
                # Beside integers and halves.
                k = rng.randrange(-16000, 16000)
                offset = rng.randrange(1, 1 << 20) * (1 if rng.randrange(2) else -1)
                value = (2 * k + rng.randrange(2)) * (1 << 48) + offset
                if value == 0:
                    continue
                x = format_value(value < 0, abs(value), -49)
        elif function in ("sin", "cos"):
            if choice < 0.4:
                x = random_exponent_value(rng, -80, 30)
            elif choice < 0.5:
                x = random_exponent_value(rng, SMALLEST_NORMAL_EXPONENT - 63, -80)
            elif choice < 0.7:
                # Every binade above, up to the top of the range.
                x = random_exponent_value(rng, 31, LARGEST_EXPONENT)
            else:
                # Beside a multiple of π/2 up to 2^62 (above, the format's
                # spacing exceeds π/2).
                k = rng.randrange(1, 1 << rng.randrange(1, 63))
                with mp.workprec(300):
                    x = nearest_format_value(k * mpmath.pi / 2)
                x = neighbour(x, rng.randrange(-3, 4))
                x.negative = rng.randrange(2) == 1
        else:
            if choice < 0.3:
                x = random_exponent_value(rng, -70, 70)
            elif choice < 0.45:
                x = random_exponent_value(rng, SMALLEST_NORMAL_EXPONENT - 63, -70)
            elif choice < 0.6:
                x = random_exponent_value(rng, 70, LARGEST_EXPONENT)
            else:
                # Beside the steps j/64 and 64/j of the reduction.
                j = rng.randrange(1, 65)
                with mp.workprec(200):
                    point = mpf(j) / 64 if rng.randrange(2) else mpf(64) / j
                    x = nearest_format_value(point)
                x = neighbour(x, rng.randrange(-1000, 1001))
                x.negative = rng.randrange(2) == 1
        arguments.append(x)
    return arguments


def hard_cases(function):
    """The committed hard cases for this function."""
    cases = []
    with open(os.path.join(HERE, "hard_cases.txt")) as f:
        for line in f:
            line = line.split("#")[0].split()
            if len(line) >= 2 and line[0] == function:
                cases.append(ExtendedReal.parse(line[1]))
    return cases


def encloses(text, value):
    """Whether the enclosure ±C:R:E holds the value (known far more closely)."""
    sign, rest = text[0], text[1:]
    centre, radius, exponent = rest.split(":")
    c, r, e = int(centre, 16), int(radius, 16), int(exponent)
    negative, n, ve = scaled_at_precision(value, 400)
    low = min(e, ve)
    a = (-c if sign == "-" else c) << (e - low)
    b = (-n if negative else n) << (ve - low)
    return abs(a - b) + (1 << (ve - low)) <= r << (e - low)


def radius_bound(precision):
    """The largest radius real/enclosure.h allows an evaluation's enclosure at
    this precision, in units of the last bit of its centre: the same at every
    precision, the series being summed below it."""
    return 64


def check_enclosures(driver, function, arguments, precision):
    """The enclosure evaluation at a given precision: the exact value must lie
    within it (the truncation bounds of its series and every rounding counted)
    and its radius within the bound of real/enclosure.h, the driver answering
    within ENCLOSURE_SECONDS."""
    requests = ["%s %s enclose %d" % (function, x, precision) for x in arguments]
    lines = run_driver(driver, requests, timeout=ENCLOSURE_SECONDS)
    failures = []
    for x, request, line in zip(arguments, requests, lines):
        with mp.workprec(420):
            value = FUNCTIONS[function](to_mpf(x))
        if not encloses(line, value):
            failures.append("%s: %s does not hold the exact value %s" % (request, line, mpmath.nstr(value, 30)))
        centre, radius = (int(part, 16) for part in line[1:].split(":")[:2])
        units = radius >> max(0, centre.bit_length() - precision)
        if units > radius_bound(precision):
            failures.append("%s: %s has a radius of %d units of its last bit, more than %d"
                            % (request, line, units, radius_bound(precision)))
    return failures


def check(driver, function, count, rng):
    arguments = [(x, False) for x in random_arguments(function, rng, count)]
    arguments += [(x, True) for x in hard_cases(function)]
    requests = ["%s %s" % (function, x) for x, _ in arguments]
    lines = run_driver(driver, requests)
    failures = []
    equal = exact_cases = 0
    for (x, _), request, line in zip(arguments, requests, lines):
        result, exact = line.split()
        want, _ = reference(function, x)
        got = ExtendedReal.parse(result)
        if got == want:
            equal += 1
        else:
            failures.append("%s: %s, exact value rounded %s" % (request, got, want))
        if exact != "-":
            exact_cases += 1
            if ExtendedReal.parse(exact) != got:
                failures.append("%s: exact case %s differs from the result %s" % (request, exact, got))
    # The enclosures of arguments that are not exact cases (those never reach
    # the enclosure evaluation).
    approximated_arguments = [x for (x, _), line in zip(arguments, lines) if line.split()[1] == "-"]
    nonzero = approximated_arguments[:ENCLOSURE_CHECKS]
    enclosure_failures = check_enclosures(driver, function, nonzero, ENCLOSURE_PRECISION)
    spot = [ExtendedReal.parse(x) for x in ENCLOSURE_ARGUMENTS.get(function, [])] + nonzero[:ENCLOSURE_SPOT_CHECKS]
    spot_failures = []
    for precision in ENCLOSURE_PRECISIONS:
        spot_failures += check_enclosures(driver, function, spot, precision)
    failures += enclosure_failures + spot_failures
    total = len(arguments)
    print("%-4s %7d arguments (%d hard), %7d equal to the exact value rounded; %d exact cases; "
          "its enclosures at %d bits held %d of %d, at %s bits %d of %d"
          % (function, total, sum(1 for _, h in arguments if h), equal, exact_cases,
             ENCLOSURE_PRECISION, len(nonzero) - len(enclosure_failures), len(nonzero),
             "/".join(str(p) for p in ENCLOSURE_PRECISIONS), len(spot) * len(ENCLOSURE_PRECISIONS) - len(spot_failures),
             len(spot) * len(ENCLOSURE_PRECISIONS)))
    for failure in failures[:10]:
        print("FAIL " + failure)
    return not failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("functions", nargs="*", default=ALL_FUNCTIONS)
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=2026)
    options = parser.parse_args()
    ok = True
    for function in options.functions:
        rng = random.Random("%s-%d" % (function, options.seed))
        ok = check(options.driver, function, options.count, rng) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

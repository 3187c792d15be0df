"""Redirected runs of the program on seeded random (a, b, c), each compared byte
for byte, with its exit status, with the calculator's definition worked out
apart from the program (calculator_definition.py).

usage: check_calculator_runs.py --program PATH [--count N] [--seed S]
           [--jobs J] [--emulator "WORDS"] [--show K] [--diagnose]

The cases: the edge cases listed below, then random ones of several families
(ordinary and extreme magnitudes, bases near 1 and powers of 2, negative bases
with exponents near multiples of 1/2, |theta| near 2^31 and near the end of the
doubles, the power near overflow and underflow, theta near multiples of pi/2,
the cosine near its threshold 5E−16, tiny theta). Every number is typed as a decimal
text that the number parse reads as the intended double where one of the
shortest, the 17-digit and the 18-digit texts does so; the definition takes
the double that the parse gives in any case.

It prints the number of runs, of equal and of differing ones, which quantities
differ, and the first K differences; with --diagnose, for each of those, the
one function result whose other rounding would give the program's output, with
its exact value, or the mended angle. Exit status 0 when every run is equal.
"""

import argparse
import concurrent.futures
import math
import os
import random
import re
import shlex
import subprocess
import sys
import time
from fractions import Fraction

import calculator_definition as definition

if definition.mpmath is None:
    sys.exit("check_calculator_runs.py: this needs mpmath (Debian: apt-get install python3-mpmath)")

mpmath = definition.mpmath
LARGEST_DOUBLE = sys.float_info.max


# ---------------------------------------------------------------------------
# Typed texts


def text_of(value):
    """A decimal text that the parse reads as this double, where one of the
    three candidates does; else the 17-digit one."""
    if value == 0:
        return "0"
    candidates = [repr(value).upper(), "%.16E" % value, "%.17E" % value]
    for text in candidates:
        parsed = definition.parse_decimal(text)
        if parsed is not None and parsed == value:
            return text
    return candidates[1]


# ---------------------------------------------------------------------------
# The cases

EDGE_CASES = [
    ("2", "1", "1"), ("2", "3", "0"), ("-2", "1", "0"), ("-2", "1", "1"), ("2", "1", "-1"),
    ("2", "1", "1E-20"), ("2", "1", "-1E-20"), ("0.5", "1", "1E-20"), ("-2", "2", "1E-20"),
    ("0", "1", "1"), ("-0", "2", "0"), ("0", "-1", "0"),
    ("10", "1", "7.9E307"), ("10", "1", "7.8E307"), ("2", "1023", "0"), ("2", "1024", "0"),
    ("1E300", "20", "0"), ("2", "1E6", "0"), ("2", "-2000", "1"), ("2", "-1074", "0"), ("2", "-1075", "0"),
    ("10", "0", "1E9"), ("10", "0", "9E8"), ("1", "1E308", "1E308"), ("-1", "1E308", "0"),
    ("-1", "2", "0"), ("-1", "0.5", "0"), ("-1", "1.5", "0"), ("-1", "-0.5", "0"), ("-1", "0.25", "0"),
    ("-1", "0", "1"), ("-1", "0", "-300"), ("-2", "0", "-300"), ("-2", "0", "300"),
    ("2.718281828459045", "0", "1.570796326794897"), ("2.718281828459045", "1", "3.141592653589793"),
    ("65", "10", "0"), ("10", "400", "1E9"), ("4.9E-324", "1", "1"), ("4.9E-324", "-1", "0"),
    ("-1.2345678901234567E-100", "-1.2345678901234567E-100", "-1.2345678901234567E-100"),
    ("1.7976931348623157E308", "1", "0"), ("1.7976931348623157E308", "-1", "1"),
    ("2.718281828459045", "0", "2147483648"), ("2.718281828459045", "0", "2147483648.0000005"),
    ("2.718281828459045", "0", "-2147483648"), ("2.718281828459045", "0", "2147483647.9999998"),
    # theta and the power rounded (to 64 bits) to just above halfway between
    # the largest double and 2^1024: both overflow.
    ("123", "1", "3.735711273935995E+307"), ("502", "0", "2.8908325029129415E+307"),
    ("72134", "63.45117978812502", "0"), ("9117", "77.84501013637427", "1"),
]


def signed(rng, x):
    return -x if rng.random() < 0.5 else x


def log_uniform(rng, low, high):
    """10^u for u uniform in [low, high], as a double."""
    return 10.0 ** rng.uniform(low, high)


def random_double(rng, lowest_exponent=-1074, highest_exponent=1023):
    """A positive double of a uniformly chosen binary exponent (subnormals as one)."""
    exponent = rng.randint(lowest_exponent - 1, highest_exponent)
    if exponent < -1022:
        return rng.randint(1, 2**52 - 1) * 2.0**-1074
    return math.ldexp(1 + rng.getrandbits(52) / 2**52, exponent)


def nudged(x, steps):
    """The double `steps` places from x."""
    for _ in range(abs(steps)):
        x = math.nextafter(x, math.inf if steps > 0 else -math.inf)
    return x


def ln_stored(a):
    return definition.to_double(definition.correctly_rounded("ln", abs(Fraction(a))))


def log2_of(a):
    return float(definition.correctly_rounded("log2", abs(Fraction(a))))


def ordinary_exponent(rng):
    roll = rng.random()
    if roll < 0.05:
        return 0.0
    if roll < 0.15:
        return float(rng.randint(-40, 40))
    return signed(rng, log_uniform(rng, -17, 2.5))


def ordinary_base(rng):
    return signed(rng, math.ldexp(rng.uniform(1, 2), rng.randint(-40, 40)))


def family_ordinary(rng):
    return ordinary_base(rng), ordinary_exponent(rng), signed(rng, log_uniform(rng, -17, 2)) if rng.random() > 0.05 else 0.0


def family_extreme(rng):
    return (signed(rng, random_double(rng, -1074, 1023)), signed(rng, log_uniform(rng, -20, 1)),
            signed(rng, log_uniform(rng, -20, 1)))


def family_near_one(rng):
    roll = rng.random()
    if roll < 0.2:
        a = 1.0
    elif roll < 0.4:
        a = nudged(1.0, rng.choice([-3, -2, -1, 1, 2, 3]))
    else:
        a = 1 + signed(rng, log_uniform(rng, -16, -1))
    return signed(rng, a), signed(rng, log_uniform(rng, -5, 6)), signed(rng, log_uniform(rng, -5, 10))


def family_power_of_two(rng):
    a = signed(rng, math.ldexp(1.0, rng.randint(-1074, 1023)))
    b = float(rng.randint(-8, 8)) if rng.random() < 0.3 else signed(rng, log_uniform(rng, -3, 1))
    return a, b, signed(rng, log_uniform(rng, -10, 0))


def family_half_turns(rng):
    """A negative base with b at or next to a multiple of 1/2, small or huge."""
    a = -1.0 if rng.random() < 0.2 else -math.ldexp(rng.uniform(1, 2), rng.randint(-20, 20))
    roll = rng.random()
    if roll < 0.5:
        b = rng.randint(-4000, 4000) / 2
    elif roll < 0.7:
        b = float(rng.randint(2**53, 2**60) >> rng.randint(0, 3) << rng.randint(0, 8))
        b = signed(rng, b)
    else:
        b = nudged(rng.randint(-40, 40) / 2, rng.choice([-3, -2, -1, 1, 2, 3]))
    c = 0.0 if rng.random() < 0.3 else signed(rng, log_uniform(rng, -20, 0))
    return a, b, c


def family_cosine_bound(rng):
    """|theta| at or next to 2^31."""
    a = ordinary_base(rng)
    if abs(a) == 1:
        a = 3.0
    c = signed(rng, nudged(2.0**31 / abs(ln_stored(a)), rng.randint(-4, 4)))
    return a, signed(rng, log_uniform(rng, -3, 0)), c


def family_theta_overflow(rng):
    """theta = lnAbsA × c at the end of the doubles."""
    a = ordinary_base(rng)
    if abs(a) == 1:
        a = 0.5
    c = LARGEST_DOUBLE / abs(ln_stored(a)) * (1 + signed(rng, log_uniform(rng, -16.5, -12)))
    if math.isinf(c) or c >= LARGEST_DOUBLE:
        c = nudged(LARGEST_DOUBLE, -rng.randint(1, 10))
    return a, 0.0, signed(rng, c)


def family_power_bounds(rng):
    """b × log2 |a| (or −c × π log2 e for a = −1) next to the overflow, the end
    of the normal doubles and the end of the subnormals."""
    target = rng.choice([1024.0, 1023.9999999999999, -1022.0, -1074.0, -1075.0, -1075.5, -1076.0])
    wobble = rng.choice([0, 0, 1, -1, 2, -2, 5, -5])
    if rng.random() < 0.25:
        c = nudged(-target * math.log(2) / math.pi, wobble)
        return -1.0, float(rng.randint(-3, 3)) / 2, c
    a = ordinary_base(rng)
    if abs(a) == 1:
        a = -7.0
    b = nudged(target / log2_of(a), wobble)
    c = 0.0 if rng.random() < 0.5 else signed(rng, log_uniform(rng, -17, -3))
    return a, b, c


E = 2.718281828459045  # ln of this double rounds to 1


def family_quadrants(rng):
    """theta at or next to a multiple of pi/2, some next to the cosine
    threshold: with a = ±e, theta is c itself."""
    multiple = rng.randint(-12, 12) if rng.random() < 0.7 else signed(rng, rng.randint(1, 10**9))
    target = nudged(multiple * (math.pi / 2), rng.randint(-6, 6))
    b = 0.0 if rng.random() < 0.3 else (rng.randint(-8, 8) / 2 if rng.random() < 0.5 else ordinary_exponent(rng))
    if rng.random() < 0.6:
        return signed(rng, E), b, target
    a = ordinary_base(rng)
    if abs(a) == 1:
        a = 10.0
    return a, b, target / ln_stored(a)


def family_cosine_threshold(rng):
    """A negative base with b an odd multiple of 1/2 turns the point by a
    quarter: the cosine is ∓sin(theta), and a tiny theta puts it anywhere
    near the threshold 5E−16."""
    a = -math.ldexp(rng.uniform(1, 2), rng.randint(-20, 20))
    if a == -1:
        a = -3.0
    target = 5e-16 * (1 + signed(rng, log_uniform(rng, -4, -0.3)))
    return a, rng.randint(-4, 3) + 0.5, signed(rng, target) / ln_stored(a)


def family_tiny_theta(rng):
    """A point next to the real axis: the arctangent tiny."""
    b = ordinary_exponent(rng) if rng.random() < 0.5 else float(rng.randint(-6, 6))
    return ordinary_base(rng), b, signed(rng, log_uniform(rng, -320, -16))


FAMILIES = [
    (family_ordinary, 30), (family_extreme, 10), (family_near_one, 6), (family_power_of_two, 5),
    (family_half_turns, 12), (family_cosine_bound, 5), (family_theta_overflow, 3), (family_power_bounds, 7),
    (family_quadrants, 14), (family_cosine_threshold, 4), (family_tiny_theta, 8),
]


def plausible(value):
    return math.isfinite(value) and abs(value) < LARGEST_DOUBLE


def make_cases(seed, count):
    rng = random.Random(seed)
    cases = [(a, b, c, "edge") for a, b, c in EDGE_CASES][:count]
    weights = [weight for _, weight in FAMILIES]
    while len(cases) < count:
        family = rng.choices(FAMILIES, weights)[0][0]
        numbers = family(rng)
        if all(plausible(x) for x in numbers):
            cases.append(tuple(text_of(x) for x in numbers) + (family.__name__[len("family_"):],))
    return cases


# ---------------------------------------------------------------------------
# Running and comparing

PROGRAM = []  # the command words, set in every worker


def set_program(words):
    PROGRAM[:] = words


def run_program(a, b, c):
    typed = (a + "\r" + b + "\r" + c + "\r").encode()
    done = subprocess.run(PROGRAM, input=typed, capture_output=True, timeout=120, env={})
    return done.stdout.decode("latin-1"), done.returncode, done.stderr.decode("latin-1")


def check_case(case):
    a, b, c, family = case
    expected, status, typed, outcome, _ = definition.redirected_run(a, b, c)
    output, exit_status, errors = run_program(a, b, c)
    if errors:  # the program writes nothing there; a sanitizer's report goes there
        output += "\n[standard error] " + errors
    return case, expected, status, output, exit_status, isinstance(outcome, definition.Answer)


ANSWER = re.compile(r"\((?P<modulus>[ -]\S+) angle(?P<angle>[ -]\S+) \)\r\n"
                    r"answer in rectangular coordinates\r\n\((?P<realPart>[ -]\S+) ,(?P<imagPart>[ -]\S+) \)")
REPORT = re.compile(r"\r\n(?P<message>[A-Za-z ]+) in module VANTRELO at address (?P<place>\S+)\r\n$")


def quantities(output):
    """The shown modulus, angle, realPart, imagPart, or the error report."""
    found = ANSWER.search(output)
    if found:
        return {name: found.group(name).strip() for name in ("modulus", "angle", "realPart", "imagPart")}
    found = REPORT.search(output)
    return {"error": found.group("message") + " at " + found.group("place") if found else "(unreadable output)"}


def differing_quantities(expected, output):
    shown, wanted = quantities(output), quantities(expected)
    names = sorted(set(shown) | set(wanted))
    different = [name for name in names if shown.get(name) != wanted.get(name)]
    if "[standard error]" in output:
        different.append("standard error")
    return different or ["other text"]


# ---------------------------------------------------------------------------
# The diagnosis of a difference


HALFWAY_BEYOND_THE_DOUBLES = Fraction(2) ** 1024 - Fraction(2) ** 970


def units_from(value, exact):
    return float((value - exact) / definition.extended_unit(exact))


def diagnose(case, output, exit_status):
    """The one change to the definition's walk that gives the program's output:
    the mended angle left out, or one function result moved by one to three
    units of its last place; the cause and lines that show it, with the exact
    values. Else theta or the power just above halfway beyond the largest
    double, where a store that lets it through gives another outcome."""
    a, b, c, _ = case
    base = definition.redirected_run(a, b, c)
    unmended = definition.redirected_run(a, b, c, mend_angle=False)
    if (unmended[0], unmended[1]) == (output, exit_status):
        return "the mended angle", ["    the mended angle: the program leaves the point at ±pi"]
    evaluation = base[4]
    lines = []
    for name, function, argument, result in evaluation.calls:
        if result == 0:
            continue
        for steps in (1, -1, 2, -2, 3, -3):
            unit = definition.extended_unit(result)

            def adjust(called, value, name=name, moved=result + steps * unit):
                return moved if called == name else value

            moved_run = definition.redirected_run(a, b, c, adjust=adjust)
            if (moved_run[0], moved_run[1]) != (output, exit_status):
                continue
            exact = definition.exact_value(function, argument, 400)
            lines.append("    %s(%s):" % (name, mpmath.nstr(_mp(argument), 25)))
            lines.append("      exact               %s" % mpmath.nstr(_mp(exact), 30))
            lines.append("      definition (64 bit) %s  (%+.4f units from exact)"
                         % (_hex(result), units_from(result, exact)))
            lines.append("      program's value     %s  (%+.4f units from exact)"
                         % (_hex(result + steps * unit), units_from(result + steps * unit, exact)))
            return "the last bit of " + name, lines
    for name, value in evaluation.intermediates.items():
        if HALFWAY_BEYOND_THE_DOUBLES <= abs(value) < HALFWAY_BEYOND_THE_DOUBLES + Fraction(2) ** 969:
            units = float((abs(value) - HALFWAY_BEYOND_THE_DOUBLES) / Fraction(2) ** 960)
            return "the overflow bound of the store", [
                "    %s: the 64-bit value %s lies %.0f of its units above halfway between the largest double and 2^1024:"
                % (name, _hex(value), units),
                "      it overflows; a bound of 2^1024 − 2^969 (a quarter of a unit of the double too high)"
                " lets it through as an infinity"]
    return "unexplained", ["    not explained by one function result, the mended angle or the overflow bound"]


def _mp(x):
    with mpmath.workprec(400):
        return mpmath.mpf(x.numerator) / x.denominator


def _hex(x):
    """An extended value as sign, 16 hexadecimal digits of its significand and the binary exponent."""
    exponent = definition.floor_log2(abs(x))
    significand = int(abs(x) / Fraction(2) ** (exponent - 63))
    return "%s%016X×2^%d" % ("-" if x < 0 else "+", significand, exponent - 63)


# ---------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="", help="words put before the program, e.g. qemu-aarch64 -L …")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=20240807)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--show", type=int, default=10)
    parser.add_argument("--diagnose", action="store_true")
    options = parser.parse_args()

    if not os.access(options.program, os.X_OK):
        sys.exit("check_calculator_runs.py: no program at %s" % options.program)
    words = shlex.split(options.emulator) + [options.program]
    started = time.monotonic()
    cases = make_cases(options.seed, options.count)
    results = []
    with concurrent.futures.ProcessPoolExecutor(options.jobs, initializer=set_program, initargs=(words,)) as pool:
        results = list(pool.map(check_case, cases, chunksize=16))

    answered = sum(1 for result in results if result[5])
    differing = [result for result in results if (result[1], result[2]) != (result[3], result[4])]
    by_quantity = {}
    by_family = {}
    for case, expected, status, output, exit_status, _ in differing:
        for name in differing_quantities(expected, output):
            by_quantity[name] = by_quantity.get(name, 0) + 1
        by_family[case[3]] = by_family.get(case[3], 0) + 1
    print("runs %d (seed %d), reaching an answer %d; equal %d, differing %d"
          % (len(results), options.seed, answered, len(results) - len(differing), len(differing)))
    if differing:
        print("differing quantities: " + ", ".join("%s %d" % item for item in sorted(by_quantity.items())))
        print("differing by family:  " + ", ".join("%s %d" % item for item in sorted(by_family.items())))
    diagnoses = {}
    if options.diagnose:
        causes = {}
        for case, expected, status, output, exit_status, _ in differing:
            diagnoses[case] = diagnose(case, output, exit_status)
            causes[diagnoses[case][0]] = causes.get(diagnoses[case][0], 0) + 1
        print("causes: " + ", ".join("%s %d" % item for item in sorted(causes.items())))
    for case, expected, status, output, exit_status, _ in differing[: options.show]:
        a, b, c, family = case
        print("\na=%s b=%s c=%s (%s): %s" % (a, b, c, family, ", ".join(differing_quantities(expected, output))))
        shown, wanted = quantities(output), quantities(expected)
        for name in differing_quantities(expected, output):
            if name == "standard error":
                print("    standard error: " + output.partition("[standard error] ")[2][:600])
            else:
                print("    %-9s program %-24s definition %s" % (name, shown.get(name), wanted.get(name)))
        if status != exit_status:
            print("    exit status: program %d, definition %d" % (exit_status, status))
        if options.diagnose:
            print("\n".join(diagnoses[case][1]))
    if differing and not options.diagnose:
        print("\n(--diagnose names the cause of each difference)")
    print("\ntime %.1f s" % (time.monotonic() - started))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

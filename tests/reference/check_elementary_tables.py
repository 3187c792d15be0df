"""The generated constants of the elementary functions
(real/elementary_tables.inc) against mpmath: each entry must be its exact
value rounded as its comment says (to nearest; the bits of 2/π and the
enclosure evaluation's constants down). The bound on how near the
arguments of sine and cosine come to a multiple of π/2
(real/elementary_table_layout.h) is computed again here, from mpmath's 2/π,
over every binade of the format.

usage: check_elementary_tables.py TABLES.inc"""

import os

import re
import sys

from mpmath_reference import mp, mpf, mpmath
from extended_format import ExtendedReal, round_exact
from mpmath_reference import scaled_at_precision

LARGEST_EXPONENT = 16383
# The enclosure evaluation's tabulated precisions, and the bits of 2/π below
# its window's lowest one (real/elementary_table_layout.h).
TABULATED_PRECISIONS = (160, 320)
TWO_OVER_PI_GUARD_BITS = 97


def nearest_approach_zeros(a, bits):
    """For β in [a, a + 1] / 2^bits: the number of leading zeros Z of the
    least ‖mβ‖ over 0 < m < 2^64, ‖mβ‖ ≥ 2^−(Z + 1), from the convergent
    p/q of β with q < 2^64 ≤ the next denominator (None when undecided)."""
    ends = [(a, 1 << bits), (a + 1, 1 << bits)]
    p0, q0, p1, q1 = 1, 0, 0, 1
    while True:
        ends = [(d, n) for n, d in ends]
        if any(d == 0 for _, d in ends):
            return None
        partials = [n // d for n, d in ends]
        if partials[0] != partials[1]:
            return None
        a_next = partials[0]
        ends = [(n - a_next * d, d) for n, d in ends]
        if a_next * q1 + q0 >= 1 << 64:
            break
        p0, q0, p1, q1 = p1, q1, a_next * p1 + p0, a_next * q1 + q0
    d = [q1 * a - p1 * (1 << bits), q1 * (a + 1) - p1 * (1 << bits)]
    if (d[0] < 0) != (d[1] < 0) or 0 in d:
        return None
    return bits - min(abs(x) for x in d).bit_length()


def largest_approach_zeros():
    """The largest such Z over the binades e from −1 to the top, β_e = 2^(e − 63) × 2/π."""
    total = LARGEST_EXPONENT + 64 + 400
    with mp.workprec(total + 64):
        bits = int(mpmath.floor(mpmath.ldexp(2 / mpmath.pi, total)))
    largest = 0
    for e in range(-1, LARGEST_EXPONENT + 1):
        # frac(β_e) × 2^320 rounded down: the bits of 2/π from e − 62 on.
        shift = total - (e - 63) - 320
        fraction = (bits >> shift) & ((1 << 320) - 1)
        zeros = nearest_approach_zeros(fraction, 320)
        if zeros is None:
            return None
        largest = max(largest, zeros)
    return largest


def integers(text):
    """The integers of a C++ initialiser, hexadecimal or decimal, with or without a u."""
    found = re.findall(r"0x[0-9A-F]+|(?<![\w.])-?\d+(?=u?(?![\w.]))", text)
    return [int(t, 16) if t.startswith("0x") else int(t) for t in found]


def joined(words):
    value = 0
    for word in words:
        value = (value << 64) | word
    return value


def scaled(value, bits, nearest=True):
    """value × 2^bits rounded to an integer, certain at this precision."""
    v = mpmath.ldexp(value, bits)
    whole = int(mpmath.floor(v + (mpf(1) / 2 if nearest else 0)))
    fraction = v - whole + (mpf(1) / 2 if nearest else 0)
    assert mpf(2) ** -100 < fraction < 1 - mpf(2) ** -100, "too close to call"
    return whole


def main():
    text = open(sys.argv[1]).read()
    mp.prec = 500
    failures = []
    checked = 0

    def expect(name, got, want):
        nonlocal checked
        checked += 1
        if got != want:
            # A long table: the first word that differs, 64 bits each from the top.
            if max(got, want).bit_length() > 256:
                length = max(got.bit_length(), want.bit_length())
                word = next(i for i in range(0, length, 64) if (got ^ want) >> (length - 64 - i) != 0) // 64
                failures.append("%s: word %d differs from the exact value rounded" % (name, word))
            else:
                failures.append("%s: %X, exact value rounded %X" % (name, got, want))

    def constant(name):
        match = re.search(r"\b%s\s*\{([^;]*)\};" % name, text)
        if not match:
            failures.append("%s: missing" % name)
            return []
        return integers(match.group(1))

    for name, value in (("piMagnitude", mpmath.pi), ("piTimesLog2eMagnitude", mpmath.pi / mpmath.ln2)):
        significand, exponent = constant(name)
        negative, n, e = scaled_at_precision(value, 400)
        want = round_exact(negative, n, 1, e)
        checked += 1
        if ExtendedReal(False, significand, exponent) != want:
            failures.append("%s: %X:%d, exact value rounded %s" % (name, significand, exponent, want))
    match = re.search(r"twoOverPiTable\{([^;]*)\};", text)
    words = integers(match.group(1)) if match else []
    # The enclosure evaluation's window at its largest tabulated precision
    # reaches the top binade.
    expect("twoOverPiTable size", len(words),
           -(-(TABULATED_PRECISIONS[-1] + TWO_OVER_PI_GUARD_BITS + LARGEST_EXPONENT) // 64))
    with mp.workprec(64 * len(words) + 100):
        expect("twoOverPiTable", joined(words), scaled(2 / mpmath.pi, 64 * len(words), nearest=False))
    layout = open(os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "elementary_table_layout.h")).read()
    bound = int(re.search(r"reducedLeadingZerosBound = (\d+);", layout).group(1))
    stated = int(re.search(r"fraction has at most (\d+) leading zeros", text).group(1))
    zeros = largest_approach_zeros()
    expect("the nearest approach to a multiple of pi/2, as stated", stated, zeros)
    checked += 1
    if zeros is None or zeros > bound:
        failures.append("the nearest approach has %s leading zeros, beyond the bound %d" % (zeros, bound))

    def table(name):
        match = re.search(r"\b%s\[\d+\]\s*=\s*\{\n(.*?)\n\};" % name, text, re.S)
        return [line.strip() for line in match.group(1).splitlines()] if match else []

    # The enclosure evaluation's constants: the top p bits of each magnitude,
    # rounded down, the top one set.
    values = [mpmath.pi, mpmath.ln2, 1 / mpmath.ln2]
    values += [mpmath.log(mpf(32 + j) / 32) for j in range(-9, 14) if j != 0]
    values += [mpmath.power(2, mpf(i) / 32) for i in range(-16, 17) if i != 0]
    values += [mpmath.atan(mpf(j) / 64) for j in range(1, 64)]
    for precision in TABULATED_PRECISIONS:
        name = "enclosureConstants%d" % precision
        entries = table(name)
        expect(name + " size", len(entries), len(values))
        for k, (line, value) in enumerate(zip(entries, values)):
            negative = re.search(r"\b(true|false)\b", line).group(1) == "true"
            numbers = integers(re.sub(r"\b(true|false)\b", "", line.split("//")[0]))
            exponent, centre = numbers[0], joined(numbers[1:])
            checked += 1
            if negative != (value < 0) or centre.bit_length() != precision:
                failures.append("%s[%d]: sign or length wrong" % (name, k))
            expect("%s[%d]" % (name, k), centre, scaled(abs(value), -exponent, nearest=False))

    print("%d constants and table entries checked, %d equal to their exact values rounded" % (checked, checked - len(failures)))
    for failure in failures[:20]:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

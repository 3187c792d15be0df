"""The generated constants and tables of the fast evaluations
(real/elementary_tables.inc) against mpmath: each entry must be its exact
value rounded as its comment says (to nearest, the bits of 2/π down), and the
logarithm's reciprocals must follow their rule.

usage: check_elementary_tables.py TABLES.inc"""

import re
import sys

from mpmath_reference import mp, mpf, mpmath
from extended_format import Extended, round_exact
from mpmath_reference import scaled_at_precision

INDEX_BITS = 7
FIRST_HALVED = 53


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
            failures.append("%s: %X, exact value rounded %X" % (name, got, want))

    def constant(name):
        match = re.search(r"\b%s\s*\{([^;]*)\};" % name, text)
        if not match:
            failures.append("%s: missing" % name)
            return []
        return integers(match.group(1))

    for name, value in (("piExtended", mpmath.pi), ("piTimesLog2eExtended", mpmath.pi / mpmath.ln2)):
        significand, exponent = constant(name)
        negative, n, e = scaled_at_precision(value, 400)
        want = round_exact(negative, n, 1, e)
        checked += 1
        if Extended(False, significand, exponent) != want:
            failures.append("%s: %X:%d, exact value rounded %s" % (name, significand, exponent, want))
    expect("ln2Units192", joined(constant("ln2Units192")), scaled(mpmath.ln2, 192))
    expect("log2eUnits127", joined(constant("log2eUnits127")), scaled(1 / mpmath.ln2, 127))
    expect("halfPiUnits127", joined(constant("halfPiUnits127")), scaled(mpmath.pi / 2, 127))
    expect("twoOverPiUnits256", joined(constant("twoOverPiUnits256")), scaled(2 / mpmath.pi, 256, nearest=False))

    def table(name):
        match = re.search(r"\b%s\[\d+\]\s*=\s*\{\n(.*?)\n\};" % name, text, re.S)
        return [line.strip() for line in match.group(1).splitlines()] if match else []

    entries = table("logarithmTable")
    expect("logarithmTable size", len(entries), 1 << INDEX_BITS)
    for i, line in enumerate(entries):
        negatives = re.findall(r"\b(true|false)\b", line)
        numbers = integers(re.sub(r"\b(true|false)\b", "", line))
        reciprocal, ln_words, log2_words = numbers[0], numbers[1:3], numbers[3:5]
        halved = i >= FIRST_HALVED
        if i in (0, (1 << INDEX_BITS) - 1):
            want_reciprocal = 1 << 16
        else:
            middle = (mpf(2 ** (INDEX_BITS + 1) + 2 * i + 1) / 2 ** (INDEX_BITS + 1)) / (2 if halved else 1)
            want_reciprocal = int(mpmath.nint(2 ** 16 / middle))
        expect("logarithmTable[%d] reciprocal" % i, reciprocal, want_reciprocal)
        r = mpf(reciprocal) / 2 ** 16
        for kind, words, sign, value in (("ln", ln_words, negatives[0], -mpmath.log(r)),
                                         ("log2", log2_words, negatives[1], -mpmath.log(r, 2))):
            got = -joined(words) if sign == "true" else joined(words)
            want = scaled(abs(value), 128) * (-1 if value < 0 else 1)
            expect("logarithmTable[%d] %s" % (i, kind), got, want)

    entries = table("binaryPowerTable")
    expect("binaryPowerTable size", len(entries), 129)
    for k, line in enumerate(entries):
        j = k - 64
        expect("binaryPowerTable[%d]" % j, joined(integers(line)), scaled(mpmath.power(2, mpf(j) / 128), 127))

    entries = table("sineCosineTable")
    expect("sineCosineTable size", len(entries), 52)
    for j, line in enumerate(entries):
        numbers = integers(line)
        a = mpf(j) / 64
        expect("sineCosineTable[%d] sine" % j, joined(numbers[0:2]), scaled(mpmath.sin(a), 127) if j else 0)
        expect("sineCosineTable[%d] cosine" % j, joined(numbers[2:4]), scaled(mpmath.cos(a), 127) if j else 1 << 127)

    entries = table("arctangentTable")
    expect("arctangentTable size", len(entries), 65)
    for j, line in enumerate(entries):
        expect("arctangentTable[%d]" % j, joined(integers(line)), scaled(mpmath.atan(mpf(j) / 64), 128) if j else 0)

    print("%d constants and table entries checked, %d equal to their exact values rounded" % (checked, checked - len(failures)))
    for failure in failures[:20]:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

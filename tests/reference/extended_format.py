"""The 80-bit extended format in exact integer arithmetic: the text form the
reference driver reads and writes, and rounding of exact values (fractions or
mpmath numbers) to the format, to nearest with ties to even, with the format's
subnormals and its overflow to infinity."""

SMALLEST_NORMAL_EXPONENT = -16382
LARGEST_EXPONENT = 16383
INFINITY_EXPONENT = 16384
TOP_BIT = 1 << 63


class ExtendedReal:
    """sign × significand × 2^(exponent − 63); significand 0 is a zero, the
    exponent 16384 (significand 2^63) an infinity. Subnormals are held
    normalised, as the driver writes them."""

    __slots__ = ("negative", "significand", "exponent")

    def __init__(self, negative, significand, exponent):
        self.negative = bool(negative)
        self.significand = significand
        self.exponent = exponent if significand != 0 else 0

    @staticmethod
    def parse(text):
        sign, rest = text[0], text[1:]
        significand, exponent = rest.split(":")
        return ExtendedReal(sign == "-", int(significand, 16), int(exponent))

    def __str__(self):
        return "%s%016X:%d" % ("-" if self.negative else "+", self.significand, self.exponent)

    def __eq__(self, other):
        return (self.negative, self.significand, self.exponent) == (other.negative, other.significand, other.exponent)

    def __hash__(self):
        return hash((self.negative, self.significand, self.exponent))

    def is_zero(self):
        return self.significand == 0

    def is_infinite(self):
        return self.exponent == INFINITY_EXPONENT and self.significand != 0

    def scaled(self):
        """(n, e) with the value ±n × 2^e (not for an infinity)."""
        assert not self.is_infinite()
        return self.significand, self.exponent - 63


def round_exact(negative, numerator, denominator=1, exponent=0):
    """The format value nearest to ±(numerator / denominator) × 2^exponent,
    ties to even; numerator ≥ 0 and denominator > 0 are integers. A zero
    result keeps the sign given."""
    if numerator == 0:
        return ExtendedReal(negative, 0, 0)
    # e = ⌊log2 of the value⌋.
    e = numerator.bit_length() - denominator.bit_length()
    if (numerator << max(0, -e)) < (denominator << max(0, e)):
        e -= 1
    e += exponent
    if e < SMALLEST_NORMAL_EXPONENT - 64:
        return ExtendedReal(negative, 0, 0)  # below half the smallest subnormal, 2^−16446
    unit_exponent = max(e, SMALLEST_NORMAL_EXPONENT) - 63
    k = exponent - unit_exponent
    if k >= 0:
        n, rest = divmod(numerator << k, denominator)
        twice_rest, unit = 2 * rest, denominator
    else:
        n, rest = divmod(numerator, denominator << -k)
        twice_rest, unit = 2 * rest, denominator << -k
    if twice_rest > unit or (twice_rest == unit and n % 2 == 1):
        n += 1
    if n == 0:
        return ExtendedReal(negative, 0, 0)
    # Normalise: n × 2^unit_exponent with n's top bit moved to bit 63.
    shift = 64 - n.bit_length()  # −1 after a carry to 2^64, which is even
    significand = n << shift if shift >= 0 else n >> -shift
    result_exponent = unit_exponent + 63 - shift
    if result_exponent > LARGEST_EXPONENT:
        return ExtendedReal(negative, TOP_BIT, INFINITY_EXPONENT)
    return ExtendedReal(negative, significand, result_exponent)


def round_fraction(q):
    """The format value nearest to a nonzero Fraction."""
    return round_exact(q < 0, abs(q.numerator), q.denominator)


def random_operand(rng, near_ends=True):
    """Operands over the whole format, often with runs of zeros or ones."""
    significand = rng.getrandbits(64) | TOP_BIT
    kind = rng.randrange(3)
    if kind == 0:
        significand &= ~((1 << rng.randrange(64)) - 1)
    elif kind == 1:
        significand = (1 << 64) - 1 - rng.randrange(1024)
    choice = rng.randrange(5 if near_ends else 2)
    if choice == 0:
        exponent = rng.randrange(-100, 100)
    elif choice == 1:
        exponent = rng.randrange(SMALLEST_NORMAL_EXPONENT, LARGEST_EXPONENT + 1)
    elif choice == 2:
        exponent = LARGEST_EXPONENT - rng.randrange(80)
    elif choice == 3:
        exponent = SMALLEST_NORMAL_EXPONENT + rng.randrange(80)
    else:
        bits = 1 + rng.randrange(63)
        significand &= ~((1 << (64 - bits)) - 1)
        exponent = SMALLEST_NORMAL_EXPONENT - (64 - bits)
    return ExtendedReal(rng.randrange(2), significand, exponent)


def run_driver(driver, lines, timeout=None):
    """Feeds the lines to the driver, returns its output lines. `driver` is a
    command line: the program, after an emulator where it needs one. With a
    timeout (seconds), a driver that has not answered every line by then is a
    failure: an evaluation that never ends is a fault like a wrong one."""
    import shlex
    import subprocess

    try:
        result = subprocess.run(shlex.split(driver), input="\n".join(lines) + "\n", capture_output=True, text=True,
                                check=False, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise SystemExit("driver did not answer %d requests within %d s (the first: %s)" % (len(lines), timeout, lines[0]))
    if result.returncode != 0:
        raise SystemExit("driver failed (status %d): %s" % (result.returncode, result.stderr[-2000:]))
    output = result.stdout.splitlines()
    if len(output) != len(lines):
        raise SystemExit("driver gave %d lines for %d requests" % (len(output), len(lines)))
    return output

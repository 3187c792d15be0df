"""The calculator's whole definition, computed apart from the program: from the
three typed lines to every byte of the redirected output and the exit status.

The arithmetic:
  - an intermediate is a value of the 80-bit extended format: a 64-bit
    significand and its exponent range; every operation between intermediates
    gives the exact result rounded once to it (to nearest, ties to even);
  - every elementary function (ln, log2, 2^x, sine, cosine, arctangent) gives
    its exact value rounded once to that format (from mpmath at a few hundred
    bits, with a margin that settles the rounding);
  - every stored value (lnAbsA, theta, modulus, realPart, imagPart, angle) is
    the intermediate rounded to a double, ties to even, with subnormals; a
    magnitude that rounds beyond the largest double is the step's failure;
  - the constants pi and pi × log2 e are the exact values rounded to 64 bits;
  - the quadrant additions are additions of doubles (Python's floats).

The steps, with R the rounding to 64 bits and D the store as a double:
  lnAbsA  = D(ln |a|)                     a = 0: error 5 (the logarithm)
  theta   = D(R(lnAbsA × c))              beyond the doubles: error 6
  modulus = D(2^x), x = R(b × log2 |a|), for a < 0 x = R(x − R(c × π log2 e)):
            e^(−cπ) folded into the power  beyond the doubles: error 6
  |theta| > 2^31: error 5 at the cosine, after the echo line
  C, S    = cos theta, sin theta; for a < 0 turned by bπ: b reduced modulo 2
            (exactly) to a multiple q of 1/2 plus f, the quarter turns exact,
            cos and sin of R(f × π), the turn's products and sums each R
  realPart = D(R(C × modulus)), imagPart = D(R(S × modulus))
  angle   = half pi where |C| < 5E−16, else D(atan(R(S / C))); then the eight
            quadrant steps in doubles, and a point of the first or fourth
            quadrant that they leave at exactly ±pi keeps its arctangent.

All exact values are Fractions. Nothing is taken from the program: the
arithmetic, the number parse and the number text are worked from their rules.
"""

from fractions import Fraction
import math

try:
    import mpmath
except ImportError:  # pragma: no cover - reported by the scripts that use this
    mpmath = None

# ---------------------------------------------------------------------------
# Binary formats and their rounding


class Format:
    def __init__(self, name, precision, smallest_quantum, overflow):
        self.name = name
        self.precision = precision
        self.smallest_quantum = smallest_quantum  # exponent of the smallest subnormal
        self.overflow = overflow  # magnitudes that round to this or beyond overflow


EXTENDED = Format("extended", 64, -16445, Fraction(2) ** 16384)
DOUBLE = Format("double", 53, -1074, Fraction(2) ** 1024)


class FormatOverflow(ArithmeticError):
    pass


def floor_log2(x):
    """⌊log2 x⌋ of a positive Fraction."""
    n, d = x.numerator, x.denominator
    e = n.bit_length() - d.bit_length()
    if (n << max(0, -e)) < (d << max(0, e)):
        e -= 1
    return e


def round_to(fmt, x):
    """x rounded once to the format, to nearest with ties to even."""
    x = Fraction(x)
    if x == 0:
        return Fraction(0)
    magnitude = abs(x)
    quantum = max(floor_log2(magnitude) - fmt.precision + 1, fmt.smallest_quantum)
    n, d = magnitude.numerator, magnitude.denominator
    if quantum >= 0:
        d <<= quantum
    else:
        n <<= -quantum
    units, rest = divmod(n, d)
    if 2 * rest > d or (2 * rest == d and units & 1):
        units += 1
    rounded = Fraction(units) * Fraction(2) ** quantum
    if rounded >= fmt.overflow:
        raise FormatOverflow(fmt.name)
    return -rounded if x < 0 else rounded


def ext(x):
    return round_to(EXTENDED, x)


def to_double(x):
    """The stored double of an intermediate; FormatOverflow beyond the doubles."""
    return float(round_to(DOUBLE, x))  # exact: the rounded value is a double


def extended_unit(x):
    """The unit in the last place of the extended value x (nonzero, normal)."""
    return Fraction(2) ** (floor_log2(abs(x)) - 63)


# ---------------------------------------------------------------------------
# Correctly rounded elementary functions


def _mpf_of(x, precision):
    """A dyadic Fraction as an mpmath number, exactly."""
    d = x.denominator
    assert d & (d - 1) == 0, "only binary fractions reach the functions"
    with mpmath.workprec(max(precision, x.numerator.bit_length() + 8)):
        return mpmath.ldexp(mpmath.mpf(x.numerator), -(d.bit_length() - 1))


def _fraction_of(y):
    sign, mantissa, exponent, _ = y._mpf_
    value = Fraction(int(mantissa)) * Fraction(2) ** exponent
    return -value if sign else value


def _exp2(x):
    """2^x for an mpf x: the integer part exactly, the fraction through exp."""
    whole = mpmath.floor(x)
    return mpmath.ldexp(mpmath.exp((x - whole) * mpmath.ln2), int(whole))


FUNCTIONS = {
    "ln": lambda x: mpmath.log(x),
    "log2": lambda x: mpmath.log(x) / mpmath.ln2,
    "exp2": _exp2,
    "cos": lambda x: mpmath.cos(x),
    "sin": lambda x: mpmath.sin(x),
    "atan": lambda x: mpmath.atan(x),
}


def exact_value(function, x, precision):
    """function(x) at the given working precision, as a Fraction."""
    argument = _mpf_of(x, precision)
    with mpmath.workprec(precision):
        return _fraction_of(FUNCTIONS[function](argument))


def correctly_rounded(function, x):
    """function(x) rounded once to the extended format. The value is taken at
    two working precisions, each with a margin of 2^8 of its units; the result
    stands when both margins round to one and the same value."""
    for precision in (256, 640, 1600, 4000):
        results = set()
        for p in (precision, precision + 96):
            y = exact_value(function, x, p)
            if y == 0:
                results.add(Fraction(0))
                continue
            margin = abs(y) / Fraction(2) ** (p - 8)
            results.add(ext(y - margin))
            results.add(ext(y + margin))
        if len(results) == 1:
            return results.pop()
    raise ArithmeticError(f"{function}({x}) lies too near a rounding boundary")


def exact_constant(expression):
    with mpmath.workprec(600):
        return _fraction_of(expression())


# ---------------------------------------------------------------------------
# The calculator's constants

PI = math.pi  # the double 400921FB54442D18
HALF_PI = math.pi / 2  # 3FF921FB54442D18
COSINE_TREATED_AS_ZERO = Fraction(5e-16)  # the double 3CC203AF9EE75616
LARGEST_COSINE_ARGUMENT = Fraction(2) ** 31

if mpmath is not None:
    PI_EXTENDED = ext(exact_constant(lambda: mpmath.pi))
    PI_TIMES_LOG2E_EXTENDED = ext(exact_constant(lambda: mpmath.pi / mpmath.ln2))
    assert PI_EXTENDED == Fraction(0xC90FDAA22168C235, 2**62)

# ---------------------------------------------------------------------------
# The steps


class Failure:
    """A step that cannot give a result: the error and where."""

    def __init__(self, step, values):
        self.step = step  # "logarithm", "thetaProduct", "power" or "cosine"
        self.values = values


class Answer:
    def __init__(self, values):
        self.values = values  # lnAbsA, theta, modulus, realPart, imagPart, angle


class Evaluation:
    """One walk through the steps. `adjust(name, value)` may replace each
    function result (the diagnosis moves one by a unit), and `mend_angle`
    false leaves out the mended angle; `calls` records every function call as
    (name, function, argument, result)."""

    def __init__(self, adjust=None, mend_angle=True):
        self.adjust = adjust
        self.mend_angle = mend_angle
        self.calls = []
        self.intermediates = {}  # theta and modulus before they are stored

    def function(self, name, function, argument):
        result = correctly_rounded(function, argument)
        if self.adjust is not None:
            result = self.adjust(name, result)
        self.calls.append((name, function, argument, result))
        return result

    def power_of_two(self, exponent):
        """2^exponent rounded to the extended format. From 2^1025 on it
        overflows as a double whatever its rounding, and below 2^−1100 it
        becomes 0 as a double; neither needs the function."""
        if exponent >= 1025:
            raise FormatOverflow("double")
        if exponent < -1100:
            return Fraction(0)
        return self.function("exp2", "exp2", exponent)

    def half_turns(self, b):
        """cos(bπ) and sin(bπ): b reduced modulo 2 exactly (fmod), then to the
        nearest multiple q of 1/2 (halves away from zero), f = s − q/2 left
        over; the quarter turns exact, cos and sin of f × pi (one rounding
        of the product with the 64-bit pi)."""
        r = math.fmod(b, 2.0)
        s = abs(r)
        q = math.floor(Fraction(s) * 2 + Fraction(1, 2))
        f = s - q / 2
        assert Fraction(f) == Fraction(s) - Fraction(q, 2)
        f_pi = ext(Fraction(f) * PI_EXTENDED)
        cos_f = self.function("turn cos", "cos", f_pi)
        sin_f = self.function("turn sin", "sin", f_pi)
        turn = [(cos_f, sin_f), (-sin_f, cos_f), (-cos_f, -sin_f), (sin_f, -cos_f)][q % 4]
        if r < 0:
            turn = (turn[0], -turn[1])
        return turn

    def run(self, a, b, c):
        values = {}
        A, B, C = Fraction(a), Fraction(b), Fraction(c)
        magnitude = abs(A)
        if magnitude == 0:
            return Failure("logarithm", values)
        values["lnAbsA"] = to_double(self.function("ln", "ln", magnitude))

        self.intermediates["theta"] = ext(Fraction(values["lnAbsA"]) * C)
        try:
            values["theta"] = to_double(self.intermediates["theta"])
        except FormatOverflow:
            return Failure("thetaProduct", values)

        exponent = ext(B * self.function("log2", "log2", magnitude))
        if a < 0:
            exponent = ext(exponent - ext(C * PI_TIMES_LOG2E_EXTENDED))
        try:
            self.intermediates["modulus"] = self.power_of_two(exponent)
            values["modulus"] = to_double(self.intermediates["modulus"])
        except FormatOverflow:
            return Failure("power", values)

        theta = Fraction(values["theta"])
        if abs(theta) > LARGEST_COSINE_ARGUMENT:
            return Failure("cosine", values)
        cosine = self.function("cos", "cos", theta)
        sine = self.function("sin", "sin", theta)
        if a < 0:
            turn_cos, turn_sin = self.half_turns(b)
            if turn_sin == 0:
                cosine, sine = ext(cosine * turn_cos), ext(sine * turn_cos)
            elif turn_cos == 0:
                cosine, sine = -ext(sine * turn_sin), ext(cosine * turn_sin)
            else:
                cosine, sine = (ext(ext(cosine * turn_cos) - ext(sine * turn_sin)),
                                ext(ext(sine * turn_cos) + ext(cosine * turn_sin)))
        modulus = Fraction(values["modulus"])
        re = values["realPart"] = to_double(ext(cosine * modulus))
        im = values["imagPart"] = to_double(ext(sine * modulus))

        if abs(cosine) < COSINE_TREATED_AS_ZERO:
            angle = HALF_PI
        else:
            angle = to_double(self.function("atan", "atan", ext(sine / cosine)))
        arctangent = angle
        if re < 0 and im < 0:
            angle = -PI + angle
        if angle < -PI:
            angle = angle + PI
        if re < 0 and im >= 0:
            angle = PI + angle
        if angle > PI:
            angle = angle + -PI
        if re >= 0 and im < 0:
            angle = -PI + angle
        if angle < -PI:
            angle = angle + PI
        if re > 0 and im > 0:
            angle = PI + angle
        if angle > PI:
            angle = angle + -PI
        # A first- or fourth-quadrant point whose round trip past ±pi left it
        # at ±pi keeps its arctangent.
        if self.mend_angle and ((re > 0 and im > 0) or (re >= 0 and im < 0)) and abs(angle) == PI:
            angle = arctangent
        values["angle"] = angle
        return Answer(values)


def evaluate(a, b, c, adjust=None, mend_angle=True):
    evaluation = Evaluation(adjust, mend_angle)
    return evaluation.run(a, b, c), evaluation


# ---------------------------------------------------------------------------
# Powers of ten, the number parse and the number text


_powers_of_ten = {}


def power_of_ten(n):
    """The extended value nearest to 10^n."""
    if n not in _powers_of_ten:
        _powers_of_ten[n] = ext(Fraction(10) ** n)
    return _powers_of_ten[n]


LARGEST_DOUBLE = Fraction((2**53 - 1) * 2**971)


def parse_decimal(text):
    """The double that the number parse gives for a plain decimal text
    ([-]digits[.digits][E[sign]digits]); None for an overflow refusal."""
    negative = text.startswith("-")
    body = text.lstrip("+-")
    mantissa, _, exponent_text = body.upper().partition("E")
    before, _, after = mantissa.partition(".")
    digits = before + after
    written_exponent = int(exponent_text) if exponent_text not in ("", "+", "-") else 0
    written_exponent = max(-32767, min(32767, written_exponent))
    stripped = digits.lstrip("0")
    if not stripped:
        return 0.0
    leading_zeros = len(digits) - len(stripped)
    m = int((stripped[:18]).ljust(18, "0"))
    e = written_exponent + len(before) - leading_zeros - 18
    e = max(-346, min(314, e))
    x = Fraction(m)
    for place in range(3):
        digit = (abs(e) >> (3 * place)) & 7
        if digit:
            x = ext(x * power_of_ten(digit * 8**place if e > 0 else -digit * 8**place))
    if x >= LARGEST_DOUBLE:
        return None
    value = to_double(x)
    return -value if negative else value


BIAS = Fraction(922, 2**64)  # just under half a unit of the 16th digit
TENTH = ext(Fraction(1, 10))  # significand CCCCCCCCCCCCCCCD


def sixteen_digits(value):
    """The 16-digit integer and the decimal exponent e of a finite nonzero
    double's magnitude, by the five steps of the digit string."""
    x = abs(Fraction(value))
    top = floor_log2(x)
    biased = top + 16383  # x = m × 2^(E − 16383), 1 ≤ m < 2
    significand = x / Fraction(2) ** top  # m
    top_bits = math.floor(significand * 128)  # B: 128 to 255
    k = (19728 * biased + 77 * (biased // 256) + 154 * top_bits - 323162868) // 65536
    f = x
    if k != 0:
        for place in range(3):
            digit = (abs(k) >> (3 * place)) & 7
            if digit:
                weight = digit * 8**place
                f = ext(f * power_of_ten(-weight if k > 0 else weight))
    if f >= 1 - BIAS:
        k += 1
        f = ext(f * TENTH)
    g = f + BIAS
    digits = math.floor(g * 10**16)
    assert 10**15 <= digits < 10**16, (value, digits)
    return digits, k


def number_text(value):
    """The sign position and the body."""
    if math.isinf(value):
        return ("-" if value < 0 else " ") + "1.#INF"
    if value == 0:
        return " 0"
    sign = "-" if value < 0 else " "
    digits, e = sixteen_digits(value)
    d = str(digits).rstrip("0")
    n = len(d)
    if e > 16 or n - e > 16:
        body = d[0] + ("." + d[1:] if n > 1 else "") + "D" + ("+" if e - 1 >= 0 else "-") + "%02d" % abs(e - 1)
    elif e <= 0:
        body = "." + "0" * -e + d
    elif e >= n:
        body = d + "0" * (e - n)
    else:
        body = d[:e] + "." + d[e:]
    return sign + body


# ---------------------------------------------------------------------------
# The redirected run

TITLE = "Calculate a^(b,c) to polar and rectangular coordinates"
LINE_WIDTH = 80
FAILURES = {
    "logarithm": ("Illegal function call", "0D8C:00A1"),
    "thetaProduct": ("Overflow", "0D8C:00B0"),
    "power": ("Overflow", "0D8C:00C6"),
    "cosine": ("Illegal function call", "0D8C:014B"),
}


class Stream:
    """Redirected output: items that abut, the fit rule, CR LF line ends."""

    def __init__(self):
        self.text = []
        self.column = 1

    def put(self, characters):
        self.text.append(characters)
        self.column += len(characters)

    def item(self, characters):
        used = self.column - 1
        if used != 0 and used + len(characters) > LINE_WIDTH:
            self.end_line()
        self.put(characters)

    def end_line(self):
        self.text.append("\r\n")
        self.column = 1

    def text_line(self, characters):
        self.item(characters)
        self.end_line()

    def number(self, value):
        self.item(number_text(value) + " ")


def redirected_run(a_text, b_text, c_text, adjust=None, mend_angle=True):
    """What the program writes, and its exit status, for the three typed lines
    (plain decimal texts, each ended by a carriage return, then the input's
    end). Also the typed doubles, the outcome (the stored values or the
    failure) and the evaluation with its function calls. `adjust` and
    `mend_angle` are those of Evaluation, for the diagnosis of a difference."""
    out = Stream()
    out.text_line(TITLE)
    typed = []
    for prompt, line in (("a", a_text), ("b", b_text), ("c", c_text)):
        out.item(prompt + "? ")
        out.put(line)
        out.end_line()
        value = parse_decimal(line)
        assert value is not None, "the inputs are chosen to be read"
        typed.append(value)
    outcome, evaluation = evaluate(*typed, adjust=adjust, mend_angle=mend_angle)
    if isinstance(outcome, Failure) and outcome.step != "cosine":
        return "".join(out.text) + failure_report(outcome.step), 1, typed, outcome, evaluation
    out.item("a=")
    out.number(typed[0])
    out.item(" b=")
    out.number(typed[1])
    out.item(" c=")
    out.number(typed[2])
    out.end_line()
    if isinstance(outcome, Failure):
        return "".join(out.text) + failure_report(outcome.step), 1, typed, outcome, evaluation
    v = outcome.values
    out.text_line("answer in polar coordinates")
    out.item("(")
    out.number(v["modulus"])
    out.item("angle")
    out.number(v["angle"])
    out.text_line(")")
    out.text_line("answer in rectangular coordinates")
    out.item("(")
    out.number(v["realPart"])
    out.item(",")
    out.number(v["imagPart"])
    out.text_line(")")
    out.text_line("")
    out.text_line("PRESS ANY KEY TO CONTINUE")
    return "".join(out.text), 0, typed, outcome, evaluation


def failure_report(step):
    message, place = FAILURES[step]
    return "\r\n" + message + " in module VANTRELO at address " + place + "\r\n"

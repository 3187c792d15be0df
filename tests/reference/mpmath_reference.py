"""The elementary functions' exact values correctly rounded to the 80-bit
format, from mpmath at a few hundred bits: the value is computed at a working
precision and rounded; if the rounding could change within mpmath's error
(taken as 256 units of the working precision, far above what it makes), the
precision is doubled, until the rounding is certain."""

import sys

try:
    import mpmath
    from mpmath import mp, mpf
except ImportError:
    sys.exit("mpmath is missing: install python3-mpmath (apt-get install python3-mpmath), "
             "or point VANTRELO_REFERENCE_PYTHON at a Python that has it")

from extended_format import ExtendedReal, round_exact

FIRST_PRECISION = 256
MARGIN_UNITS = 256

FUNCTIONS = {
    "ln": lambda x: mpmath.log(x),
    "log2": lambda x: mpmath.log(x) / mpmath.ln2,
    "exp2": lambda x: mpmath.power(2, x),
    "sin": lambda x: mpmath.sin(x),
    "cos": lambda x: mpmath.cos(x),
    "atan": lambda x: mpmath.atan(x),
}


def to_mpf(x):
    """The exact value of a finite format value."""
    n, e = x.scaled()
    value = mpmath.ldexp(mpf(n), e)
    return -value if x.negative else value


def scaled_at_precision(value, precision):
    """(negative, n, e) with value = ±n × 2^e and n of exactly `precision` bits."""
    sign, man, exp, _ = value._mpf_
    n = int(man)
    shift = precision - n.bit_length()
    return bool(sign), n << shift if shift >= 0 else n >> -shift, exp - shift


def reference(function, x, precision=FIRST_PRECISION):
    """(rounded, value) for function at x, the value an mpf close to the exact one."""
    while True:
        with mp.workprec(precision + 20):
            value = FUNCTIONS[function](to_mpf(x))
        if value == 0:
            return ExtendedReal(False, 0, 0), value
        negative, n, e = scaled_at_precision(value, precision)
        low = round_exact(negative, n - MARGIN_UNITS, 1, e)
        high = round_exact(negative, n + MARGIN_UNITS, 1, e)
        if low == high:
            return low, value
        precision *= 2


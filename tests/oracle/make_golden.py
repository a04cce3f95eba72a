#!/usr/bin/env python3
"""Independent oracle for zp5's end-to-end fixtures (a developer tool; the test
suite never runs it).

Given a zp5.ini it computes what a run must produce: the output file's bytes,
the exit status, standard output and standard error.  It shares no code with
the program: numbers are parsed by hand into exact rationals
(fractions.Fraction), the extended-precision arithmetic is modelled by exact
rounding to 64 and 53 significant bits, and the number text comes from
Python's own '%.10g'.

    make_golden.py show  CASE_DIR|zp5.ini    print the predicted result
    make_golden.py write CASE_DIR...         write out, outname, status,
                                             stdout, stderr into each folder
    make_golden.py check CASE_DIR...         compare each folder's expected
                                             files with the prediction

Only the configuration is modelled.  A run is assumed to find zp5.ini
readable and the output file creatable, except for the names the program
refuses by themselves (an empty name, zp5.ini, ./zp5.ini).  Cases whose result
depends on the file system (missing zp5.ini, a directory in the way, links,
/dev/full) are written by hand; `check` then reports a difference, which is
expected for them.

What is modelled:
  - the configuration is read as DOS text: every CR byte is dropped, the first
    Ctrl-Z (0x1A) ends the file, lines are read whole;
  - keys at the very start of a line, case-sensitive: the first "OutFile="
    names the output (one trailing line break removed); "CString=" values are
    copied as they stand; "maxZP5=" (last one wins) and "minZP5=" (the first
    one ends the leader scan) are numbers;
  - numbers: white space, optional sign, upper-case INF/NAN only after an
    explicit sign, 18 significant digits truncated, nearest double; beyond
    the double range but inside the 80-bit extended range -> largest double;
    beyond the extended range -> Overflow stop; a written exponent > 4932 ->
    largest double, < -4932 -> zero; integer digits that alone put the value
    above 10**4932 -> infinity;
  - Increment = dbl(x64(max - min) / 256), FloatZP5 = dbl(x64(Adr*Increment +
    min)), x64 = round half even to 64 significant bits, dbl = round half even
    to the double format (subnormals included), signed zeros as IEEE gives;
  - entry: t = trunc(x) (Domain stop for NaN, x >= 2**63, x < -2**63),
    e = t mod 256, e + 1 (mod 256) when x - e >= 0.5;
  - either end infinite or NaN -> Domain stop before the first row;
  - on a stop everything written before it is in the output file.
"""

import math
import os
import sys
from fractions import Fraction

INI_NAME = b"zp5.ini"
MSG_CANNOT_OPEN_OUT = b"Cannot open output file.\n"
MSG_CHECK = b"Check papametrs K and maxAmpl.\n"
MSG_FPE = b"Floating point error: %s.\nAbnormal program termination\r\n"

SIGNIFICANT_DIGITS = 18
EXPONENT_LIMIT = 4932
EXTENDED_LIMIT = Fraction(2) ** 16384          # first magnitude beyond 80-bit extended
DBL_MAX = float.fromhex("0x1.fffffffffffffp+1023")
TWO63 = 2 ** 63


class Stop(Exception):
    """A floating-point stop: 'Overflow' or 'Domain'."""


# ---------------------------------------------------------------------------
# Exact rounding
# ---------------------------------------------------------------------------

def floor_log2(q):
    """Largest e with 2**e <= q, for a positive Fraction q."""
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    elif Fraction(2) ** (e + 1) <= q:
        e += 1
    return e


def round_half_even(q):
    """Nearest integer to the Fraction q, ties to even."""
    n = math.floor(q)
    rest = q - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return n


def round_to_bits(q, bits, min_exp=None):
    """q rounded half-even to `bits` significant bits; with min_exp, the last
    kept bit is never below 2**min_exp (gradual underflow)."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    quantum = floor_log2(a) - (bits - 1)
    if min_exp is not None and quantum < min_exp:
        quantum = min_exp
    scale = Fraction(2) ** quantum
    return sign * round_half_even(a / scale) * scale


def x64(q):
    """Round to the 80-bit extended format's 64-bit significand."""
    return round_to_bits(q, 64)


def to_double(q, sign_if_zero):
    """Round an exact Fraction to a Python float (IEEE double), half-even,
    subnormals included.  A zero result takes the sign `sign_if_zero` (+1/-1)."""
    r = round_to_bits(q, 53, min_exp=-1074)
    if r == 0:
        return math.copysign(0.0, sign_if_zero if q == 0 else (1 if q > 0 else -1))
    if abs(r) >= Fraction(2) ** 1024:
        raise Stop("Overflow")
    # r has at most 53 significant bits and is a multiple of 2**-1074, so
    # both conversions below are exact
    if r.denominator == 1:
        return float(r.numerator)
    return math.ldexp(float(r.numerator), -(r.denominator.bit_length() - 1))


def sign_of(x):
    return -1 if math.copysign(1.0, x) < 0 else 1


def exact_sum(a_exact, a_sign, b):
    """IEEE sign rule for an exact sum a + b, b a double: returns (value, sign
    of a zero result)."""
    s = a_exact + Fraction(b)
    if s == 0:
        zero_sign = -1 if (a_exact == 0 and a_sign < 0 and b == 0 and sign_of(b) < 0) else 1
        return s, zero_sign
    return s, (1 if s > 0 else -1)


# ---------------------------------------------------------------------------
# Number parsing
# ---------------------------------------------------------------------------

WHITE = b" \t\n\v\f\r"


def parse_number(value):
    """A configuration value (bytes) -> float."""
    i, n = 0, len(value)
    while i < n and value[i] in WHITE:
        i += 1
    sign, explicit = 1, False
    if i < n and value[i:i + 1] in (b"+", b"-"):
        sign = -1 if value[i:i + 1] == b"-" else 1
        explicit = True
        i += 1
    if explicit and value[i:i + 3] in (b"INF", b"NAN"):
        word = value[i:i + 3]
        return math.copysign(math.inf if word == b"INF" else math.nan, sign)

    int_digits = frac_digits = b""
    while i < n and value[i:i + 1].isdigit():
        int_digits += value[i:i + 1]
        i += 1
    if i < n and value[i:i + 1] == b".":
        j = i + 1
        while j < n and value[j:j + 1].isdigit():
            frac_digits += value[j:j + 1]
            j += 1
        if int_digits or frac_digits:
            i = j
    if not int_digits and not frac_digits:
        return math.copysign(0.0, sign)

    exponent = 0
    if i < n and value[i:i + 1] in (b"e", b"E"):
        j = i + 1
        esign = 1
        if j < n and value[j:j + 1] in (b"+", b"-"):
            esign = -1 if value[j:j + 1] == b"-" else 1
            j += 1
        k = j
        while k < n and value[k:k + 1].isdigit():
            k += 1
        if k > j:
            exponent = esign * int(value[j:k])

    digits = (int_digits + frac_digits).lstrip(b"0")
    if not digits:
        return math.copysign(0.0, sign)
    if exponent > EXPONENT_LIMIT:
        return math.copysign(DBL_MAX, sign)
    if exponent < -EXPONENT_LIMIT:
        return math.copysign(0.0, sign)
    int_sig = len(int_digits.lstrip(b"0"))
    if int_sig - 1 + exponent > EXPONENT_LIMIT:
        if exponent != 0:
            raise ValueError("not modelled: integer digits and exponent together pass 10**4932")
        return math.copysign(math.inf, sign)

    scale = exponent - len(frac_digits)
    if len(digits) > SIGNIFICANT_DIGITS:
        scale += len(digits) - SIGNIFICANT_DIGITS
        digits = digits[:SIGNIFICANT_DIGITS]
    q = Fraction(int(digits)) * Fraction(10) ** scale
    if x64(q) >= EXTENDED_LIMIT:
        raise Stop("Overflow")
    r = round_to_bits(q, 53, min_exp=-1074)
    if r >= Fraction(2) ** 1024:
        return math.copysign(DBL_MAX, sign)
    return math.copysign(to_double(q, 1), sign)


# ---------------------------------------------------------------------------
# Number text and rows
# ---------------------------------------------------------------------------

def fmt(x):
    """The 10-digit general format with +INF/-INF/+NAN/-NAN."""
    if math.isinf(x):
        return b"+INF" if x > 0 else b"-INF"
    if math.isnan(x):
        return b"-NAN" if sign_of(x) < 0 else b"+NAN"
    return (b"%.10g" % x)


def entry(x):
    if math.isnan(x) or x >= TWO63 or x < -TWO63:
        raise Stop("Domain")
    t = math.trunc(Fraction(x))
    e = t % 256
    if Fraction(x) - e >= Fraction(1, 2):
        e = (e + 1) % 256
    return e


def rows(max_zp5, min_zp5, out):
    """Append the 256 rows to the bytearray `out` (raises Stop midway)."""
    if not (math.isfinite(max_zp5) and math.isfinite(min_zp5)):
        raise Stop("Domain")
    diff, diff_zero_sign = exact_sum(Fraction(max_zp5), sign_of(max_zp5), -min_zp5)
    diff = x64(diff)
    increment = to_double(diff / 256, diff_zero_sign)
    for adr in range(256):
        prod = adr * Fraction(increment)               # exact: 8 x 53 bits
        s, zero_sign = exact_sum(prod, sign_of(increment), min_zp5)
        float_zp5 = to_double(x64(s), zero_sign)
        int_zp5 = entry(float_zp5)
        out += b"   %d" % int_zp5
        if adr != 255:
            out += b","
        out += b"\t/* " + fmt(float_zp5) + b"\t*/\n"


# ---------------------------------------------------------------------------
# A whole run
# ---------------------------------------------------------------------------

def dos_lines(data):
    """The configuration as the program sees it: CR dropped, Ctrl-Z ends it,
    split into lines that keep their line break."""
    data = data.replace(b"\r", b"")
    cut = data.find(b"\x1a")
    if cut >= 0:
        data = data[:cut]
    return data.splitlines(keepends=True) if data else []


def refused_name(name):
    if name == b"":
        return True
    return os.path.normpath(name) == INI_NAME


def run(ini):
    """ini bytes -> dict(status, stdout, stderr, out, outname)."""
    result = dict(status=0, stdout=b"", stderr=b"", out=None, outname=None)
    lines = dos_lines(ini)

    name = None
    for line in lines:
        if line.startswith(b"OutFile="):
            name = line[8:]
            if name.endswith(b"\n"):
                name = name[:-1]
            break
    if name is None:
        result["status"] = 1
        return result
    if refused_name(name):
        result.update(status=2, stderr=MSG_CANNOT_OPEN_OUT)
        return result

    out = bytearray()
    result["outname"] = name
    max_zp5, min_zp5 = 0.0, None
    rest = []
    try:
        for k, line in enumerate(lines):
            if line.startswith(b"CString="):
                out += line[8:]
            elif line.startswith(b"maxZP5="):
                max_zp5 = parse_number(line[7:])
            elif line.startswith(b"minZP5="):
                min_zp5 = parse_number(line[7:])
                out += b"/*\tmaxZP5=" + fmt(max_zp5) + b"\n\tminZP5=" + fmt(min_zp5) + b" */\n"
                rest = lines[k + 1:]
                break
        if min_zp5 is None:
            result.update(status=3, stderr=MSG_CHECK, out=bytes(out))
            return result
        rows(max_zp5, min_zp5, out)
    except Stop as stop:
        result.update(status=3, stderr=MSG_FPE % str(stop).encode(), out=bytes(out))
        return result
    for line in rest:
        if line.startswith(b"CString="):
            out += line[8:]
    result["out"] = bytes(out)
    return result


# ---------------------------------------------------------------------------
# Command line
# ---------------------------------------------------------------------------

def ini_path(arg):
    return os.path.join(arg, "zp5.ini") if os.path.isdir(arg) else arg


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def expected_files(res):
    files = {"status": b"%d\n" % res["status"], "stdout": res["stdout"], "stderr": res["stderr"]}
    if res["out"] is not None:
        files["out"] = res["out"]
        files["outname"] = res["outname"]
    return files


def main(argv):
    if len(argv) < 3 or argv[1] not in ("show", "write", "check"):
        print(__doc__)
        return 2
    mode, failures = argv[1], 0
    for arg in argv[2:]:
        res = run(read(ini_path(arg)) or b"")
        files = expected_files(res)
        if mode == "show":
            for key in ("status", "stdout", "stderr", "outname"):
                print("%s: %r" % (key, files.get(key)))
            sys.stdout.flush()
            if "out" in files:
                sys.stdout.buffer.write(files["out"])
        elif mode == "write":
            for key in ("out", "outname"):
                if key not in files and os.path.exists(os.path.join(arg, key)):
                    os.remove(os.path.join(arg, key))
            for key, data in files.items():
                with open(os.path.join(arg, key), "wb") as f:
                    f.write(data)
            print("wrote %s" % arg)
        else:
            diffs = []
            for key in ("status", "stdout", "stderr", "out", "outname"):
                have = read(os.path.join(arg, key))
                if key in ("stdout", "stderr") and have is None:
                    have = b""
                want = files.get(key)
                if key == "status":
                    have = have.strip() if have else have
                    want = want.strip()
                if key == "outname" and have is not None:
                    have = have.rstrip(b"\r\n")
                if have != want:
                    diffs.append(key)
            failures += bool(diffs)
            print("%-40s %s" % (os.path.basename(os.path.normpath(arg)),
                                "ok" if not diffs else "DIFF " + " ".join(diffs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

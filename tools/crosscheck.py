#!/usr/bin/env python3
"""Independent evaluation of one day of disdrometer minute records.

Computes, from a raw minute file, the six result files and the console text
that dsdeval writes for it, with its own implementation of the arithmetic,
so that dsdeval's output can be checked against a second computation.

    crosscheck.py RAW.dsd OUTDIR           write the six files and console.txt
    crosscheck.py RAW.dsd --compare DIR    compare with dsdeval's files in DIR
                                           (and with DIR/console.txt, its
                                           standard output, when present)

Every real is IEEE single precision: after each +, -, *, / and square root
the double result is rounded to single precision (for these operations that
double rounding gives the correctly rounded single result). exp, log, log10
and pow are computed in double and rounded to single precision, which is
the correctly rounded value; with --libm the C library's single-precision
functions are called instead, to tell rounding differences of those
functions from real faults. Only the standard library is used.
"""

import argparse
import math
import os
import re
import struct
import sys

# ---------------------------------------------------------------------------
# Single-precision arithmetic.

_F32 = struct.Struct("<f")
_pack = _F32.pack
_unpack = _F32.unpack
INF = float("inf")
NAN = float("nan")
INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def f(x):
    """x rounded to the nearest single-precision value (ties to even)."""
    try:
        return _unpack(_pack(x))[0]
    except OverflowError:
        return math.copysign(INF, x)


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def mul(a, b):
    return f(a * b)


def div(a, b):
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return NAN
        sign = math.copysign(1.0, a) * math.copysign(1.0, b)
        return math.copysign(INF, sign)
    return f(a / b)


def sqrtf(x):
    if math.isnan(x) or x < 0.0:
        return NAN
    return f(math.sqrt(x))


def _double_exp(x):
    try:
        return math.exp(x)
    except OverflowError:
        return INF


def _double_log(x, log):
    if math.isnan(x) or x < 0.0:
        return NAN
    if x == 0.0:
        return -INF
    return log(x)


def _double_pow(x, y):
    try:
        return math.pow(x, y)
    except OverflowError:
        odd = float(y).is_integer() and abs(y) < 2**53 and int(y) % 2 == 1
        return -INF if (x < 0.0 and odd) else INF
    except ValueError:
        # Zero to a negative power, or a negative base to a non-integer power.
        if x == 0.0 and y < 0.0:
            odd = float(y).is_integer() and int(y) % 2 == 1
            return math.copysign(INF, x) if odd else INF
        return NAN


class Math:
    """exp, log, log10 and pow in single precision."""

    def __init__(self, use_libm):
        self.libm = None
        if use_libm:
            import ctypes
            import ctypes.util

            name = ctypes.util.find_library("m")
            self.libm = ctypes.CDLL(name)
            for fn in ("expf", "logf", "log10f"):
                getattr(self.libm, fn).restype = ctypes.c_float
                getattr(self.libm, fn).argtypes = [ctypes.c_float]
            self.libm.powf.restype = ctypes.c_float
            self.libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]

    def exp(self, x):
        if self.libm:
            return self.libm.expf(x)
        return f(_double_exp(x))

    def log(self, x):
        if self.libm:
            return self.libm.logf(x)
        return f(_double_log(x, math.log))

    def log10(self, x):
        if self.libm:
            return self.libm.log10f(x)
        return f(_double_log(x, math.log10))

    def pow(self, x, y):
        if self.libm:
            return self.libm.powf(x, y)
        return f(_double_pow(x, y))


def c(decimal):
    """A float literal: the single-precision value of a decimal constant."""
    return f(float(decimal))


def real(n):
    """An integer converted to single precision."""
    return f(float(n))


def wrap(n):
    """Integer arithmetic modulo 2^32, as a 32-bit signed value."""
    return ((n + 2**31) % 2**32) - 2**31


def saturate(n):
    return max(INT32_MIN, min(INT32_MAX, n))


def to_int(x):
    """Real to integer, cut toward zero, saturating; NaN gives 0."""
    if math.isnan(x):
        return 0
    if math.isinf(x):
        return INT32_MAX if x > 0 else INT32_MIN
    return saturate(int(x))


def round_int(x):
    """Real to the nearest integer, halves away from zero, saturating."""
    if math.isnan(x):
        return 0
    if math.isinf(x):
        return INT32_MAX if x > 0 else INT32_MIN
    r = math.floor(abs(x) + 0.5)  # exact in double for single values
    return saturate(int(-r if x < 0 else r))


def cdiv(a, b):
    """Integer quotient cut toward zero, and the remainder that goes with it."""
    q = abs(a) // abs(b)
    if (a < 0) != (b < 0):
        q = -q
    return q, a - q * b


# ---------------------------------------------------------------------------
# Class tables.

NOMINAL_BOUNDARIES = [0.4, 0.56, 0.72, 0.8, 0.9, 0.97, 1.11, 1.31, 1.5, 1.67, 1.81,
                      2.1, 2.42, 2.68, 3.03, 3.28, 3.69, 4.11, 4.47, 4.92, 5.52]


class Tables:
    """Lists are 1-based: index 0 is unused."""

    def __init__(self, m):
        dg = [0.0] + [c(v) for v in NOMINAL_BOUNDARIES]
        for i in range(1, 21):
            dg[i] = mul(dg[i], c(0.84))
        self.tint = c(60.0)
        self.area = c(0.005)
        self.dm = [0.0] * 21
        self.dm3 = [0.0] * 21
        self.dm6 = [0.0] * 21
        self.dwidth = [0.0] * 21
        self.vel = [0.0] * 21
        self.rdwvel = [0.0] * 21
        for i in range(1, 21):
            dm = mul(add(dg[i], dg[i + 1]), c(0.5))
            self.dm[i] = dm
            self.dm3[i] = mul(mul(dm, dm), dm)
            self.dm6[i] = mul(self.dm3[i], self.dm3[i])
            self.dwidth[i] = sub(dg[i + 1], dg[i])
            self.vel[i] = sub(c(9.65), mul(c(10.3), m.exp(-mul(dm, c(0.6)))))
            divisor = mul(mul(mul(self.dwidth[i], self.vel[i]), self.area), self.tint)
            self.rdwvel[i] = div(c(1.0), divisor)
        self.smk = [[0.0] * 21 for _ in range(21)]
        for i in range(1, 21):
            tmk = mul(self.dm[i], c(0.85))
            for j in range(1, 21):
                if self.dm[j] < tmk:
                    self.smk[i][j] = 0.0
                else:
                    divisor = mul(add(self.dm[i], c(-0.25)), c(0.85))
                    self.smk[i][j] = m.log(div(self.dm[j], divisor))


# ---------------------------------------------------------------------------
# Input phase: header, minute lines, minute record correction.

MONTHS = [b"Jan", b"Feb", b"Mae", b"Apr", b"Mai", b"Jun", b"Jul", b"Aug", b"Sep",
          b"Okt", b"Nov", b"Dez"]
INTEGER = re.compile(rb"[+-]?[0-9]+\Z")


class Day:
    def __init__(self):
        self.itag = 0
        self.monat = 0
        self.jahr = 0
        self.ntropf = [0] * 1440
        self.nktropf = [0] * 1440
        self.ombro = [0.0] * 1440
        self.spekt = [[0.0] * 21 for _ in range(1440)]
        self.console = []  # lines of the input phase, without line ends
        self.warnings = 0


def text120(line):
    return line[:120].ljust(120, b" ")


def date_number(columns):
    """A day or year field of the date line; anything but an integer is 0."""
    field = columns.strip(b" ")
    if not field:
        return 0, True
    if INTEGER.match(field):
        return int(field), True
    return 0, False


def read_date(day, line):
    text = text120(line)
    cr = text.find(b"\r")
    if cr >= 0:
        text = text[:cr].ljust(120, b" ")
    day.itag, ok_day = date_number(text[38:40])
    day.jahr, ok_year = date_number(text[47:51])
    day.warnings += (not ok_day) + (not ok_year)
    cmon = text[42:45]
    for number, name in enumerate(MONTHS, start=1):
        if cmon == name:
            day.monat = number
    day.console.append(" Disdrometer data from %d %d %d" % (day.itag, day.monat, day.jahr))


def split_fields(text):
    """The data part of a minute line cut into fields, or None when a field
    is not an integer of 32 bits."""
    cr = text.find(b"\r")
    kept = 118 if cr < 0 else cr  # a carriage return in column 120 keeps 119
    zeile = text[:kept] + b" ;"
    data = zeile[: zeile.index(b";")]
    fields = [field for field in data.split(b" ") if field]
    values = []
    for field in fields:
        if not INTEGER.match(field):
            return None
        value = int(field)
        if value < INT32_MIN or value > INT32_MAX:
            return None
        values.append(value)
    return values


class Corrector:
    def __init__(self, tables, m):
        self.t = tables
        self.m = m
        self.deadtime_scale = div(c(0.035), tables.tint)

    def ombrometer(self, field):
        v = mul(real(field), c(0.1))
        if v > 0.0 and v < c(9.0):
            q = div(v, c(60.0))
            cc = sub(c(0.0171), q)
            d = sub(c(1.8456e-05), mul(cc, c(1.7712e-05)))
            r = sub(sqrtf(d), c(0.004296))
            x = div(r, c(8.856e-06))
            itropf = round_int(x)
            return mul(max(0.0, real(itropf)), c(0.3))
        return v

    def correct(self, day, iread, nr, izeit):
        day.ombro[izeit] = self.ombrometer(iread[5])
        if nr < 7:
            return
        ntot = 0
        for n in iread[7:27]:
            ntot = wrap(ntot + n)
        if ntot < 10:
            return
        itest = wrap(wrap(iread[12] + iread[13]) + iread[14])
        if real(itest) > mul(real(ntot), c(0.7)):
            day.console.append(" %d %d test signal %d %d" % (iread[1], iread[2], itest, ntot))
            return
        aktiv = -mul(real(iread[6]), c(0.01))
        nspek = [0] + iread[7:27]
        counts = [real(n) for n in nspek]
        nkspek = [0] * 21
        nktot = 0
        for i in range(1, 21):
            if nspek[i] <= 1:
                nkspek[i] = nspek[i]
                continue
            row = self.t.smk[i]
            tkorr = 0.0
            for j in range(1, 21):
                # A class without drops adds exactly zero to the sum.
                if nspek[j] != 0:
                    tkorr = add(tkorr, mul(counts[j], row[j]))
            tkorr = self.m.exp(mul(self.deadtime_scale, tkorr))
            nkspek[i] = to_int(mul(counts[i], tkorr))
            nktot = wrap(nktot + nkspek[i])
        slot = day.spekt[izeit]
        for i in range(1, 21):
            slot[i] = mul(mul(aktiv, real(nkspek[i])), self.t.rdwvel[i])
        day.ntropf[izeit] = ntot
        day.nktropf[izeit] = nktot


def read_day(raw, tables, m):
    day = Day()
    lines = raw.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if len(lines) < 3:
        return day
    read_date(day, lines[2])
    corrector = Corrector(tables, m)
    iread = [0] * 31
    izeit = 0
    for line in lines[4:]:
        text = text120(line)
        if text[0] == 0:
            continue
        values = split_fields(text)
        if values is None:
            day.warnings += 1
            continue
        n = len(values)
        if n == 0:
            continue
        kept = values[:30]
        iread[1 : 1 + len(kept)] = kept
        nr = n
        if n in (3, 24):
            for i in range(n, 0, -1):
                iread[i + 2] = iread[i]
            nr = n + 2
            izeit = wrap(izeit + 1)
            iread[1], iread[2] = cdiv(izeit, 60)
        izeit = wrap(wrap(60 * iread[1]) + iread[2])
        if izeit < 0 or izeit > 1439:
            day.warnings += 1
            continue
        corrector.correct(day, iread, nr, izeit)
    return day


# ---------------------------------------------------------------------------
# Fixed-column fields and the result files.

DIAMETER_NOTE = "Calculated with 16% diminished" + " drop diameters"


def fit(text, width):
    return "*" * width if len(text) > width else text.rjust(width)


def integer(n, width):
    return fit("%d" % n, width)


def two_digit(n):
    return fit(("-%02d" % -n) if n < 0 else "%02d" % n, 2)


def fixed(x, width, decimals):
    if math.isnan(x):
        text = "NaN"
    elif math.isinf(x):
        text = "Inf" if x > 0 else "-Inf"
    else:
        text = "%#.*f" % (decimals, x)
    return fit(text, width)


def coefficient(rega, m):
    p = m.pow(c(10.0), rega)
    if math.isnan(p):
        return fit("NaN", 4)
    if math.isinf(p) and p > 0:
        return fit("Inf", 4)
    return integer(round_int(p), 4)


HEADER_LABELS = ["   Date  ", " Time ", "Time (d)", " N_tot", " Nktot", "  Rainr", "  Refl",
                 "    LWC", "    N_0 ", "   D_0", " R_sum", " RR_Omb", " R_s_O"]

# (first column, last column, label) of the fields of the records.
T_FIELDS = [(1, 5, "year"), (6, 7, "month"), (8, 9, "day"), (10, 10, "blank"),
            (11, 12, "hour"), (13, 13, "colon"), (14, 15, "minute"), (16, 23, "Time (d)"),
            (24, 29, "N_tot"), (30, 35, "Nktot"), (36, 42, "Rainr"), (43, 48, "Refl"),
            (49, 55, "LWC"), (56, 63, "N_0"), (64, 69, "D_0"), (70, 75, "R_sum"),
            (76, 82, "RR_Omb"), (83, 88, "R_s_O")]
D_FIELDS = T_FIELDS[:8] + [(16 + 8 * i, 23 + 8 * i, "class %d" % i) for i in range(1, 21)]


def time_columns(day, istd, imin, tzeit):
    return (integer(day.jahr, 5) + two_digit(day.monat) + two_digit(day.itag) + " " +
            two_digit(istd) + ":" + two_digit(imin) + fixed(tzeit, 8, 4))


def summary_block(k, nregen, reratag, reramax, rega, regb, nreg, m):
    return [
        " Number of precip. intervalls:" + integer(nregen, 5) + " (" + integer(k, 2) +
        " min. interv.)",
        " Precipitation sum:" + fixed(reratag, 7, 1) + " mm",
        " Maximum rain rate:" + fixed(reramax, 7, 1) + " mm/h",
        " Z - R relation: Z =" + coefficient(rega, m) + " R^" + fixed(regb, 4, 1) + " (" +
        integer(nreg, 5) + " interv.)",
    ]


def evaluation_pass(day, t, m, k):
    """The three files of one pass (lists of lines) and its console lines."""
    tfile = [DIAMETER_NOTE, "".join(HEADER_LABELS)]
    dfile = [" Drop size distribution N(D) for mean diameters",
             "   Date  " + " Time " + "Time (d)" +
             "".join(fixed(t.dm[i], 5, 2) for i in range(1, 21)),
             DIAMETER_NOTE]
    rk = real(k)
    reratag = reramax = rsumomb = 0.0
    sx = sy = sxx = sxy = 0.0
    nregen = nreg = 0
    for s in range(0, 1440, k):
        jk = s if k == 1 else s + k
        istd, imin = cdiv(jk, 60)
        tzeit = add(real(istd), div(real(imin), c(60.0)))
        ntropfj = nktropfj = 0
        spektj = [0.0] * 21
        rromb = 0.0
        for minute in range(s, s + k):
            ntropfj = wrap(ntropfj + day.ntropf[minute])
            nktropfj = wrap(nktropfj + day.nktropf[minute])
            spekt = day.spekt[minute]
            for i in range(1, 21):
                spektj[i] = add(spektj[i], div(spekt[i], rk))
        for minute in range(s, s + k):
            rromb = add(rromb, div(day.ombro[minute], rk))
        rsumomb = add(rsumomb, mul(div(rromb, c(60.0)), rk))
        if ntropfj <= 0:
            continue
        rlwc = rera = reflin = 0.0
        for i in range(1, 21):
            w = mul(spektj[i], t.dwidth[i])
            rlwc = add(rlwc, mul(mul(w, t.dm3[i]), c(0.5236)))
            rera = add(rera, mul(mul(mul(w, t.vel[i]), t.dm3[i]), c(0.0018849)))
            reflin = add(reflin, mul(w, t.dm6[i]))
        refdbz = mul(m.log10(reflin), c(10.0))
        if rera >= c(1.0):
            nreg = wrap(nreg + 1)
            x = m.log10(rera)
            sx = add(sx, x)
            sy = add(sy, mul(refdbz, c(0.1)))
            sxx = add(sxx, mul(x, x))
            sxy = add(sxy, mul(mul(x, refdbz), c(0.1)))
        nregen = wrap(nregen + 1)
        reratag = add(reratag, div(mul(mul(rera, t.tint), rk), c(3600.0)))
        if rera >= reramax:
            reramax = rera
        ratio = div(rlwc, reflin)
        rnnull = mul(mul(rlwc, c(446.0)), m.pow(ratio, c(1.333333)))
        dnull = mul(m.pow(ratio, c(-0.333333)), c(0.5997))
        stamp = time_columns(day, istd, imin, tzeit)
        tfile.append(stamp + integer(ntropfj, 6) + integer(nktropfj, 6) + fixed(rera, 7, 2) +
                     fixed(refdbz, 6, 1) + fixed(rlwc, 7, 1) + fixed(rnnull, 8, 0) +
                     fixed(dnull, 6, 2) + fixed(reratag, 6, 1) + fixed(rromb, 7, 2) +
                     fixed(rsumomb, 6, 1))
        dfile.append(stamp + "".join(fixed(spektj[i], 8, 1) for i in range(1, 21)))
    if nreg != 0:
        n = real(nreg)
        regb = div(sub(mul(n, sxy), mul(sx, sy)), sub(mul(n, sxx), mul(sx, sx)))
        rega = sub(div(sy, n), div(mul(regb, sx), n))
    else:
        regb = rega = 0.0
    block = summary_block(k, nregen, reratag, reramax, rega, regb, nreg, m)
    return tfile, dfile, block + [DIAMETER_NOTE], [""] + block


# ---------------------------------------------------------------------------
# The run.


def complete_name(typed):
    indsn = typed[:80].ljust(80)
    if ".dsd" not in indsn:
        p = indsn.find(" ")
        if p < 0:
            sys.exit("crosscheck: a typed name of 80 characters cannot be completed")
        indsn = (indsn[:p] + ".dsd")[:80].ljust(80)
    return indsn


def evaluate(raw_path, typed, m):
    """{file name: list of lines}, console.txt included."""
    indsn = complete_name(typed)
    p = indsn.find(".dsd")
    if p < 0 or p > 74:
        sys.exit("crosscheck: no result names for " + indsn.rstrip())
    stem = indsn[:p]
    blank = indsn.find(" ")
    echo = " " + (indsn if blank < 0 else indsn[: blank + 1])
    with open(raw_path, "rb") as raw_file:
        raw = raw_file.read()
    tables = Tables(m)
    day = read_day(raw, tables, m)
    files = {}
    console = [" Eingabedatei ?", echo] + day.console
    for k in (1, 5):
        tfile, dfile, sfile, shown = evaluation_pass(day, tables, m, k)
        files[os.path.basename(stem) + "_c.%02dt" % k] = tfile
        files[os.path.basename(stem) + "_c.%02dd" % k] = dfile
        files[os.path.basename(stem) + "_c.%02ds" % k] = sfile
        console += shown
    files["console.txt"] = console
    return files


def field_names(name, column):
    """Label of the field that holds `column` (1-based) in a record."""
    layout = {"t": T_FIELDS, "d": D_FIELDS}.get(name[-1]) if "_c." in name else None
    for first, last, label in layout or []:
        if first <= column <= last:
            return "%s (cols %d-%d)" % (label, first, last)
    return "col %d" % column


def describe(name, expected, actual):
    width = max(len(expected), len(actual))
    columns = [i + 1 for i in range(width)
               if i >= len(expected) or i >= len(actual) or expected[i] != actual[i]]
    labels = []
    for column in columns:
        label = field_names(name, column)
        if label not in labels:
            labels.append(label)
    return ", ".join(labels)


def compare(files, directory, shown):
    all_equal = True
    for name, expected in files.items():
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            print("%-14s missing in %s" % (name, directory))
            all_equal = name == "console.txt" and all_equal
            continue
        with open(path, "rb") as handle:
            data = handle.read().decode("latin-1")
        want = "".join(line + "\n" for line in expected)
        actual = data.split("\n")
        ends_in_newline = actual[-1] == ""
        if ends_in_newline:
            actual.pop()
        same = sum(1 for a, b in zip(expected, actual) if a == b)
        print("%-14s %6d of %6d lines match (dsdeval has %d lines)" %
              (name, same, len(expected), len(actual)))
        if data == want:
            continue
        all_equal = False
        if not ends_in_newline:
            print("    file does not end in a line break")
        differing = [i for i in range(max(len(expected), len(actual)))
                     if i >= len(expected) or i >= len(actual) or expected[i] != actual[i]]
        for i in differing[:shown]:
            want_line = expected[i] if i < len(expected) else "<no line>"
            got_line = actual[i] if i < len(actual) else "<no line>"
            print("    line %d: %s" % (i + 1, describe(name, want_line, got_line)))
            print("      crosscheck: %r" % want_line)
            print("      dsdeval:    %r" % got_line)
        if len(differing) > shown:
            print("    ... %d differing lines in all" % len(differing))
    return all_equal


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("raw", help="raw minute file, NAME.dsd")
    parser.add_argument("outdir", nargs="?", help="directory for the computed files")
    parser.add_argument("--compare", metavar="DIR", help="compare with dsdeval's files in DIR")
    parser.add_argument("--typed", help="name typed at the prompt (default: the base name "
                        "of RAW without .dsd)")
    parser.add_argument("--libm", action="store_true",
                        help="use the C library's single-precision exp, log, log10, pow")
    parser.add_argument("--show", type=int, default=5, help="differing lines shown per file")
    args = parser.parse_args()
    if (args.outdir is None) == (args.compare is None):
        parser.error("give either OUTDIR or --compare DIR")
    typed = args.typed
    if typed is None:
        typed = os.path.basename(args.raw)
        if typed.endswith(".dsd"):
            typed = typed[:-4]
    files = evaluate(args.raw, typed, Math(args.libm))
    if args.compare:
        return 0 if compare(files, args.compare, args.show) else 1
    os.makedirs(args.outdir, exist_ok=True)
    for name, lines in files.items():
        with open(os.path.join(args.outdir, name), "w", encoding="latin-1", newline="") as out:
            out.write("".join(line + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())

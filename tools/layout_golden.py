#!/usr/bin/python3
"""Makes lib/console/testdata/layout_golden.txt: what gfortran writes and reads
with the layouts of this system, as the reference for the layout formatter.

Run with Debian's /usr/bin/python3 (it needs numpy) on a machine with gfortran:
    /usr/bin/python3 tools/layout_golden.py [output file]
It writes a Fortran program with one WRITE or READ per case, compiles and runs
it, and tabulates the results. Values enter the program as bit patterns
(TRANSFER of an integer), so the Fortran and the C++ side format the same binary
number; the table shows them as the shortest decimal text that reads back to it.

Table lines (tab-separated, strings in double quotes with \\ \" \\n \\t escapes):
    W  layout  values  output              output records joined by \\n
    R  layout  records targets  results    results "ERR" when the READ fails
Values are kind:text with kinds r (REAL*4), d (REAL*8), i (INTEGER) and a
(CHARACTER); targets are i, r, d and aN (CHARACTER*N).
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "lib", "console", "testdata", "layout_golden.txt")


# ---------------------------------------------------------------- the cases

def r(x):
    return ("r", np.float32(x))


def d(x):
    return ("d", float(x))


def i(x):
    return ("i", int(x))


def a(x):
    return ("a", x)


WRITES = []


def w(layout, *values):
    WRITES.append((layout, list(values)))


# The magnitudes a map scale, a density, a coordinate or a profile count takes,
# with the halves, boundaries and signs where rounding and form choice turn.
SWEEP = [0.0, -0.0, 1.0, -1.0, 0.1, 0.25, 0.35, 2.5, 10.0, 1e-5, 1e5, 99999.5,
         99999.4, -0.05, -0.001, 0.05, 0.095, 0.0999999, 0.5, 9.9999, 123456.7,
         3.14159265, -1234.5678, 1e-30, 3e38]
for layout in ["(G12.5)", "(1PG7.0)", "(1G8.1)", "(F6.2)", "(F10.6)", "(E15.6)", "(1PE11.4)"]:
    for x in SWEEP:
        w(layout, r(x))

# REAL*8 where its form choice or digits differ from REAL*4.
for x in [0.1, 99999.5, 0.0999999, 9.99995, 1e5, 1e-5, 1e-300, 1e300]:
    w("(G12.5)", d(x))
    w("(E15.6)", d(x))
w("(F10.6)", d(0.1))
w("(F25.17)", d(0.1))
w("(F20.15)", r(0.1))

# Rounding of exact binary halves and of values just off them.
for layout, x in [("(F4.1)", 0.25), ("(F4.1)", 0.35), ("(F4.1)", 0.45), ("(F4.1)", 0.15),
                  ("(F4.1)", -0.25), ("(F3.0)", 2.5), ("(F3.0)", 3.5), ("(F3.0)", 0.5),
                  ("(F3.0)", 1.5), ("(F5.2)", 0.125), ("(F5.2)", 0.375), ("(F6.2)", 2.675),
                  ("(F7.3)", 1.0005), ("(F8.5)", 0.000005), ("(F8.5)", 0.0000049),
                  ("(E10.3)", 0.12345), ("(E10.3)", 1.2345), ("(E12.4)", 2.5e-5),
                  ("(G10.3)", 9.995), ("(G10.3)", 99.95), ("(G10.3)", 0.09995)]:
    w(layout, r(x))
w("(F4.1)", d(0.25))
w("(F3.0)", d(2.5))

# Other widths and decimals the layouts use, zero and leading-zero rules,
# overflow to asterisks.
for layout, x in [("(F7.3)", -12.3456), ("(F7.3)", 999.9996), ("(F7.3)", -99.9996),
                  ("(F6.2)", 1000.0), ("(F6.2)", -100.0), ("(F6.2)", -99.995),
                  ("(F4.3)", 0.5), ("(F5.3)", -0.5), ("(F4.3)", -0.5), ("(F3.1)", 0.04),
                  ("(F2.0)", 0.4), ("(F1.0)", 5.0), ("(F0.2)", 0.5), ("(F0.2)", -12.345),
                  ("(F0.0)", 7.0), ("(F0.3)", 0.0), ("(F8.5)", 0.5), ("(F8.4)", -0.00004),
                  ("(F10.4)", 12345.6789), ("(F11.4)", -9876.54321), ("(F7.2)", 12.345),
                  ("(F8.3)", 7.25), ("(F7.4)", -0.70711), ("(F6.3)", 1.0),
                  ("(F6.4)", 1.5405), ("(F10.5)", 1.0 / 3.0), ("(F12.6)", -0.0),
                  ("(E10.3)", 0.123), ("(E9.3)", 0.123), ("(E9.3)", -0.123),
                  ("(E8.3)", 0.123), ("(E12.4E3)", 1.5e-20), ("(E12.4E1)", 1.5e-20),
                  ("(E11.4E1)", 1.5e5), ("(D12.4)", 1234.5), ("(E15.6)", 0.0),
                  ("(E15.6)", -0.0), ("(1PE11.4)", 0.0), ("(2PE12.4)", 1234.5),
                  ("(-1PE12.4)", 1234.5), ("(1PE5.0)", 7.0), ("(E8.1)", 9.96),
                  ("(1PG7.0)", 0.2), ("(G12.5)", 1e10),
                  ("(G12.5)", 12345.6), ("(G12.5)", 1234.56), ("(G12.5)", 0.123456),
                  ("(G10.3E3)", 1.5), ("(G10.3E3)", 1.5e-5), ("(1PG12.5)", 0.05),
                  ("(1PG12.5)", 5.0), ("(G5.1)", 0.5), ("(G4.1)", 5.0),
                  ("(1P,F8.3)", 1.2345), ("(-1P,F8.3)", 1.2345), ("(2P,F6.1)", 0.0051),
                  ("(SP,F7.2)", 1.5), ("(SP,E12.4)", 1.5), ("(SP,I4)", None),
                  ("(F8.3)", float("inf")), ("(F8.3)", float("-inf")), ("(F8.3)", float("nan")),
                  ("(F3.0)", float("inf")), ("(F4.0)", float("-inf")), ("(F9.0)", float("-inf")),
                  ("(E12.4)", float("nan")), ("(G12.5)", float("inf")), ("(F2.1)", float("nan"))]:
    if x is None:
        w(layout, i(42))
    else:
        w(layout, r(x))

# Integers, with minimum digits, zero width and overflow.
for layout, x in [("(I3)", 0), ("(I3)", 7), ("(I3)", -7), ("(I3)", 999), ("(I3)", 1000),
                  ("(I3)", -99), ("(I3)", -100), ("(I5)", 12345), ("(I5)", -1234),
                  ("(I2.2)", 5), ("(I2.2)", 0), ("(I2.2)", 123), ("(I4.3)", -5),
                  ("(I3.0)", 0), ("(I3.0)", 4), ("(I0)", -1234), ("(I0)", 0), ("(I1)", -1),
                  ("(I10)", 2147483647), ("(I12)", -2147483648), ("(G12.5)", 42),
                  ("(G3.1)", 1234)]:
    w(layout, i(x))

# Text: A with and without width, quotes in texts, G on a text.
w("(A)", a("Ab cD"))
w("(A8)", a("abc"))
w("(A2)", a("abcdef"))
w("(A,A1,A)", a("x"), a("yz"), a(""))
w("(3A)", a(" *** Illegal option - "), a("K"), a(" - try again ***"))
w("(' It''s',A,\" \"\"q\"\" 'x'\")", a("!"))
w("(G8.3)", a("abc"))
w("(2X,A8,F6.4)", a("CHARGE"), r(0.125))

# Positions, records, repeats, the colon and reversion.
w("(A,5X)", a("ab"))
w("(A,T2,A)", a("abc"), a("X"))
w("(A,T10,A)", a("ab"), a("X"))
w("(A,TR3,A)", a("ab"), a("X"))
w("(A,T10)", a("ab"))
w("(2X,12(A,1X))", a("P"), a("-1"), a("P"))
w("(/A,I3)", a(" The string length is "), i(7))
w("(2A,/)", a(" String : "), a("abc"))
w("(3F10.5)", r(1.0), r(-2.5), r(0.333333))
w("(3F10.5)", r(1.0), r(-2.5), r(0.333333), r(4.0), r(5.0))
w("(3F10.5)", r(1.0))
w("(3F10.5)")
w("(' New grid to crystal transformation matrix:',3(/,1X,3F10.5))",
  *[r(v) for v in [1.0, 0.0, 0.0, 0.0, 0.8660254, -0.5, 0.0, 0.5, 0.8660254]])
w("(' New grid to crystal transformation matrix:',3(/,1X,3F10.5))", r(1.0), r(2.0))
w("(I3,:,' and ',I3)", i(1))
w("(I3,' and ',I3)", i(1))
w("(A,2(I3,:,','))", a("n"), i(1), i(2))
w("(A,2(I3,','))", a("n"), i(1), i(2), i(3), i(4), i(5))
w("(I3,2(I2,1X),I4)", i(1), i(2), i(3), i(4), i(5), i(6), i(7))
w("(1X,2(F5.1),/,(I4))", r(1.0), r(2.0), i(3), i(4), i(5))
w("(1P,E12.5)", r(1234.5), r(-0.00012345))
w("(1P,E12.5,F8.3)", r(1234.5), r(1.5), r(2.5), r(3.5))
w("(1PE11.4,F8.3)", r(1234.5), r(1.5))
w("(' SER TYPE    X       Y       Z      FRAC','   NAME    UISO    CODE  STSYM MULT FXU',"
  "/,'             MX      MY      MZ     MCODE')")
w("(' Map scaling factor ',1P,G7.0,0P,/,' Rescaled rho limits from ',F6.2,' to ',F6.2)",
  r(100.0), r(-1.2345), r(3.456))
w("(' Map scaling factor ',1P,G7.0,0P,/,' Rescaled rho limits from ',F6.2,' to ',F6.2)",
  r(1.0 / 0.0123), r(-0.004), r(12.5))
w("(2(A,F7.2),A,1PG7.0)", a("From "), r(-1.5), a(" to "), r(2.25), a(" scale "), r(1000.0))
w("(' Contours will be drawn at:',/,1X,8F6.2,/,1X,8F6.2)",
  *[r(v) for v in [-0.5, 0.0, 0.5, 1.0, 1.5]])
w("(' Contours will be drawn at:',/,1X,8F6.2,/,1X,8F6.2)",
  *[r(0.25 * k) for k in range(18)])
w("(2X,A,4F10.6,A,I4,1X,3A)", a("C"), r(0.123456), r(-0.5), r(0.75), r(1.0), a("C1  "), i(4),
  a("F"), a("X"), a("U"))
w("(A,I3)", a(" Sequence number"), i(12))
w("(2(A,I2),A)", a("Enter values for contours "), i(1), a(" to "), i(5), a("`"))
w("(' Density at test point ',3F8.4,' = ',G12.5)", r(0.25), r(0.5), r(-0.125), r(1.234567))
w("(' Map ',A,' axis divided into',I5,' steps, from',I5,' and covering',I5,' steps')",
  a("X"), i(48), i(-4), i(24))
w("(A,1G8.1)", a("Times "), r(0.01))
w("(A,1G8.1)", a("Times "), r(1000.0))
w("(' ISAM record with KEY = \"',A,'\" has problems.')", a("CRS1  SG SYM"))
w("('(F',I1,'.',I1,')')", i(8), i(3))
w("(' ',I3,' contours will be drawn between rho = ',F6.2,' and ',F6.2,/,"
  "' with an interval of ',F6.2)", i(7), r(-1.5), r(1.5), r(0.5))
w("(A,A,1X,A,1X,'Version ',A,1X,A,1X,'Page',I4,/)", a("1"), a("Title"), a("RHOVIEW "),
  a("Linux"), a("15-Dec-25 05:12:00  "), i(3))
w("(4E15.6)", r(1.5), r(-2.0e-3), r(3.0e10), r(0.0))
w("(1X,I5,1X,A,5F8.5,1X,A,I4,1X,A2,4X,3A1,1X,3A)", i(1), a("FE"), r(0.0), r(0.5), r(0.25),
  r(1.0), r(0.025), a("Fe1"), i(8), a("1 "), a("F"), a("X"), a("U"), a("a"), a("b"), a("c"))

READS = []


def rd(layout, records, targets):
    if isinstance(records, str):
        records = [records]
    READS.append((layout, records, targets.split()))


rd("(3F10.0)", "   1.5    2", "r r r")
rd("(3F10.0)", "1.5,2,-3e1", "r r r")
rd("(I5)", "  1 2", "i")
rd("(I5)", "     ", "i")
rd("(I5)", "", "i")
rd("(I5)", "  -12", "i")
rd("(I5)", "   + ", "i")
rd("(I5)", "    -", "i")
rd("(I5)", "  1a2", "i")
rd("(I5)", "  1.0", "i")
rd("(I2)", "60", "i")
rd("(I10)", "3000000000", "i")
rd("(15I3)", "  1  2 12  0  0  1  0  0  0", "i i i i i i i i i")
rd("(9I5)", "    1    2   12", "i i i i i i i i i")
rd("(2X,A,4F10.0,A,F4.0,1X,3A)",
   "  FE  " + "%10.6f%10.6f%10.6f%10.6f" % (0.123456, -0.5, 0.75, 1.0) + "FE1 " + " 4.0" + " FXU",
   "a4 r r r r a4 r a1 a1 a1")
rd("(2X,A,4F10.0,A,F4.0,1X,3A)",  # one column off: a coordinate field takes a letter
   "  FE  0.123456 -0.500000  0.750000  1.000000FE1   4.0 FXU", "a4 r r r r a4 r a1 a1 a1")
rd("(2X,A,4F10.0,A,F4.0,1X,3A)", "  C", "a4 r r r r a4 r a1 a1 a1")
rd("(11X,I2)", "HST  1 HNAM 3", "i")
rd("(15X,F10.4)", "               12345", "r")
rd("(15X,F10.4)", "                 1.5", "r")
rd("(F10.4)", "     12345", "d")
rd("(F10.4)", "  -1 2 3 4", "r")
rd("(F10.4)", "    1.5E+2", "r")
rd("(F10.4)", "    15E+2", "r")
rd("(F10.4)", "   1.5-03", "r")
rd("(F10.4)", "   1.5D-3", "d")
rd("(F10.0)", "    .", "r")
rd("(F10.0)", "    -", "r")
rd("(F10.0)", "  1.5x", "r")
rd("(F10.0)", "  1.5e", "r")
rd("(F10.0)", "  0.1", "r")
rd("(F10.0)", "  0.1", "d")
rd("(F10.0)", "1.00000006", "r")
rd("(F10.0)", " 16777217", "r")
rd("(F10.0)", "  1e50", "r")
rd("(F10.0)", "  1e-50", "r")
rd("(F10.0)", "  -0.0", "r")
rd("(F10.0)", "  Inf", "r")
rd("(F10.0)", " -Infinity", "r")
rd("(F10.0)", "  NaN", "r")
rd("(F10.3)", "1234567890", "r")
rd("(F10.0)", "   -.", "r")
rd("(F10.0)", "  -d30", "r")
rd("(F10.0)", "  E2", "r")
rd("(F10.0)", "  -e", "r")
rd("(F10.0)", "  1e9999", "r")
rd("(F10.0)", "  0e10000", "r")
rd("(F10.2)", "  1e10001", "r")
rd("(F10.0)", "1e0000050", "r")
rd("(F4.0)", "-2.", "r")
rd("(2F10.0)", "        10", "r r")
rd("(10X,F10.0)", "0123456789 0.700000", "r")
rd("(E15.6)", "   0.150000E+01", "r")
rd("(4E15.6)", "   0.150000E+01  -0.200000E-02   0.300000E+11   0.000000E+00", "r r r r")
rd("(G12.5)", "  1.2345    ", "r")
rd("(G12.5)", "     12345", "r")
rd("(3F10.5,2(2X,A1),3F10.0)", "   0.10000   0.20000   0.30000  Y  N       1.0       2.0", "r r r a1 a1 r r r")
rd("(A)", "abcdefghij", "a4")
rd("(A8)", "abcdefghij", "a4")
rd("(A2)", "abcdefghij", "a4")
rd("(A)", "ab", "a6")
rd("(2X,12(A,1X))", "  -1 P  X", "a2 a2 a2")
rd("(A,I1)", "X7", "a1 i")
rd("(20X,I10)", "12345678901234567890       123", "i")
rd("(T5,I2,T1,I3)", "12345678", "i i")
rd("(I2,TL1,I2,TR1,I2)", "12345678", "i i i")
rd("(I2,/,I2)", ["12", "34"], "i i")
rd("(I2,/,I2)", ["12"], "i i")
rd("(I2)", ["12", "34"], "i i")
rd("(I2,(I3))", ["12 34", "567", "890"], "i i i i")
rd("(BZ,I5)", "  1 2", "i")
rd("(BZ,F6.2)", "  1 2 ", "r")
rd("(1P,F10.0)", "      12.5", "r")
rd("(1P,F10.0)", "    12.5E1", "r")
rd("(F6.0,:,F6.0)", "   1.5", "r")


# ---------------------------------------------------------------- Fortran text

def f_string(s):
    """A Fortran character expression for s, split into continuation pieces."""
    if s == "":
        return '""'
    parts = []
    for k in range(0, len(s), 50):
        chunk = s[k:k + 50].replace('"', '""')
        parts.append('"' + chunk + '"')
    return " // &\n      ".join(parts)


def f_int32(v):
    return "(-2147483647-1)" if v == -2**31 else "%d" % v


def f_int64(v):
    return "(-9223372036854775807_8-1_8)" if v == -2**63 else "%d_8" % v


def f_value(kind, v):
    if kind == "r":
        bits = struct.unpack("<i", struct.pack("<f", v))[0]
        return "transfer(%s, 1.0)" % f_int32(bits)
    if kind == "d":
        bits = struct.unpack("<q", struct.pack("<d", v))[0]
        return "transfer(%s, 1.0d0)" % f_int64(bits)
    if kind == "i":
        return f_int32(v)
    return f_string(v)


def fortran_program():
    out = ["program layout_golden", "  implicit none", "  character(len=1000) :: fmt",
           "  integer :: ios"]
    for n, (layout, values) in enumerate(WRITES):
        out.append("  fmt = " + f_string(layout))
        out.append("  write(*,'(A,I0)') '@@W ', %d" % n)
        args = "".join(", &\n      " + f_value(k, v) for k, v in values)
        out.append("  write(*, fmt(1:%d), iostat=ios) %s" % (len(layout), args.lstrip(", ")))
        out.append("  if (ios /= 0) write(*,'(A,I0)') '@@ERR ', ios")
    for n, (layout, records, targets) in enumerate(READS):
        out.append("  block")
        width = max([1] + [len(rec) for rec in records])
        out.append("    character(len=%d) :: recs(%d)" % (width, len(records)))
        names = []
        for k, t in enumerate(targets):
            name = "t%d" % k
            names.append(name)
            if t == "i":
                out.append("    integer :: %s = -999999" % name)
            elif t == "r":
                out.append("    real(4) :: %s = -999999.0" % name)
            elif t == "d":
                out.append("    real(8) :: %s = -999999.0d0" % name)
            else:
                out.append("    character(len=%d) :: %s = repeat('#', %d)" % (int(t[1:]), name, int(t[1:])))
        out.append("    fmt = " + f_string(layout))
        for k, rec in enumerate(records):
            out.append("    recs(%d) = %s" % (k + 1, f_string(rec)))
        out.append("    write(*,'(A,I0)') '@@R ', %d" % n)
        src = "recs(1)" if len(records) == 1 and width == len(records[0]) else "recs"
        out.append("    read(%s, fmt(1:%d), iostat=ios) %s" % (src, len(layout), ", ".join(names)))
        out.append("    if (ios /= 0) then")
        out.append("      write(*,'(A,I0)') '@@ERR ', ios")
        out.append("    else")
        for name, t in zip(names, targets):
            if t == "i":
                out.append("      write(*,'(A,I0)') 'i ', %s" % name)
            elif t == "r":
                out.append("      write(*,'(A,Z8.8)') 'r ', transfer(%s, 0)" % name)
            elif t == "d":
                out.append("      write(*,'(A,Z16.16)') 'd ', transfer(%s, 0_8)" % name)
            else:
                out.append("      write(*,'(3A)') 'a[', %s, ']'" % name)
        out.append("    end if")
        out.append("  end block")
    out.append("end program layout_golden")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- the table

def quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return '"' + s + '"'


def shortest32(x):
    x = np.float32(x)
    if np.isnan(x):
        return "nan"
    if np.isinf(x):
        return "-inf" if x < 0 else "inf"
    if x == 0:
        return "-0.0" if np.signbit(x) else "0.0"
    if 1e-4 <= abs(x) < 1e7:
        text = np.format_float_positional(x, unique=True, trim="0")
    else:
        text = np.format_float_scientific(x, unique=True, trim="0")
    assert np.float32(text).tobytes() == x.tobytes(), text
    return text


def shortest64(x):
    text = repr(float(x))
    assert struct.pack("<d", float(text)) == struct.pack("<d", x) or x != x, text
    return text


def value_text(kind, v):
    if kind == "r":
        return "r:" + shortest32(v)
    if kind == "d":
        return "d:" + shortest64(v)
    if kind == "i":
        return "i:%d" % v
    return "a:" + quote(v)


def run_gfortran():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "layout_golden.f90")
        exe = os.path.join(tmp, "layout_golden")
        with open(src, "w") as f:
            f.write(fortran_program())
        subprocess.run(["gfortran", "-O0", "-o", exe, src], check=True)
        return subprocess.run([exe], check=True, capture_output=True).stdout.decode("latin-1")


def split_cases(stdout):
    cases = {}
    key = None
    for line in stdout.split("\n")[:-1]:
        if line.startswith("@@W ") or line.startswith("@@R "):
            key = (line[2], int(line[4:]))
            cases[key] = []
        else:
            cases[key].append(line)
    return cases


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    cases = split_cases(run_gfortran())
    lines = ["# What gfortran 12 writes and reads with the layouts of this system.",
             "# Made by tools/layout_golden.py; do not edit by hand.",
             "# W layout values output | R layout records targets results"]
    failed = [(layout, cases[("W", n)]) for n, (layout, _) in enumerate(WRITES)
              if any(g.startswith("@@ERR") for g in cases[("W", n)])]
    assert not failed, failed
    for n, (layout, values) in enumerate(WRITES):
        got = cases[("W", n)]
        lines.append("\t".join(["W", quote(layout), " ".join(value_text(k, v) for k, v in values),
                                quote("\n".join(got))]))
    for n, (layout, records, targets) in enumerate(READS):
        got = cases[("R", n)]
        if got and got[0].startswith("@@ERR"):
            result = "ERR"
        else:
            parts = []
            for g, t in zip(got, targets):
                if t == "i":
                    parts.append("i:" + g[2:])
                elif t == "r":
                    bits = int(g[2:], 16)
                    parts.append("r:" + shortest32(struct.unpack("<f", struct.pack("<I", bits))[0]))
                elif t == "d":
                    bits = int(g[2:], 16)
                    parts.append("d:" + shortest64(struct.unpack("<d", struct.pack("<Q", bits))[0]))
                else:
                    assert g.startswith("a[") and g.endswith("]"), g
                    parts.append("a:" + quote(g[2:-1]))
            result = " ".join(parts)
        lines.append("\t".join(["R", quote(layout), quote("\n".join(records)), " ".join(targets),
                                result]))
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d write and %d read cases -> %s" % (len(WRITES), len(READS), out_path))


if __name__ == "__main__":
    main()

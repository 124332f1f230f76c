#!/usr/bin/python3
"""Writes the big inputs of the whole-program benchmarks of tools/bench.sh.

In OUTDIR: BENCH.EXP, an experiment with one phase (P 21/c) and one
time-of-flight histogram, its observed Fourier map BENCH.FOB (z sections of
200 x 200 points, 125 of them: 5,000,000 densities, the most the map store
holds) and its profile file BENCH.P01 (200,000 points). The map is the smooth
density of bench/map_read_bench.cpp; the profile a slowly varying peak shape
over a flat background.
"""
import sys
from pathlib import Path

import numpy as np

NSTEP = (200, 200, 125)
NDIV = (200, 200, 250)
POINTS = 200000


def record(key, data):
    return (key.ljust(12)[:12] + data.ljust(68)[:68]).encode("ascii") + b"\r\n"


def write_map(path):
    """Records of 8193 words: header, grid record, then each section in five
    records of at most 8191 values, the last one followed by two integers."""
    per_section = NSTEP[0] * NSTEP[1]
    words = min(per_section, 8191) + 2
    reclen = 4 * words
    z, y, x = np.meshgrid(*(np.arange(n, dtype=np.float32) for n in NSTEP[::-1]), indexing="ij")
    rho = (-4.0 + 29.0 * (0.5 + 0.5 * np.sin(0.11 * x) * np.cos(0.07 * y) * np.sin(0.05 * z + 1.0))).astype("<f4")
    rho = rho.reshape(NSTEP[2], per_section)

    def padded(payload):
        return payload + bytes(reclen - len(payload))

    out = bytearray()
    header = ("Benchmark phase".ljust(66) + "Benchmark map".ljust(66) + "FOBS").encode("ascii")
    out += padded(header + np.array([1], "<i4").tobytes())
    grid = np.array(list(NDIV) + [0, 0, 0] + list(NSTEP) + [3, per_section], "<i4").tobytes()
    grid += np.array([rho.max(), rho.min()], "<f4").tobytes() + np.array([0], "<i4").tobytes()
    out += padded(grid)
    for k in range(NSTEP[2]):
        values = rho[k]
        for first in range(0, per_section, 8191):
            chunk = values[first:first + 8191].tobytes()
            if first + 8191 >= per_section:
                chunk += np.array([k, 0], "<i4").tobytes()
            out += padded(chunk)
    path.write_bytes(bytes(out))
    return words


def write_profile(path):
    """512-byte records of 14 points of nine words: flag, TOF (microseconds),
    observed, calculated, incoherent, background, weight, two unused."""
    nrec = (POINTS + 13) // 14
    pts = np.zeros((nrec * 14, 9), dtype="<f4")
    t = 1000.0 + 19000.0 * np.arange(POINTS, dtype=np.float32) / (POINTS - 1)
    pts[:POINTS, 1] = t
    pts[:POINTS, 2] = 20.0 + 5.0 * np.sin(t * 0.01)
    pts[:POINTS, 3] = 20.0
    pts[:POINTS, 4] = 1.0
    pts[:POINTS, 5] = 1.0
    pts[:POINTS, 6] = 0.05
    rec = np.zeros((nrec, 128), dtype="<f4")
    rec[:, :126] = pts.reshape(nrec, 126)
    path.write_bytes(rec.tobytes())


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bench_inputs.py OUTDIR")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    words = write_map(out / "BENCH.FOB")
    write_profile(out / "BENCH.P01")
    records = [
        ("     VERSION", "    6"),
        ("      DESCR ", "  Whole-program benchmark"),
        (" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
        (" EXPR  NHST ", "    1"),
        (" EXPR  HTYP1", "  PNT "),
        (" EXPR FOBSRL", f"{words:10d}"),
        ("CRS1  SG SYM", "P 21/c"),
        ("CRS1  ABC   ", "  20.00000  20.00000  25.00000"),
        ("CRS1  ANGLES", "   90.0000   90.0000   90.0000"),
        ("  FOUR CDAT1", "            1"),
        ("HST  1  HNAM", "  Benchmark histogram"),
        ("HST  1 BANK ", "    1"),
        ("HST  1BNKPAR", "   20.0000   90.0000"),
        ("HST  1 ICONS", " 5000.0000   -1.5000    0.0000"),
        ("HST  1I ITYP", "    0    1.0000   20.0000"),
        ("HST  1 CHANS", " " * 20 + f"{POINTS:10d}"),
        ("ZZZZZZZZZZZZ", "  Last EXP file record"),
    ]
    (out / "BENCH.EXP").write_bytes(b"".join(record(k, d) for k, d in records))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Shaded map sections against an independent numpy rendering.

Writes an experiment whose maps are sums of Gaussians (an observed map of
peaks, a difference map with a hole), runs rhoview to draw a tilted section
of each shaded (command E S) as a PNG picture (option G) and as colour EPS
(option E), and checks:
  - the colour of the PNG at sample pixels inside the map square and in the
    colour bar against tools/shaded_reference.py, which colours the analytic
    density under each pixel: within COLOUR_TOLERANCE in every channel, and
    within MEAN_TOLERANCE on average;
  - the colour bar's numbers in the EPS against the section's range worked
    out from the analytic density, within BAR_TOLERANCE.

Usage: shaded_colours.py BUILD_DIR SOURCE_DIR
"""
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(sys.argv[2]).resolve() / "tools") if len(sys.argv) > 2 else "tools")
import shaded_reference as ref  # noqa: E402

# The viewer's colour differs from the analytic one by its sampling (a map
# grid of 0.125 A, read trilinearly; grid squares of 0.1 A coloured by the
# mean of their corners), its 256 palette colours and the PNG device's
# blending of neighbouring cells: a few units of 255 where the density is
# steepest (3.4 at most, 1.0 on average, when this was written). A colour of
# the wrong density, ramp or place is off by tens.
COLOUR_TOLERANCE = 8    # of 255, any channel at any sample pixel
MEAN_TOLERANCE = 2.0    # of 255, mean over the sample pixels and channels
# The bar's numbers are printed with two decimals and come from the sampled
# section, whose peaks the map grid reads a little low.
BAR_TOLERANCE = 0.02

CELL = 10.0         # cubic cell edge, angstrom (P 1)
NDIV = 80           # map grid divisions along each edge
CENTER = np.array([0.5, 0.5, 0.5])
HALFSIZE, GRIDSTEP = 4.0, 0.1
U, V = np.array([1.0, 1.0, 0.0]), np.array([0.0, 0.0, 1.0])

# Peaks at plot coordinates (angstrom along the section's axes), height
# (density) and width (sigma, angstrom); no symmetry between them, so a
# picture turned or mirrored is seen.
MAPS = {
    "FOBS": [((1.0, 0.5), 6.0, 1.2), ((-1.8, 1.6), 4.0, 1.3), ((0.6, -2.2), 2.5, 1.5)],
    "DELF": [((1.0, 0.5), 0.6, 1.2), ((-1.8, 1.6), -0.45, 1.3), ((0.6, -2.2), 0.3, 1.5)],
}


def plot_axes():
    """Plot axes as columns, fractional per angstrom: horizontal along u,
    normal along u x v, vertical completing them (cubic cell)."""
    e1 = U / np.linalg.norm(U)
    e3 = np.cross(U, V)
    e3 /= np.linalg.norm(e3)
    e2 = np.cross(e3, e1)
    return np.stack([e1, e2, e3], axis=1) / CELL


AXES = plot_axes()


def crystal(px, py):
    return CENTER + np.multiply.outer(px, AXES[:, 0]) + np.multiply.outer(py, AXES[:, 1])


def density(frac, peaks):
    """Sum of Gaussians, periodic in the cell (neighbouring cells included)."""
    frac = np.asarray(frac, dtype=float)
    rho = np.zeros(frac.shape[:-1])
    for (px, py), height, sigma in peaks:
        centre = crystal(px, py)
        for shift in np.ndindex(3, 3, 3):
            d = (frac - centre - (np.array(shift) - 1.0)) * CELL
            rho += height * np.exp(-np.sum(d * d, axis=-1) / (2.0 * sigma * sigma))
    return rho


def write_map(path, maptype, peaks):
    n = NDIV + 1
    grid = np.stack(np.meshgrid(*[np.arange(n) / NDIV] * 3, indexing="ij"), axis=-1)
    rho = density(grid, peaks).astype("<f4")           # [x, y, z]
    per_section = n * n
    words = max(35, min(per_section, 8191) + 2)
    out = bytearray()

    def record(payload):
        out.extend(payload + bytes(4 * words - len(payload)))

    record(("Shaded map test".ljust(66) + "Sums of Gaussians".ljust(66) + maptype).encode()
           + struct.pack("<i", 1))
    # Divisions, first index, step counts, z sections, values a section,
    # highest and lowest density, and a word the viewer skips.
    record(struct.pack("<11iffi", NDIV, NDIV, NDIV, 0, 0, 0, n, n, n, 3, per_section,
                       float(rho.max()), float(rho.min()), 0))
    for k in range(n):
        values = rho[:, :, k].T.ravel()                  # x fastest
        for first in range(0, per_section, 8191):
            chunk = values[first:first + 8191].tobytes()
            if first + 8191 >= per_section:
                chunk += struct.pack("<ii", k, 0)
            record(chunk)
    path.write_bytes(bytes(out))
    return words


def write_experiment(directory):
    records = [
        ("     VERSION", "    6"),
        ("      DESCR ", "  Shaded map test"),
        (" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
        ("CRS1  SG SYM", "P 1"),
        ("CRS1  ABC   ", f"{CELL:10.5f}" * 3),
        ("CRS1  ANGLES", f"{90.0:10.4f}" * 3),
        ("CRS1   NATOM", "    0"),
        ("  FOUR CDAT1", "            1"),
    ]
    for maptype, peaks in MAPS.items():
        words = write_map(directory / f"TEST.{maptype[:3]}", maptype, peaks)
        records.append((f" EXPR {maptype}RL", f"{words:10d}"))
    records.append(("ZZZZZZZZZZZZ", "  Last EXP file record"))
    (directory / "TEST.EXP").write_bytes(b"".join((k + d.ljust(68)[:68] + "\r\n").encode() for k, d in records))


def run(rhoview, option, directory, named):
    """Both sections shaded alone, each kept as a file of its own."""
    answers = (f"Z\n{option}\nFOBS\nV {' '.join(f'{v:g}' for v in np.concatenate([U, V]))}\n"
               f"C {' '.join(f'{c:g}' for c in CENTER)}\nS {HALFSIZE:g}\nG {GRIDSTEP:g}\nE S\n"
               f"P\nShaded observed map\n{named}FOB\nF DELF\nM -9\nP\nShaded difference map\n{named}DEL\nQ\n")
    done = subprocess.run([str(rhoview), "TEST"], input=answers, text=True, cwd=directory, capture_output=True,
                          timeout=120)
    if done.returncode != 0 or "scaling factor  1.E+00" not in done.stdout:
        sys.exit(f"rhoview failed or rescaled the map:\n{done.stdout}\n{done.stderr}")
    rows = re.search(r"New grid to crystal transformation matrix:\n(.*\n.*\n.*\n)", done.stdout).group(1)
    printed = np.array([[float(v) for v in line.split()] for line in rows.splitlines()])
    if not np.allclose(printed, AXES, atol=2e-5):
        sys.exit(f"rhoview's plot axes\n{printed}\nare not the reference's\n{AXES}")


def read_png(path):
    ppm = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    w, h = int(m.group(1)), int(m.group(2))
    return np.frombuffer(ppm[m.end():m.end() + 3 * w * h], dtype=np.uint8).reshape(h, w, 3).astype(float)


def eps_bar_numbers(eps):
    texts = [re.sub(r"\\(.)", r"\1", m.group(1))
             for m in re.finditer(r"^\((.*)\) s$", eps.read_text(), re.MULTILINE)]
    at = texts.index("Shading scale (rho)")
    return np.array([float(t) for t in texts[at + 1:at + 6]])


def check(name, png, eps, peaks, rholow, failures):
    K = round(HALFSIZE / GRIDSTEP)
    step = HALFSIZE / K
    W = 2.0 * K
    offsets = (np.arange(2 * K + 1) - K) * step
    section = density(crystal(*np.meshgrid(offsets, offsets, indexing="xy")), peaks)
    scale = ref.shade_scale(rholow, section.min(), section.max())
    picture = read_png(png)

    # Sample pixels on a lattice inside the map square (off the frame), and
    # down the middle of the colour bar between its ends and ticks.
    lattice = np.linspace(0.04 * W, 0.96 * W, 15)
    wx, wy = np.meshgrid(lattice, lattice)
    col, row = ref.png_pixel(ref.page_x(wx, W), ref.page_y(wy, W))
    cx, cy = ref.world_of_pixel(col, row, 0.0, W, 0.0, W, W)
    map_expected = ref.colours(density(crystal((cx - K) * step, (cy - K) * step), peaks), scale)
    map_got = picture[row, col] / 255.0

    bx0, bx1, by0, by1 = 1.02 * W, 1.055 * W, 0.19 * W, 0.39 * W
    fractions = np.array([0.05, 0.125, 0.375, 0.625, 0.875, 0.95])
    bcol, brow = ref.png_pixel(ref.page_x(np.full(6, 0.5 * (bx0 + bx1)), W), ref.page_y(by0 + fractions * (by1 - by0), W))
    _, bwy = ref.world_of_pixel(bcol, brow, bx0, bx1, by0, by1, W)
    cell = np.floor((bwy - by0) / (by1 - by0) * 256.0)
    bar_expected = ref.ramp(cell / 255.0, scale[3])
    bar_got = picture[brow, bcol] / 255.0

    diff = 255.0 * np.abs(np.concatenate([map_got.reshape(-1, 3), bar_got]) -
                          np.concatenate([map_expected.reshape(-1, 3), bar_expected]))
    numbers = eps_bar_numbers(eps)
    expected_numbers = ref.bar_values(scale)
    print(f"{name}: {'diverging' if scale[3] else 'sequential'} ramp from {scale[0]:.3f} to {scale[1]:.3f}; "
          f"{len(diff)} sample pixels: largest channel difference {diff.max():.1f}, mean {diff.mean():.2f} "
          f"(of 255); bar numbers {numbers} against {np.round(expected_numbers, 4)}")
    if diff.max() > COLOUR_TOLERANCE or diff.mean() > MEAN_TOLERANCE:
        worst = np.unravel_index(np.argmax(diff), diff.shape)[0]
        failures.append(f"{name}: colours differ by up to {diff.max():.1f} (sample {worst}), mean {diff.mean():.2f}")
    if np.abs(numbers - expected_numbers).max() > BAR_TOLERANCE:
        failures.append(f"{name}: bar numbers {numbers}, expected {expected_numbers}")


def main():
    build, source = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    failures = []
    with tempfile.TemporaryDirectory(prefix="vesk_shaded_") as tmp:
        tmp = Path(tmp)
        write_experiment(tmp)
        run(build / "rhoview", "G", tmp, "P")
        run(build / "rhoview", "E", tmp, "E")
        # The observed map from RHOLOW 0 (the first map's), the difference
        # map from its lowest density (M below the map's range).
        check("observed map", tmp / "PFOB.PNG", tmp / "EFOB.EPS", MAPS["FOBS"], 0.0, failures)
        check("difference map", tmp / "PDEL.PNG", tmp / "EDEL.EPS", MAPS["DELF"], -1.0e9, failures)
    for line in failures:
        print("FAIL", line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

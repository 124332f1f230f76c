#!/usr/bin/python3
"""Reads the map viewer's exported maps with the programs crystallographers use.

Usage: read_map_exports.py EXPECTED

EXPECTED is a text file written by the map export test, one item a line:
  ccp4 FILE            the CCP4/MRC map (whole cell)
  dsn6 FILE            the DSN6 map of the stored box (optional)
  cell a b c alpha beta gamma
  grid NX NY NZ        grid divisions of the cell
  start SX SY SZ       grid index of the first stored point
  spacegroup N         expected space-group number (0: none)
  label TEXT           expected start of the first label
  step S               density step of the 16-bit map store
  point BX BY BZ CX CY CZ RHO
                       a stored grid point: offsets in the stored box, grid
                       indices in the cell, and the density the T command
                       printed there

The CCP4/MRC file is read by gemmi and by PyMOL, the DSN6 file by PyMOL; every
point must come back as the T command gave it. Prints one line per fault and
exits 1 when there is any.
"""
import sys

import numpy as np
import gemmi

faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


def read_expected(path):
    e = {"points": [], "dsn6": None}
    with open(path) as f:
        for line in f:
            key, _, rest = line.rstrip("\n").partition(" ")
            if key == "point":
                v = rest.split()
                e["points"].append(([int(x) for x in v[:3]], [int(x) for x in v[3:6]], float(v[6])))
            elif key in ("ccp4", "dsn6", "label"):
                e[key] = rest
            elif key in ("cell", "step"):
                e[key] = [float(x) for x in rest.split()]
            else:
                e[key] = [int(x) for x in rest.split()]
    return e


def print_tolerance(rho):
    # The T command prints G12.5: five significant digits.
    return 1e-4 * max(1.0, abs(rho))


def check_points(reader, field, points, index, tolerance):
    worst = 0.0
    for p in points:
        box, cell, rho = p
        i = box if index == "box" else cell
        got = float(field[i[0], i[1], i[2]])
        worst = max(worst, abs(got - rho))
        if abs(got - rho) > tolerance + print_tolerance(rho):
            faults.append(f"{reader}: density at cell point {cell} is {got:.6g}, the T command gave {rho:.6g}")
            return
    print(f"{reader}: {len(points)} points, largest difference {worst:.3g} (allowed {tolerance:.3g})")


def check_gemmi(e):
    m = gemmi.read_ccp4_map(e["ccp4"])
    g = m.grid
    check([g.nu, g.nv, g.nw] == e["grid"], f"gemmi: grid {g.nu} {g.nv} {g.nw}, expected {e['grid']}")
    check([m.header_i32(w) for w in (8, 9, 10)] == e["grid"], "gemmi: MX MY MZ are not the cell grid")
    check([m.header_i32(w) for w in (5, 6, 7)] == [0, 0, 0], "gemmi: the map does not start at grid point 0")
    check([m.header_i32(w) for w in (17, 18, 19)] == [1, 2, 3], "gemmi: axis order is not x, y, z")
    check(m.header_i32(4) == 2, "gemmi: mode is not 2 (32-bit reals)")
    uc = g.unit_cell
    got = [uc.a, uc.b, uc.c, uc.alpha, uc.beta, uc.gamma]
    check(np.allclose(got, e["cell"], atol=1e-4), f"gemmi: cell {got}, expected {e['cell']}")
    sg = e["spacegroup"][0]
    check(m.header_i32(23) == sg, f"gemmi: space group {m.header_i32(23)}, expected {sg}")
    if sg:
        check(g.spacegroup is not None and g.spacegroup.number == sg, "gemmi: space group not recognised")
    check(m.header_str(53, 4) == "MAP ", "gemmi: no MAP stamp")
    check(m.header_str(57, 80).startswith(e["label"]), f"gemmi: label is {m.header_str(57, 80)!r}")
    data = np.array(g, copy=False)
    stats = [m.header_float(w) for w in (20, 21, 22, 55)]
    want = [data.min(), data.max(), data.mean(), data.std()]
    check(np.allclose(stats, want, rtol=1e-4, atol=1e-6), f"gemmi: AMIN AMAX AMEAN RMS {stats}, data give {want}")
    # A whole-cell map needs no symmetry: setup() must leave it as it is.
    m.setup(float("nan"))
    check(not np.isnan(np.array(m.grid, copy=False)).any(), "gemmi: setup() found cell points missing")
    check_points("gemmi CCP4", data, e["points"], "cell", e["step"][0])


def check_pymol(e):
    from pymol import cmd

    # PyMOL would otherwise scale every map to its standard deviation.
    cmd.set("normalize_ccp4_maps", 0)
    cmd.set("normalize_o_maps", 0)
    cmd.load(e["ccp4"], "ccp4map")
    field = cmd.get_volume_field("ccp4map")
    check(list(field.shape) == e["grid"], f"PyMOL: CCP4 grid {field.shape}, expected {e['grid']}")
    sym = cmd.get_symmetry("ccp4map")
    check(np.allclose(sym[:6], e["cell"], atol=1e-3), f"PyMOL: CCP4 cell {sym[:6]}")
    check_points("PyMOL CCP4", field, e["points"], "cell", e["step"][0])
    if e["dsn6"]:
        with open(e["dsn6"], "rb") as f:
            header = np.frombuffer(f.read(512), dtype=">i2")
        s8 = header[15] / header[18]
        cmd.load(e["dsn6"], "dsn6map", format="brix")
        field = cmd.get_volume_field("dsn6map")
        steps = [max(p[0][k] for p in e["points"]) + 1 for k in range(3)]
        check(list(field.shape) == steps, f"PyMOL: DSN6 grid {field.shape}, expected {steps}")
        # A byte holds the density truncated to a step of 1/s8.
        if all(abs(a - 90) < 1e-6 for a in e["cell"][3:]):
            # The box must sit where it was stored, not at the cell origin.
            corner = [e["start"][k] / e["grid"][k] * e["cell"][k] for k in range(3)]
            low = cmd.get_extent("dsn6map")[0]
            check(np.allclose(low, corner, atol=0.01 * max(e["cell"][:3])),
                  f"PyMOL: DSN6 box starts at {low}, expected {corner}")
        check_points("PyMOL DSN6", field, e["points"], "box", 1.0 / s8 + e["step"][0])


def main():
    e = read_expected(sys.argv[1])
    check(len(e["points"]) > 0, "no points to compare")
    check_gemmi(e)
    check_pymol(e)
    for f in faults:
        print("FAULT:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

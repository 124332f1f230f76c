#!/usr/bin/python3
"""Write mapview/testdata/section_golden.txt: densities at crystal points
worked out from the FULL cell, for checking the map sampler that works from a
stored box through the space-group symmetry.

Usage:  /usr/bin/python3 tools/section_golden.py [OUT]

For each space group (operators from gemmi, in the conventional setting with
the inversion at the origin, as the symbol interpreter builds them):
  1. a smooth density on the whole cell grid, made invariant by summing a few
     random Fourier terms over every operation of the group;
  2. the grid values quantised to 16 bits as the Fourier map reader stores
     them (v = 2(r - RHOMIN)/RHORNG - 1, truncated 32767 v), and checked to be
     exactly invariant under the group;
  3. a stored box (first grid index and step counts) in which every point of
     the cell has an equivalent, checked on random and half-grid points;
  4. test points, many outside [0, 1) and some on grid nodes, with the
     density by trilinear interpolation of the quantised FULL cell with
     periodic wrap. For every point the tool also folds it into the box with
     gemmi's operators and checks that interpolating there gives the same
     value, so the expectation does not depend on which equivalent is found.

Trilinear interpolation commutes with an operation only when the operation
maps grid cells onto grid cells: true for rotations that permute and negate
axes, not for the hexagonal x-y. For the trigonal and hexagonal groups the
points therefore have x and y on grid nodes (z anywhere), where the
interpolation runs along z alone.

The file holds, per group: the symbol for the interpreter, NDIV, NSTART,
NSTEP (x, y, z), RHOMIN and RHOMAX, the stored 16-bit values (x fastest, then
y, then z) and the points with their densities.
"""

import sys
from pathlib import Path

import gemmi
import numpy as np

REPO = Path(__file__).resolve().parent.parent
OUT = REPO / "mapview" / "testdata" / "section_golden.txt"

# (symbol for the interpreter, gemmi name, NDIV, NSTART, NSTEP, hexagonal axes)
GROUPS = [
    ("P 21/c", "P 1 21/c 1", (12, 12, 12), (0, -3, 0), (7, 13, 7), False),
    ("C 2/c", "C 1 2/c 1", (12, 12, 12), (0, 0, 0), (4, 7, 13), False),
    ("P b c a", "P b c a", (12, 12, 12), (0, 0, -6), (7, 7, 7), False),
    ("F d -3 m", "F d -3 m:2", (12, 12, 12), (-3, 0, 0), (13, 4, 4), False),
    ("I 41/a m d", "I 41/a m d:2", (12, 12, 12), (0, -3, 0), (4, 7, 7), False),
    ("R -3 m", "R -3 m:H", (12, 12, 12), (0, 0, 0), (13, 13, 3), True),
    ("P 63/m m c", "P 63/m m c", (12, 12, 12), (0, 0, 0), (13, 13, 4), True),
]
POINTS_PER_GROUP = 28
SEED = 5321


def group_ops(name):
    """Rotations and translations (fractions) of every operation of the group."""
    sg = gemmi.find_spacegroup_by_name(name)
    if sg is None:
        sys.exit(f"section_golden: gemmi does not know {name}")
    rots, trans = [], []
    for op in sg.operations():
        rots.append(np.array(op.rot, dtype=float) / gemmi.Op.DEN)
        trans.append(np.array(op.tran, dtype=float) / gemmi.Op.DEN)
    return np.array(rots), np.array(trans)


def density(pts, rots, trans, terms):
    """Sum over the group of a few Fourier terms: invariant by construction."""
    out = np.zeros(len(pts))
    for r, t in zip(rots, trans):
        img = pts @ r.T + t
        for h, amp, phase in terms:
            out += amp * np.cos(2 * np.pi * (img @ h) + phase)
    return out


def quantise(rho, rhomin, rhorng):
    v = 2.0 * (rho - rhomin) / rhorng - 1.0
    v = np.clip(v, -1.0, 1.0)
    return np.trunc(32767.0 * v).astype(np.int64)


def trilinear_periodic(grid, g):
    """Trilinear interpolation of a periodic [x, y, z] grid at grid coordinates g."""
    n = np.array(grid.shape)
    g = np.mod(g, n)
    i = np.floor(g).astype(int)
    f = g - i
    val = np.zeros(len(g))
    for corner in np.ndindex(2, 2, 2):
        c = np.array(corner)
        w = np.prod(np.where(c == 1, f, 1.0 - f), axis=1)
        j = np.mod(i + c, n)
        val += w * grid[j[:, 0], j[:, 1], j[:, 2]]
    return val


def trilinear_box(box, g):
    i = np.floor(g).astype(int)
    f = g - i
    val = np.zeros(len(g))
    n = np.array(box.shape)
    for corner in np.ndindex(2, 2, 2):
        c = np.array(corner)
        w = np.prod(np.where(c == 1, f, 1.0 - f), axis=1)
        j = np.minimum(i + c, n - 1)  # a corner of weight 0 may lie beyond the box
        val += w * box[j[:, 0], j[:, 1], j[:, 2]]
    return val


def fold(pts, rots, trans, ndiv, nstart, nstep):
    """Box grid coordinates of the first equivalent inside the box; NaN if none."""
    out = np.full(pts.shape, np.nan)
    found = np.zeros(len(pts), dtype=bool)
    for r, t in zip(rots, trans):
        g = np.mod((pts @ r.T + t) * ndiv - nstart, ndiv)
        g = np.where(np.abs(g - ndiv) < 1e-9, 0.0, g)
        inside = np.all(g <= nstep - 1 + 1e-9, axis=1) & ~found
        out[inside] = np.minimum(g[inside], nstep - 1)
        found |= inside
    return out, found


def make_points(rng, ndiv, hexagonal):
    pts = []
    for k in range(POINTS_PER_GROUP):
        if hexagonal:
            p = np.array([rng.integers(0, ndiv[0]) / ndiv[0], rng.integers(0, ndiv[1]) / ndiv[1],
                          rng.uniform(0.0, 1.0)])
        else:
            p = rng.uniform(0.0, 1.0, 3)
        if k % 7 == 3:  # exactly on a grid node
            p[2] = rng.integers(0, ndiv[2]) / ndiv[2]
            if not hexagonal:
                p[:2] = rng.integers(0, ndiv[:2]) / ndiv[:2]
        # lattice translations of any size, also far from the cell
        shift = rng.choice([0, 0, 1, -1, 3, -8, 11], 3)
        p = p + shift
        if k == 5:
            p[2] = -7.25
        pts.append(p)
    return np.array(pts, dtype=np.float32).astype(np.float64)


def invariant_map(rng, name, ndiv, nstart, nstep, tool):
    """A density invariant under the group on the whole cell grid, quantised to
    16 bits, and the stored box cut from it: (rots, trans, q, box, rhomin,
    rhomax, rhorng)."""
    rots, trans = group_ops(name)
    terms = [(rng.integers(-2, 3, 3).astype(float), rng.uniform(0.5, 1.5), rng.uniform(0, 2 * np.pi))
             for _ in range(6)]
    idx = np.stack(np.meshgrid(*[np.arange(n) for n in ndiv], indexing="ij"), axis=-1).reshape(-1, 3)
    rho = density(idx / ndiv, rots, trans, terms).reshape(tuple(ndiv))
    rho = np.round(rho / len(rots), 9)  # equal at equivalent nodes despite rounding
    rhomin = np.float32(rho.min())
    rhomax = np.float32(rho.max())
    rhorng = np.float32(rhomax - rhomin)
    q = quantise(rho, float(rhomin), float(rhorng))

    # the quantised grid must be exactly invariant: every operation maps nodes onto nodes
    for r, t in zip(rots, trans):
        img = np.rint(np.mod((idx / ndiv) @ r.T + t, 1.0) * ndiv).astype(int) % ndiv
        if not np.array_equal(q[img[:, 0], img[:, 1], img[:, 2]], q.reshape(-1)):
            sys.exit(f"{tool}: {name} grid is not invariant")

    box_idx = np.stack(np.meshgrid(*[np.arange(n) for n in nstep], indexing="ij"), axis=-1)
    cell_idx = np.mod(box_idx + nstart, ndiv)
    box = q[cell_idx[..., 0], cell_idx[..., 1], cell_idx[..., 2]]
    return rots, trans, q, box, rhomin, rhomax, rhorng


def group_records(symbol, ndiv, nstart, nstep, rhomin, rhomax, box, pts, expected):
    """One group's lines of a golden file: the box and the expected densities."""
    lines = [f"GROUP {symbol}",
             "NDIV " + " ".join(str(v) for v in ndiv),
             "NSTART " + " ".join(str(v) for v in nstart),
             "NSTEP " + " ".join(str(v) for v in nstep),
             f"RHO {float(rhomin):.9g} {float(rhomax):.9g}"]
    flat = box.transpose(2, 1, 0).reshape(-1)  # x fastest, then y, then z
    lines.append(f"VALUES {len(flat)}")
    for k in range(0, len(flat), 16):
        lines.append(" ".join(str(v) for v in flat[k:k + 16]))
    lines.append(f"POINTS {len(pts)}")
    for p, e in zip(pts, expected):
        lines.append(" ".join(f"{float(np.float32(c)):.9g}" for c in p) + f" {e:.9g}")
    return lines


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else OUT
    rng = np.random.default_rng(SEED)
    lines = [
        "# Densities at crystal points from the full-cell grid, for the map sampler test.",
        "# Written by tools/section_golden.py; do not edit.",
        "# GROUP symbol / NDIV / NSTART / NSTEP (x y z) / RHO min max /",
        "# VALUES n, the 16-bit box values x fastest / POINTS n, x y z rho.",
    ]
    for symbol, name, ndiv, nstart, nstep, hexagonal in GROUPS:
        ndiv, nstart, nstep = np.array(ndiv), np.array(nstart), np.array(nstep)
        rots, trans, q, box, rhomin, rhomax, rhorng = invariant_map(rng, name, ndiv, nstart, nstep, "section_golden")

        # every point of the cell has an equivalent in the box
        probe = np.vstack([rng.uniform(-1.0, 2.0, (4000, 3)),
                           np.stack(np.meshgrid(*[np.arange(2 * n) / (2.0 * n) for n in ndiv], indexing="ij"),
                                    axis=-1).reshape(-1, 3)])
        _, found = fold(probe, rots, trans, ndiv, nstart, nstep)
        if not found.all():
            sys.exit(f"section_golden: {np.count_nonzero(~found)} points of {name} have no equivalent in the box")

        pts = make_points(rng, ndiv, hexagonal)
        d_full = trilinear_periodic(q.astype(float), pts * ndiv)
        g, found = fold(pts, rots, trans, ndiv, nstart, nstep)
        d_box = trilinear_box(box.astype(float), g)
        if not found.all() or np.abs(d_full - d_box).max() > 0.25:  # in 16-bit steps; float32 points far out wobble slightly
            sys.exit(f"section_golden: {name}: folded interpolation disagrees with the full cell")
        expected = float(rhomin) + (d_full / 32767.0 + 1.0) * float(rhorng) / 2.0

        lines += group_records(symbol, ndiv, nstart, nstep, rhomin, rhomax, box, pts, expected)
        print(f"{symbol:12s} {len(rots):3d} operations, box {tuple(nstep)} from {tuple(nstart)}, "
              f"{len(pts)} points")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Write mapview/testdata/tricubic_golden.txt: densities at crystal points by
tricubic (Catmull-Rom) interpolation of the FULL cell, for checking the map
sampler's cubic order, which works from a stored box through the symmetry.

Usage:  /usr/bin/python3 tools/tricubic_golden.py [OUT]

The maps are made as tools/section_golden.py makes them (a density invariant
under the group on the whole cell grid, quantised to 16 bits, checked exactly
invariant, and a stored box holding an equivalent of every point), with a
seed of their own. The expected densities are Catmull-Rom interpolation of
the quantised FULL cell with periodic wrap, in numpy here (separable weights
over the 4x4x4 grid points around the point); each is also checked against
gemmi's tricubic interpolation of the same cell, which uses the same kernel.

The boxes are small, so the 4x4x4 grid points around most folded points reach
beyond the box and the sampler must find them through the symmetry too.

Catmull-Rom commutes with an operation only when it maps grid lines onto
grid lines: true for rotations that permute and negate axes, not for the
hexagonal x-y. For the trigonal and hexagonal groups the points therefore
have x and y on grid nodes (z anywhere), as in the trilinear file.

The file has the layout of section_golden.txt.
"""

import sys
from pathlib import Path

import gemmi
import numpy as np

sys.dont_write_bytecode = True  # nothing left behind in tools/
sys.path.insert(0, str(Path(__file__).resolve().parent))
from section_golden import GROUPS, fold, group_records, invariant_map  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
OUT = REPO / "mapview" / "testdata" / "tricubic_golden.txt"
POINTS_PER_GROUP = 24
SEED = 90817


def catmull_rom_weights(f):
    """Weights of the grid points at offsets -1, 0, 1, 2 for fractions f (n points)."""
    return np.stack([0.5 * (-f + 2 * f**2 - f**3), 0.5 * (2 - 5 * f**2 + 3 * f**3),
                     0.5 * (f + 4 * f**2 - 3 * f**3), 0.5 * (f**3 - f**2)], axis=1)


def tricubic_periodic(grid, g):
    """Catmull-Rom interpolation of a periodic [x, y, z] grid at grid coordinates g."""
    n = np.array(grid.shape)
    g = np.mod(g, n)
    i = np.floor(g).astype(int)
    w = [catmull_rom_weights(g[:, k] - i[:, k]) for k in range(3)]
    val = np.zeros(len(g))
    for a, b, c in np.ndindex(4, 4, 4):
        j = np.mod(i + np.array([a, b, c]) - 1, n)
        val += w[0][:, a] * w[1][:, b] * w[2][:, c] * grid[j[:, 0], j[:, 1], j[:, 2]]
    return val


def gemmi_tricubic(grid, pts):
    cell = gemmi.UnitCell(10, 10, 10, 90, 90, 90)  # only fractional coordinates matter
    g = gemmi.FloatGrid(np.ascontiguousarray(grid, dtype=np.float32), cell)
    return np.array([g.tricubic_interpolation(gemmi.Fractional(*p)) for p in np.mod(pts, 1.0)])


def make_points(rng, ndiv, hexagonal):
    pts = []
    for k in range(POINTS_PER_GROUP):
        if hexagonal:
            p = np.array([rng.integers(0, ndiv[0]) / ndiv[0], rng.integers(0, ndiv[1]) / ndiv[1],
                          rng.uniform(0.0, 1.0)])
        else:
            p = rng.uniform(0.0, 1.0, 3)
        if k % 6 == 2:  # on a grid plane along one axis: only that plane has weight
            axis = 2 if hexagonal else k % 3
            p[axis] = rng.integers(0, ndiv[axis]) / ndiv[axis]
        p = p + rng.choice([0, 0, 1, -1, 2, -3], 3)
        pts.append(p)
    return np.array(pts, dtype=np.float32).astype(np.float64)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else OUT
    rng = np.random.default_rng(SEED)
    lines = [
        "# Densities at crystal points by tricubic (Catmull-Rom) interpolation of the",
        "# full cell, for the map sampler test. Written by tools/tricubic_golden.py; do not edit.",
        "# GROUP symbol / NDIV / NSTART / NSTEP (x y z) / RHO min max /",
        "# VALUES n, the 16-bit box values x fastest / POINTS n, x y z rho.",
    ]
    for symbol, name, ndiv, nstart, nstep, hexagonal in GROUPS:
        ndiv, nstart, nstep = np.array(ndiv), np.array(nstart), np.array(nstep)
        rots, trans, q, box, rhomin, rhomax, rhorng = invariant_map(rng, name, ndiv, nstart, nstep, "tricubic_golden")

        pts = make_points(rng, ndiv, hexagonal)
        g, found = fold(pts, rots, trans, ndiv, nstart, nstep)
        if not found.all():
            sys.exit(f"tricubic_golden: {name}: a point has no equivalent in the box")
        # how many folded points need grid points beyond the box
        i = np.floor(g)
        beyond = np.any((i - 1 < 0) | (i + 2 > nstep - 1), axis=1)

        d = tricubic_periodic(q.astype(float), pts * ndiv)
        d_gemmi = gemmi_tricubic(q, pts)
        if np.abs(d - d_gemmi).max() > 0.05:  # in 16-bit steps; gemmi works in single precision
            sys.exit(f"tricubic_golden: {name}: numpy and gemmi disagree by {np.abs(d - d_gemmi).max()}")
        # the same kernel at the folded point in the full cell: the expectation
        # does not depend on which equivalent the sampler finds
        g_cell = g + nstart
        d_fold = tricubic_periodic(q.astype(float), g_cell)
        if np.abs(d - d_fold).max() > 0.25:
            sys.exit(f"tricubic_golden: {name}: folded interpolation disagrees with the full cell")
        expected = float(rhomin) + (d / 32767.0 + 1.0) * float(rhorng) / 2.0

        lines += group_records(symbol, ndiv, nstart, nstep, rhomin, rhomax, box, pts, expected)
        print(f"{symbol:12s} {len(rots):3d} operations, box {tuple(nstep)} from {tuple(nstart)}, "
              f"{len(pts)} points, {np.count_nonzero(beyond)} reaching beyond the box")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(lines) + "\n")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()

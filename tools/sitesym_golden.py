#!/usr/bin/python3
"""Writes lib/cryst/testdata/sitesym_golden.txt: site multiplicities of every
Wyckoff position of the 230 space-group types, from cctbx's Wyckoff tables.

Run with Debian's /usr/bin/python3 (it has cctbx and gemmi):
    /usr/bin/python3 tools/sitesym_golden.py [output]

Each group is taken in the setting the symbol interpreter builds: the
conventional one with the inversion centre at the origin (origin choice 2),
hexagonal axes for the R groups, unique axis b for the monoclinic ones. A point
of each Wyckoff position is the position's representative operator applied to
an arbitrary point; the multiplicity is cctbx's. Every row is checked a second
time against gemmi's operator list, by counting the images that coincide with
the point in the same way (and with the same tolerance) as SITESYM.

The symbol interpreter builds three groups at another origin than the
conventional one (ORIGIN below); their points are moved with it.

Row layout: the symbol in double quotes as the interpreter reads it (short
Hermann-Mauguin form, fields separated by blanks), x y z, the multiplicity,
and the Wyckoff letter.
"""
import os
import sys

import gemmi
import numpy
from cctbx import sgtbx

GENERIC = (0.0917, 0.2113, 0.3571)  # free parameters of a Wyckoff position

# Three groups that the symbol interpreter builds with the origin moved off
# the 2-fold axis (lib/cryst/testdata/spacegroups_golden.txt lists the same
# shifts): their positions are written relative to that origin, x - p.
ORIGIN = {"A b m 2": (0.0, 0.25, 0.0), "A b a 2": (0.0, 0.25, 0.0), "I m a 2": (0.25, 0.25, 0.0)}
SAME_SITE = 0.0002                  # SITESYM's tolerance


def setting(number):
    sg = gemmi.find_spacegroup_by_number(number)
    if sg.ext == "1":  # two origins: take the one at the inversion centre
        sg = gemmi.find_spacegroup_by_name(sg.hm + ":2")
    return sg


def interpreter_symbol(sg):
    fields = sg.hm.split()
    if sg.crystal_system_str() == "monoclinic":
        fields = [f for f in fields if f != "1"]  # "P 1 21/c 1" -> "P 21/c"
    return " ".join(fields)


def reduce01(v):
    v = numpy.float32(v) % numpy.float32(1.0)
    return numpy.float32(0.0) if v > numpy.float32(0.9999) else v


def site_multiplicity(sg, xyz):
    """General multiplicity / number of operations that leave xyz in place."""
    p = [reduce01(v) for v in xyz]
    ops = list(sg.operations())
    fixing = 0
    for op in ops:
        q = [reduce01(v) for v in op.apply_to_xyz([float(v) for v in p])]
        if all(abs(a - b) < SAME_SITE for a, b in zip(p, q)):
            fixing += 1
    assert len(ops) % fixing == 0
    return len(ops) // fixing


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "lib", "cryst", "testdata", "sitesym_golden.txt")
    rows = ["# Site multiplicities of every Wyckoff position of the 230 space-group types.",
            "# Made by tools/sitesym_golden.py from cctbx's Wyckoff tables, checked with gemmi.",
            "# \"symbol\"  x  y  z  multiplicity  Wyckoff letter"]
    for number in range(1, 231):
        sg = setting(number)
        sym = interpreter_symbol(sg)
        table = sgtbx.space_group_info(symbol="Hall: " + sg.hall).wyckoff_table()
        for i in range(table.size()):
            wp = table.position(i)
            xyz = [v % 1.0 for v in wp.special_op() * GENERIC]
            mult = wp.multiplicity()
            check = site_multiplicity(sg, xyz)
            assert check == mult, (number, sym, wp.letter(), xyz, mult, check)
            shift = ORIGIN.get(sym, (0.0, 0.0, 0.0))
            xyz = [(v - p) % 1.0 for v, p in zip(xyz, shift)]
            note = "  (origin %g,%g,%g)" % shift if sym in ORIGIN else ""
            rows.append('"%s" %9.6f %9.6f %9.6f %4d %s%s' % (sym, xyz[0], xyz[1], xyz[2], mult, wp.letter(), note))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(rows) + "\n")
    print("%s: %d positions" % (out, len(rows) - 3))


if __name__ == "__main__":
    main()

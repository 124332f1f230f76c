#!/usr/bin/python3
"""Writes lib/cryst/testdata/spacegroups_golden.txt: for every space-group type
the symbols the symbol interpreter accepts, with the operator set that
cctbx.sgtbx gives for the same setting.

Run with Debian's /usr/bin/python3 (it has cctbx):
    /usr/bin/python3 tools/sg_golden.py > lib/cryst/testdata/spacegroups_golden.txt

Settings: short Hermann-Mauguin symbols with blanks between the fields; for
the monoclinic groups every unique axis and cell choice in full form and the
standard setting also in short form; R groups on hexagonal and on
rhombohedral axes; for groups with two origins the one with the inversion
centre at the origin.

An operation is written as the image of (x, y, z) with its translation reduced
to [0, 1) and then to the smallest of its translations modulo the centring
vectors, so a row lists one operation per coset of the centring translations.

A few symbols come out of the interpreter's translation rules with the origin
moved from the conventional one. For those the table holds the reference set
moved to that origin, and the marker column names the shift p (the new origin
in old coordinates, x' = x - p); the symbols are listed at the top of the file.
"""

import sys
from fractions import Fraction

from cctbx import sgtbx

# Symbols whose interpreted setting has its origin at p (twelfths of the cell
# edges) of the conventional setting. In these centred groups of mirrors and
# glides only, the centring adds 1/2 to a glide translation that already holds
# 1/2 (A b m 2, A b a 2: the b-glide; I m a 2: the a-glide), so the glide
# plane and with it the origin move by 1/4. The interpreter's own comparison
# found them; every other row is the reference setting itself.
ORIGIN_SHIFTS = {
    'A b m 2': (0, 3, 0),
    'A b a 2': (0, 3, 0),
    'I m a 2': (3, 3, 0),
}

R_GROUPS = (146, 148, 155, 160, 161, 166, 167)


def short_monoclinic(hm):
    """'P 1 21/c 1' -> 'P 21/c'."""
    parts = hm.split()
    return ' '.join([parts[0]] + [f for f in parts[1:] if f != '1'])


def symbol_list():
    """(symbol for the interpreter, symbol for cctbx) in space-group order."""
    monoclinic = {}
    for s in sgtbx.space_group_symbol_iterator():
        if 3 <= s.number() <= 15:
            monoclinic.setdefault(s.number(), []).append(s.hermann_mauguin())
    out = []
    for n in range(1, 231):
        s = sgtbx.space_group_symbols(n)
        hm = s.hermann_mauguin()
        if 3 <= n <= 15:
            out.append((short_monoclinic(hm), hm))
            out.extend((m, m) for m in monoclinic[n])
        elif n in R_GROUPS:
            out.append((hm, hm + ' :H'))
            out.append((hm + ' R', hm + ' :R'))
        else:
            out.append((hm, s.universal_hermann_mauguin()))
    return out


def twelfths(num, den):
    assert (12 * num) % den == 0, (num, den)
    return (12 * num // den) % 12


def centring(sg):
    vs = []
    for v in sg.ltr():
        vs.append(tuple(twelfths(x, v.den()) for x in v.num()))
    return vs


def normalise(t, cvs):
    return min(tuple((t[i] + c[i]) % 12 for i in range(3)) for c in cvs)


def operation_set(sg, shift=(0, 0, 0)):
    """Operations as (R row by row, t in twelfths) modulo centring, the origin moved to shift."""
    cvs = centring(sg)
    ops = set()
    for op in sg.all_ops():
        r = tuple(op.r().num())
        tv = op.t()
        t = [twelfths(x, tv.den()) for x in tv.num()]
        # x' = x - p: t' = t + R p - p
        for i in range(3):
            t[i] = (t[i] + sum(r[3 * i + j] * shift[j] for j in range(3)) - shift[i]) % 12
        ops.add((r, normalise(t, cvs)))
    return ops


def image(r, t):
    comps = []
    for i in range(3):
        s = ''
        for j, c in enumerate('xyz'):
            v = r[3 * i + j]
            if v == 1:
                s += ('+' if s else '') + c
            elif v == -1:
                s += '-' + c
        if t[i]:
            f = Fraction(t[i], 12)
            s += '+%d/%d' % (f.numerator, f.denominator)
        comps.append(s)
    return ','.join(comps)


def laue_code(sg, rhombohedral_axes):
    lg = sg.laue_group_type()
    if lg in ('-3', '-3m') and rhombohedral_axes:
        return 6 if lg == '-3' else 7
    if lg == '-3m':
        # 3bar m1 has its two-folds (in the Laue group) along the a axes,
        # 3bar 1m between them.
        rots = set()
        for op in sg.all_ops():
            rots.add(tuple(op.r().num()))
            rots.add(tuple(-v for v in op.r().num()))
        return 9 if (1, -1, 0, 0, -1, 0, 0, 0, -1) in rots else 10
    return {'-1': 1, '2/m': 2, 'mmm': 3, '4/m': 4, '4/mmm': 5, '-3': 8,
            '6/m': 11, '6/mmm': 12, 'm-3': 13, 'm-3m': 14}[lg]


def unique_axis(sg, latt):
    if latt == 7:
        return -1
    if sg.laue_group_type() != '2/m':
        return 0
    # The axis of the two-fold, or the normal of the mirror (R times det R is its two-fold).
    for op in sg.all_ops():
        det = op.r().determinant()
        r = [det * v for v in op.r().num()]
        if r[0] + r[4] + r[8] == -1:
            return [r[0], r[4], r[8]].index(1) + 1


def polar_code(ops, icentr):
    rots = {r for r, _ in ops}
    x = 1 if all(r[0] == 1 for r in rots) else 0
    y = 2 if all(r[4] == 1 for r in rots) else 0
    z = 4 if all(r[8] == 1 for r in rots) else 0
    d = 8 if any(r[2] > 0 for r in rots) else 0
    e = 0 if any(r[2] < 0 for r in rots) else 1
    return (x + y + z + d * e) * (1 - icentr)


def row(symbol, lookup):
    sg = sgtbx.space_group_info(lookup).group()
    rhombohedral_axes = lookup.endswith(':R')
    latt = 1 if rhombohedral_axes else 'PABCIFR'.index(symbol[0]) + 1
    shift = ORIGIN_SHIFTS.get(symbol, (0, 0, 0))
    ops = operation_set(sg, shift)
    icentr = 1 if ((-1, 0, 0, 0, -1, 0, 0, 0, -1), (0, 0, 0)) in ops else 0
    marker = 'ref'
    if symbol in ORIGIN_SHIFTS:
        marker = 'differs from reference (origin %s)' % ','.join(str(Fraction(p, 12)) for p in shift)
    fields = [latt, sg.n_ltr(), laue_code(sg, rhombohedral_axes), unique_axis(sg, latt), icentr,
              polar_code(ops, icentr), sg.order_z()]
    images = ' '.join(image(r, t) for r, t in sorted(ops))
    return '%s|%s|%s|%s' % (symbol, marker, ' '.join(map(str, fields)), images)


def main():
    out = sys.stdout
    out.write('# Space-group symbols and their operations, from cctbx.sgtbx; made by tools/sg_golden.py.\n')
    out.write('# symbol|marker|LATT NCENT LAUE IUNIQ ICENTR IPOLAR multiplicity|operations modulo centring\n')
    out.write('# marker "ref": the conventional setting;\n')
    out.write('# "differs from reference (origin p)": the reference moved to origin p.\n')
    if ORIGIN_SHIFTS:
        out.write('# Symbols whose setting differs from the reference (origin shift p):\n')
        for s, p in ORIGIN_SHIFTS.items():
            out.write('#   %-12s %s\n' % (s, ','.join(str(Fraction(x, 12)) for x in p)))
    for symbol, lookup in symbol_list():
        out.write(row(symbol, lookup) + '\n')


if __name__ == '__main__':
    main()

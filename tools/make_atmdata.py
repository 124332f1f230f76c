#!/usr/bin/python3
"""Writes data/atmdata.dat, the element data file that ATMDATA reads.

Run with Debian's /usr/bin/python3 (it has cctbx and gemmi):
    /usr/bin/python3 tools/make_atmdata.py [output]      (default data/atmdata.dat)

Sources:
  X-ray form factors: cctbx.eltbx.xray_scattering.it1992 (International Tables
    vol. C 1992, four Gaussians and a constant), neutral atoms and ions; the
    neutral ones are checked against gemmi's IT92 table.
  Neutron scattering: cctbx.eltbx.neutron.neutron_news_1992_table (Sears,
    Neutron News 3 (1992) 26-37): bound coherent scattering length (complex,
    fm) and absorption cross-section (barn), for the natural elements and D;
    checked against gemmi's Neutron92. Tritium, which neither library holds,
    is taken from the same Sears table: b = 4.792 fm, no absorption.
  Atomic weights: gemmi.Element.

The record layout is described in lib/cryst/atmdata.hpp: 80 columns, block
number in columns 1-2, a 12-column key "(I2,1X,A)" of block and symbol
followed by the form, then the numbers.
"""
import os
import sys

import gemmi
import numpy
from cctbx.eltbx import neutron, xray_scattering

# Same order and spelling as the element table of the programs: H, D, T, He..Cf.
ELEMENTS = [" H", " D", " T"] + [
    s.rjust(2) for s in (
        "HE LI BE B C N O F NE NA MG AL SI P S CL AR K CA SC TI V CR MN FE CO NI CU ZN GA GE AS SE BR KR "
        "RB SR Y ZR NB MO TC RU RH PD AG CD IN SN SB TE I XE CS BA LA CE PR ND PM SM EU GD TB DY HO ER TM "
        "YB LU HF TA W RE OS IR PT AU HG TL PB BI PO AT RN FR RA AC TH PA U NP PU AM CM BK CF").split()
]
TRITIUM = {"b_real": 4.792, "b_imag": 0.0, "sigma_abs": 0.0, "weight": 3.01605}


def block_of(sym):
    return 1 if sym in (" H", " D", " T") else ELEMENTS.index(sym) - 1  # the atomic number


def head(block, sym):
    return "%2d %2s" % (block, sym)  # (I2,1X,A)


def record(key, numbers_text):
    assert len(key) == 12, key
    r = key + numbers_text
    assert len(r) <= 80, r
    return r.ljust(80)


def clean(x):
    """The decimal a table value was given as: the libraries hold single precision."""
    x = float(numpy.format_float_positional(numpy.float32(x)))
    return 0.0 if abs(x) < 5e-7 else x


def xray_forms():
    """{element symbol in caps: [(charge form, a[4], b[4], c)]} from IT92."""
    forms = {}
    for entry in xray_scattering.it1992_iterator():
        label = entry.label()
        el = "".join(ch for ch in label if ch.isalpha())
        rest = label[len(el):]
        if el != el.capitalize() or el.lower() in ("hiso", "cval", "sival") or not el.isalpha():
            continue
        if el.endswith("iso") or el.endswith("val"):
            continue
        if rest == "":
            charge = ""
        else:
            assert rest[-1] in "+-" and rest[:-1].isdigit(), label
            charge = rest[-1] + rest[:-1]
            assert len(charge) == 2, label
        g = entry.fetch()
        forms.setdefault(el.upper(), []).append(
            (charge, list(g.array_of_a()), list(g.array_of_b()), g.c()))
    return forms


def check_xray_against_gemmi(forms):
    for el, lst in forms.items():
        for charge, a, b, c in lst:
            if charge:
                continue
            ref = gemmi.Element(el.capitalize()).it92.get_coefs()
            mine = a + b + [c]
            assert all(abs(x - y) < 1e-4 * max(1.0, abs(y)) for x, y in zip(mine, ref)), (el, mine, ref)


def neutron_data(el):
    """(b_real, b_imag, sigma_abs) of an element symbol in caps, or None."""
    try:
        t = neutron.neutron_news_1992_table(el.capitalize(), True)
    except (RuntimeError, ValueError):
        return None
    if t.label().upper() != el:
        return None
    b = t.bound_coh_scatt_length()
    return clean(b.real), clean(b.imag), t.abs_cross_sect()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "atmdata.dat")
    forms = xray_forms()
    check_xray_against_gemmi(forms)
    lines = [
        record(" 0 ELEMENTS ", " X-ray: IT92 a1-a4 c (FA), b1-b4 (FB)."),
        record(" 0 ELEMENTS ", " Neutron (_): b' b'' (fm), abs. (barn), weight."),
        record(" 0 ELEMENTS ", " Made by tools/make_atmdata.py from cctbx, gemmi."),
    ]
    for sym in ELEMENTS:
        if sym in (" D", " T"):
            continue  # in block 1 with H
        block = block_of(sym)
        el = sym.strip()
        h = head(block, sym)
        for charge, a, b, c in sorted(forms.get(el, []), key=lambda f: (f[0] != "", f[0])):
            lines.append(record((h + charge).ljust(10) + "FA", "".join("%10.6f" % clean(x) for x in a + [c])))
            lines.append(record((h + charge).ljust(10) + "FB", "".join("%10.6f" % clean(x) for x in b)))
        isotopes = [("", el)]
        if el == "H":
            isotopes += [("2", "D"), ("3", "T")]
        for mass, name in isotopes:
            if name == "T":
                v = TRITIUM
            else:
                n = neutron_data(name)
                if n is None:
                    continue
                weight = gemmi.Element(name.capitalize()).weight
                v = {"b_real": n[0], "b_imag": n[1], "sigma_abs": clean(n[2]), "weight": weight}
                g = gemmi.Element(name.capitalize()).neutron92.get_coefs()[0]
                assert g == 0.0 or abs(g - v["b_real"]) < 0.01, (name, g, v)
            lines.append(record((h + "_" + mass).ljust(12), "%10.5f%10.5f%10.4f%10.4f" % (
                v["b_real"], v["b_imag"], v["sigma_abs"], v["weight"])))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w") as f:
        for line in lines:
            f.write(line + "\n")
    print("%s: %d records" % (out, len(lines)))


if __name__ == "__main__":
    main()

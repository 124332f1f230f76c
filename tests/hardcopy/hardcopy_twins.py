#!/usr/bin/python3
"""PDF, PNG and SVG hardcopy against their colour PostScript twins.

Runs rhoview and patview on the benzene example twice with the same answers:
once writing colour PostScript (options E and D), once writing PNG pictures
(G), a PDF file (F) and SVG drawings (H). Ghostscript renders the PostScript,
pdftoppm the PDF, ImageMagick reads the PNG; every picture is taken back to
page units (3299 by 2549) and compared cell by cell on a grid: the inked area
and its centroid must agree within the tolerances below, so a missing curve,
a flipped axis or a lost label fails. The SVG must be well-formed XML with one
path per painted line and one glyph per character of the plot's texts.

Usage: hardcopy_twins.py BUILD_DIR SOURCE_DIR
"""
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

import numpy as np

PAGE_W, PAGE_H = 3299, 2549
GRID_X, GRID_Y = 12, 9
# A pixel is ink when its lowest colour channel is below this (every pen
# colour has a channel at 0).
INK_BELOW = 160
# Per grid cell: the inked fractions of the two pictures may differ by this
# part of the larger one plus a floor (fonts and antialiasing differ), and the
# centroids of a cell inked in both by this many page units (0.75% of the page
# width; a cell is 275 by 283 units, about three atom labels wide).
FRACTION_REL, FRACTION_ABS = 0.35, 0.0025
CENTROID_UNITS = 25.0
# Centroids are compared where both pictures ink at least this part of the
# cell: in a nearly empty cell a few stray pixels move the centroid.
CENTROID_MIN_INK = 0.01

RHOVIEW = """Z
{option}
FOBS
A 1 2 3
C 0 0 0
D 1.0
S 4
I 1
P
Benzene: observed map
MAPFOB
F DELF
M -0.3
I 0.1
P
Benzene: difference map, negative levels dashed
MAPDEL
Q
"""


def run(program, answers, cwd):
    done = subprocess.run([str(program), "BENZENE"], input=answers, text=True, cwd=cwd,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"{program.name} failed:\n{done.stdout}\n{done.stderr}")
    return done.stdout


def read_ppm(path):
    data = Path(path).read_bytes()
    # Header: magic, width, height, maximum, each maybe after "#" comment lines.
    fields, at = [], 0
    while len(fields) < 4:
        m = re.compile(rb"\s*(#[^\n]*\n)*\s*(\S+)").match(data, at)
        fields.append(m.group(2))
        at = m.end()
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit PPM")
    w, h = int(fields[1]), int(fields[2])
    rgb = np.frombuffer(data[at + 1 : at + 1 + 3 * w * h], dtype=np.uint8).reshape(h, w, 3)
    # How far each pixel is from white in its palest channel: pure green or
    # cyan lines are as much ink as black ones.
    return rgb.min(axis=2)


class Picture:
    """Ink of a rendered picture, in page units: x, y of each inked pixel and
    the page area one pixel covers."""

    def __init__(self, palest, to_page, pixel_area):
        rows, cols = np.nonzero(palest < INK_BELOW)
        self.x, self.y = to_page(cols + 0.5, rows + 0.5, palest.shape[0])
        self.pixel_area = pixel_area

    def cells(self):
        """Inked fraction and centroid of every grid cell."""
        cw, ch = PAGE_W / GRID_X, PAGE_H / GRID_Y
        ix = np.clip((self.x // cw).astype(int), -1, GRID_X)
        iy = np.clip((self.y // ch).astype(int), -1, GRID_Y)
        out = {}
        for i in range(GRID_X):
            for j in range(GRID_Y):
                sel = (ix == i) & (iy == j)
                n = int(sel.sum())
                frac = n * self.pixel_area / (cw * ch)
                cen = (self.x[sel].mean(), self.y[sel].mean()) if n else None
                out[(i, j)] = (frac, cen)
        return out


def eps_picture(eps, work):
    # 6 pixels per point; the bounding box starts at -1 -1 and 10 page units are a point.
    pgm = work / (eps.stem + "_eps.ppm")
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw", "-dGraphicsAlphaBits=4", "-dTextAlphaBits=4",
                    "-r432", "-o", str(pgm), str(eps)], check=True)
    return Picture(read_ppm(pgm),
                   lambda c, r, h: ((c / 6.0 - 1.0) * 10.0, ((h - r) / 6.0 - 1.0) * 10.0), (10.0 / 6.0) ** 2)


def png_picture(png, work):
    # The PNG pictures have 0.6 pixel per page unit and start 10 units left of
    # and below the page, as the EPS bounding box does.
    pgm = work / (png.stem + "_png.ppm")
    subprocess.run(["convert", str(png), "-depth", "8", f"ppm:{pgm}"], check=True)
    return Picture(read_ppm(pgm), lambda c, r, h: (c / 0.6 - 10.0, (h - r) / 0.6 - 10.0), (1 / 0.6) ** 2)


# Both the printer file and the PDF are rendered at 0.6 pixel per page unit.
DPI = 0.6 * 72.0 / 0.224


def printer_pages(ps, work):
    # The printer page is portrait letter; the plot lies along its long side
    # (scale 0.224, "2550 0 t 90 r 75 -75 t").
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-dGraphicsAlphaBits=4", "-dTextAlphaBits=4", f"-r{DPI}",
                    "-o", str(work / "ps-%d.ppm"), str(ps)], check=True)
    k = 72.0 / DPI / 0.224
    return [Picture(read_ppm(f), lambda c, r, h: ((h - r) * k - 75.0, 2625.0 - c * k), k * k)
            for f in sorted(work.glob("ps-*.ppm"), key=lambda p: int(p.stem[3:]))]


def pdf_pages(pdf, work):
    subprocess.run(["pdftoppm", "-r", str(DPI), str(pdf), str(work / "pdf")], check=True)
    k = 72.0 / DPI / 0.224
    return [Picture(read_ppm(f), lambda c, r, h: (c * k - 10.0, (h - r) * k - 10.0), k * k)
            for f in sorted(work.glob("pdf-*.ppm"), key=lambda p: int(p.stem.split("-")[1]))]


def differences(a, b):
    """The grid cells where two pictures disagree, as readable lines, and the
    largest differences seen (inked part of the tolerance, centroid distance)."""
    bad, worst_fraction, worst_centroid = [], 0.0, 0.0
    ca, cb = a.cells(), b.cells()
    for cell in ca:
        (fa, pa), (fb, pb) = ca[cell], cb[cell]
        allowed = FRACTION_REL * max(fa, fb) + FRACTION_ABS
        worst_fraction = max(worst_fraction, abs(fa - fb) / allowed)
        if abs(fa - fb) > allowed:
            bad.append(f"cell {cell}: inked {fa:.4f} against {fb:.4f}")
        elif fa >= CENTROID_MIN_INK and fb >= CENTROID_MIN_INK:
            d = float(np.hypot(pa[0] - pb[0], pa[1] - pb[1]))
            worst_centroid = max(worst_centroid, d)
            if d > CENTROID_UNITS:
                bad.append(f"cell {cell}: centroids {d:.1f} page units apart")
    return bad, worst_fraction, worst_centroid


def expect_same(name, a, b, failures):
    bad, fraction, centroid = differences(a, b)
    print(f"{name}: {len(bad)} of {GRID_X * GRID_Y} cells differ; largest ink difference "
          f"{fraction:.2f} of its tolerance, centroids {centroid:.1f} page units apart")
    failures += [f"{name}: {line}" for line in bad]


def expect_different(name, a, b, failures, cells):
    # The comparison must see a wrong picture as wrong, in at least `cells` cells.
    bad = differences(a, b)[0]
    print(f"{name} (a fault): {len(bad)} cells differ")
    if len(bad) < cells:
        failures.append(f"{name}: a wrong picture passed the comparison")


def flipped(p):
    q = Picture.__new__(Picture)
    q.x, q.y, q.pixel_area = p.x, PAGE_H - p.y, p.pixel_area
    return q


def without_label(p, x0, x1, y0, y1):
    q = Picture.__new__(Picture)
    keep = ~((p.x >= x0) & (p.x < x1) & (p.y >= y0) & (p.y < y1))
    q.x, q.y, q.pixel_area = p.x[keep], p.y[keep], p.pixel_area
    return q


def label_box(eps, label):
    """Page box of the first text of the PostScript page that reads `label`
    (blanks around it ignored): from its move, Courier's advance is 0.6 of
    the size and its capitals 0.6 high."""
    lines = eps.read_text().splitlines()
    for i, line in enumerate(lines):
        m = re.fullmatch(r"\((.*)\) s", line)
        if m and m.group(1).strip() == label:
            size = int(re.fullmatch(r"Cf\s*(\d+) sf", lines[i - 1]).group(1))
            x, y = map(int, re.fullmatch(r"n\s*(-?\d+)\s+(-?\d+) m", lines[i - 2]).groups())
            return x, x + 0.6 * size * len(m.group(1).rstrip()), y - 0.2 * size, y + 0.8 * size
    sys.exit(f"{eps.name}: no text {label}")


def eps_texts(eps):
    """Every text shown on the page, unescaped."""
    texts = []
    for line in eps.read_text().splitlines():
        m = re.fullmatch(r"\((.*)\) s", line)
        if m:
            texts.append(re.sub(r"\\(.)", r"\1", m.group(1)))
    return texts


def eps_painted_paths(eps):
    """Line paths PostScript paints: a stroke paints the path when it has a
    line and something not painted before; dashed paths are counted apart."""
    solid = dashed = 0
    style, points, painted = "[] 0 sd", 0, 0
    for line in eps.read_text().splitlines():
        if line.startswith("n ") and line.endswith(" m"):
            points, painted = 1, 0
        elif line.endswith(" l") or line == " 1 1 rlineto":
            points += 1
        elif line.endswith(" sd"):
            style = line
        elif line == "st":
            if points >= 2 and painted < points:
                if style == "[] 0 sd":
                    solid += 1
                else:
                    dashed += 1
            painted = points
    return solid, dashed


def check_svg(svg, eps, failures):
    ns = "{http://www.w3.org/2000/svg}"
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as e:
        failures.append(f"{svg.name}: not XML: {e}")
        return
    glyph_paths = sum(1 for s in root.iter(ns + "symbol") for _ in s.iter(ns + "path"))
    paths = sum(1 for _ in root.iter(ns + "path")) - glyph_paths
    glyphs = sum(1 for _ in root.iter(ns + "use"))
    characters = sum(len(t) for t in eps_texts(eps))
    solid, dashed = eps_painted_paths(eps)
    print(f"{svg.name}: {paths} paths ({solid} solid and {dashed} dashed paths in PostScript), "
          f"{glyphs} glyphs for {characters} characters")
    if glyphs != characters:
        failures.append(f"{svg.name}: {glyphs} glyphs, the texts have {characters} characters")
    # A dashed path is drawn dash by dash: at least one path each.
    if dashed == 0 and paths != solid or dashed > 0 and paths < solid + dashed:
        failures.append(f"{svg.name}: {paths} paths for {solid} solid and {dashed} dashed ones")


def main():
    build, source = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    failures = []
    with tempfile.TemporaryDirectory(prefix="vesk_twins_") as tmp:
        tmp = Path(tmp)
        runs = {}
        for option in "EGFDH":
            d = tmp / option
            d.mkdir()
            subprocess.run([sys.executable, str(source / "tools/make_example.py"), str(d)], check=True,
                           capture_output=True)
            runs[option] = d
        for option in "EGH":
            run(build / "rhoview", RHOVIEW.format(option=option), runs[option])
        demo = (source / "examples/patview-demo.txt").read_text().splitlines(keepends=True)
        for option in "DF":
            answers = "".join([demo[0], option + "\n"] + demo[2:])
            run(build / "patview", answers, runs[option])

        work = tmp / "pictures"
        work.mkdir()
        eps = {m: eps_picture(runs["E"] / f"{m}.EPS", work) for m in ("MAPFOB", "MAPDEL")}
        png = {m: png_picture(runs["G"] / f"{m}.PNG", work) for m in ("MAPFOB", "MAPDEL")}
        for m in eps:
            expect_same(f"{m}.PNG against {m}.EPS", png[m], eps[m], failures)
        solid, dashed = eps_painted_paths(runs["E"] / "MAPDEL.EPS")
        if dashed == 0:
            failures.append("MAPDEL.EPS: the difference map has no dashed contours to compare")

        ps = printer_pages(runs["D"] / "BENZENE.PS", work)
        pdf = pdf_pages(runs["F"] / "BENZENE.PDF", work)
        if len(ps) != len(pdf) or not ps:
            failures.append(f"BENZENE.PDF has {len(pdf)} pages, BENZENE.PS {len(ps)}")
        for n, (a, b) in enumerate(zip(pdf, ps), start=1):
            expect_same(f"BENZENE.PDF page {n} against BENZENE.PS", a, b, failures)

        # Faults the comparison must catch: the other plot, the picture upside
        # down, one atom label gone.
        expect_different("MAPFOB.PNG against MAPDEL.EPS", png["MAPFOB"], eps["MAPDEL"], failures, 2)
        expect_different("MAPFOB.PNG flipped", flipped(png["MAPFOB"]), eps["MAPFOB"], failures, 2)
        box = label_box(runs["E"] / "MAPFOB.EPS", "H2")
        expect_different("MAPFOB.PNG without the label H2", without_label(png["MAPFOB"], *box),
                         eps["MAPFOB"], failures, 1)
        if len(pdf) > 1:
            expect_different("BENZENE.PDF page 2 against page 1 of BENZENE.PS", pdf[1], ps[0], failures, 2)

        for m in ("MAPFOB", "MAPDEL"):
            check_svg(runs["H"] / f"{m}.SVG", runs["E"] / f"{m}.EPS", failures)

    for line in failures:
        print("FAIL", line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

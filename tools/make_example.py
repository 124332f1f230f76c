#!/usr/bin/python3
"""Write the bundled example experiment: solid benzene (C6H6, P b c a).

Usage:  /usr/bin/python3 tools/make_example.py OUTDIR [--name BENZENE] [--seed N] [--check]

Reads the structure from examples/benzene.txt, checks its geometry, and writes
into OUTDIR:
  NAME.EXP                 the experiment file (82-byte keyed records, CR LF)
  NAME.FOB NAME.FCL NAME.DEL   Fourier maps (z sections of the asymmetric unit)
  NAME.P01                 Cu K-alpha1 X-ray powder profile (2-theta)
  NAME.P02                 time-of-flight neutron powder profile (90 deg bank)

Everything is computed from the model: structure factors by direct summation
(IT92 X-ray form factors and neutron scattering lengths from gemmi), Fourier
syntheses by FFT, powder profiles from the reflection list with Poisson noise.
The run is deterministic for a given seed. With --check the files are read back
by examples/check_example.py afterwards.
"""

import argparse
import math
import subprocess
import sys
from pathlib import Path

import gemmi
import numpy as np

REPO = Path(__file__).resolve().parent.parent
STRUCTURE_FILE = REPO / "examples" / "benzene.txt"

LAYOUT_VERSION = 6
PHASE = 1
PREFIX = "CRS1  "                 # phase key prefix: "CRS" + phase digit + 2 blanks

# Fourier syntheses
MAP_DMIN = 0.80                   # resolution of the synthesis, angstrom
MAP_NDIV = (28, 36, 24)           # grid divisions of a, b, c (about 0.26-0.28 A)
FOBS_NOISE = 0.03                 # relative Gaussian error put on |Fobs|

# Histogram 1: constant-wavelength X-ray, 2-theta in centidegrees
CW_LAMBDA = 1.5406                # Cu K-alpha1
CW_TTH = (5.0, 80.0, 0.02)        # first, last, step (degrees)
CW_ZERO_CDEG = -2.0               # 2-theta zero shift, centidegrees
CW_UVW = (0.010, -0.004, 0.004)   # Caglioti FWHM^2 = U tan^2 + V tan + W (deg^2)
CW_ETA = 0.4                      # Lorentzian fraction of the pseudo-Voigt
CW_EXCLUDE = (5.0, 5.5)           # beam-stop region, degrees
CW_BKG = [260.0, -90.0, 40.0, -15.0, 6.0]   # Chebyshev coefficients, counts
CW_PEAK_COUNTS = 25000.0          # height of the strongest calculated peak

# Histogram 2: time-of-flight neutron bank at 2-theta = 90 degrees
TOF_TTH = 90.0
TOF_FLIGHT = 20.0                 # total flight path, metres (for DIFC)
TOF_DIFC = 7150.0                 # microseconds per angstrom
TOF_DIFA = 1.80                   # microseconds per angstrom^2
TOF_ZERO = 3.0                    # microseconds
TOF_DRANGE = (0.6, 4.0)           # d-spacing covered, angstrom
TOF_DT_OVER_T = 0.0008            # constant delta-t / t binning
TOF_RES = 0.0045                  # FWHM delta-d / d of the bank
TOF_FWHM0 = 5.0                   # constant part of the peak FWHM, microseconds
TOF_ETA = 0.3
TOF_LAMBDA_T = 2.2                # Maxwellian temperature wavelength, angstrom
TOF_EXCLUDE_D = (2.32, 2.36)      # sample-can Al (111) region, angstrom
TOF_BKG = [1500.0, -350.0, 120.0, -40.0, 15.0]  # Chebyshev, normalised units
TOF_PEAK_NORM = 60000.0           # height of the strongest normalised peak

CYCLE = 12                        # least-squares cycle number of the example


# ---------------------------------------------------------------------------
# Structure

class Atom:
    def __init__(self, label, element, xyz, uiso):
        self.label = label
        self.element = element
        self.xyz = np.array(xyz, dtype=float)
        self.uiso = uiso


class Structure:
    def __init__(self, path):
        self.title = self.phase = self.symbol = None
        self.cell = None
        self.atoms = []
        for raw in Path(path).read_text().splitlines():
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            word, _, rest = line.partition(" ")
            rest = rest.strip()
            if word == "title":
                self.title = rest
            elif word == "phase":
                self.phase = rest
            elif word == "symbol":
                self.symbol = rest
            elif word == "cell":
                self.cell = [float(v) for v in rest.split()]
            elif word == "atom":
                f = rest.split()
                self.atoms.append(Atom(f[0], f[1], [float(v) for v in f[2:5]], float(f[5])))
            else:
                sys.exit(f"{path}: unknown line {raw!r}")
        if not (self.title and self.phase and self.symbol and self.cell and self.atoms):
            sys.exit(f"{path}: title, phase, symbol, cell and atoms are all needed")
        # the map titles show 50 characters of the title, the pattern plots 57
        if len(self.title) > 50 or len(self.phase) > 66:
            sys.exit(f"{path}: title longer than 50 or phase name longer than 66 characters")
        self.uc = gemmi.UnitCell(*self.cell)
        self.sg = gemmi.SpaceGroup(self.symbol)
        self.ops = list(self.sg.operations())          # all operations, centring included
        self.rot = np.array([np.array(op.rot) / 24.0 for op in self.ops])
        self.tran = np.array([np.array(op.tran) / 24.0 for op in self.ops])
        self.orth = np.array(self.uc.orthogonalization_matrix.tolist())
        self.volume = self.uc.volume

    def images(self, xyz):
        """All symmetry images of a fractional position, shape (nops, 3)."""
        return np.einsum("oij,j->oi", self.rot, xyz) + self.tran

    def multiplicity(self, xyz):
        pts = np.mod(self.images(xyz), 1.0)
        pts[pts > 0.9999] = 0.0
        unique = []
        for p in pts:
            if not any(np.all(np.abs(p - q) < 0.0002) for q in unique):
                unique.append(p)
        return len(unique)


# ---------------------------------------------------------------------------
# Geometry check: bonds, angles and intermolecular contacts

def check_geometry(st, log):
    """Build the molecule around the asymmetric unit and test its geometry."""
    # every image of every atom in the 27 cells around the origin
    sites = []
    for ia, at in enumerate(st.atoms):
        for p in st.images(at.xyz):
            for sh in np.ndindex(3, 3, 3):
                sites.append((ia, p + np.array(sh) - 1.0))
    frac = np.array([s[1] for s in sites])
    cart = frac @ st.orth.T
    kind = np.array([st.atoms[s[0]].element for s in sites])
    owner = np.array([s[0] for s in sites])

    def bond_cut(e1, e2):
        return 1.25 if "H" in (e1, e2) else 1.70

    # molecule = connected set grown from the asymmetric-unit atoms as given
    start = [int(np.argmin(np.linalg.norm(frac - at.xyz, axis=1))) for at in st.atoms]
    mol = set(start)
    grow = list(start)
    while grow:
        i = grow.pop()
        d = np.linalg.norm(cart - cart[i], axis=1)
        for j in np.nonzero(d < 1.75)[0]:
            if j not in mol and d[j] < bond_cut(kind[i], kind[j]) and d[j] > 0.1:
                mol.add(int(j))
                grow.append(int(j))
    mol = sorted(mol)

    def name(i):
        return st.atoms[owner[i]].label + ("" if i in start else "'")

    ok = True
    bonds = {}
    log("Geometry of the molecule (gemmi cell; ' = symmetry image):")
    for a in mol:
        for b in mol:
            if a < b:
                d = gemmi.Position(*cart[a]).dist(gemmi.Position(*cart[b]))
                if d < bond_cut(kind[a], kind[b]):
                    bonds.setdefault(a, []).append(b)
                    bonds.setdefault(b, []).append(a)
                    if a in start or b in start:
                        pair = "".join(sorted(kind[a] + kind[b]))
                        lo, hi = (1.36, 1.42) if pair == "CC" else (0.95, 1.10)
                        good = lo <= d <= hi
                        ok &= good
                        log(f"  bond  {name(a):4s}-{name(b):4s} {d:6.3f} A"
                            f"   ({lo:.2f}-{hi:.2f}) {'ok' if good else 'OFF'}")
    for b in mol:
        if b not in start:
            continue
        nb = bonds.get(b, [])
        for i, a in enumerate(nb):
            for c in nb[i + 1:]:
                ang = math.degrees(gemmi.calculate_angle(gemmi.Position(*cart[a]),
                                                         gemmi.Position(*cart[b]),
                                                         gemmi.Position(*cart[c])))
                good = 115.0 <= ang <= 125.0
                ok &= good
                log(f"  angle {name(a):4s}-{name(b):4s}-{name(c):4s} {ang:6.1f} deg"
                    f" {'ok' if good else 'OFF'}")
    ncarbon = sum(1 for i in mol if kind[i] == "C")
    nhyd = len(mol) - ncarbon
    log(f"  molecule: {ncarbon} C, {nhyd} H")
    ok &= (ncarbon, nhyd) == (6, 6)
    # planarity of the ring
    ring = cart[[i for i in mol if kind[i] == "C"]]
    centred = ring - ring.mean(axis=0)
    rms = np.linalg.svd(centred)[1][-1] / math.sqrt(len(ring))
    log(f"  ring rms deviation from plane {rms:.4f} A")
    ok &= rms < 0.02

    # intermolecular contacts from the molecule's atoms to all other atoms
    molset = set(mol)
    others = np.array([j for j in range(len(sites)) if j not in molset])
    limits = {"CC": 3.3, "CH": 2.7, "HH": 2.4}
    short = {}
    for a in mol:
        d = np.linalg.norm(cart[others] - cart[a], axis=1)
        for j, dist in zip(others, d):
            pair = "".join(sorted(kind[a] + kind[j]))
            if dist < short.get(pair, (99.0,))[0]:
                short[pair] = (dist, name(a), st.atoms[owner[j]].label)
    for pair in ("CC", "CH", "HH"):
        dist, a, b = short[pair]
        good = dist >= limits[pair]
        ok &= good
        log(f"  shortest intermolecular {pair[0]}...{pair[1]} {dist:6.3f} A ({a}...{b})"
            f"  (limit {limits[pair]:.1f}) {'ok' if good else 'OFF'}")
    if not ok:
        sys.exit("make_example: the structure's geometry is off; fix examples/benzene.txt")
    log("  geometry checks passed")


# ---------------------------------------------------------------------------
# Reflections and structure factors

def reflection_sphere(st, dmin):
    """All hkl with d >= dmin (000 included), their 1/d^2 and canonical index."""
    hmax = [int(st.cell[i] / dmin) + 1 for i in range(3)]
    h, k, l = np.meshgrid(*[np.arange(-m, m + 1) for m in hmax], indexing="ij")
    hkl = np.stack([h.ravel(), k.ravel(), l.ravel()], axis=1)
    frac_to_cart = np.array(st.uc.frac.mat.tolist())      # B matrix rows
    q = hkl @ frac_to_cart                                 # reciprocal vectors (1/A)
    inv_d2 = np.einsum("ij,ij->i", q, q)
    keep = inv_d2 <= 1.0 / dmin**2 + 1e-9
    hkl, inv_d2 = hkl[keep], inv_d2[keep]
    # canonical representative over the Laue group: the largest encoded image
    code = np.full(len(hkl), -1, dtype=np.int64)
    for r in st.rot:
        for sign in (1, -1):
            img = sign * np.rint(hkl @ r).astype(np.int64)
            c = (img[:, 0] + 500) * 1000000 + (img[:, 1] + 500) * 1000 + (img[:, 2] + 500)
            code = np.maximum(code, c)
    return hkl, inv_d2, code


def structure_factors(st, hkl, inv_d2, radiation, atoms=None):
    """F(hkl) by direct summation over all atoms of the cell."""
    atoms = st.atoms if atoms is None else atoms
    stol2 = inv_d2 / 4.0
    F = np.zeros(len(hkl), dtype=complex)
    for at in atoms:
        el = gemmi.Element(at.element)
        if radiation == "xray":
            c = el.it92.get_coefs()
            f = c[8] + sum(c[i] * np.exp(-c[4 + i] * stol2) for i in range(4))
        else:
            f = np.full(len(hkl), el.neutron92.get_coefs()[0])
        dw = np.exp(-8.0 * math.pi**2 * at.uiso * stol2)
        pos = st.images(at.xyz)
        F += f * dw * np.exp(2j * math.pi * (hkl @ pos.T)).sum(axis=1)
    return F


# ---------------------------------------------------------------------------
# Fourier maps

def synthesis(hkl, coef, ndiv, volume):
    """rho(x) = (1/V) sum_h F(h) exp(-2 pi i h.x) on the grid, e/A^3."""
    grid = np.zeros(ndiv, dtype=complex)
    idx = tuple(np.mod(hkl[:, i], ndiv[i]) for i in range(3))
    if np.any(np.abs(hkl).max(axis=0) * 2 >= np.array(ndiv)):
        sys.exit("make_example: map grid too coarse for the resolution")
    np.add.at(grid, idx, coef)
    rho = np.fft.fftn(grid)
    if np.abs(rho.imag).max() > 1e-6 * np.abs(rho.real).max():
        sys.exit("make_example: synthesis is not real (Friedel mates missing)")
    return rho.real / volume


def stored_region(ndiv):
    """First grid index and number of stored points along x, y, z.

    In P b c a the box 0..1/2 on every axis holds an equivalent of every
    point; one grid point beyond each half-cell edge keeps every
    interpolation cell complete."""
    nstart = (0, 0, 0)
    nstep = tuple(n // 2 + 1 for n in ndiv)
    return nstart, nstep


def fold_onto_store(st, pts, ndiv, nstart, nstep):
    """For each fractional point, the grid coordinates (relative to the first
    stored point) of the first symmetry image inside the stored box, as the
    map viewer finds it; NaN where none is."""
    out = np.full(pts.shape, np.nan)
    found = np.zeros(len(pts), dtype=bool)
    for r, t in zip(st.rot, st.tran):
        img = pts @ r.T + t
        g = np.mod(img * np.array(ndiv) - np.array(nstart), np.array(ndiv))
        inside = np.all(g <= np.array(nstep) - 1 + 1e-9, axis=1) & ~found
        out[inside] = np.minimum(g[inside], np.array(nstep) - 1)
        found |= inside
    return out, found


def trilinear(store, g):
    """Trilinear interpolation in a [x, y, z] array at grid coordinates g."""
    i = np.floor(g).astype(int)
    f = g - i
    val = np.zeros(len(g))
    n = np.array(store.shape)
    for corner in np.ndindex(2, 2, 2):
        c = np.array(corner)
        w = np.prod(np.where(c == 1, f, 1.0 - f), axis=1)
        j = np.minimum(i + c, n - 1)        # a corner of weight 0 may sit beyond
        val += w * store[j[:, 0], j[:, 1], j[:, 2]]
    return val


def check_stored_region(st, full, ndiv, nstart, nstep, rng, log):
    """Every point of the cell must have an image inside the stored box, and
    interpolating there must give what the full cell gives."""
    store = full[nstart[0]:nstart[0] + nstep[0],
                 nstart[1]:nstart[1] + nstep[1],
                 nstart[2]:nstart[2] + nstep[2]]
    if store.shape != tuple(nstep):
        sys.exit("make_example: stored region runs past the cell")
    pts = rng.uniform(-1.0, 2.0, size=(40000, 3))
    # special points too: every grid point and half grid point of the cell
    half = np.stack(np.meshgrid(*[np.arange(2 * n) / (2.0 * n) for n in ndiv],
                                indexing="ij"), axis=-1).reshape(-1, 3)
    allpts = np.vstack([pts, half])
    g, found = fold_onto_store(st, allpts, ndiv, nstart, nstep)
    if not found.all():
        sys.exit(f"make_example: {np.count_nonzero(~found)} points have no image in the stored region")
    # the same points interpolated in the periodic full-cell grid
    wrap = np.concatenate([full, full[:1]], axis=0)
    wrap = np.concatenate([wrap, wrap[:, :1]], axis=1)
    wrap = np.concatenate([wrap, wrap[:, :, :1]], axis=2)
    direct = trilinear(wrap, np.mod(allpts * np.array(ndiv), np.array(ndiv)))
    folded = trilinear(store, g)
    err = np.abs(direct - folded).max()
    log(f"  stored region: {len(allpts)} points (40000 random, {len(half)} on the half grid):"
        f" all have an image with 0 <= g <= NSTEP-1; max interpolation difference"
        f" {err:.2e} e/A^3")
    if err > 1e-4:
        sys.exit("make_example: folded interpolation disagrees with the full cell")


def find_peaks(full, ndiv, threshold):
    """Local maxima of a periodic grid with a parabolic sub-grid refinement."""
    mask = full > threshold
    for sh in np.ndindex(3, 3, 3):
        if sh != (1, 1, 1):
            mask &= full >= np.roll(full, tuple(1 - s for s in sh), axis=(0, 1, 2))
    peaks = []
    for idx in zip(*np.nonzero(mask)):
        pos = np.array(idx, dtype=float)
        height = full[idx]
        for ax in range(3):
            lo = list(idx); hi = list(idx)
            lo[ax] = (idx[ax] - 1) % ndiv[ax]
            hi[ax] = (idx[ax] + 1) % ndiv[ax]
            a, b, c = full[tuple(lo)], height, full[tuple(hi)]
            den = a - 2 * b + c
            if den < 0:
                pos[ax] += 0.5 * (a - c) / den
        peaks.append((height, pos / np.array(ndiv)))
    peaks.sort(key=lambda p: -p[0])
    return peaks


def nearest_image(st, xyz, targets):
    """Image of xyz closest to any target position: (distance, image, target index)."""
    best = (1e9, None, -1)
    for img in st.images(xyz):
        for it, t in enumerate(targets):
            d = img - t
            shift = np.round(d)
            dc = np.linalg.norm((d - shift) @ st.orth.T)
            if dc < best[0]:
                best = (dc, img - shift, it)
    return best


def write_map(path, maptype, phase_name, text2, ndiv, nstart, nstep, store, nrefl):
    """Direct-access binary map: header, grid record, z sections of the store."""
    per_section = nstep[0] * nstep[1]
    nwords = max(35, min(per_section, 8191) + 2)
    reclen = 4 * nwords
    out = bytearray()

    def record(payload):
        if len(payload) > reclen:
            sys.exit("make_example: map record longer than the record length")
        out.extend(payload + bytes(reclen - len(payload)))

    header = (phase_name.ljust(66)[:66] + text2.ljust(66)[:66] + maptype).encode("ascii")
    record(header + np.array([PHASE], "<i4").tobytes())
    grid = np.array(list(ndiv) + list(nstart) + list(nstep) + [3, per_section], "<i4").tobytes()
    grid += np.array([store.max(), store.min()], "<f4").tobytes()
    grid += np.array([nrefl], "<i4").tobytes()
    record(grid)
    for k in range(nstep[2]):
        values = store[:, :, k].T.astype("<f4").ravel()     # x fastest, then y
        for first in range(0, per_section, 8191):
            chunk = values[first:first + 8191].tobytes()
            if first + 8191 >= per_section:
                chunk += np.array([nstart[2] + k, 0], "<i4").tobytes()
            record(chunk)
    path.write_bytes(bytes(out))
    return nwords


# ---------------------------------------------------------------------------
# Powder profiles

def chebyshev(x, lim1, lim2, coef):
    """Background type 1: Chebyshev series on the range lim1..lim2."""
    u = 2.0 * (x - lim1) / (lim2 - lim1) - 1.0
    t_prev, t_cur = np.ones_like(u), u
    val = coef[0] * t_prev
    for c in coef[1:]:
        val = val + c * t_cur
        t_prev, t_cur = t_cur, 2.0 * u * t_cur - t_prev
    return val


def pseudo_voigt(dx, fwhm, eta):
    """Area-normalised pseudo-Voigt."""
    g = math.sqrt(4.0 * math.log(2.0) / math.pi) / fwhm * np.exp(-4.0 * math.log(2.0) * (dx / fwhm) ** 2)
    lor = (2.0 / (math.pi * fwhm)) / (1.0 + 4.0 * (dx / fwhm) ** 2)
    return eta * lor + (1.0 - eta) * g


def powder_reflections(st, dmin, radiation):
    """Unique powder lines: d, multiplicity, |F|^2 (absences dropped)."""
    hkl, inv_d2, code = reflection_sphere(st, dmin)
    keep = inv_d2 > 0
    hkl, inv_d2, code = hkl[keep], inv_d2[keep], code[keep]
    F = structure_factors(st, hkl, inv_d2, radiation)
    uniq, first, mult = np.unique(code, return_index=True, return_counts=True)
    f2 = np.abs(F[first]) ** 2
    d = 1.0 / np.sqrt(inv_d2[first])
    present = f2 > 1e-6 * f2.max()
    order = np.argsort(-d[present])
    return (d[present][order], mult[present][order], f2[present][order],
            hkl[first][present][order])


def mark_reflections(x, positions, flags):
    """Flag bit 2 (phase 1) at the point nearest each reflection in range."""
    inside = (positions >= x[0]) & (positions <= x[-1])
    idx = np.searchsorted(x, positions[inside])
    idx = np.clip(idx, 1, len(x) - 1)
    left_closer = (positions[inside] - x[idx - 1]) < (x[idx] - positions[inside])
    idx = np.where(left_closer, idx - 1, idx)
    flags[idx] |= 4
    return int(np.count_nonzero(inside)), len(np.unique(idx))


def simulate_cw(st, rng):
    tth = np.arange(round((CW_TTH[1] - CW_TTH[0]) / CW_TTH[2]) + 1) * CW_TTH[2] + CW_TTH[0]
    zero = CW_ZERO_CDEG / 100.0
    dmin = CW_LAMBDA / (2.0 * math.sin(math.radians((CW_TTH[1] - zero + 1.0) / 2.0)))
    d, mult, f2, _ = powder_reflections(st, dmin, "xray")
    theta = np.degrees(np.arcsin(CW_LAMBDA / (2.0 * d)))
    pos = 2.0 * theta + zero
    th = np.radians(theta)
    lp = (1.0 + np.cos(2 * th) ** 2) / (np.sin(th) ** 2 * np.cos(th))
    tan = np.tan(th)
    fwhm = np.sqrt(CW_UVW[0] * tan**2 + CW_UVW[1] * tan + CW_UVW[2])
    inten = mult * f2 * lp
    calc = np.zeros_like(tth)
    for p, w, a in zip(pos, fwhm, inten):
        sel = np.abs(tth - p) < 30 * w
        calc[sel] += a * pseudo_voigt(tth[sel] - p, w, CW_ETA)
    calc *= CW_PEAK_COUNTS / calc.max()
    bkg = chebyshev(tth.astype(np.float32), np.float32(tth[0]), np.float32(tth[-1]),
                    [np.float32(c) for c in CW_BKG])
    obs = rng.poisson(calc + bkg).astype(float)
    flags = np.zeros(len(tth), dtype=np.int32)
    nref = mark_reflections(tth, pos, flags)
    flags[(tth >= CW_EXCLUDE[0]) & (tth <= CW_EXCLUDE[1])] |= 2
    return dict(x=tth * 100.0, xunit=tth, obs=obs, calc=calc, bkg=bkg,
                inc=np.ones_like(tth), wgt=1.0 / np.maximum(obs, 1.0), flags=flags,
                nref=nref, nlines=len(d), lim=(tth[0], tth[-1]), coef=CW_BKG)


def tof_of_d(d):
    return TOF_DIFC * d + TOF_DIFA * d * d + TOF_ZERO


def incident_spectrum(t_us):
    """Moderator spectrum: Maxwellian in wavelength plus an epithermal tail."""
    lam = t_us / (252.816 * TOF_FLIGHT)
    maxw = lam ** -5 * np.exp(-(TOF_LAMBDA_T / lam) ** 2)
    lam_peak = TOF_LAMBDA_T * math.sqrt(0.4)
    maxw /= lam_peak ** -5 * math.exp(-(TOF_LAMBDA_T / lam_peak) ** 2)
    return maxw + 0.05 * (0.85 / lam)


def simulate_tof(st, rng):
    t0, t1 = tof_of_d(TOF_DRANGE[0]), tof_of_d(TOF_DRANGE[1])
    npts = int(math.log(t1 / t0) / TOF_DT_OVER_T) + 1
    t = t0 * np.exp(np.arange(npts) * TOF_DT_OVER_T)
    d, mult, f2, _ = powder_reflections(st, TOF_DRANGE[0] * 0.97, "neutron")
    pos = tof_of_d(d)
    fwhm = np.sqrt((TOF_RES * pos) ** 2 + TOF_FWHM0 ** 2)
    inten = mult * f2 * d**4
    calc = np.zeros_like(t)
    for p, w, a in zip(pos, fwhm, inten):
        sel = np.abs(t - p) < 30 * w
        calc[sel] += a * pseudo_voigt(t[sel] - p, w, TOF_ETA)
    calc *= TOF_PEAK_NORM / calc.max()
    tms = (t / 1000.0).astype(np.float32)
    bkg = chebyshev(tms, tms[0], tms[-1], [np.float32(c) for c in TOF_BKG])
    inc = incident_spectrum(t)
    counts = rng.poisson(inc * (calc + bkg)).astype(float)
    flags = np.zeros(npts, dtype=np.int32)
    nref = mark_reflections(t, pos, flags)
    ex = (tof_of_d(TOF_EXCLUDE_D[0]), tof_of_d(TOF_EXCLUDE_D[1]))
    flags[(t >= ex[0]) & (t <= ex[1])] |= 2
    return dict(x=t, xunit=tms, obs=counts / inc, calc=calc, bkg=bkg, inc=inc,
                wgt=inc**2 / np.maximum(counts, 1.0), flags=flags, nref=nref,
                nlines=len(d), lim=(float(tms[0]), float(tms[-1])), coef=TOF_BKG)


def write_profile(path, h):
    """512-byte records of 14 points of 9 words; words 127-128 zero."""
    npts = len(h["x"])
    nrec = (npts + 13) // 14
    pts = np.zeros((nrec * 14, 9), dtype="<f4")
    ints = pts.view("<i4")
    ints[:npts, 0] = h["flags"]
    pts[:npts, 1] = h["x"]
    pts[:npts, 2] = h["obs"]
    pts[:npts, 3] = h["calc"]
    pts[:npts, 4] = h["inc"]
    pts[:npts, 5] = h["bkg"]
    pts[:npts, 6] = h["wgt"]
    ints[:npts, 8] = 0                       # PCODE
    rec = np.zeros((nrec, 128), dtype="<f4")
    rec[:, :126] = pts.reshape(nrec, 126)
    path.write_bytes(rec.tobytes())
    return nrec


# ---------------------------------------------------------------------------
# Experiment file

def fmt_e(value, width=15, digits=6):
    """Fortran Ew.d: 0.dddddd mantissa and a signed two-digit exponent."""
    if value == 0.0:
        text = "0." + "0" * digits + "E+00"
    else:
        m, e = f"{abs(value):.{digits - 1}E}".split("E")
        text = ("-" if value < 0 else "") + "0." + m.replace(".", "") + f"E{int(e) + 1:+03d}"
    return text.rjust(width)


class ExperimentWriter:
    def __init__(self):
        self.records = []
        self.keys = set()

    def put(self, key, data):
        if len(key) != 12:
            sys.exit(f"make_example: key {key!r} is not 12 characters")
        if key in self.keys:
            sys.exit(f"make_example: key {key!r} written twice")
        data = data.rstrip()
        if len(data) > 68:
            sys.exit(f"make_example: data of {key!r} longer than 68 characters")
        self.keys.add(key)
        self.records.append((key + data.ljust(68)).encode("ascii") + b"\r\n")

    def write(self, path):
        if any(len(r) != 82 for r in self.records):
            sys.exit("make_example: record not 82 bytes")
        path.write_bytes(b"".join(self.records))


def histogram_records(exp, n, title, h, icons, extra):
    pre = f"HST {n:2d}"
    exp.put(pre + "  HNAM", "  " + title)
    exp.put(pre + " BANK ", f"{1:5d}")
    for key, data in extra:
        exp.put(pre + key, data)
    exp.put(pre + " ICONS", icons)
    exp.put(pre + " TRNGE", f"{h['lim'][0]:10.4f}{h['lim'][1]:10.4f}")
    coef = h["coef"]
    exp.put(pre + "BAKGD ", f"{1:5d}{len(coef):5d}" + "    Y" + " " * 10 + f"{0:5d}" + "0" * 12)
    for m in range((len(coef) - 1) // 4 + 1):
        exp.put(pre + f"BAKGD{m + 1}", "".join(fmt_e(c) for c in coef[4 * m:4 * m + 4]))
    exp.put(pre + " CHANS", " " * 20 + f"{len(h['x']):10d}")


# ---------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--name", default="BENZENE", help="experiment name (upper case)")
    ap.add_argument("--seed", type=int, default=1964)
    ap.add_argument("--check", action="store_true", help="read the files back afterwards")
    args = ap.parse_args()
    name = args.name.upper()
    out = Path(args.outdir)
    out.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(args.seed)
    log = print

    st = Structure(STRUCTURE_FILE)
    log(f"Structure: {st.title}")
    log(f"  cell {' '.join(f'{v:g}' for v in st.cell)}, {st.symbol} ({len(st.ops)} operations),"
        f" V = {st.volume:.2f} A^3")
    check_geometry(st, log)

    # --- Fourier maps: |Fobs| from the full model, phases and Fcalc without H
    hkl, inv_d2, code = reflection_sphere(st, MAP_DMIN)
    f_full = structure_factors(st, hkl, inv_d2, "xray")
    carbons = [a for a in st.atoms if a.element != "H"]
    f_calc = structure_factors(st, hkl, inv_d2, "xray", carbons)
    uniq, inverse = np.unique(code, return_inverse=True)
    noise = rng.normal(0.0, FOBS_NOISE, size=len(uniq))[inverse]
    noise[inv_d2 == 0] = 0.0                       # F(000) is the electron count
    f_obs = np.abs(f_full) * np.maximum(1.0 + noise, 0.0)
    phase = np.exp(1j * np.angle(f_calc))
    nrefl = int(np.count_nonzero(inv_d2 > 0))
    r_factor = np.abs(f_obs - np.abs(f_calc))[inv_d2 > 0].sum() / f_obs[inv_d2 > 0].sum()
    log(f"Fourier syntheses: {nrefl} reflections to {MAP_DMIN} A (plus F000),"
        f" |Fobs| from all atoms with {FOBS_NOISE:.0%} noise,"
        f" Fcalc and phases from C only (R = {r_factor:.3f})")
    ndiv = MAP_NDIV
    nstart, nstep = stored_region(ndiv)
    maps = {
        "FOBS": synthesis(hkl, f_obs * phase, ndiv, st.volume),
        "FCLC": synthesis(hkl, f_calc, ndiv, st.volume),
        "DELF": synthesis(hkl, (f_obs - np.abs(f_calc)) * phase, ndiv, st.volume),
    }
    spacing = [st.cell[i] / ndiv[i] for i in range(3)]
    log(f"  grid {ndiv[0]} x {ndiv[1]} x {ndiv[2]} ({spacing[0]:.3f}, {spacing[1]:.3f},"
        f" {spacing[2]:.3f} A); stored from {nstart} with {nstep} points, z sections")
    check_stored_region(st, maps["FOBS"], ndiv, nstart, nstep, rng, log)

    # the FOBS peaks must sit on the carbon atoms, the DELF peaks on the hydrogens
    positions = [a.xyz for a in st.atoms]
    for maptype, elem, count in (("FOBS", "C", 3), ("DELF", "H", 3)):
        top = []
        for height, pos in find_peaks(maps[maptype], ndiv, 0.0):
            dist, img, ia = nearest_image(st, pos, positions)
            if not any(np.linalg.norm(((img - q) - np.round(img - q)) @ st.orth.T) < 0.3 for _, q, _, _ in top):
                top.append((height, img, ia, dist))
            if len(top) == count:
                break
        for height, img, ia, dist in top:
            log(f"  {maptype} peak {height:6.2f} e/A^3 at {img[0]:8.4f}{img[1]:8.4f}{img[2]:8.4f}"
                f"  {dist:.3f} A from {st.atoms[ia].label}")
            if st.atoms[ia].element != elem or dist > 0.25:
                sys.exit(f"make_example: {maptype} map does not reproduce the model")

    # DELF peaks for the peak records, placed next to the molecule at the origin
    fpk = []
    for height, pos in find_peaks(maps["DELF"], ndiv, 0.0):
        dist, img, ia = nearest_image(st, pos, positions)
        if any(np.linalg.norm(((img - q) - np.round(img - q)) @ st.orth.T) < 0.3 for _, q in fpk):
            continue
        fpk.append((height, img))
        if len(fpk) == 6:
            break

    map_names = {}
    reclens = {}
    for maptype, ext in (("FOBS", "FOB"), ("FCLC", "FCL"), ("DELF", "DEL")):
        full = maps[maptype]
        store = full[nstart[0]:nstart[0] + nstep[0], nstart[1]:nstart[1] + nstep[1],
                     nstart[2]:nstart[2] + nstep[2]]
        text2 = f"{maptype} synthesis, dmin {MAP_DMIN:.2f} A, {nrefl} reflections, e/A**3"
        path = out / f"{name}.{ext}"
        reclens[maptype] = write_map(path, maptype, st.phase, text2, ndiv, nstart, nstep,
                                     store, nrefl)
        map_names[maptype] = path.name
        log(f"  {path.name}: {maptype}, rho {store.min():7.3f} to {store.max():7.3f} e/A^3,"
            f" record length {reclens[maptype]} words, {path.stat().st_size} bytes")

    # --- powder histograms
    cw = simulate_cw(st, rng)
    tof = simulate_tof(st, rng)
    for n, h, label in ((1, cw, "X-ray CW"), (2, tof, "TOF neutron")):
        nrec = write_profile(out / f"{name}.P{n:02d}", h)
        exc = np.count_nonzero(h["flags"] & 2)
        ok = (h["flags"] & 2) == 0
        chi2 = np.sum(h["wgt"][ok] * (h["obs"][ok] - h["calc"][ok] - h["bkg"][ok]) ** 2) / np.count_nonzero(ok)
        log(f"Histogram {n} ({label}): {len(h['x'])} points in {nrec} records, {h['nlines']} lines,"
            f" {h['nref'][0]} lines in range, marked on {h['nref'][1]} points, {exc} excluded,"
            f" chi^2/point {chi2:.3f}"
            f" (x {h['x'][0]:.2f} to {h['x'][-1]:.2f})")

    # --- experiment file
    exp = ExperimentWriter()
    exp.put("     VERSION", f"{LAYOUT_VERSION:5d}")
    exp.put("      DESCR ", "  " + st.title)
    exp.put("    HSTRY001", "MAKEXMPL  example experiment generated from examples/benzene.txt")
    exp.put(" EXPR NPHAS ", "".join(f"{v:5d}" for v in [1, 0, 0, 0, 0, 0, 0, 0, 0]))
    exp.put(" EXPR  NHST ", f"{2:5d}")
    exp.put(" EXPR  HTYP1", "  PXC  PNT ")
    exp.put(PREFIX + "SG SYM", st.symbol.ljust(20))
    exp.put(PREFIX + "ABC   ", "".join(f"{v:10.5f}" for v in st.cell[:3]))
    exp.put(PREFIX + "ANGLES", "".join(f"{v:10.4f}" for v in st.cell[3:]))
    exp.put(PREFIX + " NATOM", f"{len(st.atoms):5d}")
    for serial, at in enumerate(st.atoms, start=1):
        key = PREFIX + f"AT{serial:3d}"
        mult = st.multiplicity(at.xyz)
        exp.put(key + "A", "  " + at.element.ljust(8) + "".join(f"{v:10.6f}" for v in at.xyz)
                + f"{1.0:10.6f}" + at.label.ljust(8) + f"{mult:4d}" + " " + "   ")
        exp.put(key + "B", f"{at.uiso:10.6f}" + " " * 50 + "  " + "I" + "   ")
    for i, (height, pos) in enumerate(fpk, start=1):
        exp.put(PREFIX + f"FPK{i:3d}", "".join(f"{v:10.5f}" for v in pos) + "  "
                + f"{i:8d}" + f"{height:10.3f}")
    exp.put("  FOUR CDAT1", " " * 11 + f"{PHASE:2d}")
    for maptype in ("FOBS", "FCLC", "DELF"):
        exp.put(f" EXPR {maptype}RL", f"{reclens[maptype]:10d}")
    exp.put("  LSQF  RUN ", " " * 43 + f"{CYCLE:4d}")
    histogram_records(
        exp, 1, "Benzene, Cu Ka1 X-ray (simulated)", cw,
        f"{CW_LAMBDA:10.6f}{0.0:10.6f}{CW_ZERO_CDEG:10.3f}", [])
    histogram_records(
        exp, 2, "Benzene, TOF neutron 90 deg bank (simulated)", tof,
        f"{TOF_DIFC:10.3f}{TOF_DIFA:10.3f}{TOF_ZERO:10.3f}",
        [("BNKPAR", f"{TOF_FLIGHT:10.3f}{TOF_TTH:10.3f}"),
         ("I ITYP", f"{0:5d}{tof['lim'][0]:10.4f}{tof['lim'][1]:10.4f}")])
    exp.put("ZZZZZZZZZZZZ", "  Last EXP file record")
    exp.write(out / f"{name}.EXP")
    log(f"{name}.EXP: {len(exp.records)} records of 82 bytes;"
        f" {len(fpk)} DELF peaks written as {PREFIX}FPK records")
    log(f"Files written to {out}")

    if args.check:
        checker = REPO / "examples" / "check_example.py"
        return subprocess.call([sys.executable, str(checker), str(out), "--name", name])
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Read the example experiment back and check it, independently of its generator.

Usage:  /usr/bin/python3 examples/check_example.py OUTDIR [--name BENZENE]

Everything is taken from the files themselves: the cell, space group, atoms,
record lengths and histogram constants from NAME.EXP; the maps and profiles are
read with numpy.fromfile. Prints one line per check and exits non-zero when
any check fails.
"""

import argparse
import sys
from pathlib import Path

import gemmi
import numpy as np

failures = []


def check(ok, text):
    print(f"  {'ok  ' if ok else 'FAIL'} {text}")
    if not ok:
        failures.append(text)
    return ok


def fnum(text):
    """A Fortran F/E/I field: blank reads as 0."""
    text = text.strip()
    return float(text) if text else 0.0


# ---------------------------------------------------------------------------

def read_exp(path):
    raw = path.read_bytes()
    check(len(raw) % 82 == 0, f"{path.name}: {len(raw)} bytes = {len(raw) // 82} records of 82")
    recs = [raw[i:i + 82] for i in range(0, len(raw), 82)]
    check(all(r[80:82] == b"\r\n" for r in recs), "every record ends with CR LF")
    check(all(all(32 <= b < 127 for b in r[:80]) for r in recs), "records are printable ASCII")
    exp = {}
    for r in recs:
        key, data = r[:12].decode(), r[12:80].decode()
        if key in exp:
            check(False, f"key {key!r} appears once")
        exp[key] = data
    return exp


def need(exp, key):
    if key not in exp:
        check(False, f"record {key!r} present")
        sys.exit(1)
    return exp[key]


def check_exp(exp):
    check(int(need(exp, "     VERSION")[:5]) == 6, "VERSION record reads 6")
    check(need(exp, "ZZZZZZZZZZZZ").rstrip() == "  Last EXP file record", "last record present")
    title = need(exp, "      DESCR ")[2:68].rstrip()
    check(len(title) > 0, f"title: {title}")
    nphas = need(exp, " EXPR NPHAS ")
    types = [int(fnum(nphas[5 * i:5 * i + 5])) for i in range(9)] if nphas[2] == " " else \
        [int(fnum(nphas[3 * i:3 * i + 3])) for i in range(9)]
    check(types == [1] + [0] * 8, f"phase summary {types}")
    check(int(need(exp, "  FOUR CDAT1")[11:13]) == 1, "map phase number 1 (FOUR CDAT1)")
    hist = need(exp, "    HSTRY001")
    check(len(hist.strip()) > 0, "history record present")


def read_phase(exp):
    pre = "CRS1  "
    symbol = need(exp, pre + "SG SYM")[:20].strip()
    abc = [fnum(need(exp, pre + "ABC   ")[10 * i:10 * i + 10]) for i in range(3)]
    ang = [fnum(need(exp, pre + "ANGLES")[10 * i:10 * i + 10]) for i in range(3)]
    natom = int(need(exp, pre + " NATOM")[:5])
    sg = gemmi.SpaceGroup(symbol)
    ops = list(sg.operations())
    rot = np.array([np.array(o.rot) / 24.0 for o in ops])
    tran = np.array([np.array(o.tran) / 24.0 for o in ops])
    cell = gemmi.UnitCell(*abc, *ang)
    orth = np.array(cell.orthogonalization_matrix.tolist())
    atoms = []
    for serial in range(1, 1000):
        key = pre + f"AT{serial:3d}"
        if key + "A" not in exp:
            continue
        a, b = exp[key + "A"], need(exp, key + "B")
        # (2X,A,4F10.0,A,F4.0,1X,3A) and (F10.0,...,column 63 'I')
        atoms.append(dict(type=a[2:10].strip(), xyz=np.array([fnum(a[10 + 10 * i:20 + 10 * i]) for i in range(3)]),
                          frac=fnum(a[40:50]), name=a[50:58].strip(), mult=int(fnum(a[58:62])),
                          uiso=fnum(b[:10]), iso=b[62]))
    check(len(atoms) == natom, f"{symbol}, cell {abc} {ang}, NATOM {natom} = {len(atoms)} atom records")
    for at in atoms:
        img = np.mod(np.einsum("oij,j->oi", rot, at["xyz"]) + tran, 1.0)
        img[img > 0.9999] = 0.0
        uniq = []
        for p in img:
            if not any(np.all(np.abs(p - q) < 0.0002) for q in uniq):
                uniq.append(p)
        check(at["mult"] == len(uniq) and at["iso"] == "I" and at["frac"] == 1.0,
              f"atom {at['name']:3s} {at['type']:2s} multiplicity {at['mult']} (site gives {len(uniq)}),"
              f" Uiso {at['uiso']}")
    peaks = []
    for n in range(1, 1000):
        key = pre + f"FPK{n:3d}"
        if key not in exp:
            break
        d = exp[key]
        peaks.append(np.array([fnum(d[10 * i:10 * i + 10]) for i in range(3)]))
    return dict(symbol=symbol, rot=rot, tran=tran, orth=orth, atoms=atoms, peaks=peaks,
                volume=cell.volume, abc=abc)


def min_distance(ph, xyz, target):
    """Shortest distance between xyz and any symmetry/lattice image of target."""
    img = np.einsum("oij,j->oi", ph["rot"], target) + ph["tran"]
    d = img - xyz
    d -= np.round(d)
    return np.linalg.norm(d @ ph["orth"].T, axis=1).min()


# ---------------------------------------------------------------------------

def read_map(path, nwords, maptype):
    raw = np.fromfile(path, dtype="<u4")
    nrec = len(raw) // nwords
    if not check(len(raw) * 4 == path.stat().st_size and len(raw) % nwords == 0 and nrec >= 2,
                 f"{path.name}: {path.stat().st_size} bytes = {nrec} records of {4 * nwords}"):
        return None
    recs = raw.reshape(nrec, nwords)
    head = recs[0].tobytes()
    check(head[132:136].decode() == maptype, f"{path.name}: header map type {head[132:136].decode()}")
    g = recs[1]
    ints = g.view("<i4")
    ndiv, nstart, nstep = ints[0:3], ints[3:6], ints[6:9]
    code, per_section = ints[9], ints[10]
    rhomax, rhomin = g[11:13].view("<f4")
    p = int(nstep[0] * nstep[1])
    per = -(-p // 8191)
    check(code == 3 and per_section == p, f"z sections of {p} values, NDIV {list(ndiv)} NSTART {list(nstart)}"
          f" NSTEP {list(nstep)}")
    check(nwords >= max(35, min(p, 8191) + 2), f"record length {nwords} words holds a section record")
    if not check(nrec == 2 + per * nstep[2] and per_section == p,
                 f"{nrec} records = 2 + {per} x {nstep[2]} sections"):
        return None
    store = np.zeros(tuple(nstep[::-1]), dtype=np.float32)      # [z, y, x]
    r = 2
    for k in range(nstep[2]):
        vals = []
        for j in range(per):
            count = min(8191, p - 8191 * j)
            vals.append(recs[r, :count].view("<f4"))
            r += 1
        store[k] = np.concatenate(vals).reshape(nstep[1], nstep[0])
    check(abs(store.max() - rhomax) < 1e-6 and abs(store.min() - rhomin) < 1e-6,
          f"rho limits {rhomin:.3f} to {rhomax:.3f} match the values")
    return store.transpose(2, 1, 0), ndiv, nstart, nstep


def full_cell(ph, store, ndiv, nstart, nstep):
    """Rebuild the whole cell from the stored box through the symmetry, checking
    that every grid point is reached and that equivalent stored points agree."""
    ndiv = np.array(ndiv)
    idx = np.stack(np.meshgrid(*[np.arange(n) for n in ndiv], indexing="ij"), axis=-1).reshape(-1, 3)
    frac = idx / ndiv
    full = np.full(len(idx), np.nan)
    spread = 0.0
    for r, t in zip(ph["rot"], ph["tran"]):
        g = np.mod(np.rint((frac @ r.T + t) * ndiv).astype(int) - nstart, ndiv)
        inside = np.all(g <= np.array(nstep) - 1, axis=1)
        v = store[g[inside, 0], g[inside, 1], g[inside, 2]]
        have = ~np.isnan(full[inside])
        if have.any():
            spread = max(spread, np.abs(full[inside][have] - v[have]).max())
        sel = np.nonzero(inside)[0]
        full[sel[~have]] = v[~have]
    check(not np.isnan(full).any(), "every grid point of the cell has a stored equivalent")
    check(spread < 1e-5, f"equivalent stored points agree (max difference {spread:.1e})")
    return full.reshape(tuple(ndiv))


def peaks_of(full):
    mask = np.ones(full.shape, dtype=bool)
    for sh in np.ndindex(3, 3, 3):
        if sh != (1, 1, 1):
            mask &= full >= np.roll(full, tuple(1 - s for s in sh), axis=(0, 1, 2))
    idx = np.argwhere(mask)
    order = np.argsort(-full[mask])
    return [(full[tuple(idx[i])], idx[i] / np.array(full.shape)) for i in order]


def check_maps(out, name, exp, ph):
    maps = {}
    for maptype, ext in (("FOBS", "FOB"), ("FCLC", "FCL"), ("DELF", "DEL")):
        nwords = int(need(exp, f" EXPR {maptype}RL")[:10])
        got = read_map(out / f"{name}.{ext}", nwords, maptype)
        if got is None:
            return
        maps[maptype] = full_cell(ph, *got)
    grid_step = max(ph["abc"][i] / maps["FOBS"].shape[i] for i in range(3))
    # the strongest density peaks must be the atoms: C in FOBS and FCLC, H in DELF
    for maptype, elem in (("FOBS", "C"), ("FCLC", "C"), ("DELF", "H")):
        want = [a for a in ph["atoms"] if a["type"] == elem]
        top = peaks_of(maps[maptype])
        ndist = []
        for at in want:
            ndist.append(min(min_distance(ph, pos, at["xyz"]) for _, pos in top[:8 * len(want)]))
        check(max(ndist) < grid_step, f"{maptype}: a peak within {max(ndist):.2f} A of every {elem} atom"
              f" (grid {grid_step:.2f} A); highest {top[0][0]:.2f} e/A^3")
    diff = np.abs(maps["DELF"] - (maps["FOBS"] - maps["FCLC"])).max()
    check(diff < 1e-3, f"DELF = FOBS - FCLC on every grid point (max difference {diff:.1e})")
    nelec = maps["FOBS"].mean() * ph["volume"]
    check(abs(nelec - 168.0) < 1.0, f"FOBS map holds {nelec:.1f} electrons per cell (C24H24: 168)")
    # the peak records are DELF peaks; the first three are the hydrogens
    hyd = [a for a in ph["atoms"] if a["type"] == "H"]
    d = [min(min_distance(ph, p, a["xyz"]) for a in hyd) for p in ph["peaks"][:3]]
    check(len(ph["peaks"]) >= 3 and max(d) < 0.2, f"{len(ph['peaks'])} FPK records; the first three lie"
          f" {', '.join(f'{v:.2f}' for v in d)} A from H atoms")


# ---------------------------------------------------------------------------

def chebyshev(x, lim1, lim2, coef):
    u = 2.0 * (x - lim1) / (lim2 - lim1) - 1.0
    tk = [np.ones_like(u), u]
    while len(tk) < len(coef):
        tk.append(2 * u * tk[-1] - tk[-2])
    return sum(c * t for c, t in zip(coef, tk))


def check_profile(out, name, exp, ph, n, code):
    pre = f"HST {n:2d}"
    npts = int(need(exp, pre + " CHANS")[20:30])
    path = out / f"{name}.P{n:02d}"
    nrec = -(-npts // 14)
    if not check(path.stat().st_size == 512 * nrec, f"{path.name} ({code}): {npts} points,"
                 f" {path.stat().st_size} bytes = {nrec} records of 512"):
        return
    rec = np.fromfile(path, dtype="<u4").reshape(nrec, 128)
    check(not rec[:, 126:].any(), "words 127-128 of every record are zero")
    words = rec[:, :126].reshape(nrec * 14, 9)
    check(not words[npts:].any(), "unused point slots of the last record are zero")
    w = words[:npts]
    flag, pcode = w[:, 0].view("<i4"), w[:, 8].view("<i4")
    px, yobs, ycalc, yinc, ybkg, wgt = (w[:, i].view("<f4").astype(float) for i in range(1, 7))
    check(np.all(np.diff(px) > 0), f"x ascends from {px[0]:.2f} to {px[-1]:.2f}")
    check(np.all((flag & ~6) == 0) and not pcode.any(), "flags use only bits 1 and 2; PCODE 0")
    check(np.all(yinc > 0) and np.all(ycalc >= 0) and np.all(wgt > 0) and np.all(ybkg > 0),
          "incident factor, weights and background positive; calculated profile not negative")
    # x in the plotter's units and the background the plotter will compute
    x = px / (1000.0 if code[2] == "T" else 100.0)
    lim = [fnum(need(exp, pre + " TRNGE")[10 * i:10 * i + 10]) for i in range(2)]
    check(abs(lim[0] - x[0]) < 1e-3 and abs(lim[1] - x[-1]) < 1e-3, f"TRNGE {lim} spans the points")
    bk = need(exp, pre + "BAKGD ")
    btype, ncoef = int(bk[:5]), int(bk[5:10])
    coef = []
    for m in range((ncoef - 1) // 4 + 1):
        d = need(exp, pre + f"BAKGD{m + 1}")
        coef += [fnum(d[15 * i:15 * i + 15]) for i in range(4)]
    coef = coef[:ncoef]
    bgfun = chebyshev(x, lim[0], lim[1], coef)
    err = np.abs(bgfun - ybkg).max() / ybkg.max()
    check(btype == 1 and bk[14] == "Y" and err < 1e-5,
          f"background type {btype}, {ncoef} terms, refined flag '{bk[14]}'; PBKG = series (rel. {err:.1e})")
    ok = (flag & 2) == 0
    chi2 = np.sum(wgt[ok] * (yobs[ok] - ycalc[ok] - ybkg[ok]) ** 2) / ok.sum()
    check(0.85 < chi2 < 1.15, f"{np.count_nonzero(~ok)} excluded points; chi^2 per point {chi2:.3f}")
    # marked points must lie at reflection positions of the cell
    ic = need(exp, pre + " ICONS")
    marks = x[(flag & 4) != 0]
    if code[2] == "C":
        lam, zero = fnum(ic[:10]), fnum(ic[20:30]) / 100.0
        check(fnum(ic[10:20]) == 0.0, f"lambda {lam}, lambda2 0, zero {zero} deg")
        d_marks = lam / (2 * np.sin(np.radians((marks - zero) / 2)))
        step = np.diff(x).max()
        # half a step in 2-theta is a quarter step in theta: dd = d cot(theta) dtheta
        tol = d_marks / np.tan(np.radians((marks - zero) / 2)) * np.radians(step / 4) * 1.01
    else:
        difc, difa, zero = (fnum(ic[10 * i:10 * i + 10]) / 1000.0 for i in range(3))
        t = marks - zero
        d_marks = 2 * t / (difc + np.sqrt(difc**2 + 4 * difa * t))
        tol = d_marks * (np.diff(x) / x[1:]).max() * 0.5 * 1.01
        tth = fnum(need(exp, pre + "BNKPAR")[10:20])
        check(abs(tth - 90.0) < 1e-6, f"DIFC {difc * 1000}, DIFA {difa * 1000}, ZERO {zero * 1000} us; bank 2-theta {tth}")
    gstar = np.linalg.inv(ph["orth"].T @ ph["orth"])
    hmax = [int(ph["abc"][i] / d_marks.min()) + 1 for i in range(3)]
    hkl = np.stack(np.meshgrid(*[np.arange(-m, m + 1) for m in hmax], indexing="ij"), -1).reshape(-1, 3)
    dd = 1 / np.sqrt(np.maximum(np.einsum("ij,jk,ik->i", hkl, gstar, hkl), 1e-12))
    dd = np.sort(dd[dd < 100])
    j = np.clip(np.searchsorted(dd, d_marks), 1, len(dd) - 1)
    near = np.minimum(np.abs(dd[j] - d_marks), np.abs(dd[j - 1] - d_marks))
    check(len(marks) > 10 and np.all(near <= tol),
          f"{len(marks)} marked points, each within half a step of a d-spacing of the cell")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--name", default="BENZENE")
    args = ap.parse_args()
    out, name = Path(args.outdir), args.name.upper()
    print(f"Checking {out / name}.*")
    exp = read_exp(out / f"{name}.EXP")
    check_exp(exp)
    ph = read_phase(exp)
    check_maps(out, name, exp, ph)
    nhst = int(need(exp, " EXPR  NHST ")[:5])
    codes = need(exp, " EXPR  HTYP1")
    for n in range(1, nhst + 1):
        code = codes[2 + 5 * (n - 1):6 + 5 * (n - 1)]
        check(code[0] == "P" and code[3] in " D", f"histogram {n} type '{code}' is a plottable powder")
        check_profile(out, name, exp, ph, n, code)
    print("All checks passed" if not failures else f"{len(failures)} checks FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

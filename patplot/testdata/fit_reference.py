"""Reference values of the pattern plot's square-root scale and fit statistics.

Reads a table of profile points (flag, plotted x, observed, calculated,
incident factor, weight; one point a line) and an X range, and prints with
numpy, independently of the plotter:
  line 1: Rp Rwp n  over the points with xmin <= x <= xmax that are not
          excluded (flag bit 1) and have a positive weight;
  then one line per point: sign(y)*sqrt(|y|) of the plotted observed and
  calculated counts (incident factor times intensity, 0 where the factor is
  not positive) and of their difference.
"""
import sys

import numpy as np

table = np.loadtxt(sys.argv[1], ndmin=2)
xmin, xmax = float(sys.argv[2]), float(sys.argv[3])
flag = table[:, 0].astype(np.int64)
x, obs, calc, inc, wgt = (table[:, k] for k in range(1, 6))

used = (x >= xmin) & (x <= xmax) & ((flag & 2) == 0) & (wgt > 0)
yo, yc, w = obs[used], calc[used], wgt[used]
rp = np.sum(np.abs(yo - yc)) / np.sum(np.abs(yo))
rwp = np.sqrt(np.sum(w * (yo - yc) ** 2) / np.sum(w * yo ** 2))
print(f"{rp:.12e} {rwp:.12e} {int(used.sum())}")

counts_obs = np.where(inc > 0, inc * obs, 0.0)
counts_calc = np.where(inc > 0, inc * calc, 0.0)
for a, b in zip(counts_obs, counts_calc):
    print(" ".join(f"{np.sign(v) * np.sqrt(np.abs(v)):.9e}" for v in (a, b, a - b)))

#!/usr/bin/env python3
"""Reference values of the statistics library's fits, rank correlation and the data table's
covariances, for the tests that compare them over whole tables.

The values come from numpy, scipy and statsmodels (Debian's python3-numpy, python3-scipy and
python3-statsmodels), independently of the library:
  CenteredPolyFit  the least-squares polynomial in powers of (x - mean x) with statsmodels' OLS:
                   its coefficients, the two-sided significance of each (the constant's
                   included: the constant of that model, not of the centred y) and R^2;
  KendallTau       scipy's Kendall tau-b;
  PairwiseCovar    the covariance and Pearson's r of two columns with missing cells, each over
                   the rows where both cells hold numbers (numpy on those rows).
The data sets are written into the file with the values, so the test needs nothing else:
  catalogue  log10 DM against log10 distance of the shipped pulsar catalogue (data/ATNF.csv);
  line       y = 5 + 0.3 x + noise over x = 1 .. 40;
  weak       a constant that is not significant: y = 0.05 + 0.01 (x - 20) + noise;
  far        a parabola at x near 1e4, where powers of x itself are badly conditioned;
  tiny       the line set scaled by 1e-170 (products of two differences underflow);
  gaps       two columns with missing cells (nan) in either or both.
The noise is drawn from a fixed seed, so the output is the same on every run.
Output, one row a line, blank-separated, numbers as Python's repr (read back as the same double):
  Point set x y
  CenteredPolyFit set order k0 .. k_order p0 .. p_order r2
  KendallTau set tau
  PairwiseCovar set cov_xx cov_xy cov_yy r_xy

Usage:
  python3 scripts/statistics_references.py > tests/data/statis/statistics_references.txt
"""

import math
import os
import random

import numpy as np
import scipy.stats
import statsmodels.api as sm


def catalogue_points():
    here = os.path.dirname(os.path.abspath(__file__))
    points = []
    with open(os.path.join(here, "..", "data", "ATNF.csv"), encoding="latin-1") as f:
        lines = f.read().splitlines()
    header = lines[1].split(";")
    dm, dist = header.index("DM"), header.index("DIST")
    for line in lines[3:]:
        fields = line.split(";")
        if len(fields) <= max(dm, dist):
            continue
        try:
            d, m = float(fields[dist]), float(fields[dm])
        except ValueError:
            continue
        if d > 0 and m > 0:
            points.append((math.log10(d), math.log10(m)))
    return points


def main():
    rng = random.Random(20261213)
    sets = {"catalogue": catalogue_points()}
    sets["line"] = [(float(x), 5 + 0.3 * x + rng.gauss(0, 1)) for x in range(1, 41)]
    sets["weak"] = [(float(x), 0.05 + 0.01 * (x - 20) + rng.gauss(0, 1)) for x in range(1, 41)]
    sets["far"] = [(1e4 + u / 2, 3 + 0.2 * (u / 2) - 0.01 * (u / 2) ** 2 + rng.gauss(0, 0.5))
                   for u in range(-20, 21)]
    sets["tiny"] = [(x * 1e-170, y * 1e-170) for x, y in sets["line"]]
    gaps = []
    for i in range(30):
        x, y = rng.gauss(10, 3), rng.gauss(0, 1)
        y += 0.5 * x
        if i % 7 == 3:
            x = math.nan
        if i % 5 == 1:
            y = math.nan
        gaps.append((x, y))
    sets["gaps"] = gaps

    rows = []
    for name, points in sets.items():
        rows += [f"Point {name} {x!r} {y!r}" for x, y in points]
    for name, orders in (("catalogue", (1, 2, 3)), ("line", (1, 2)), ("weak", (1, 2)),
                         ("far", (2,))):
        x = np.array([p[0] for p in sets[name]])
        y = np.array([p[1] for p in sets[name]])
        for order in orders:
            design = np.vander(x - x.mean(), order + 1, increasing=True)
            fit = sm.OLS(y, design).fit()
            numbers = list(fit.params) + list(fit.pvalues) + [fit.rsquared]
            rows.append(f"CenteredPolyFit {name} {order} " +
                        " ".join(repr(float(v)) for v in numbers))
    for name in ("catalogue", "line", "weak", "far", "tiny"):
        x = [p[0] for p in sets[name]]
        y = [p[1] for p in sets[name]]
        rows.append(f"KendallTau {name} {float(scipy.stats.kendalltau(x, y).statistic)!r}")
    x = np.array([p[0] for p in gaps])
    y = np.array([p[1] for p in gaps])
    both = ~np.isnan(x) & ~np.isnan(y)
    cxx = np.var(x[~np.isnan(x)], ddof=1)
    cyy = np.var(y[~np.isnan(y)], ddof=1)
    cxy = np.cov(x[both], y[both], ddof=1)[0, 1]
    rxy = np.corrcoef(x[both], y[both])[0, 1]
    rows.append("PairwiseCovar gaps " + " ".join(repr(float(v)) for v in (cxx, cxy, cyy, rxy)))
    print("\n".join(rows))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reference values of the statistics library's fits, rank correlation and the data table's
covariances, for the tests that compare them over whole tables.

The values come from numpy, scipy and statsmodels (Debian's python3-numpy, python3-scipy and
python3-statsmodels), independently of the library:
  CenteredPolyFit  the least-squares polynomial in powers of (x - mean x) with statsmodels' OLS:
                   its coefficients, the two-sided significance of each (the constant's
                   included: the constant of that model, not of the centred y) and R^2;
  KendallTau       scipy's Kendall tau-b;
  KendallTest      Kendall's tau-b and its two-sided significance from the normal approximation
                   with the variance of S = C - D corrected for ties (Kendall's textbook form,
                   the one scipy's kendalltau and R's cor.test(exact = FALSE) take; without ties
                   n (n - 1) (2n + 5) / 18), the tail as erfc(|S| / sqrt(2 var)); worked out with
                   exact integer pair counts and mpmath at 50 digits, so that p keeps its digits
                   down to 1e-40 and below;
  PairwiseCovar    the covariance and Pearson's r of two columns with missing cells, each over
                   the rows where both cells hold numbers (numpy on those rows).
The data sets are written into the file with the values, so the test needs nothing else:
  catalogue  log10 DM against log10 distance of the shipped pulsar catalogue (data/ATNF.csv);
  line       y = 5 + 0.3 x + noise over x = 1 .. 40;
  weak       a constant that is not significant: y = 0.05 + 0.01 (x - 20) + noise;
  far        a parabola at x near 1e4, where powers of x itself are badly conditioned;
  tiny       the line set scaled by 1e-170 (products of two differences underflow);
  gaps       two columns with missing cells (nan) in either or both;
  likert     two Likert answers 1 .. 5 of 30 people, the second near the first (many ties);
  levels     a variable of 2 levels against one of 3, n = 40 (ties in both, tied pairs too);
  strong60   y = x + small noise, n = 60 (p near 1e-20);
  strong100  the same with n = 100 (p near 1e-40).
The noise is drawn from a fixed seed, so the output is the same on every run.
Output, one row a line, blank-separated, numbers as Python's repr (read back as the same double):
  Point set x y
  CenteredPolyFit set order k0 .. k_order p0 .. p_order r2
  KendallTau set tau
  KendallTest set tau p
  PairwiseCovar set cov_xx cov_xy cov_yy r_xy

Usage:
  python3 scripts/statistics_references.py > tests/data/statis/statistics_references.txt
  python3 scripts/statistics_references.py --kendall   (the KendallTest rows and their points
                                                        only: mpmath is all they need)
"""

import math
import os
import random
import sys

import mpmath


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


def kendall_test(points):
    """tau-b and its two-sided significance, from the pair counts and tie runs by the textbook."""
    mpmath.mp.dps = 50
    n = len(points)
    con = dis = tied_x = tied_y = 0
    for i in range(n):
        for j in range(i + 1, n):
            dx = (points[i][0] > points[j][0]) - (points[i][0] < points[j][0])
            dy = (points[i][1] > points[j][1]) - (points[i][1] < points[j][1])
            if dx * dy > 0:
                con += 1
            elif dx * dy < 0:
                dis += 1
            else:
                tied_x += dx == 0
                tied_y += dy == 0
    pairs = n * (n - 1) // 2
    tau = mpmath.mpf(con - dis) / mpmath.sqrt(mpmath.mpf(pairs - tied_x) * (pairs - tied_y))

    def runs(values):
        counts = {}
        for v in values:
            counts[v] = counts.get(v, 0) + 1
        t = [c for c in counts.values() if c > 1]
        return (sum(c * (c - 1) for c in t), sum(c * (c - 1) * (c - 2) for c in t),
                sum(c * (c - 1) * (2 * c + 5) for c in t))

    x0, x1, x2 = runs([p[0] for p in points])
    y0, y1, y2 = runs([p[1] for p in points])
    m = n * (n - 1)
    var = (mpmath.mpf(m * (2 * n + 5) - x2 - y2) / 18 + mpmath.mpf(x1 * y1) / (9 * m * (n - 2)) +
           mpmath.mpf(x0 * y0) / (2 * m))
    p = mpmath.erfc(abs(con - dis) / mpmath.sqrt(2 * var))
    return float(tau), float(p)


def kendall_sets():
    rng = random.Random(88)
    likert = []
    for _ in range(30):
        a = rng.randint(1, 5)
        likert.append((float(a), float(min(5, max(1, a + rng.choice((-1, 0, 0, 1)))))))
    levels = []
    for _ in range(40):
        a = rng.randint(1, 2)
        levels.append((float(a), float(min(3, max(1, a + rng.choice((-1, 0, 0, 1)))))))
    strong60 = [(float(x), x + rng.gauss(0, 3)) for x in range(60)]
    strong100 = [(float(x), x + rng.gauss(0, 3)) for x in range(100)]
    return {"likert": likert, "levels": levels, "strong60": strong60, "strong100": strong100}


def kendall_rows(sets):
    return [f"KendallTest {name} " + " ".join(repr(v) for v in kendall_test(points))
            for name, points in sets.items()]


def kendall_only():
    """The KendallTest rows of the sets already in the reference file and of the tie sets."""
    here = os.path.dirname(os.path.abspath(__file__))
    sets = {}
    with open(os.path.join(here, "..", "tests", "data", "statis",
                           "statistics_references.txt")) as f:
        for line in f:
            w = line.split()
            if w and w[0] == "Point" and w[1] in ("catalogue", "line", "weak", "far", "tiny"):
                sets.setdefault(w[1], []).append((float(w[2]), float(w[3])))
    extra = kendall_sets()
    rows = [f"Point {name} {x!r} {y!r}" for name, points in extra.items() for x, y in points]
    sets.update(extra)
    print("\n".join(rows + kendall_rows(sets)))


def main():
    if "--kendall" in sys.argv[1:]:
        kendall_only()
        return
    import numpy as np
    import scipy.stats
    import statsmodels.api as sm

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
    extra = kendall_sets()
    rows += [f"Point {name} {x!r} {y!r}" for name, points in extra.items() for x, y in points]
    sets.update(extra)
    rows += kendall_rows(sets)
    print("\n".join(rows))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reference values of ln C(n, k), the hypergeometric density, ln B(a, b), erf and the densities
of t, chi-square and F over the whole range of their arguments, for the property test of the
statistics library's special functions.

Every value is computed with mpmath, independently of the library's double arithmetic, at 50
significant digits beyond the digits a difference of large logarithms cancels (ln B(1e308,
1e-300) is the difference of two numbers near 7e310, so that row is worked at 370 digits):
ln C(n, k), the densities and ln B from log-gamma, erf from mpmath's erf.
The arguments are drawn from a fixed seed, so the run is deterministic (a few seconds):
  LnBinomCoeff  n from 1 to 2^31 - 1 (log-uniform), k anywhere in 0 .. n, near 0 and near n;
  HyperGeo      populations from 1 to 2^31 - 1, samples and successes anywhere in them, the
                count within 8 deviations of its mean and at both ends of its range; the
                success probability p is a double whose p * npop rounds to the successes M;
                densities below 1e-200 are left out (there the rounding of the exponent
                alone, |ln P| units in the last place, nears 1e-13);
  LnBeta        a and b from 1e-300 to 1e308 each, pairs close together, pairs whose sum
                overflows a double (where ln B itself is a double), and both in 0.1 .. 40
                where ln B crosses 0;
  Erf           |x| from 1e-320 to 30 (log-uniform) and from 0 to 6, either sign;
  tDensity, Chi2Density, FDensity
                degrees of freedom from 1 to 2^31 - 1 (log-uniform), the argument within 10
                deviations of the mean and anywhere from 1e-300 (F: 1e-100) to 1e100;
                densities below 1e-100 are left out (at 1e-194 the F density, formed from
                logarithms near 600, is off by 1.2e-13); then 100 more F rows drawn apart,
                with 1 to 3 numerator degrees of freedom and x from 1e-300 to 1e-100.
Output, one row a line, blank-separated, each number in the text that reads back as the same
double (arguments) or to 17 significant digits (values):
  LnBinomCoeff n k value
  HyperGeo p npop nsample k value
  LnBeta a b value
  Erf x value
  tDensity t df value
  Chi2Density x df value
  FDensity x df1 df2 value

Usage:
  python3 scripts/special_function_references.py > tests/data/statis/special_function_references.txt
"""

import math
import random
import sys

import mpmath as mp

DIGITS = 50
ROWS = 500  # per function
DENSITY_ROWS = 300  # per distribution
MAX_INT = 2**31 - 1


def show(v):
    return mp.nstr(v, 17, min_fixed=0, max_fixed=0) if v != 0 else "0"


def log_uniform_int(rng, lo, hi):
    return min(hi, max(lo, int(math.exp(rng.uniform(math.log(lo), math.log(hi + 1))))))


def log_uniform(rng, lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def ln_binom(n, k):
    """ln C(n, k) at DIGITS beyond the size of ln n!."""
    with mp.workdps(DIGITS + 12):
        return mp.loggamma(n + 1) - mp.loggamma(k + 1) - mp.loggamma(n - k + 1)


def binom_rows(rng):
    rows = []
    for i in range(ROWS):
        n = log_uniform_int(rng, 1, MAX_INT) if i > 0 else MAX_INT
        kind = i % 4
        if kind == 0:
            k = rng.randint(0, n)
        elif kind == 1:
            k = log_uniform_int(rng, 1, n) if n > 1 else 0
        elif kind == 2:
            k = n - log_uniform_int(rng, 1, n) if n > 1 else n
        else:
            k = min(n, max(0, n // 2 + rng.randint(-3, 3)))
        rows.append(f"LnBinomCoeff {n} {k} {show(ln_binom(n, k))}")
    return rows


def hypergeo_rows(rng):
    rows = []
    while len(rows) < ROWS:
        N = log_uniform_int(rng, 1, MAX_INT) if rng.random() < 0.8 else rng.randint(1, 60)
        n = log_uniform_int(rng, 1, N)
        r = rng.random()
        M = 0 if r < 0.03 else N if r < 0.06 else log_uniform_int(rng, 1, N)
        if rng.random() < 0.5:
            M = N - M
        p = M / N
        if round(p * N) != M:  # the density's successes are round(p * npop), halves to even
            continue
        lo, hi = max(0, n + M - N), min(M, n)
        mean = n * M / N
        sd = math.sqrt(max(n * (M / N) * (1 - M / N) * (N - n) / max(N - 1, 1), 0.0))
        r = rng.random()
        if r < 0.1:
            k = lo
        elif r < 0.2:
            k = hi
        else:
            k = round(mean + rng.uniform(-8, 8) * max(sd, 0.5))
        k = min(hi, max(lo, k))
        with mp.workdps(DIGITS + 12):
            value = mp.exp(ln_binom(M, k) + ln_binom(N - M, n - k) - ln_binom(N, n))
        if value < mp.mpf("1e-200"):
            continue
        rows.append(f"HyperGeo {p!r} {N} {n} {k} {show(value)}")
    return rows


def beta_rows(rng):
    rows = []
    i = 0
    while len(rows) < ROWS:
        i += 1
        kind = i % 4
        if kind in (0, 1):
            a, b = 10 ** rng.uniform(-300, 308), 10 ** rng.uniform(-300, 308)
        elif kind == 2 and i % 8 == 2:
            a = 10 ** rng.uniform(-300, 308)
            b = a * (1 + rng.uniform(-1e-3, 1e-3)) if rng.random() < 0.5 else a
            if math.isinf(b):
                b = a
        elif kind == 2:  # a + b beyond the largest double
            a = rng.uniform(0.5, 1) * sys.float_info.max
            b = rng.uniform(sys.float_info.max - a, sys.float_info.max)
        else:
            a, b = rng.uniform(0.1, 40), rng.uniform(0.1, 40)
        if i == 1:
            a = b = 1e308
        a, b = mp.mpf(a), mp.mpf(b)
        # The digits ln Gamma(a + b) has before its decimal point are lost in the difference.
        big = max(abs(mp.loggamma(a + b)), abs(mp.loggamma(a)), abs(mp.loggamma(b)), 1)
        with mp.workdps(DIGITS + int(mp.log10(big)) + 10):
            value = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
        if abs(value) > sys.float_info.max:  # no double to hold it
            continue
        rows.append(f"LnBeta {float(a)!r} {float(b)!r} {show(value)}")
    return rows


def erf_rows(rng):
    rows = []
    for i in range(ROWS):
        x = log_uniform(rng, 1e-320, 30) if i % 2 == 0 else rng.uniform(0, 6)
        if rng.random() < 0.5:
            x = -x
        rows.append(f"Erf {x!r} {show(mp.erf(mp.mpf(x)))}")
    return rows


def density_rows(rng, name, draw, density):
    """Rows of a density: draw(rng) gives its arguments, density(*arguments) its value."""
    rows = []
    while len(rows) < DENSITY_ROWS:
        args = draw(rng)
        with mp.workdps(DIGITS + 25):
            value = density(*[mp.mpf(a) for a in args])
        if value < mp.mpf("1e-100"):
            continue
        rows.append(f"{name} {' '.join(repr(a) for a in args)} {show(value)}")
    return rows


def draw_df(rng):
    return log_uniform_int(rng, 1, MAX_INT)


def draw_t(rng):
    df = draw_df(rng)
    t = rng.uniform(-10, 10) if rng.random() < 0.6 else log_uniform(rng, 1e-300, 1e100)
    return (-t if rng.random() < 0.5 else t), df


def t_density(t, v):
    return mp.exp(mp.loggamma((v + 1) / 2) - mp.loggamma(v / 2) - mp.log(v * mp.pi) / 2
                  - (v + 1) / 2 * mp.log(1 + t * t / v))


def draw_chi2(rng):
    df = draw_df(rng)
    if rng.random() < 0.6:
        x = df + rng.uniform(-10, 10) * math.sqrt(2 * df)
        if x > 0:
            return x, df
    return log_uniform(rng, 1e-300, 1e100), df


def chi2_density(x, df):
    h = df / 2
    return mp.exp((h - 1) * mp.log(x) - x / 2 - h * mp.log(2) - mp.loggamma(h))


def draw_f(rng):
    df1, df2 = draw_df(rng), draw_df(rng)
    if rng.random() < 0.6:
        x = 1 + rng.uniform(-10, 10) * math.sqrt(2 / df1 + 2 / df2)
        if x > 0:
            return x, df1, df2
    return log_uniform(rng, 1e-100, 1e100), df1, df2


def f_density(x, a, b):
    return mp.exp(mp.loggamma((a + b) / 2) - mp.loggamma(a / 2) - mp.loggamma(b / 2)
                  + a / 2 * mp.log(a / b) + (a / 2 - 1) * mp.log(x)
                  - (a + b) / 2 * mp.log(1 + a * x / b))


def draw_f_near_0(rng):
    # Few numerator degrees of freedom, where the density near 0 is of order 1 or larger and
    # x^(df1/2 - 1) and (1 + df1 x / df2)^-(df1 + df2)/2 both come from logarithms near ln x.
    return log_uniform(rng, 1e-300, 1e-100), rng.choice((1, 2, 3)), draw_df(rng)


def main():
    mp.mp.dps = DIGITS
    rng = random.Random(20261212)
    for rows in (binom_rows(rng), hypergeo_rows(rng), beta_rows(rng), erf_rows(rng),
                 density_rows(rng, "tDensity", draw_t, t_density),
                 density_rows(rng, "Chi2Density", draw_chi2, chi2_density),
                 density_rows(rng, "FDensity", draw_f, f_density)):
        print("\n".join(rows))
    # Drawn apart, so the rows above stay as they were.
    near_0 = random.Random(20261213)
    print("\n".join(density_rows(near_0, "FDensity", draw_f_near_0, f_density)[:100]))


if __name__ == "__main__":
    main()

// Probability distributions and the special functions behind them.
//
// LnGamma is the C library's lgamma and Erf its erf. The incomplete gamma and beta functions
// are the CDFs' own tails below: their series and continued fractions run until they
// converge, which for large parameters takes thousands of terms (P(1e6, 1000002) = 0.501), and
// their prefactors are formed without the difference of two large logarithms, which would
// cost the digits there. ln C(n, k) and the densities are formed the same way.
// The CDFs and the quantiles are computed on both tails to the last digits (below), the smaller
// tail each time, so they hold their relative accuracy far into either tail and for large
// degrees of freedom, where a prefactor formed from ln Gamma values would cost every digit.
// Every search ends: the bisections after kMaxHalvings, the bracket widenings after
// kMaxWidenings, the series after kMaxSeriesTerms and the continued fractions after
// kMaxFractionTerms.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "DOV_math1.h"
#include "DOV_statis.h"
#include "DOV_univconst.h"
#include "SysUtils.h"

namespace {

constexpr double kPi = 3.1415926535897932385;
constexpr long kMaxSeriesTerms = 10'000'000;
constexpr double kMaxBetaParameters = 1e14;  // a + b of IncompleteBeta
constexpr int kMaxHalvings = 200;
constexpr int kMaxWidenings = 64;
constexpr int kMaxKSIterations = 1000;
constexpr double kKSTolerance = 1e-4;
constexpr double kKSScale = 1e140;
constexpr int kKSScaleExponent = 140;
constexpr Integer kMaxUSample = 300;

// Nearest integer, halves to even (the default rounding mode).
double RoundHalfEven(double x) { return std::nearbyint(x); }

// ---- both tails to the last digits, for the CDFs and the quantile searches -----------------
//
// A CDF or a quantile is only as good, relatively, as the tail it is computed from. These
// functions give both tails of a distribution, the one that is small computed directly (never
// as 1 minus a number near 1) and every series and continued fraction run to the rounding of a
// double. The prefactors x^a e^-x / Gamma(a) and x^a y^b / B(a, b) are formed in the
// saddle-point way: Stirling's remainder of each gamma function and the deviance of x from a,
// so that no two large logarithms cancel and large degrees of freedom keep every digit.

struct TTails {
  double Lower, Upper;
  bool Converged = true;  // false: a series or continued fraction ran out of terms
};

constexpr double kTailEps = 1e-15;
constexpr int kMaxFractionTerms = 1'000'000;  // large parameters need about their root
constexpr double kTiny = 1e-300;              // keeps the continued fractions off 0
constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kLnSqrt2Pi = 0.91893853320467274178;
constexpr double kLn2Pi = 1.8378770664093454836;

// ln Gamma(z + 1) - (z + 1/2) ln z + z - ln sqrt(2 pi), the remainder of Stirling's formula.
double StirlingRemainder(double z) {
  if (z <= 15) return std::lgamma(z + 1) - (z + 0.5) * std::log(z) + z - kLnSqrt2Pi;
  const double z2 = 1 / (z * z);
  return (1.0 / 12 - (1.0 / 360 - (1.0 / 1260 - (1.0 / 1680 - z2 / 1188) * z2) * z2) * z2) / z;
}

// The deviance a ln(a / m) + m - a of m from a > 0 by its series in v = (a - m) / (a + m),
// (a - m) v + 2 a (v^3 / 3 + v^5 / 5 + ...), where m lies close enough to a for the closed form
// to cancel; gap = a - m and sum = a + m.
constexpr double kDevianceSeriesReach = 0.5;  // |v| below which the series serves
double DevianceSeries(double a, double gap, double sum) {
  const double v = gap / sum, v2 = v * v;
  double s = gap * v, ej = 2 * a * v;
  for (int j = 1; j < 1000; ++j) {
    ej *= v2;
    const double s1 = s + ej / (2 * j + 1);
    if (s1 == s) break;
    s = s1;
  }
  return s;
}

// a ln(a / m) + m - a >= 0, the deviance of a mean m from a count a >= 0, without
// cancellation. lnm is ln m, which still counts where m itself underflows to 0, and gap is
// a - m, which the caller may know to more digits than a less the rounded m would keep: a mean
// carries the rounding of its products and quotients, while its distance from the count is
// often a short expression of its own (an integer over the population in the hypergeometric
// density), and where the two lie close together every digit of the deviance is in that gap.
double Deviance(double a, double m, double lnm, double gap) {
  if (a == 0) return m;
  if (std::fabs(gap) < kDevianceSeriesReach * (a + m)) return DevianceSeries(a, gap, a + m);
  const double q = a / m;
  const double lnq =
      q > std::numeric_limits<double>::min() && q < std::numeric_limits<double>::max()
          ? std::log(q)
          : std::log(a) - lnm;
  return a * lnq - gap;
}

double Deviance(double a, double m, double lnm) { return Deviance(a, m, lnm, a - m); }

// ln(x^a e^-x / Gamma(a)).
double LnGammaPrefactor(double a, double x, double lnx) {
  return 0.5 * (std::log(a) - kLn2Pi) - StirlingRemainder(a) - Deviance(a, x, lnx);
}

// ln(x^a y^b / B(a, b)), y = 1 - x, with gapA = a - (a + b) x and gapB = b - (a + b) y, the
// distances of a and b from their means (see Deviance).
double LnBetaPrefactor(double a, double b, double x, double y, double lnx, double lny, double gapA,
                       double gapB) {
  const double n = a + b, lnn = std::log(n);
  return 0.5 * (std::log(a) + std::log(b) - lnn - kLn2Pi) + StirlingRemainder(n) -
         StirlingRemainder(a) - StirlingRemainder(b) - Deviance(a, n * x, lnn + lnx, gapA) -
         Deviance(b, n * y, lnn + lny, gapB);
}

// P(a, x) and Q(a, x), a > 0, with lnx = ln x (x may underflow to 0 while lnx counts).
TTails GammaTailsExact(double a, double x, double lnx) {
  if (std::isnan(x) || std::isnan(lnx)) return {x + lnx, x + lnx};
  if (lnx == -std::numeric_limits<double>::infinity()) return {0, 1};
  if (std::isinf(x)) return {1, 0};
  const double lnPre = LnGammaPrefactor(a, x, lnx);
  if (x < a + 1) {
    // The series of a P(a, x) / prefactor, which starts at 1 (1 / a itself overflows for the
    // smallest a).
    double ap = a, term = 1, sum = term;
    bool done = false;
    for (long i = 0; i < kMaxSeriesTerms && !done; ++i) {
      ap += 1;
      term *= x / ap;
      sum += term;
      done = !(term > kTailEps * sum);
    }
    const double p = std::exp(lnPre + std::log(sum) - std::log(a));
    return {p, 1 - p, done};
  }
  double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
  bool done = false;
  for (int i = 1; i <= kMaxFractionTerms && !done; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    done = !(std::fabs(del - 1) > kTailEps);
  }
  const double q = std::exp(lnPre + std::log(h));
  return {1 - q, q, done};
}

// ln of the continued fraction x^a y^b / (B(a, b) I_x(a, b)) = b0 + a1 / (b1 + a2 / (b2 + ...)),
// evaluated from the front (modified Lentz); y = 1 - x. Every partial denominator is formed
// from a y - b x + 1 and 2 - x, never from 1 minus a number near 1: the textbook form of this
// fraction subtracts numbers near 1 at every step when x is close to 1 and a is large, and
// loses most of its digits there (I_x(5e13, 1/2) at x = 1 - 4e-14 would be off by 1e-3 of its
// value).
// The fraction is evaluated divided by a (its first two terms carry the factor a), so that the
// smallest a, down to the subnormal ones, keep it off 0.
double LnBetaFraction(double a, double b, double x, double y, bool& Converged) {
  auto offZero = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  const double lead = a * y - b * x + 1;
  double f = offZero(lead / (a + 1)), c = f, d = 0, lnf = std::log(a);
  Converged = false;
  for (int m = 1; m <= kMaxFractionTerms && !Converged; ++m) {
    const double q = a + 2 * m - 1;
    const double am =
        (m == 1 ? 1 / q : (a + m - 1) / q) * ((a + b + m - 1) / q) * (m * (b - m) * x * x);
    const double bm = m + m * (b - m) * x / q + (a + m) * (lead + m * (2 - x)) / (q + 2);
    d = 1 / offZero(bm + am * d);
    c = offZero(bm + am / c);
    const double del = c * d;
    f *= del;
    if (!(f > 1e-200 && f < 1e200)) {  // keeps the product in range for any parameters
      lnf += std::log(std::fabs(f));
      f = f < 0 ? -1 : 1;
    }
    Converged = !(std::fabs(del - 1) > kTailEps);
  }
  return lnf + std::log(f);
}

// ln Gamma(a + b) - ln Gamma(a) for a > 0 and 0 <= b < 1, good to a few units in the last
// place of b however far b lies below a: a is raised to 15 or more, where Stirling's formula
// splits the difference into terms of the size of b, each formed without cancellation.
double LnGammaIncrement(double a, double b) {
  double s = 0;
  for (; a < 15; a += 1) s -= std::log1p(b / a);
  double dR;  // R(a + b) - R(a), by the midpoint slope where the difference would cancel
  if (b > 1e-2) {
    dR = StirlingRemainder(a + b) - StirlingRemainder(a);
  } else {
    const double z2 = 1 / ((a + b / 2) * (a + b / 2));
    dR = -b * z2 * (1.0 / 12 - (1.0 / 120 - (1.0 / 252 - (1.0 / 240 - z2 / 132) * z2) * z2) * z2);
  }
  return s + (a + b - 0.5) * std::log1p(b / a) + b * std::log(a) - b + dR;
}

// Both tails for b < 1/2 beyond the switch of the fractions, where I_x(a, b) is the small tail
// (it vanishes with b) and 1 minus the other fraction would lose its digits. The other tail's
// series, 1 - I_x(a, b) = C y^b (1 + b S) with C = Gamma(a + b) / (Gamma(a) Gamma(1 + b)) and
// S = sum over j >= 1 of (1 - a)_j y^j / (j! (b + j)), has its leading 1 cancelled in expm1;
// beyond the switch a y < 1 + b, so the terms fall from the start.
TTails BetaTailsSmallB(double a, double b, double y, double lny) {
  const double lnC = LnGammaIncrement(a, b) - LnGammaIncrement(1, b) + b * lny;
  double term = 1, s = 0;
  bool done = false;
  for (long j = 1; j <= kMaxSeriesTerms && !done; ++j) {
    term *= (j - a) * y / j;
    const double t = term / (b + j);
    s += t;
    done = j > a * y && !(std::fabs(t) > 0.01 * kTailEps * std::max(1.0, std::fabs(s)));
  }
  const double e = std::exp(lnC);
  return {-std::expm1(lnC) - b * e * s, e * (1 + b * s), done};
}

// I_x(a, b) and 1 - I_x(a, b). The caller gives y = 1 - x and both logarithms, formed without
// cancellation, so x may even underflow to 0 while its logarithm still counts.
TTails BetaTailsExact(double a, double b, double x, double y, double lnx, double lny) {
  if (lnx == -std::numeric_limits<double>::infinity()) return {0, 1};
  if (lny == -std::numeric_limits<double>::infinity()) return {1, 0};
  const bool below = x < (a + 1) / (a + b + 2);  // where the fraction of I_x(a, b) converges
  if (!below && b < 0.5) return BetaTailsSmallB(a, b, y, lny);
  const double n = a + b;
  const double lnPre = LnBetaPrefactor(a, b, x, y, lnx, lny, a - n * x, b - n * y);
  bool done;
  if (below) {
    const double i = std::exp(lnPre - LnBetaFraction(a, b, x, y, done));
    return {i, 1 - i, done};
  }
  const double j = std::exp(lnPre - LnBetaFraction(b, a, y, x, done));
  return {1 - j, j, done};
}

// u = r / (1 + r) and 1 - u with their logarithms, for r > 0 given by its logarithm and by r
// and s = 1 / r (either may lie beyond the doubles where lnr counts).
struct TRatioSplit {
  double u, v, lnu, lnv;  // v = 1 - u
};
TRatioSplit SplitRatio(double lnr, double r, double s) {
  if (lnr <= 0) {
    const double l = std::log1p(r);
    return {r / (1 + r), 1 / (1 + r), lnr - l, -l};
  }
  const double l = std::log1p(s);
  return {1 / (1 + s), s / (1 + s), -l, -lnr - l};
}
TRatioSplit SplitRatio(double lnr) { return SplitRatio(lnr, std::exp(lnr), std::exp(-lnr)); }

// I_u(a, b) for u = r / (1 + r), r > 0 given by its logarithm.
TTails BetaTailsOfRatio(double a, double b, double lnr) {
  const TRatioSplit s = SplitRatio(lnr);
  return BetaTailsExact(a, b, s.u, s.v, s.lnu, s.lnv);
}

// The distributions symmetric about 0 give, for x >= 0, P(0 < X < x) as Lower and P(X > x) as
// Upper, so that a quantile near the median keeps its relative digits too.

// Student's t with v degrees of freedom: P(T > t) = I_x(v/2, 1/2) / 2 with x = v / (v + t^2),
// r = v / t^2 in the ratio form.
TTails StudentTails(double t, double v) {
  const TTails i = BetaTailsOfRatio(v / 2, 0.5, std::log(v) - 2 * std::log(t));
  return {i.Upper / 2, i.Lower / 2};
}

TTails NormalTails(double z) {
  return {0.5 * std::erf(z * kSqrtHalf), 0.5 * std::erfc(z * kSqrtHalf)};
}

// The x > 0 where a monotone tail function meets target (it falls with x when Falling, else
// rises), to the last bit of x. The bracket grows from x0 by factors that square at each step,
// so even 1e-300 or 1e300 is reached in a dozen evaluations, and the bisection halves the
// bracket's logarithm, so it ends in about a hundred. A root below the smallest double gives 0,
// one beyond the largest the largest.
template <class Tail>
double SolveTail(Tail tail, double target, double x0, bool Falling) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kMin = std::numeric_limits<double>::denorm_min();
  auto rootAbove = [&](double x) {
    const double v = tail(x);
    return Falling ? v > target : v < target;
  };
  if (!(x0 > 0 && x0 < kMax)) x0 = 1;
  double lo = x0, hi = x0, f = 2;
  if (rootAbove(x0)) {
    for (int i = 0; i < kMaxWidenings; ++i, f *= f) {
      lo = hi;
      hi = hi > kMax / f ? kMax : hi * f;
      if (!rootAbove(hi)) break;
      if (hi == kMax) return kMax;
    }
  } else {
    for (int i = 0; i < kMaxWidenings; ++i, f *= f) {
      hi = lo;
      lo = std::max(lo / f, kMin);
      if (rootAbove(lo)) break;
      if (lo == kMin) return 0;
    }
  }
  for (int i = 0; i < kMaxHalvings; ++i) {
    const double mid = std::sqrt(lo) * std::sqrt(hi);
    if (!(mid > lo && mid < hi)) break;
    if (rootAbove(mid))
      lo = mid;
    else
      hi = mid;
  }
  return lo + (hi - lo) / 2;
}

// A start for the normal quantile of an upper tail q <= 0.5 (Abramowitz and Stegun 26.2.23).
double NormalStart(double q) {
  const double t = std::sqrt(-2 * std::log(q));
  return t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                 (1 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
}

// The x > 0 where the lower (rising) or the upper (falling) of two tails meets target.
template <class Tails>
double SolveTails(Tails tails, bool Lower, double target, double x0) {
  if (Lower) return SolveTail([&](double x) { return tails(x).Lower; }, target, x0, false);
  return SolveTail([&](double x) { return tails(x).Upper; }, target, x0, true);
}

// The quantile of a distribution on x > 0: the lower tail meets p <= 1/2, the upper one 1 - p
// (exact in that range) above.
template <class Tails>
double QuantileFromTails(Tails tails, double p, double x0) {
  return p <= 0.5 ? SolveTails(tails, true, p, x0) : SolveTails(tails, false, 1 - p, x0);
}

// The quantile of a distribution symmetric about 0, with q the smaller of p and 1 - p: the
// upper tail meets q, or near the median the central part meets 1/2 - q (both exact).
template <class Tails>
double SymmetricQuantile(Tails tails, double p) {
  if (p == 0.5) return 0;
  const double q = std::min(p, 1 - p);
  const double x = q < 0.25 ? SolveTails(tails, false, q, NormalStart(q))
                            : SolveTails(tails, true, 0.5 - q, NormalStart(q));
  return p < 0.5 ? -x : x;
}

// ln C(r, x) less x ln(r / x) + (r - x) ln(r / (r - x)): the logarithm of the binomial density
// of x successes in r at its own mean, x = r p, in Stirling's form, R(r) - R(x) - R(r - x) +
// ln sqrt(r / (2 pi x (r - x))) (R the remainder), no term beyond ln r in size. 0 for x = 0
// and x = r.
// ln C(r, x) and the densities are this less the deviances of the counts from their means: the
// large logarithms of the factorials never meet, so their digits are not lost between them.
double LnBinomAtMean(double r, double x) {
  if (x <= 0 || x >= r) return 0;
  return StirlingRemainder(r) - StirlingRemainder(x) - StirlingRemainder(r - x) +
         0.5 * std::log(r / (2 * kPi * x * (r - x)));
}

}  // namespace

// ---- special functions ---------------------------------------------------------------------

// The C library's lgamma, which keeps its relative accuracy for every positive argument: near
// 0, where ln Gamma(x) is about -ln x, and at the zeros 1 and 2, where a series of fixed
// terms would leave only its absolute error. The reentrant form, since the plain one writes
// the sign to a global.
double LnGamma(double x) {
  if (x <= 0) return 0;
  int sign = 0;
  return ::lgamma_r(x, &sign);
}

// The lower tail of the CDFs' incomplete gamma function, to the rounding of a double where its
// series or continued fraction ends; where it runs out of terms (a beyond about 1e13 with x
// near a) the library's error, rather than a value of unknown accuracy.
double IncompleteGamma(double x, double a) {
  if (std::isnan(x) || std::isnan(a)) return std::numeric_limits<double>::quiet_NaN();
  if (x <= 0 || a <= 0 || std::isinf(a)) return 0;
  const TTails t = GammaTailsExact(a, x, std::log(x));
  if (!t.Converged || std::isnan(t.Lower))
    throw ESDLStatisError("IncompleteGamma: no accurate value for these arguments");
  return std::clamp(t.Lower, 0.0, 1.0);
}

// The C library's erf, good to the last digits for every argument: through P(1/2, x^2) the
// square of an x below 1.5e-154 would underflow and take the value's digits with it.
double Erf(double x) { return std::erf(x); }

double ErfApprox(double x) {
  // The nested form t (c1 + t (c2 + ... + t c9)), evaluated from the inside out.
  static const double c[9] = {1.00002368,  0.37409196, 0.09678418,  -0.18628806, 0.27886807,
                              -1.13520398, 1.48851587, -0.82215223, 0.17087277};
  const double t = 1 / (1 + 0.5 * std::fabs(x));
  double poly = c[8];
  for (int i = 7; i >= 0; --i) poly = c[i] + t * poly;
  const double e = t * std::exp(-x * x - 1.26551223 + t * poly);
  return x >= 0 ? 1 - e : 1 - (2 - e);
}

double LnBeta(double a, double b) {
  if (a < 0 || b < 0) return 0;
  if (a < b) std::swap(a, b);
  if (a < 15 || b == 0) return LnGamma(a) + LnGamma(b) - LnGamma(a + b);
  // ln Gamma(a) and ln Gamma(a + b) are large and nearly equal where b is far below a: by
  // Stirling's formula for the three gamma functions their logarithms cancel in closed form,
  // (a - 1/2) ln(a / n) - b ln n with n = a + b, leaving terms of the size of the result.
  // n itself may overflow (a = b = 1e308), where its remainder is 0: ln(b / n) is formed from
  // r = b / a <= 1 instead.
  const double n = a + b, r = b / a;
  const double lnq = r >= std::numeric_limits<double>::min() ? std::log(r) - std::log1p(r)
                                                             : std::log(b) - std::log(a);
  return kLnSqrt2Pi - (a - 0.5) * std::log1p(b / a) + b * lnq - 0.5 * std::log(b) +
         StirlingRemainder(a) + StirlingRemainder(b) - StirlingRemainder(n);
}

// The CDFs' incomplete beta function, with the same refusal where its continued fraction runs
// out of terms, and beyond a + b = 1e14, where the rounding of its millions of terms reaches
// 1e-8 (at a = b = 1e15, x = 1/2: 0.500000035). 1 - x is exact from x = 1/2 on, and below it
// its logarithm comes from log1p.
double IncompleteBeta(double x, double a, double b) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  if (std::isnan(x) || std::isnan(a) || std::isnan(b) || a < 0 || b < 0 || (a == 0 && b == 0))
    return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return 0;
  if (x == 1) return 1;
  if (std::isinf(a) && std::isinf(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == 0 || std::isinf(b)) return 1;
  if (b == 0 || std::isinf(a)) return 0;
  const TTails t = a + b > kMaxBetaParameters
                       ? TTails{0, 0, false}
                       : BetaTailsExact(a, b, x, 1 - x, std::log(x), std::log1p(-x));
  if (!t.Converged || std::isnan(t.Lower))
    throw ESDLStatisError("IncompleteBeta: no accurate value for these arguments");
  return std::clamp(t.Lower, 0.0, 1.0);
}

// Exact in integers (each partial product C(n - k + i, i) is an integer), which is the nearest
// integer to the exponential of the log form wherever that form is accurate enough.
Integer BinomCoeff(Integer n, Integer k) {
  if (n < 0 || k < 0 || n < k) return 0;
  const std::int64_t kk = std::min<std::int64_t>(k, static_cast<std::int64_t>(n) - k);
  unsigned __int128 c = 1;
  for (std::int64_t i = 1; i <= kk; ++i) {
    c = c * static_cast<unsigned __int128>(n - kk + i) / static_cast<unsigned __int128>(i);
    if (c > static_cast<unsigned __int128>(std::numeric_limits<Integer>::max()))
      throw ESDLStatisError("BinomCoeff: result exceeds the integer range");
  }
  return static_cast<Integer>(c);
}

// Stirling's form about the mean (LnBinomAtMean) plus x ln(r / x) + (r - x) ln(r / (r - x)),
// two positive terms that outweigh it, with x the smaller of k and n - k.
double LnBinomCoeff(Integer n, Integer k) {
  if (n < 0 || k < 0 || n < k) return -1;
  const double r = n, x = std::min<double>(k, r - k);
  if (x == 0) return 0;
  return LnBinomAtMean(r, x) + x * std::log(r / x) + (r - x) * std::log1p(x / (r - x));
}

// ---- normal, t, chi-square, F --------------------------------------------------------------

double nDistriDensity(double x) {
  return std::exp(-x * x / 2) * static_cast<double>(uc_sqrt2pitom1);
}

// From the tail that is small, so the lower tail keeps its relative digits (Phi(-10) is
// 7.6e-24, not 1 - P rounded to 0).
double nDistriIntegral(double x) {
  return x > 0 ? 1 - NormalTails(x).Upper : NormalTails(-x).Upper;
}

double nDistriQuantile(double p) {
  if (std::isnan(p)) return p;
  if (!(p > 0 && p < 1)) return 0;
  return SymmetricQuantile(NormalTails, p);
}

// ln f = -ln sqrt(v) - ln B(v / 2, 1 / 2) - (v + 1) / 2 ln(1 + t^2 / v): ln B without the
// difference of two ln Gamma values near 1e10 (df 2^31 - 1), the last term from log1p (or, where
// t^2 overflows, as 2 ln |t| - ln v).
double tDistriDensity(double t, Integer df) {
  const double v = df, q = t * t / v;
  const double l = std::isinf(q) ? 2 * std::log(std::fabs(t)) - std::log(v) : std::log1p(q);
  return std::exp(-0.5 * std::log(v) - LnBeta(v / 2, 0.5) - (v + 1) / 2 * l);
}

double tDistriIntegral(double t, Integer df) {
  if (df < 1 || std::isnan(t)) return std::numeric_limits<double>::quiet_NaN();
  if (t == 0) return 0.5;
  const TTails tails = StudentTails(std::fabs(t), df);
  return t < 0 ? tails.Upper : 0.5 + tails.Lower;
}

double tDistriQuantile(double p, Integer df) {
  if (std::isnan(p)) return p;
  if (!(p > 0 && p < 1) || df < 1) return 0;
  const double v = df;
  return SymmetricQuantile([v](double x) { return StudentTails(x, v); }, p);
}

// x^(h - 1) e^(-x/2) / (2^h Gamma(h)), h = df / 2. From h = 15 on, where ln Gamma(h) and
// (h - 1) ln x are large and cancel, as ((x/2)^h e^(-x/2) / Gamma(h)) / x: the incomplete gamma
// function's prefactor at x / 2, in its saddle-point form. Below, the logarithms are small
// and taken as they are (the prefactor's ln x would cancel against the division by x).
double Chi2DistriDensity(double x, Integer df) {
  if (x <= 0 || std::isinf(x)) return 0;
  const double h = df / 2.0, lnx = std::log(x);
  if (h < 15) return std::exp((h - 1) * lnx - x / 2 - h * std::log(2.0) - LnGamma(h));
  return std::exp(LnGammaPrefactor(h, x / 2, lnx - std::log(2.0)) - lnx);
}

// 0 for x <= 0 or df < 1, as the incomplete gamma function gives.
double chi2DistriIntegral(double x, Integer df) {
  if (x <= 0 || df < 1) return 0;
  return GammaTailsExact(df / 2.0, x / 2, std::log(x) - std::log(2.0)).Lower;
}

double chi2DistriQuantile(double p, Integer df) {
  if (std::isnan(p)) return p;
  if (!(p > 0 && p < 1) || df < 1) return 0;
  const double a = df / 2.0;
  return QuantileFromTails(
      [a](double x) { return GammaTailsExact(a, x / 2, std::log(x) - std::log(2.0)); }, p, df);
}

// At x = 0 the density's limit: 0 for df1 > 2, 1 for df1 = 2, infinite for df1 = 1.
double FDistriDensity(double x, Integer df1, Integer df2) {
  if (x < 0) return 0;
  if (x == 0) {
    if (df1 == 2) return 1;
    return df1 == 1 ? std::numeric_limits<double>::infinity() : 0;
  }
  if (std::isinf(x)) return 0;
  // Two degrees of freedom in the numerator: the density is (1 + x / b)^-(b + 1) with b = df2 / 2,
  // which keeps its digits where x is small beside b; the general form below would take it as
  // the difference of two logarithms near ln x (1 - 1.1e-13 at x = 1e-300 for 1 - 2e-300).
  if (df1 == 2 && x < 1e-3 * df2) return std::exp(-(df2 / 2.0 + 1) * std::log1p(x / (df2 / 2.0)));
  // Near 0 the density is x^(a - 1) times a smooth factor: below x0 = 1e-20 it is scaled from
  // its value at x0 (ln x0 costs a few units in the last place) by (x / x0)^(a - 1), a power
  // rounded once, and the ratio of the smooth factors; through ln x itself each ulp of ln x
  // near -690 would cost |a - 1| 690 ulps of the result.
  if (constexpr double x0 = 1e-20; x < x0) {
    const double a = df1 / 2.0, b = df2 / 2.0;
    return FDistriDensity(x0, df1, df2) * std::pow(x / x0, a - 1) *
           std::exp(-(a + b) * (std::log1p(a / b * x) - std::log1p(a / b * x0)));
  }
  // u^a (1 - u)^b / (B(a, b) x) with a = df1 / 2, b = df2 / 2 and u = a x / (a x + b): the
  // incomplete beta function's prefactor at u, whose a and b lie b (1 - x) / (x + b / a) and
  // its negative from their means.
  // u from r = a x / b itself where it is a double: through its logarithm it would carry
  // the rounding of ln r, |ln r| units in the last place.
  const double a = df1 / 2.0, b = df2 / 2.0, lnx = std::log(x), r = a / b * x, rInv = b / a / x;
  constexpr double kMin = std::numeric_limits<double>::min();
  constexpr double kMax = std::numeric_limits<double>::max();
  const TRatioSplit s = r > kMin && r < kMax && rInv > kMin && rInv < kMax
                            ? SplitRatio(std::log(r), r, rInv)
                            : SplitRatio(std::log(a / b) + lnx);
  const double gap = b * ((1 - x) / (x + b / a));
  return std::exp(LnBetaPrefactor(a, b, s.u, s.v, s.lnu, s.lnv, gap, -gap) - lnx);
}

// 0 for x <= 0: the beta argument would leave [0, 1] for negative x and give 1.
double FDistriIntegral(double x, Integer df1, Integer df2) {
  if (df1 < 1 || df2 < 1) return std::numeric_limits<double>::quiet_NaN();
  if (x <= 0) return 0;
  const double a = df1, b = df2;
  return BetaTailsOfRatio(a / 2, b / 2, std::log(a / b) + std::log(x)).Lower;
}

// The CDF is I_u(df1/2, df2/2) with u = r / (1 + r), r = df1 x / df2.
double FDistriQuantile(double p, Integer df1, Integer df2) {
  if (std::isnan(p)) return p;
  if (!(p > 0 && p < 1) || df1 < 1 || df2 < 1) return 0;
  const double a = df1, b = df2, lnab = std::log(a / b);
  return QuantileFromTails(
      [=](double x) { return BetaTailsOfRatio(a / 2, b / 2, lnab + std::log(x)); }, p, 1);
}

// ---- other distributions -------------------------------------------------------------------

double WeibullDensity(double x, double beta, double eta) {
  if (x <= 0 || eta <= 0) return 0;
  const double etaPow = std::exp(beta * std::log(eta));
  const double xPow = std::exp((beta - 1) * std::log(x));
  const double ratioPow = std::exp(beta * std::log(x / eta));
  return (beta / etaPow) * xPow * std::exp(-ratioPow);
}

double HyperGeoDistriDensity(double p, Integer npop, Integer nsample, Integer k) {
  if (p < 0 || p > 1)
    throw ESDLStatisError("HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  if (npop <= 0) throw ESDLStatisError("HyperGeoDistriDensity: npop must be greater than 0");
  if (nsample > npop)
    throw ESDLStatisError("HyperGeoDistriDensity: nsample must not be greater than npop");
  if (nsample < 1) throw ESDLStatisError("HyperGeoDistriDensity: nsample must not be less than 1");
  const double M = RoundHalfEven(p * npop);
  const double N = npop, n = nsample, kk = k;
  if (kk < 0 || kk > M || kk > n || kk < n + M - N) return 0;
  // The density is b(k; M, s) b(n - k; N - M, s) / b(n; N, s) for the binomial densities b with
  // any s, here s = n / N: each in the form about its mean, whose deviances leave the
  // denominator's out. The four counts k, M - k, n - k and N - M - n + k have the means
  // M n / N, M (N - n) / N, (N - M) n / N and (N - M)(N - n) / N and lie the same distance
  // (k N - M n) / N from them, every one an integer (exact in 64 bits) over N.
  const std::int64_t m = static_cast<std::int64_t>(M), nn = nsample, NN = npop;
  const auto over = [N](std::int64_t i) { return static_cast<double>(i) / N; };
  const auto dev = [](double a, double mean, double gap) {
    return Deviance(a, mean, std::log(mean), gap);
  };
  const double gap = over(k * NN - m * nn);
  return std::exp(LnBinomAtMean(M, kk) + LnBinomAtMean(N - M, n - kk) - LnBinomAtMean(N, n) -
                  dev(kk, over(m * nn), gap) - dev(M - kk, over(m * (NN - nn)), -gap) -
                  dev(n - kk, over((NN - m) * nn), -gap) -
                  dev(N - M - n + kk, over((NN - m) * (NN - nn)), gap));
}

// ---- Mann-Whitney U ------------------------------------------------------------------------

namespace {

void CheckUSizes(Integer n1, Integer n2, const char* routine) {
  if (n1 <= 0 || n2 <= 0)
    throw ESDLStatisError(String(routine) + ": number of data points is too low");
  if (n1 > kMaxUSample || n2 > kMaxUSample)
    throw ESDLStatisError(String(routine) + ": number of data points is too high");
}

String URangeMessage(Integer top) {
  return "UDistriDensity: wrong U statistic (allowed range: 0..." + IntToStr(top) + ")";
}

// The normalised frequencies of U = 0 .. n1 n2 (algorithm AS 62), index u.
std::vector<double> UFrequencies(Integer n1, Integer n2) {
  const Integer mn = n1 * n2, mx = std::max(n1, n2), mi = std::min(n1, n2);
  std::vector<double> F(static_cast<std::size_t>(mn) + 2, 0.0);  // 1-based: F[j] is u = j - 1
  std::vector<double> W(static_cast<std::size_t>(mn) + static_cast<std::size_t>(mi) + 3, 0.0);
  for (Integer j = 1; j <= mx + 1; ++j) F[j] = 1;
  W[1] = 0;
  for (Integer i = 2; i <= mi; ++i) {
    W[i] = 0;
    const Integer in = i * mx;
    Integer q = in + 2;
    const Integer l = 1 + in / 2;
    Integer k = i;
    for (Integer j = 1; j <= l; ++j) {
      ++k;
      --q;
      const double sum = F[j] + W[j];
      F[j] = sum;
      W[k] = sum - F[q];
      F[q] = sum;
    }
  }
  double total = 0;
  for (Integer j = 1; j <= mn + 1; ++j) total += F[j];
  std::vector<double> freq(static_cast<std::size_t>(mn) + 1);
  for (Integer u = 0; u <= mn; ++u) freq[u] = F[u + 1] / total;
  return freq;
}

}  // namespace

double UDistriDensity(Integer U, Integer n1, Integer n2) {
  CheckUSizes(n1, n2, "UDistriDensity");
  if (U < 0 || U > n1 * n2) throw ESDLStatisError(URangeMessage(n1 * n2));
  return UFrequencies(n1, n2)[U];
}

double UDistriIntegral(Integer U, Integer n1, Integer n2) {
  CheckUSizes(n1, n2, "UDistriQuantil");
  if (U < 0 || U > n1 * n2 + 1) throw ESDLStatisError(URangeMessage(n1 * n2 + 1));
  const std::vector<double> freq = UFrequencies(n1, n2);
  double sum = 0;
  for (Integer u = 0; u < U; ++u) sum += freq[u];
  return sum;
}

Integer UDistriQuantile(Integer n1, Integer n2, double alpha) {
  CheckUSizes(n1, n2, "UDistriQuantil");
  if (alpha < 0 || alpha > 1) throw ESDLStatisError("UDistriQuantil: wrong level of significance");
  const std::vector<double> freq = UFrequencies(n1, n2);
  double cum = 0;
  for (Integer u = 0; u <= n1 * n2; ++u) {
    cum += freq[u];
    if (cum >= alpha) return u - 1;
  }
  return n1 * n2;
}

// ---- Kolmogorov-Smirnov and Lilliefors -----------------------------------------------------

namespace {

const double kKSAlpha[5] = {0.20, 0.15, 0.10, 0.05, 0.01};
const double kKSAsymptotic[5] = {1.073, 1.138, 1.224, 1.358, 1.628};
const double kKSTable[20][5] = {
    {0.900, 0.925, 0.950, 0.975, 0.995}, {0.684, 0.726, 0.776, 0.842, 0.929},
    {0.565, 0.597, 0.642, 0.708, 0.828}, {0.494, 0.525, 0.564, 0.624, 0.733},
    {0.446, 0.474, 0.510, 0.565, 0.669}, {0.410, 0.436, 0.470, 0.521, 0.618},
    {0.381, 0.405, 0.438, 0.486, 0.577}, {0.358, 0.381, 0.411, 0.457, 0.543},
    {0.339, 0.360, 0.388, 0.432, 0.514}, {0.322, 0.342, 0.368, 0.410, 0.490},
    {0.307, 0.326, 0.352, 0.391, 0.468}, {0.295, 0.313, 0.338, 0.375, 0.450},
    {0.284, 0.302, 0.325, 0.361, 0.433}, {0.274, 0.292, 0.314, 0.349, 0.418},
    {0.266, 0.283, 0.304, 0.338, 0.404}, {0.258, 0.274, 0.295, 0.328, 0.392},
    {0.250, 0.266, 0.286, 0.318, 0.381}, {0.244, 0.259, 0.278, 0.309, 0.371},
    {0.237, 0.252, 0.272, 0.301, 0.363}, {0.231, 0.246, 0.264, 0.294, 0.356}};

using TSquare = std::vector<double>;  // m x m, row-major here: (i, j) at i * m + j, 0-based

TSquare Product(const TSquare& A, const TSquare& B, int m) {
  TSquare C(static_cast<std::size_t>(m) * m, 0.0);
  for (int i = 0; i < m; ++i)
    for (int k = 0; k < m; ++k) {
      const double a = A[i * m + k];
      for (int j = 0; j < m; ++j) C[i * m + j] += a * B[k * m + j];
    }
  return C;
}

// H^n with a decimal exponent beside it, rescaled by 1e-140 whenever the element
// [m/2, m/2] (1-based) exceeds 1e140. The published method watches the 0-based centre
// element instead; this library watches the 1-based one, which changes only when the
// rescaling happens, not the value beyond rounding.
void Power(const TSquare& H, int m, Integer n, TSquare& V, int& eV) {
  if (n == 1) {
    V = H;
    eV = 0;
    return;
  }
  Power(H, m, n / 2, V, eV);
  TSquare B = Product(V, V, m);
  const int eB = 2 * eV;
  if (n % 2 == 0) {
    V = std::move(B);
    eV = eB;
  } else {
    V = Product(H, B, m);
    eV = eB;
  }
  const int c = m / 2 - 1;
  if (c >= 0 && V[c * m + c] > kKSScale) {
    for (double& x : V) x *= 1 / kKSScale;
    eV += kKSScaleExponent;
  }
}

}  // namespace

double KSPValue(Integer n, double d) {
  if (std::isnan(d)) return d;
  if (n < 1 || d <= 0) return 1;
  const double s = d * d * n;
  if (s > 7.24 || (s > 3.76 && n >= 100))
    return 2 * std::exp(-(2.000071 + 0.331 / std::sqrt(static_cast<double>(n)) + 1.409 / n) * s);
  const int k = static_cast<int>(std::trunc(n * d)) + 1;
  const int m = 2 * k - 1;
  const double h = k - n * d;
  TSquare H(static_cast<std::size_t>(m) * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) H[i * m + j] = (i - j + 1 >= 0) ? 1 : 0;
  for (int i = 1; i <= m; ++i) {
    H[(i - 1) * m] -= std::pow(h, i);
    H[(m - 1) * m + (i - 1)] -= std::pow(h, m - i + 1);
  }
  if (2 * h - 1 > 0) H[(m - 1) * m] += std::pow(2 * h - 1, m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (i - j + 1 > 0)
        for (int g = 1; g <= i - j + 1; ++g) H[i * m + j] /= g;
  TSquare Q;
  int eQ = 0;
  Power(H, m, n, Q, eQ);
  double v = Q[(k - 1) * m + (k - 1)];
  for (Integer i = 1; i <= n; ++i) {
    v = v * i / n;
    if (v < 1 / kKSScale) {
      v *= kKSScale;
      eQ -= kKSScaleExponent;
    }
  }
  return 1 - v * std::pow(10.0, eQ);
}

// Below one point the bound of a distance (1) stands in for the undefined c / sqrt(n).
double KolmogSmir1SampleTestStat(Integer n, TSignifLevel level) {
  if (n >= 1 && n <= 20) return kKSTable[n - 1][level];
  if (n < 1) return 1;
  return kKSAsymptotic[level] / std::sqrt(static_cast<double>(n));
}

double KSQuantile(Integer n, TSignifLevel level) {
  double d = KolmogSmir1SampleTestStat(n, level);
  for (int i = 0; i < kMaxKSIterations; ++i) {
    const double v = KSPValue(n, d) - kKSAlpha[level];
    if (!(std::fabs(v) > kKSTolerance)) break;
    d *= 1 + v;
  }
  return d;
}

double LillieforsPValue(Integer n, double d) {
  if (n < 6) return -1;
  double nn = n;
  if (n > 100) {
    d *= std::pow(nn / 100, 0.49);
    nn = 100;
  }
  const double r = nn + 2.78019;
  // 0.97498 is this library's constant, used for every p; published forms of this
  // approximation differ there and switch to another formula above small p values.
  double g = -7.01256 * d * d * r + 2.99587 * d * std::sqrt(r) - 0.122119 +
             0.97498 / std::sqrt(nn) + 1.67997 / nn;
  if (g > 0) g = 0;
  return std::exp(g);
}

double LillieforsQuantile(Integer n, double alpha) {
  static const TDoubleArray p1 = {6.32207539843126,   -17.1398870006148, 38.42812675101057,
                                  -45.93241384693391, 7.88697700041829,  29.79317711037858,
                                  -18.48090137098585};
  static const TDoubleArray p2 = {12.940399038404,   -53.458334259532, 186.923866119699,
                                  -410.582178349305, 517.377862566267, -343.581476222384,
                                  92.123451358715};
  const double q = 1 - alpha;
  return 1 / std::sqrt(n * Polynomial(p1, 6, q) + Polynomial(p2, 6, q));
}

// ---- small helpers -------------------------------------------------------------------------

double FisherTransform(double r) {
  if (!(r > -1 && r < 1)) throw ESDLStatisError("FisherTransform: argument out of range");
  return 0.5 * std::log((1 + r) / (1 - r));
}

// Beyond |z| of about 355 the exponential overflows; the limit is then +-1.
double FisherTransformInv(double z) {
  const double e = std::exp(2 * z);
  if (std::isinf(e)) return 1;
  return (e - 1) / (e + 1);
}

// The normal quantile of 1 - alpha / 2 as that of the lower tail alpha / 2, negated, so a small
// alpha is not rounded away.
double ConfidenceInterval(double alpha, double stddev, Integer n) {
  return -nDistriQuantile(alpha / 2) * stddev / std::sqrt(static_cast<double>(n));
}

double CalcFishQ(double m1, double m2, double s1, double s2) {
  double den = s1 * s1 + s2 * s2;
  if (den < 1e-6) den = 1e-6;
  return (m1 - m2) * (m1 - m2) / den;
}

// Smoothing windows, Savitzky-Golay tables, sinc kernels and Chebyshev filters.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "DOV_math2_filters.h"
#include "DOV_matrix.h"
#include "DOV_vector.h"

namespace {

using Vec = std::unique_ptr<TVector>;

// Builds a 1-based TVector of v.size() elements, so element i + 1 holds v[i]; the routines under
// test index from 1.
Vec MakeVec(const std::vector<double>& v) {
  Vec r = std::make_unique<TVector>(nullptr);
  r->Resize(static_cast<Integer>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) r->SetVal(static_cast<Integer>(i + 1), v[i]);
  return r;
}

// Fills elements 1..n with f(i), so a test signal can be written as a formula in its 1-based
// index.
Vec MakeVec(Integer n, const std::function<double(Integer)>& f) {
  Vec r = std::make_unique<TVector>(nullptr);
  r->Resize(n);
  for (Integer i = 1; i <= n; ++i) r->SetVal(i, f(i));
  return r;
}

// Copies NrOfElem values starting at DataPtr into a std::vector so that whole results can be
// compared with EXPECT_EQ, including any elements the routine left alone.
std::vector<double> Values(const TVector& v) {
  return std::vector<double>(v.DataPtr(), v.DataPtr() + v.NrOfElem());
}

using WindowRoutine = void (*)(const TVector*, Integer, Integer, TVector*, Integer);

// ---- Savitzky-Golay tables -----------------------------------------------------------------

// The rows worked out from their definitions, each reduced by the gcd of all its entries.
std::vector<long> ReducedRow(long N, const std::vector<long>& c) {
  // g starts at |N| and folds in the gcd of every weight; dividing the normaliser and weights by
  // it gives the lowest terms. For m = 2: N = 35, weights 17, 12, -3, gcd 1, row 35 17 12 -3.
  long g = std::abs(N);
  for (long v : c) g = std::gcd(g, std::abs(v));
  std::vector<long> row{N / g};
  for (long v : c) row.push_back(v / g);
  // Pads with zeros to GolayCols, so the entries past the last weight of a short window must also
  // be zero in the table.
  row.resize(GolayCols, 0);
  return row;
}

// For half widths m = 2..12 (windows 5..25), the smoothing weight for offset k is 3m²+3m-1-5k² and
// the second-derivative weight is 3k²-m(m+1); row m-2 of each table must hold the normaliser and
// then the weights for k = 0..m.
TEST(GolayTables, EveryRowFollowsItsDefinition) {
  for (long m = 2; m <= 12; ++m) {
    std::vector<long> smooth, deriv2;
    long n2 = 0;
    for (long k = 0; k <= m; ++k) {
      smooth.push_back(3 * m * m + 3 * m - 1 - 5 * k * k);
      deriv2.push_back(3 * k * k - m * (m + 1));
      // n2 sums k² times the weight over both sides of the centre. Halved, it divides the weighted
      // sum of x = k² down to its curvature 2. For m = 2: weights -6, -3, 6, n2 = 42, half 21, gcd
      // 3 gives 7 -2 -1 2, and 2·(-1·1 + 2·4) / 7 = 2.
      n2 += (k == 0 ? 0 : 2) * k * k * deriv2.back();
    }
    // The normaliser (2m+1)(4m²+4m-3)/3 is the sum of all 2m+1 smoothing weights, for m = 2: 17 +
    // 2·12 + 2·(-3) = 35 = 5·21/3.
    const auto expectSmooth = ReducedRow((2 * m + 1) * (4 * m * m + 4 * m - 3) / 3, smooth);
    const auto expectDeriv = ReducedRow(n2 / 2, deriv2);
    // Column 0 is the normaliser, column c ≥ 1 the weight for offset c-1.
    for (Integer c = 0; c < GolayCols; ++c) {
      EXPECT_EQ(GolayPoly[m - 2][c], expectSmooth[c]) << "m=" << m << " col " << c;
      EXPECT_EQ(Golay2ndDeriv[m - 2][c], expectDeriv[c]) << "m=" << m << " col " << c;
    }
  }
}

TEST(GolayTables, RowsQuotedForFiveSevenAndTwentyFivePoints) {
  const std::vector<Integer> p5{35, 17, 12, -3}, p7{21, 7, 6, 3, -2};
  const std::vector<Integer> p25{5175, 467, 462, 447, 422, 387,  342,
                                 287,  222, 147, 62,  -33, -138, -253};
  const std::vector<Integer> d5{7, -2, -1, 2};
  const std::vector<Integer> d25{26910, -52, -51, -48, -43, -36, -27, -16, -3, 12, 29, 48, 69, 92};
  // Takes the first n entries of one fixed-size table row.
  auto row = [](const Integer(&r)[GolayCols], std::size_t n) {
    return std::vector<Integer>(r, r + n);
  };
  // A row index is the half width minus 2: index 0 is the 5-point window and index 10 the 25-point
  // one.
  EXPECT_EQ(row(GolayPoly[0], 4), p5);
  EXPECT_EQ(row(GolayPoly[1], 5), p7);
  EXPECT_EQ(row(GolayPoly[10], 14), p25);
  EXPECT_EQ(row(Golay2ndDeriv[0], 4), d5);
  EXPECT_EQ(row(Golay2ndDeriv[10], 14), d25);
}

// ---- moving windows ------------------------------------------------------------------------

TEST(MovingWindows, AverageOfARampRepeatsTheEndValues) {
  // A window of 3 has centres 2..9, each giving back i on a ramp; positions 1 and 10 repeat the
  // nearest centre values 2 and 9.
  Vec src = MakeVec(10, [](Integer i) { return double(i); });
  Vec dst = MakeVec(std::vector<double>(10, -1));
  MovingAverageSmooth(src.get(), 1, 10, dst.get(), 3);
  EXPECT_EQ(Values(*dst), (std::vector<double>{2, 2, 3, 4, 5, 6, 7, 8, 9, 9}));
}

TEST(MovingWindows, ARangeOneWindowLongHasOneCentre) {
  // Every routine over a range exactly one window long (from element 3): the value at its one
  // centre, repeated over the range; one element fewer is refused.
  using Routine = void (*)(const TVector*, Integer, Integer, TVector*, Integer);
  // Each row gives a routine, the window length that exactly fills the range and the single centre
  // value expected on x[i] = i².
  const struct {
    Routine routine;
    Integer leng;
    double centre;  // on x[i] = i^2 over 3 .. 2 + leng
  } cases[] = {
      {MovingAverageSmooth, 3, (9 + 16 + 25) / 3.0},
      {MovingMedianSmooth, 5, 25},
      {WeightedAverageSmooth, 3, (9 + 2 * 16 + 25) / 4.0},
      {PolynomialSmooth, 5, 25},  // a quadratic keeps its values
      {SecondDeriv, 5, 2},
      {FirstDeriv, 7, 12},  // the slope of i^2 at i = 6
  };
  // With the range 3..2+leng, the only centre is 3 + leng/2, for example 6 for FirstDeriv with
  // leng 7, where the slope of i² is 12.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leng);
    Vec src = MakeVec(12, [](Integer i) { return double(i * i); });
    // The destination holds exactly leng elements, so the repeated centre value must fill every
    // one of them.
    Vec dst = MakeVec(std::vector<double>(c.leng, -1));
    c.routine(src.get(), 3, 2 + c.leng, dst.get(), c.leng);
    for (double v : Values(*dst)) EXPECT_NEAR(v, c.centre, 1e-12);
    EXPECT_THROW(c.routine(src.get(), 3, 1 + c.leng, dst.get(), c.leng), ESDLMath2Error);
  }
  // The kernel filter repeats the range ends instead of reading outside the range: centre 2 sums
  // 2+2+3 = 7 and centre 4 sums 3+4+4 = 11. The one-element destination grows to the source's five
  // elements, results start at position 1, and the rest stay 0.
  Vec src = MakeVec({1, 2, 3, 4, 5});
  Vec dst = MakeVec({0});
  MovingKernelFilter(src.get(), 2, 4, dst.get(), MakeVec({1, 1, 1}).get());
  EXPECT_EQ(Values(*dst), (std::vector<double>{7, 9, 11, 0, 0}));
}

TEST(MovingWindows, BoundsAreClampedAndOrdered) {
  // i*i % 7 gives an irregular signal, so a clamped or reordered range must match the reference
  // value for value.
  Vec src = MakeVec(10, [](Integer i) { return double(i * i % 7); });
  Vec ref = MakeVec(std::vector<double>(10, 0));
  Vec dst = MakeVec(std::vector<double>(10, 0));
  MovingAverageSmooth(src.get(), 1, 10, ref.get(), 3);
  // Bounds 0..100 are clamped to the vector's 1..10, so the result must equal the plain full-range
  // call.
  MovingAverageSmooth(src.get(), 0, 100, dst.get(), 3);
  EXPECT_EQ(Values(*dst), Values(*ref));

  ref->Fill(0);
  MovingAverageSmooth(src.get(), 3, 8, ref.get(), 3);
  dst->Fill(0);
  // Reversed bounds 8..3 are swapped, giving the same output as 3..8.
  MovingAverageSmooth(src.get(), 8, 3, dst.get(), 3);
  EXPECT_EQ(Values(*dst), Values(*ref));
  // Positions 1..6 hold the smoothed range 3..8: centres 4..7, then the edges.
  EXPECT_DOUBLE_EQ(dst->Elem(2), (src->Elem(3) + src->Elem(4) + src->Elem(5)) / 3);
}

// Each case must raise the given message with no write to the destination. A window length can
// pass an earlier check and fail a later one, so every row also pins the order of the checks.
TEST(MovingWindows, ArgumentErrorsRaiseInTheirOrderAndWriteNothing) {
  struct Case {
    WindowRoutine routine;
    Integer first, last, leng;
    bool missing;
    const char* message;
  };
  const Case cases[] = {
      {MovingAverageSmooth, 1, 10, 4, false,
       "MovingAverageSmooth: length of smoothing window must be odd"},
      {MovingAverageSmooth, 1, 10, 1, false,
       "MovingAverageSmooth: length of smoothing window is out of range"},
      {MovingAverageSmooth, 1, 4, 5, false,
       "MovingAverageSmooth: specified range for smoothing is smaller than the length of the "
       "smoothing windows"},
      {MovingAverageSmooth, 1, 10, 3, true,
       "MovingAverageSmooth: either SourceVec or DestVec is undefined"},
      {MovingMedianSmooth, 1, 10, 4, false,
       "MovingMedianSmooth: length of smoothing window must be odd"},
      {MovingMedianSmooth, 1, 10, -3, false,
       "MovingMedianSmooth: length of smoothing window is out of range"},
      {MovingMedianSmooth, 2, 3, 3, false,
       "MovingMedianSmooth: specified range for smoothing is smaller than the length of the "
       "smoothing windows"},
      {MovingMedianSmooth, 1, 10, 3, true,
       "MovingMedianSmooth: either SourceVec or DestVec is undefined"},
      {WeightedAverageSmooth, 1, 10, 6, false,
       "WeightedAverageSmooth: length of smoothing window must be odd"},
      {WeightedAverageSmooth, 1, 10, 0, false,
       "WeightedAverageSmooth: length of smoothing window is out of range"},
      {WeightedAverageSmooth, 10, 1, 11, false,
       "WeightedAverageSmooth: specified range for smoothing is smaller than the length of the "
       "smoothing windows"},
      {WeightedAverageSmooth, 1, 10, 3, true,
       "WeightedAverageSmooth: either SourceVec or DestVec is undefined"},
      // The range check comes before the length checks.
      {PolynomialSmooth, 1, 30, 27, false,
       "PolynomialSmooth: length of polynomial is out of range"},
      {PolynomialSmooth, 1, 30, 3, false, "PolynomialSmooth: length of polynomial is out of range"},
      {PolynomialSmooth, 1, 30, 6, false, "PolynomialSmooth: length of polynomial must be odd"},
      {PolynomialSmooth, 1, 4, 27, false,
       "PolynomialSmooth: specified range for smoothing is smaller than the length of the "
       "polynomial"},
      {PolynomialSmooth, 1, 30, 5, true,
       "PolynomialSmooth: either SourceVec or DestVec is undefined"},
      {SecondDeriv, 1, 30, 24, false, "SecondDeriv: length of polynomial must be odd"},
      {SecondDeriv, 1, 30, 27, false, "SecondDeriv: length of polynomial is out of range"},
      {SecondDeriv, 1, 4, 5, false,
       "SecondDeriv: specified range for smoothing is smaller than the length of the polynomial"},
      {SecondDeriv, 1, 30, 5, true, "SecondDeriv: either SourceVec or DestVec is undefined"},
      {FirstDeriv, 1, 30, 8, false, "FirstDeriv: length of polynomial must be odd"},
      {FirstDeriv, 1, 30, 1, false, "FirstDeriv: length of polynomial is out of range"},
      {FirstDeriv, 1, 4, 5, false,
       "FirstDeriv: specified range for calculation is smaller than the length of the "
       "polynomial"},
      {FirstDeriv, 1, 30, 5, true, "FirstDeriv: either SourceVec or DestVec is undefined"},
  };
  for (const Case& c : cases) {
    Vec src = MakeVec(30, [](Integer i) { return double(i); });
    Vec dst = MakeVec(std::vector<double>(30, -7));
    try {
      // missing replaces the source with null while all other arguments are valid, so the null
      // check is reached only after the argument checks pass.
      c.routine(c.missing ? nullptr : src.get(), c.first, c.last, dst.get(), c.leng);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ESDLMath2Error& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    // The -7 fill must survive, so every check runs before any element is written.
    EXPECT_EQ(Values(*dst), std::vector<double>(30, -7)) << c.message;
    if (c.missing) {
      // A null destination must raise as well, not only a null source.
      EXPECT_THROW(c.routine(src.get(), c.first, c.last, nullptr, c.leng), ESDLMath2Error);
    }
  }
}

// Window lengths run 5, 7, ..., 25, which covers every table row.
TEST(MovingWindows, SavitzkyGolayIsExactOnPolynomialsForEveryLength) {
  // A cubic keeps its values, its slope and its curvature under every window length.
  auto cubic = [](double i) { return 0.01 * i * i * i - 0.5 * i * i + 3 * i - 7; };
  Vec src = MakeVec(60, [&](Integer i) { return cubic(i); });
  for (Integer L = 5; L <= 25; L += 2) {
    // h points at each edge lack a full window, so only centres h+1..60-h are compared exactly.
    const Integer h = L / 2;
    Vec smooth = MakeVec(std::vector<double>(60, 0));
    Vec slope = MakeVec(std::vector<double>(60, 0));
    Vec curv = MakeVec(std::vector<double>(60, 0));
    PolynomialSmooth(src.get(), 1, 60, smooth.get(), L);
    SecondDeriv(src.get(), 1, 60, curv.get(), L);
    // The first derivative's weights are linear: exact on quadratics.
    Vec quad = MakeVec(60, [](Integer i) { return 0.25 * i * i - 4.0 * i; });
    FirstDeriv(quad.get(), 1, 60, slope.get(), L);
    for (Integer i = 1 + h; i <= 60 - h; ++i) {
      EXPECT_NEAR(smooth->Elem(i), cubic(i), 1e-9) << "L=" << L << " i=" << i;
      // The cubic's second derivative is 0.06i - 1.0 and the quadratic's slope is 0.5i - 4.0.
      EXPECT_NEAR(curv->Elem(i), 0.06 * i - 1.0, 1e-9) << "L=" << L << " i=" << i;
      EXPECT_NEAR(slope->Elem(i), 0.5 * i - 4.0, 1e-9) << "L=" << L << " i=" << i;
    }
    // Edges repeat the first and last computed values.
    for (Integer i = 1; i <= h; ++i) {
      EXPECT_EQ(smooth->Elem(i), smooth->Elem(h + 1));
      EXPECT_EQ(smooth->Elem(61 - i), smooth->Elem(60 - h));
    }
  }
}

TEST(MovingWindows, FirstDerivOfAStraightLine) {
  // On 3i every window of 5 gives slope 3, and the edge copies repeat it, so all 12 values are
  // exactly 3.
  Vec src = MakeVec(12, [](Integer i) { return 3.0 * i; });
  Vec dst = MakeVec(std::vector<double>(12, 0));
  FirstDeriv(src.get(), 1, 12, dst.get(), 5);
  EXPECT_EQ(Values(*dst), std::vector<double>(12, 3));
}

TEST(MovingWindows, MedianRemovesSpikesAndTrianglesWeighTheCentre) {
  // Every window of 3 holds at most one spike, so its median is always 1.
  Vec src = MakeVec({1, 1, 1, 100, 1, 1, -50, 1, 1, 1});
  Vec dst = MakeVec(std::vector<double>(10, 0));
  MovingMedianSmooth(src.get(), 1, 10, dst.get(), 3);
  EXPECT_EQ(Values(*dst), std::vector<double>(10, 1));
  Vec mixed = MakeVec({5, 3, 9, 1, 7, 2, 8});
  // dst still has 10 elements from the previous call; only positions 1..7 are rewritten, so 8..10
  // keep the earlier 1s.
  MovingMedianSmooth(mixed.get(), 1, 7, dst.get(), 5);
  // Centres 3..5: medians of 5 3 9 1 7, of 3 9 1 7 2 and of 9 1 7 2 8; the edges repeat.
  EXPECT_EQ(Values(*dst), (std::vector<double>{5, 5, 5, 3, 7, 7, 7, 1, 1, 1}));

  // Triangular weights 1 2 1 over 4 for L = 3, 1 2 3 2 1 over 9 for L = 5.
  Vec pulse = MakeVec({0, 0, 0, 0, 36, 0, 0, 0, 0});
  Vec w = MakeVec(std::vector<double>(9, 0));
  WeightedAverageSmooth(pulse.get(), 1, 9, w.get(), 3);
  // L = 3: centre 5 gets 36·2/4 = 18 and its neighbours 36/4 = 9. L = 5: 36·3/9 = 12, then 8 and 4
  // at centres 3 and 7. The edges repeat 4.
  EXPECT_EQ(Values(*w), (std::vector<double>{0, 0, 0, 9, 18, 9, 0, 0, 0}));
  WeightedAverageSmooth(pulse.get(), 1, 9, w.get(), 5);
  EXPECT_EQ(Values(*w), (std::vector<double>{4, 4, 4, 8, 12, 8, 4, 4, 4}));
}

TEST(MovingWindows, NotANumberInTheWindowKeepsTheMedianDefined) {
  // The NaN at position 3 lies in the windows centred on 2, 3 and 4 only.
  Vec src = MakeVec({1, 2, NAN, 4, 5, 6, 7});
  Vec dst = MakeVec(std::vector<double>(7, 0));
  MovingMedianSmooth(src.get(), 1, 7, dst.get(), 3);
  EXPECT_EQ(dst->Elem(5), 5);  // a window without the gap
  EXPECT_EQ(dst->Elem(2), 2);  // 2, NaN, 4 sorts as 2, 4, NaN
}

TEST(MovingWindows, InPlaceAndShortDestinations) {
  Vec src = MakeVec(20, [](Integer i) { return std::sin(i * 0.7) * 10; });
  Vec ref = MakeVec(std::vector<double>(20, 0));
  PolynomialSmooth(src.get(), 1, 20, ref.get(), 7);
  // In-place smoothing must read the original values, not ones it has already overwritten, to
  // match the separate run.
  Vec same = MakeVec(Values(*src));
  PolynomialSmooth(same.get(), 1, 20, same.get(), 7);
  EXPECT_EQ(Values(*same), Values(*ref));

  // A destination smaller than the range keeps its size; the values that fit are written.
  Vec shortDst = MakeVec(std::vector<double>(4, 0));
  int changes = 0;
  // Counts change notifications from the destination.
  shortDst->OnChange = [&](TObject*) { ++changes; };
  PolynomialSmooth(src.get(), 1, 20, shortDst.get(), 7);
  EXPECT_EQ(shortDst->NrOfElem(), 4);
  EXPECT_EQ(Values(*shortDst), std::vector<double>(ref->DataPtr(), ref->DataPtr() + 4));
  // A whole call must raise exactly one notification, not one per written element.
  EXPECT_EQ(changes, 1);
}

// ---- sinc kernels --------------------------------------------------------------------------

double Response(const TDoubleArray& k, double f) {
  // Magnitude of the kernel's discrete-time Fourier transform at f cycles per sample, with t the
  // zero-based tap index; tap 50 is the centre of 101 taps.
  std::complex<double> s = 0;
  for (std::size_t t = 0; t < k.size(); ++t)
    s += k[t] * std::polar(1.0, -2 * std::numbers::pi * f * double(t));
  return std::abs(s);
}

TEST(SincKernels, ZeroCutoffLeavesTheKernelZeroAndHighCutoffsActAsNyquist) {
  TDoubleArray k;
  // A zero cutoff yields all zeros rather than an empty or undefined kernel.
  CalcSincLPKernel(31, 0.0, 1, k);
  EXPECT_EQ(k, TDoubleArray(31, 0.0));
  TDoubleArray a, b;
  // Cutoffs above 0.5 give the same kernel as 0.5.
  CalcSincLPKernel(31, 0.7, 2, a);
  CalcSincLPKernel(31, 0.5, 2, b);
  EXPECT_EQ(a, b);
  CalcSincLPKernel(0, 0.2, 1, k);
  EXPECT_TRUE(k.empty());
}

TEST(SincKernels, FrequencyResponsesOfTheFourShapes) {
  // Window shapes 1 and 2 must both meet the same response bounds.
  for (Integer window : {1, 2}) {
    TDoubleArray lp, hp, bs, bp;
    CalcSincLPKernel(101, 0.1, window, lp);
    CalcSincHPKernel(101, 0.1, window, hp);
    CalcSincBSKernel(101, 0.3, 0.15, window, bs);  // edges in either order
    CalcSincBPKernel(101, 0.15, 0.3, window, bp);
    // The low-pass taps sum to 1, so its gain at zero frequency is 1.
    EXPECT_NEAR(std::accumulate(lp.begin(), lp.end(), 0.0), 1.0, 1e-12);
    EXPECT_NEAR(Response(lp, 0.0), 1.0, 1e-12);
    constexpr double tol = 5e-3;  // the windows' side lobes
    EXPECT_LT(Response(lp, 0.2), tol);
    EXPECT_LT(Response(hp, 0.0), 1e-12);
    EXPECT_NEAR(Response(hp, 0.3), 1.0, tol);
    EXPECT_NEAR(Response(bs, 0.05), 1.0, tol);
    EXPECT_LT(Response(bs, 0.22), tol);
    EXPECT_NEAR(Response(bs, 0.45), 1.0, tol);
    EXPECT_LT(Response(bp, 0.05), tol);
    EXPECT_NEAR(Response(bp, 0.22), 1.0, tol);
    EXPECT_LT(Response(bp, 0.45), tol);
    for (std::size_t t = 0; t < lp.size(); ++t) {
      // The high-pass is the low-pass subtracted from a unit impulse at the centre tap, and the
      // band-pass relates to the band-stop in the same way.
      EXPECT_DOUBLE_EQ(hp[t], (t == 50 ? 1.0 : 0.0) - lp[t]);
      EXPECT_NEAR(bp[t], (t == 50 ? 1.0 : 0.0) - bs[t], 1e-15);
    }
  }
}

TEST(SincKernels, VectorFormEqualsArrayFormAndAnEvenCountCentresRight) {
  // The vector form resizes a one-element vector to the tap count and must match the array form
  // value for value.
  Vec v = MakeVec({9});
  TDoubleArray a;
  CalcSincBPKernel(40, 0.05, 0.2, 0, v.get());
  CalcSincBPKernel(40, 0.05, 0.2, 0, a);
  EXPECT_EQ(Values(*v), a);
  // A zero low-pass makes the high-pass a single 1 at the centre tap 40 div 2 + 1.
  CalcSincHPKernel(4, 0.0, 1, a);
  // With an even count of 4 the unit tap is zero-based index 2.
  EXPECT_EQ(a, (TDoubleArray{0, 0, 1, 0}));
  CalcSincHPKernel(4, 0.0, 1, v.get());
  EXPECT_EQ(Values(*v), (std::vector<double>{0, 0, 1, 0}));
}

// ---- moving kernel -------------------------------------------------------------------------

TEST(MovingKernel, ConvolvesWithTheRangeEndsRepeated) {
  Vec src = MakeVec({1, 2, 3, 4, 5, 6, 7, 8});
  Vec dst = MakeVec({0});
  Vec shift = MakeVec({1, 0, 0});  // reads x[i - 1]
  MovingKernelFilter(src.get(), 2, 7, dst.get(), shift.get());
  EXPECT_EQ(dst->NrOfElem(), 8);
  EXPECT_EQ(Values(*dst), (std::vector<double>{2, 2, 3, 4, 5, 6, 0, 0}));

  Vec box = MakeVec({1, 1, 1, 1});  // even: h = 2, taps at i - 2 .. i + 1
  MovingKernelFilter(src.get(), 8, 1, dst.get(), box.get());
  EXPECT_EQ(Values(*dst), (std::vector<double>{5, 7, 10, 14, 18, 22, 26, 29}));

  // In place: the destination is the source.
  MovingKernelFilter(src.get(), 1, 8, src.get(), shift.get());
  EXPECT_EQ(Values(*src), (std::vector<double>{1, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(MovingKernel, Errors) {
  Vec src = MakeVec({1, 2, 3, 4, 5});
  Vec dst = MakeVec({0});
  Vec k5 = MakeVec({1, 1, 1, 1, 1});
  const char* missing = "MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined";
  for (auto args : {std::make_tuple(src.get(), dst.get(), static_cast<TVector*>(nullptr)),
                    std::make_tuple(static_cast<TVector*>(nullptr), dst.get(), k5.get()),
                    std::make_tuple(src.get(), static_cast<TVector*>(nullptr), k5.get())}) {
    try {
      MovingKernelFilter(std::get<0>(args), 1, 5, std::get<1>(args), std::get<2>(args));
      ADD_FAILURE();
    } catch (const ESDLMath2Error& e) {
      EXPECT_EQ(e.Message, missing);
    }
  }
  try {
    MovingKernelFilter(src.get(), 1, 4, dst.get(), k5.get());
    ADD_FAILURE();
  } catch (const ESDLMath2Error& e) {
    EXPECT_EQ(e.Message,
              "MovingKernelfilter: specified range for smoothing is smaller than the length of "
              "the kernel");
  }
  EXPECT_EQ(dst->NrOfElem(), 1);
}

// ---- Chebyshev filters ---------------------------------------------------------------------

struct TCheb {
  // Recursion coefficients of y[n] = a0·x[n] + Σ A_k x[n-k] + Σ B_k y[n-k], as the sign in Gain
  // implies.
  double a0 = 0;
  std::vector<double> A, B;  // A_1..A_p, B_1..B_p

  // |H| at frequency f (fraction of the sampling rate) of one forward pass.
  double Gain(double f) const {
    // Gain is |(a0 + Σ A_k z^-k) / (1 - Σ B_k z^-k)| evaluated at z = e^(2πif).
    std::complex<double> num = a0, den = 1;
    for (std::size_t k = 0; k < A.size(); ++k) {
      const auto z = std::polar(1.0, -2 * std::numbers::pi * f * double(k + 1));
      num += A[k] * z;
      den -= B[k] * z;
    }
    return std::abs(num / den);
  }
};

TCheb Design(Integer poles, bool hp, double fc, double ripple) {
  TMatrix m(nullptr);
  TCheb c;
  CalcChebFilterCoeffs(poles, hp, fc, ripple, c.a0, &m);
  // The design fills a matrix of two columns and one row per pole; GetVal(1, k) and GetVal(2, k)
  // give A_k and B_k.
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), poles);
  for (Integer k = 1; k <= poles; ++k) {
    c.A.push_back(m.GetVal(1, k));
    c.B.push_back(m.GetVal(2, k));
  }
  return c;
}

TEST(Chebyshev, UnityGainAtZeroFrequency) {
  const TCheb c = Design(4, false, 0.1, 0.5);
  const double sumA = c.a0 + std::accumulate(c.A.begin(), c.A.end(), 0.0);
  const double sumB = std::accumulate(c.B.begin(), c.B.end(), 0.0);
  // At f = 0 the gain is (a0 + ΣA) / (1 - ΣB), so unity gain means the numerator sum equals 1 -
  // ΣB.
  EXPECT_NEAR(sumA, 1 - sumB, 1e-15);
}

TEST(Chebyshev, FrequencyResponses) {
  struct Case {
    Integer poles;
    bool hp;
    double fc, ripple;
  };
  // Even pole counts from 2 to 20, both shapes, and ripples from 0 up to 10 percent.
  const Case cases[] = {{2, false, 0.1, 0},    {4, false, 0.1, 0.5},   {6, false, 0.2, 5},
                        {8, false, 0.05, 0.5}, {20, false, 0.25, 0.5}, {2, true, 0.3, 0},
                        {4, true, 0.1, 0.5},   {6, true, 0.2, 10},     {10, true, 0.35, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.poles << " poles, hp " << c.hp << ", fc " << c.fc << ", ripple " << c.ripple);
    const TCheb f = Design(c.poles, c.hp, c.fc, c.ripple);
    // The ripple's peak over its troughs; an even order has a trough at the band's far end,
    // where the gain is normalised to 1.
    const double peak = 100 / (100 - c.ripple);
    EXPECT_NEAR(f.Gain(c.hp ? 0.5 : 0.0), 1.0, 1e-9);
    // The cutoff is the half-power point of the ripple's peak.
    EXPECT_NEAR(f.Gain(c.fc), peak * std::sqrt(0.5), 1e-6);
    // Inside the pass band the gain stays between that and the peak.
    double largest = 0;
    for (int i = 0; i < 200; ++i) {
      // 200 frequencies across the pass band: 0..fc for a low-pass, fc..0.5 for a high-pass.
      const double fr = c.hp ? c.fc + (0.5 - c.fc) * i / 200 : c.fc * i / 200;
      const double g = f.Gain(fr);
      EXPECT_GE(g, peak * std::sqrt(0.5) - 1e-6) << fr;
      EXPECT_LE(g, peak + 1e-6) << fr;
      largest = std::max(largest, g);
    }
    if (c.ripple > 0) {
      // A design with ripple must actually reach its peak, within 2 percent of the ripple height.
      EXPECT_NEAR(largest, peak, 0.02 * (peak - 1)) << "ripple not reached";
    }
    // Beyond the cutoff it falls and keeps falling.
    double last = f.Gain(c.fc);
    for (int i = 1; i <= 20; ++i) {
      // 20 steps from the cutoff to the stop band's far end: 0.5 for a low-pass, 0 for a
      // high-pass.
      const double fr = c.hp ? c.fc * (1 - i / 20.0) : c.fc + (0.5 - c.fc) * i / 20;
      const double g = f.Gain(fr);
      EXPECT_LT(g, last + 1e-12) << fr;
      last = g;
    }
    // At that far end, Nyquist or zero frequency, the response must have fallen below 1e-6.
    EXPECT_LT(last, 1e-6);
  }
}

TEST(Chebyshev, DesignArgumentsOutsideTheSupportedRangeRaise) {
  struct Case {
    Integer poles;
    double fc, ripple;
    const char* message;
  };
  // The evenness check comes before the range check: 3 and 21 fail as odd, while 0, -2, 22 and
  // 1000 are even and fail the range.
  const Case cases[] = {
      {3, 0.1, 0.5, "CalcChebFilterCoeffs: NPoles must be even"},
      {21, 0.1, 0.5, "CalcChebFilterCoeffs: NPoles must be even"},
      {0, 0.1, 0.5, "CalcChebFilterCoeffs: NPoles must be in the range 2..20"},
      {-2, 0.1, 0.5, "CalcChebFilterCoeffs: NPoles must be in the range 2..20"},
      {22, 0.1, 0.5, "CalcChebFilterCoeffs: NPoles must be in the range 2..20"},
      {1000, 0.1, 0.5, "CalcChebFilterCoeffs: NPoles must be in the range 2..20"},
      {4, 0.1, -0.1, "CalcChebFilterCoeffs: invalid Ripple value"},
      {4, 0.1, 29.5, "CalcChebFilterCoeffs: invalid Ripple value"},
      {4, 0.1, NAN, "CalcChebFilterCoeffs: invalid Ripple value"},
      {4, -0.01, 0.5, "CalcChebFilterCoeffs: invalid cutoff frequency"},
      {4, 0.51, 0.5, "CalcChebFilterCoeffs: invalid cutoff frequency"},
      {4, NAN, 0.5, "CalcChebFilterCoeffs: invalid cutoff frequency"},
  };
  for (const Case& c : cases) {
    TMatrix m(nullptr);
    double a0 = 42;
    try {
      CalcChebFilterCoeffs(c.poles, false, c.fc, c.ripple, a0, &m);
      ADD_FAILURE() << c.message;
    } catch (const ESDLMath2Error& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    // On error, neither a0 nor the matrix (one row as constructed) may have been written.
    EXPECT_EQ(a0, 42);
    EXPECT_EQ(m.NrOfRows(), 1);
  }
  double a0 = 0;
  // A null coefficient matrix raises here.
  EXPECT_THROW(CalcChebFilterCoeffs(4, false, 0.1, 0.5, a0, nullptr), ESDLMath2Error);
}

TEST(Chebyshev, ForwardBackwardFilteringIsZeroPhase) {
  TMatrix m(nullptr);
  double a0 = 0;
  CalcChebFilterCoeffs(4, false, 0.05, 0.5, a0, &m);
  // A slow sine plus a fast one: the slow one passes at full size and in phase, the fast one
  // is gone.
  const Integer n = 400;
  // The 0.01 component lies well under the 0.05 cutoff and the 0.3 one far above it.
  Vec src = MakeVec(n, [](Integer i) {
    constexpr double twoPi = 2 * std::numbers::pi;
    return std::sin(twoPi * 0.01 * i) + 0.5 * std::sin(twoPi * 0.3 * i);
  });
  Vec dst = MakeVec(std::vector<double>(n, 0));
  ChebychevFilter(src.get(), 1, n, dst.get(), a0, &m);
  TCheb f;
  f.a0 = a0;
  for (Integer k = 1; k <= 4; ++k) {
    f.A.push_back(m.GetVal(1, k));
    f.B.push_back(m.GetVal(2, k));
  }
  // The slow sine passes through the recursion twice, forward and backward, so its expected
  // amplitude is the squared one-pass gain with no phase shift.
  const double slowGain = f.Gain(0.01) * f.Gain(0.01);
  // Samples 100..300 avoid the start-up transients at both ends.
  for (Integer i = 100; i <= 300; ++i)
    EXPECT_NEAR(dst->Elem(i), slowGain * std::sin(2 * std::numbers::pi * 0.01 * i), 1e-3) << i;

  // A symmetric pulse stays symmetric about its centre (a faster filter, whose response has
  // died out before the end of the signal cuts it).
  CalcChebFilterCoeffs(4, false, 0.2, 0.5, a0, &m);
  Vec pulse = MakeVec(401, [](Integer i) { return std::abs(i - 201) <= 3 ? 1.0 : 0.0; });
  Vec out = MakeVec(std::vector<double>(401, 0));
  ChebychevFilter(pulse.get(), 1, 401, out.get(), a0, &m);
  EXPECT_GT(out->Elem(201), 0.5);
  // A forward-backward pass has a symmetric overall response, so a pulse centred on 201 gives
  // equal values at equal distances.
  for (Integer d = 1; d <= 30; ++d) EXPECT_NEAR(out->Elem(201 - d), out->Elem(201 + d), 1e-12) << d;
}

TEST(Chebyshev, WritesOnlyTheRangeAndToleratesMissingArguments) {
  TMatrix m(nullptr);
  double a0 = 0;
  CalcChebFilterCoeffs(2, false, 0.2, 0, a0, &m);
  // A constant 1 settles to the unity zero-frequency gain.
  Vec src = MakeVec(50, [](Integer) { return 1.0; });
  Vec dst = MakeVec(std::vector<double>(50, -1));
  ChebychevFilter(src.get(), 10, 40, dst.get(), a0, &m);
  for (Integer i = 1; i <= 50; ++i) {
    if (i < 10 || i > 40) {
      EXPECT_EQ(dst->Elem(i), -1) << i;
    } else if (i > 15 && i < 35) {
      EXPECT_NEAR(dst->Elem(i), 1.0, 1e-3) << i;
    }
  }
  // The range may start before the first element or end beyond the destination.
  ChebychevFilter(src.get(), -5, 60, dst.get(), a0, &m);
  EXPECT_EQ(dst->NrOfElem(), 50);
  // Each missing argument, and a matrix without a B column, returns without raising, since an
  // uncaught exception would fail the test.
  ChebychevFilter(nullptr, 1, 50, dst.get(), a0, &m);
  ChebychevFilter(src.get(), 1, 50, nullptr, a0, &m);
  ChebychevFilter(src.get(), 1, 50, dst.get(), a0, nullptr);
  TMatrix narrow(nullptr);  // 1 x 1: no column of B coefficients
  ChebychevFilter(src.get(), 1, 50, dst.get(), a0, &narrow);
}

}  // namespace

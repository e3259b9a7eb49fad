// The fits, Kendall's tau and the data table's covariances against reference values worked out
// apart from the library (tests/data/statis/statistics_references.txt, written by
// scripts/statistics_references.py from numpy, scipy and statsmodels, and Kendall's significance
// with ties from the textbook's variance in mpmath), every row every run; and
// the refusals of input no textbook value exists for: a point without a finite number, a design
// without spread, fewer distinct objects than clusters.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DOV_datatable.h"
#include "DOV_math2.h"
#include "DOV_math2_multivar.h"
#include "DOV_matrix.h"
#include "DOV_sdlbase.h"
#include "DOV_statis.h"
#include "DOV_statis_pls.h"
#include "DOV_vector.h"
#include "TestSupport.h"

namespace {

// A quiet NaN, used below as the missing value in a point or matrix cell; it compares unequal to
// everything, so the tests find it with std::isnan, never with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points are grouped by set name in sets, in file order; every other line of the file is kept
// whole in rows, its first word as the kind and the rest as strings.
struct References {
  std::map<std::string, std::vector<std::pair<double, double>>> sets;
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;  // kind, words after it
};

// The reference file is parsed once, on first call, into a function-local static. A "Point" line
// with exactly three words adds (x, y) to the set its first word names. Any other line, a blank
// one included, becomes a row, so the row count checked in the test counts those too.
const References& Read() {
  static const References refs = [] {
    References r;
    // If the file cannot be opened the loop reads nothing, refs stays empty, and
    // sets.at("catalogue") in the test throws instead of passing vacuously.
    std::ifstream in(testsupport::TestDataDir() / "statis" / "statistics_references.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind;
      fields >> kind;
      std::vector<std::string> words;
      for (std::string w; fields >> w;) words.push_back(w);
      // strtod reads "nan" and "inf" as well as ordinary numbers, which is how a PairwiseCovar set
      // can carry missing values.
      if (kind == "Point" && words.size() == 3)
        r.sets[words[0]].emplace_back(std::strtod(words[1].c_str(), nullptr),
                                      std::strtod(words[2].c_str(), nullptr));
      else
        r.rows.emplace_back(kind, words);
    }
    return r;
  }();
  return refs;
}

// No error check: a word that is not a number reads as 0.
double Num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Within rel of the reference, or both below 1e-290 (a significance the reference took as 0).
::testing::AssertionResult Close(double got, double want, double rel, const std::string& what) {
  // The tolerance is relative, so a reference of 0 demands exactly 0 unless both sides are under
  // 1e-290. For example, a reference of 2e-44 at rel 1e-10 allows only 2e-54. A NaN result fails,
  // since every comparison with it is false.
  if (std::fabs(got - want) <= rel * std::fabs(want) ||
      (std::fabs(got) < 1e-290 && std::fabs(want) < 1e-290))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": got " << got << ", reference " << want;
}

// Points go in file order, one EnterStatValue call each.
void Enter(TCurveFit& fit, const std::vector<std::pair<double, double>>& points) {
  for (const auto& [x, y] : points) fit.EnterStatValue(x, y);
}

}  // namespace

TEST(StatisticsReferences, EveryRowMatches) {
  const References& refs = Read();
  // Fixed counts make a truncated or altered reference file fail here rather than silently testing
  // fewer rows.
  ASSERT_GE(refs.sets.at("catalogue").size(), 3000u);
  ASSERT_EQ(refs.rows.size(), 23u);
  for (const auto& [kind, w] : refs.rows) {
    const std::string name = kind + " " + w[0];
    SCOPED_TRACE(name);
    const auto& points = refs.sets.at(w[0]);
    // Row layout: set name, order, then order + 1 coefficients, order + 1 significances and R^2.
    // For order 2 that is 9 words: k in w[2..4], significances in w[5..7] (3 + order + j), R^2 in
    // w[8].
    if (kind == "CenteredPolyFit") {
      const Integer order = Integer(Num(w[1]));
      ASSERT_EQ(w.size(), std::size_t(2 + 2 * (order + 1) + 1));
      TCurveFit fit(nullptr);
      Enter(fit, points);
      TDoubleArray k, alpha;
      double shift = 0, quality;
      bool near;
      ASSERT_TRUE(fit.CalcCenteredPolyFit(order, k, alpha, shift, quality, near));
      for (Integer j = 0; j <= order; ++j) {
        EXPECT_TRUE(Close(k[j], Num(w[2 + j]), 1e-11, "k" + std::to_string(j) + " order " + w[1]));
        EXPECT_TRUE(Close(alpha[j], Num(w[3 + order + j]), 1e-9,
                          "significance " + std::to_string(j) + " order " + w[1]));
      }
      EXPECT_TRUE(Close(quality, Num(w.back()), 1e-11, "R^2 order " + w[1]));
    } else if (kind == "KendallTau") {
      TCurveFit fit(nullptr);
      Enter(fit, points);
      double p;
      EXPECT_TRUE(Close(fit.KendallsTau(p), Num(w[1]), 1e-13, "tau"));
    } else if (kind == "KendallTest") {
      // Tied values in either variable, and significances down to 1e-44 (and one below the
      // doubles' normal range, which both take as 0).
      TCurveFit fit(nullptr);
      Enter(fit, points);
      double p;
      EXPECT_TRUE(Close(fit.KendallsTau(p), Num(w[1]), 1e-13, "tau"));
      EXPECT_TRUE(Close(p, Num(w[2]), 1e-10, "significance"));
    } else if (kind == "PairwiseCovar") {
      TDataTable t(nullptr);
      t.Resize(2, Integer(points.size()));
      for (Integer r = 1; r <= Integer(points.size()); ++r) {
        const auto [x, y] = points[std::size_t(r - 1)];
        t.NumericData->SetVal(1, r, std::isnan(x) ? 0 : x);
        t.NumericData->SetVal(2, r, std::isnan(y) ? 0 : y);
        if (std::isnan(x)) t.SetCellState(1, r, csNoNumber);
        if (std::isnan(y)) t.SetCellState(2, r, csNoNumber);
      }
      TMatrix m(nullptr);
      m.Resize(2, 2);
      // Columns 1 .. 2 over all rows, mode 1 for covariances, then mode 2 below for the
      // correlation.
      ASSERT_TRUE(t.CalcCovar(&m, 1, 2, 1, Integer(points.size()), 1));
      EXPECT_TRUE(Close(m.GetVal(1, 1), Num(w[1]), 1e-12, "var x"));
      EXPECT_TRUE(Close(m.GetVal(1, 2), Num(w[2]), 1e-12, "cov xy"));
      EXPECT_TRUE(Close(m.GetVal(2, 1), Num(w[2]), 1e-12, "cov yx"));
      EXPECT_TRUE(Close(m.GetVal(2, 2), Num(w[3]), 1e-12, "var y"));
      ASSERT_TRUE(t.CalcCovar(&m, 1, 2, 1, Integer(points.size()), 2));
      EXPECT_TRUE(Close(m.GetVal(1, 2), Num(w[4]), 1e-12, "r xy"));
    } else {
      ADD_FAILURE() << "unreadable row";
    }
  }
}

TEST(StatisticsRefusals, APointWithoutAFiniteNumberIsRefusedByEveryFit) {
  using Fit = std::function<void(TCurveFit&)>;
  double a, b, c, d;
  const std::vector<std::pair<std::string, Fit>> fits = {
      {"CalcCircleFit", [&](TCurveFit& f) { f.CalcCircleFit(a, b, c); }},
      {"CalcExponentialFit", [&](TCurveFit& f) { f.CalcExponentialFit(a, b, c); }},
      {"CalcPowerFit", [&](TCurveFit& f) { f.CalcPowerFit(a, b, c); }},
      {"CalcReciLinFit", [&](TCurveFit& f) { f.CalcReciLinFit(a, b, c); }},
      {"CalcHyperbolFit", [&](TCurveFit& f) { f.CalcHyperbolFit(a, b, c); }},
      {"CalcReciHyperbolFit", [&](TCurveFit& f) { f.CalcReciHyperbolFit(a, b, c); }},
      {"CalcLogFit", [&](TCurveFit& f) { f.CalcLogFit(a, b, c); }},
      {"CalcReciLogFit", [&](TCurveFit& f) { f.CalcReciLogFit(a, b, c); }},
      {"CalcHoerlFit", [&](TCurveFit& f) { f.CalcHoerlFit(a, b, c, d); }},
      {"CalcParabolFit", [&](TCurveFit& f) { f.CalcParabolFit(a, b, c, d); }},
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Three placements: NaN as x, NaN as y, and infinity as y.
  for (const auto& [bad, column] : {std::pair{kNaN, 0}, std::pair{kNaN, 1}, std::pair{inf, 1}}) {
    for (const auto& [name, fit] : fits) {
      SCOPED_TRACE(name + " with " + std::to_string(bad) + " in column " + std::to_string(column));
      TCurveFit f(nullptr);
      // Five points on y = 2x + 1 except 7.1 at x = 3, then a sixth point carrying the bad value.
      for (double x : {1.0, 2.0, 3.0, 4.0, 5.0}) f.EnterStatValue(x, 2 * x + 1 + 0.1 * (x == 3));
      // Column 0 gives the point (bad, 13), column 1 gives (6, bad).
      f.EnterStatValue(column == 0 ? bad : 6.0, column == 1 ? bad : 13.0);
      try {
        fit(f);
        // A fit that returns normally instead of throwing counts as a failure.
        ADD_FAILURE() << "no refusal";
      } catch (const ESDLMath2Error& e) {
        EXPECT_EQ(e.Message, name + ": values must be finite");
      }
    }
    // The polynomial fits signal refusal by returning false rather than throwing; four points on y
    // = x^2 plus the bad one.
    TCurveFit f(nullptr);
    for (double x : {1.0, 2.0, 3.0, 4.0}) f.EnterStatValue(x, x * x);
    f.EnterStatValue(column == 0 ? bad : 6.0, column == 1 ? bad : 13.0);
    TDoubleArray k, alpha;
    double q, shift = 0;
    bool near;
    EXPECT_FALSE(f.CalcPolyFit(2, k, alpha, q, near));
    EXPECT_FALSE(f.CalcCenteredPolyFit(2, k, alpha, shift, q, near));
  }
}

TEST(StatisticsRefusals, MatricesWithoutAFiniteNumberOrSpread) {
  // Five objects of two variables, one cell NaN or infinite.
  for (double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    TMatrix data(nullptr), centres(nullptr), out(nullptr);
    data.Resize(2, 5);
    for (Integer r = 1; r <= 5; ++r) {
      data.SetVal(1, r, r);
      data.SetVal(2, r, r * r);
    }
    // Column 2 of row 4, hence "object 4, variable 2" and "cell (2, 4)" in the messages below.
    data.SetVal(2, 4, bad);
    TIntVector classes(nullptr), sizes(nullptr);
    try {
      kMeansClustering(&data, 0, 0, 2, 0, &centres, &classes, &sizes);
      ADD_FAILURE() << "no refusal";
    } catch (const ESDLMath2Error& e) {
      EXPECT_EQ(e.Message, "kMeansClustering: object 4, variable 2 is not a finite number");
    }
    out.Resize(2, 2);
    // out is prefilled with 7 so that a refused CalcCovar can be seen to leave it untouched in
    // every mode 0 .. 4.
    out.Fill(7);
    for (Integer mode = 0; mode <= 4; ++mode) {
      EXPECT_FALSE(CalcCovar(&data, &out, 0, 0, 0, 0, mode)) << mode;
      EXPECT_EQ(out.GetVal(1, 2), 7) << mode;
    }
    TMatrix y(nullptr), sx(nullptr), sy(nullptr), lx(nullptr), ly(nullptr), wx(nullptr),
        ol(nullptr), rc(nullptr);
    y.Resize(1, 5);
    for (Integer r = 1; r <= 5; ++r) y.SetVal(1, r, 3 * r);
    TVector vx(nullptr), vy(nullptr);
    try {
      // y = 3r is one finite response column, so only the bad cell in X can cause the refusal.
      SimPLS(&data, &y, 1, false, &sx, &sy, &lx, &ly, &wx, &ol, &vx, &vy, &rc);
      ADD_FAILURE() << "no refusal";
    } catch (const ESDLMath2Error& e) {
      EXPECT_EQ(e.Message, "SIMPLS: cell (2, 4) of X is not a finite number");
    }
  }
  // A design of zeros has no spread at all: as singular as it gets.
  TMatrix zero(nullptr);
  // A design of all zeros gives MultiLinReg nothing to fit; the call must return without throwing
  // and report through near instead.
  zero.Resize(2, 4);
  zero.Fill(0);
  TVector y(nullptr), coeffs(nullptr), devs(nullptr);
  y.SetVecSize(4);
  y.Fill(1);
  coeffs.SetVecSize(2);
  devs.SetVecSize(2);
  bool near = false;
  MultiLinReg(&zero, &y, &coeffs, &devs, near);
  EXPECT_TRUE(near);
}

TEST(StatisticsRefusals, KMeansKeepsEveryClusterAmongItsData) {
  // Duplicate rows: the first two objects (the initial centres) coincide, so the second
  // cluster starts empty; it must end with members and a centre that is a mean of data.
  const std::vector<std::vector<double>> objects = {
      {5, 5}, {5, 5}, {5, 5}, {0, 0.5}, {0.5, 0}, {10, 10}, {10, 10.5}, {9.5, 10}};
  TMatrix data(nullptr), centres(nullptr);
  data.Resize(2, Integer(objects.size()));
  for (Integer r = 1; r <= Integer(objects.size()); ++r)
    for (Integer v = 1; v <= 2; ++v) data.SetVal(v, r, objects[std::size_t(r - 1)][std::size_t(v - 1)]);
  // For each k the cluster contents are recomputed from classes: every size must be positive, must
  // match the counted members, and each centre must be its members' mean.
  for (Integer k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    TIntVector classes(nullptr), sizes(nullptr);
    const double sse = kMeansClustering(&data, 0, 0, k, 0, &centres, &classes, &sizes);
    EXPECT_TRUE(std::isfinite(sse));
    for (Integer j = 1; j <= k; ++j) {
      EXPECT_GT(sizes.GetVal(j), 0) << "cluster " << j;
      double mx = 0, my = 0;
      Integer n = 0;
      for (Integer r = 1; r <= Integer(objects.size()); ++r)
        if (classes.GetVal(r) == j) {
          mx += data.GetVal(1, r);
          my += data.GetVal(2, r);
          ++n;
        }
      // ASSERT stops the iteration before the means are compared against a count that disagrees
      // with sizes.
      ASSERT_EQ(n, sizes.GetVal(j));
      EXPECT_NEAR(centres.GetVal(1, j), mx / n, 1e-12);
      EXPECT_NEAR(centres.GetVal(2, j), my / n, 1e-12);
    }
  }
  // Six distinct objects cannot fill seven clusters.
  TIntVector classes(nullptr), sizes(nullptr);
  // Eight objects but six distinct ones, since rows 1 .. 3 are all (5, 5); seven clusters passes
  // the plain object count and must fail the distinct one.
  try {
    kMeansClustering(&data, 0, 0, 7, 0, &centres, &classes, &sizes);
    ADD_FAILURE() << "no refusal";
  } catch (const ESDLMath2Error& e) {
    EXPECT_EQ(e.Message,
              "kMeansClustering: number of clusters is greater than number of distinct objects");
  }
}

TEST(StatisticsRefusals, KendallsSignificanceStaysAProbability) {
  // y = x^2 over -2 .. 2: tau is 0 and its significance is 1, not above it.
  TCurveFit fit(nullptr);
  // Sorted by x the y values are 4, 1, 0, 1, 4: four concordant pairs, four discordant and two
  // tied in y, so tau is exactly 0.
  for (double x : {-2.0, -1.0, 0.0, 1.0, 2.0}) fit.EnterStatValue(x, x * x);
  // p starts at -1 so the test can tell that KendallsTau wrote it.
  double p = -1;
  EXPECT_EQ(fit.KendallsTau(p), 0);
  EXPECT_EQ(p, 1);
}

/*
 * Tests TVector and TIntVector: sizing and 1-based access, range clamping, copying between vectors
 * and arrays, length and arithmetic with their dimension checks, searches, statistics, histograms,
 * integration, sorting with its events, and the text-file and stream formats. The fixture creates
 * vectors on the heap with its TComponent as owner, and most tests build their inputs through Vec
 * or IVec. A TVector reads 0 at an index outside its range, which several expected results rely
 * on, such as a histogram counting a sixth element of a five-element vector.
 */
#include "DOV_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "DOV_matrix.h"
#include "DOV_streams.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Elements are 1-based, so v[i] goes to element i + 1. An empty v leaves the vector at one
// element, since Resize(0) is refused.
TVector* MakeVec(TComponent* owner, const std::vector<double>& v) {
  auto* vec = new TVector(owner);
  vec->Resize(static_cast<Integer>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) vec->SetVal(static_cast<Integer>(i + 1), v[i]);
  return vec;
}

std::vector<double> Values(const TVector& v) {
  std::vector<double> out;
  for (Integer i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.GetVal(i));
  return out;
}

// Binary mode keeps the "\r\n" line ends byte for byte for the golden comparisons.
String ReadBytes(const String& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteBytes(const String& name, const String& bytes) {
  std::ofstream f(name, std::ios::binary);
  f << bytes;
}

class VectorTest : public ::testing::Test {
protected:
  TComponent owner{nullptr};
  TVector* Vec(const std::vector<double>& v) { return MakeVec(&owner, v); }
  TIntVector* IVec(const std::vector<Integer>& v) {
    auto* vec = new TIntVector(&owner);
    vec->Resize(static_cast<Integer>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) vec->SetVal(static_cast<Integer>(i + 1), v[i]);
    return vec;
  }
};

}  // namespace

TEST_F(VectorTest, CreationResizeAndAccess) {
  TVector v(nullptr);
  // A new vector already has one element, 0, and counts as empty.
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.GetVal(1), 0.0);
  EXPECT_TRUE(v.IsEmpty());
  int changes = 0;
  v.OnChange = [&](TObject*) { ++changes; };
  // Zero elements are refused: false, size unchanged.
  EXPECT_FALSE(v.Resize(0));
  EXPECT_EQ(v.NrOfElem(), 1);
  v.SetVal(1, 4);
  changes = 0;
  // Growing keeps element 1 and zeroes the new ones with a single OnChange; resizing to the
  // current size fires nothing.
  EXPECT_TRUE(v.Resize(3));
  EXPECT_EQ(Values(v), (std::vector<double>{4, 0, 0}));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(v.Resize(3));
  EXPECT_EQ(changes, 1);
  // Indices 0 and 4 lie outside 1..3: reads give 0 and writes are dropped without an event.
  EXPECT_EQ(v.GetVal(0), 0.0);
  EXPECT_EQ(v.GetVal(4), 0.0);
  v.SetVal(0, 5);
  v.SetVal(4, 5);
  EXPECT_EQ(changes, 1);
  v.Clear();
  EXPECT_TRUE(v.IsEmpty());
  v.Fill(2);
  EXPECT_FALSE(v.IsEmpty());
  // Sum(0, 0) covers the whole vector: three elements of 2 give 6.
  EXPECT_EQ(v.Sum(0, 0), 6);
}

TEST_F(VectorTest, RangeRule) {
  auto* v = Vec({1, 2, 3, 4, 5});
  struct Case {
    Integer lo, hi, elo, ehi;
  };
  // 0 stands for the first or last element, a reversed pair is exchanged and both ends are clamped
  // to 1..5: {4, 2} becomes 2..4, {-3, 9} becomes 1..5.
  for (auto c : std::vector<Case>{{0, 0, 1, 5}, {0, 3, 1, 3}, {4, 2, 2, 4}, {-3, 9, 1, 5}}) {
    v->MakeValidElemRange(c.lo, c.hi);
    EXPECT_EQ(c.lo, c.elo);
    EXPECT_EQ(c.hi, c.ehi);
  }
}

TEST_F(VectorTest, AssignCloneAndCopies) {
  auto* a = Vec({1, 2, 3});
  int fired = 0;
  a->OnChange = [&](TObject*) { ++fired; };
  TVector b(nullptr);
  // Assign copies the values and the OnChange handler without firing it, which the write to b then
  // shows.
  b.Assign(a);
  EXPECT_EQ(Values(b), Values(*a));
  EXPECT_FALSE(b.IsEmpty());
  EXPECT_EQ(fired, 0);
  b.SetVal(1, 9);  // handler copied
  EXPECT_EQ(fired, 1);
  TIntVector iv(nullptr);
  // A TIntVector cannot take a TVector's data.
  EXPECT_THROW(iv.Assign(a), EAssignError);

  TVector c(nullptr);
  int cChanges = 0;
  c.OnChange = [&](TObject*) { ++cChanges; };
  c.Clone(a);
  EXPECT_EQ(Values(c), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(cChanges, 1 + 3 + 1);  // resize, three writes, final

  auto* d = Vec({0, 0, 0, 0});
  d->CopyFrom(a, 3, 0, 3);  // 0 clamps to 1, reversed pair exchanged: 1..3 to 3..5
  EXPECT_EQ(Values(*d), (std::vector<double>{0, 0, 1, 2}));
  TDoubleArray arr;
  // The reversed range 3, 2 is exchanged to 2..3.
  a->CopyToArray(arr, 3, 2);
  EXPECT_EQ(arr, (TDoubleArray{2, 3}));
  // Copying starts at element 3; the 9 would land on element 5, beyond the end, and is dropped.
  d->CopyFromArray({7, 8, 9}, 3);
  EXPECT_EQ(Values(*d), (std::vector<double>{0, 0, 7, 8}));
}

TEST_F(VectorTest, DigestAndLength) {
  TVector v(nullptr);
  String fresh;
  for (int i = 0; i < 8; ++i) fresh += "D202EF8D";
  EXPECT_EQ(v.CRCofData(), fresh);
  TIntVector iv(nullptr);
  EXPECT_EQ(iv.CRCofData(), "D202EF8DD202EF8DD202EF8DD202EF8D");
  auto* w = Vec({3, 4});
  EXPECT_EQ(w->Leng(), 5);
  // Scaled as hypot scales: a representable length is returned at any scale.
  for (double f : {1e200, 1e-200, 1e300, 1e-310})
    EXPECT_NEAR(Vec({3 * f, 4 * f})->Leng() / f, 5, 1e-13) << f;
  EXPECT_TRUE(std::isinf(Vec({1e308, 1e308, 1e308, 1e308})->Leng()));  // 2e308: infinite
  // SetVecLeng scales every element by the new length over the old: 3, 4 of length 5 become 6, 8.
  w->SetVecLeng(10);
  EXPECT_EQ(Values(*w), (std::vector<double>{6, 8}));
  // A zero vector has no direction to scale, so it throws.
  EXPECT_THROW(v.SetVecLeng(1), ESDLVectorError);
}

TEST_F(VectorTest, ArithmeticAndDimensions) {
  auto* a = Vec({1, 2, 3});
  auto* b = Vec({1, 1, 1});
  auto* c = Vec({1, 2, 3, 4});
  a->Add(b);
  EXPECT_EQ(Values(*a), (std::vector<double>{2, 3, 4}));
  a->Subtract(b);
  // Subtract has undone Add, so a is 1, 2, 3 again and its dot product with the ones is 6.
  EXPECT_EQ(a->DotProduct(b), 6);
  try {
    // A length mismatch throws with the component's name, empty here, and leaves a untouched.
    a->Add(c);
    FAIL();
  } catch (const ESDLVectorError& e) {
    EXPECT_STREQ(e.what(), "Component \"\": vectors have different dimensions");
  }
  EXPECT_THROW(a->DotProduct(c), ESDLVectorError);
  EXPECT_EQ(Values(*a), (std::vector<double>{1, 2, 3}));
  auto* z = Vec({0, 0, 0});
  // sqrt(1 + 4 + 4) = 3.
  EXPECT_EQ(z->EuclideanDistance(Vec({1, 2, 2})), 3);
  try {
    z->EuclideanDistance(c);
    FAIL();
  } catch (const ESDLVectorError& e) {
    EXPECT_STREQ(e.what(), "EuclideanDistance: dimensions of vectors do not match");
  }
  EXPECT_EQ(a->Correlate(b, 1), 3);  // 1*1 + 2*1 + 3*0
  EXPECT_NEAR(a->PearsonCorrCoeff(Vec({2, 4, 6})), 1.0, 1e-15);
  // b is constant and has no spread; the coefficient comes out 0 rather than a division by zero.
  EXPECT_EQ(a->PearsonCorrCoeff(b), 0);
  for (double f : {1.0, 1e200, 1e-200}) {  // magnitudes of any scale
    EXPECT_NEAR(Vec({f, 2 * f, 3 * f})->PearsonCorrCoeff(Vec({f, 4 * f, 9 * f})), 0.989743318610787,
                1e-14)
        << f;
    EXPECT_NEAR(Vec({f, 0, 0})->EuclideanDistance(Vec({0, 2 * f, 2 * f})) / f, 3, 1e-15) << f;
  }
  // -2 * (1, 2, 3) gives (-2, -4, -6), AbsVal makes it (2, 4, 6) and Mirror reverses the order.
  a->SMult(-2);
  a->AbsVal();
  a->Mirror();
  EXPECT_EQ(Values(*a), (std::vector<double>{6, 4, 2}));
}

TEST_F(VectorTest, Searches) {
  auto* v = Vec({1, 3, 5, 7});
  struct Case {
    double value;
    Integer row;
  };
  // FindInSortedVector gives the first element not below the value, or the last one when none is:
  // 4 finds 5 at element 3, 6 finds 7 at element 4, 100 gives 4 and -5 gives 1.
  for (auto c : std::vector<Case>{{3, 2}, {4, 3}, {100, 4}, {-5, 1}, {6, 4}})
    EXPECT_EQ(v->FindInSortedVector(true, c.value), c.row) << c.value;
  auto* d = Vec({7, 5, 3, 1});
  EXPECT_EQ(d->FindInSortedVector(false, 5), 2);
  // Find returns the element nearest to the value within the range; 3 and 5 are both 1 away from
  // 4.
  EXPECT_EQ(v->Find(0, 0, 4), 2);  // tie: the first
  // Only 3..4 is searched, so 5 at element 3 is nearest to 0.
  EXPECT_EQ(v->Find(3, 4, 0), 3);
}

TEST_F(VectorTest, Statistics) {
  double m, var;
  Vec({2, 4})->MeanVar(0, 0, m, var);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(var, 1);
  // Mean 5, squared deviations 9 + 1 + 16 = 26, over n - 1 = 2 gives 13.
  Vec({2, 4, 9})->MeanVar(0, 0, m, var);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(var, 13);
  // Near 1e9 a plain sum of squares would lose the spread; the expected values follow from 1, 2,
  // 3, 4 alone: mean 2.5, squared deviations 5, variance 5/3.
  auto* offset = Vec({1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4});
  offset->Standardize(m, var);  // the spread is seen, so the data are scaled
  EXPECT_NEAR(offset->GetVal(1), -1.5 / std::sqrt(5.0 / 3), 1e-15);
  IVec({1000000001, 1000000002, 1000000003, 1000000004})->MeanVar(0, 0, m, var);
  EXPECT_EQ(var, 5.0 / 3);

  auto* p = Vec({1, 2, 3, 4});
  // The 50th percentile of 1..4 lies between 2 and 3 and is interpolated to 2.5; 150 is clamped to
  // the maximum, and the one-element range 2..2 gives its own value.
  EXPECT_EQ(p->Percentile(50, 0, 0), 2.5);
  EXPECT_EQ(p->Percentile(100, 0, 0), 4);
  EXPECT_EQ(p->Percentile(150, 0, 0), 4);
  EXPECT_EQ(p->Percentile(0, 0, 0), 1);
  EXPECT_EQ(p->Percentile(30, 2, 2), 2);

  struct QCase {
    std::vector<double> v;
    double q1, q2, q3;
  };
  for (const auto& c : std::vector<QCase>{{{1, 2}, 1, 1.5, 2},
                                          {{1, 2, 3}, 1, 2, 3},
                                          {{7, 6, 5, 4, 3, 2, 1}, 2, 4, 6},
                                          {{5}, 5, 5, 5}}) {
    double q1, q2, q3;
    EXPECT_TRUE(Vec(c.v)->Quartiles(0, 0, q1, q2, q3));
    EXPECT_EQ(q1, c.q1);
    EXPECT_EQ(q2, c.q2);
    EXPECT_EQ(q3, c.q3);
  }
  // Among equally frequent values the smaller is returned: 1 ties with 3, and 4 with 5.
  EXPECT_EQ(Vec({3, 1, 3, 1, 2})->Mode(0, 0), 1);
  EXPECT_EQ(Vec({5, 4})->Mode(0, 0), 4);

  double mn, mx;
  Integer mi, xi;
  // Both indices name the first occurrence: 1 at element 2, not 3, and 5 at element 4, not 5.
  Vec({2, 1, 1, 5, 5})->MinMax(0, 0, mn, mx, mi, xi);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(mi, 2);
  EXPECT_EQ(mx, 5);
  EXPECT_EQ(xi, 4);

  // A zero makes the geometric mean 0, while a negative value throws.
  EXPECT_EQ(Vec({0, 4})->GeometricMean(0, 0), 0);
  EXPECT_NEAR(Vec({2, 8})->GeometricMean(0, 0), 4, 1e-12);
  EXPECT_THROW(Vec({0, -1})->GeometricMean(0, 0), ESDLVectorError);
  // 3 / (1 + 1/4 + 1/4) = 2; a zero element throws.
  EXPECT_EQ(Vec({1, 4, 4})->HarmonicMean(0, 0), 2);
  EXPECT_THROW(Vec({1, 0})->HarmonicMean(0, 0), ESDLVectorError);

  double s, k;
  Vec({1, 2, 3})->SkewKurt(0, 0, s, k);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(k, 0);
  Vec({1, 2, 3, 10})->SkewKurt(0, 0, s, k);
  // mean 4, d = -3 -2 -1 6; s^2 = 50/3; skew = (180/4)/s^3, kurt = (1394/4)/s^4 - 3
  const double sd = std::sqrt(50.0 / 3);
  EXPECT_NEAR(s, 45 / (sd * sd * sd), 1e-12);
  EXPECT_NEAR(k, 348.5 / (sd * sd * sd * sd) - 3, 1e-12);
  double ss, sk;
  Vec({1, 2, 3, 10})->SkewKurtSample(0, 0, ss, sk);
  EXPECT_NEAR(ss, 16 * s / 6, 1e-12);
  EXPECT_NEAR(sk, (k + 3) * 16 * 5 / 6 - 3 * 9 / 2.0, 1e-12);
}

TEST_F(VectorTest, Histogram) {
  auto* v = Vec({10.5, 11, -0.1, 0, 3.2});
  TIntVector h(nullptr);
  h.Resize(2);
  h.Fill(9);
  Integer under = -1, over = -1, maxc = -1;
  // Width 0.01 over 0..10 and width 0 are both refused; h keeps its size and its values.
  EXPECT_FALSE(v->Histogram(1, 5, 0, 10, 0.01, &h, under, over, maxc));
  EXPECT_EQ(h.NrOfElem(), 2);
  EXPECT_EQ(h.GetVal(1), 9);
  EXPECT_FALSE(v->Histogram(1, 5, 0, 10, 0, &h, under, over, maxc));
  // Eleven bins of width 1 from 0: bin 1 counts the real 0 and the out-of-range sixth element, 3.2
  // lands in bin 4, 10.5 in bin 11, 11 in the overflow and -0.1 in the underflow.
  EXPECT_TRUE(v->Histogram(1, 6, 0, 10, 1, &h, under, over, maxc));  // element 6 reads 0
  EXPECT_EQ(h.NrOfElem(), 11);
  EXPECT_EQ(h.GetVal(11), 1);
  EXPECT_EQ(h.GetVal(1), 2);
  EXPECT_EQ(h.GetVal(4), 1);
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(maxc, 2);
}

// Every value of the window is counted once: in a bin, the underflow (below FirstBin) or the
// overflow (from the last bin's upper edge on, NaN too). The number of bins is rounded, so the
// last bin's upper edge is FirstBin + bins * BinWidth, not LastBin + BinWidth. The vector and
// the matrix share the rule.
TEST_F(VectorTest, HistogramCountsEveryValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double first, last, width;
    std::vector<double> values;
    Integer bins, under, over;
    std::vector<std::pair<Integer, Integer>> counts;  // bin, count
  };
  // In the third case the bins end at 1.5, so 1.5 itself overflows along with NaN and +Inf, while
  // -Inf underflows.
  const Case cases[] = {
      // 10.4 bins rounded to 10 (11 with both ends): the last edge is 1.1.
      {0, 1.04, 0.1, {0, 0.05, 1.03, 1.05, 1.09, 1.12, 1.13}, 11, 0, 2, {{1, 2}, {11, 3}}},
      {0, 10, 1, {10.5, 11, -0.1, 0, 3.2}, 11, 1, 1, {{1, 1}, {4, 1}, {11, 1}}},
      {0, 1, 0.5, {nan, HUGE_VAL, -HUGE_VAL, 1.4, 1.5}, 3, 1, 3, {{3, 1}}},
      // LastBin below FirstBin: the bins still run upwards from FirstBin.
      {2, 0, 1, {2, 4.5, 5, 1}, 3, 1, 1, {{1, 1}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    auto* v = Vec(c.values);
    TMatrix m(nullptr);
    m.Resize(1, static_cast<Integer>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i)
      m.SetVal(1, static_cast<Integer>(i + 1), c.values[i]);
    // Form 0 is the vector over 1..n, form 1 a one-column matrix over its whole extent, and both
    // must give the same counts.
    for (int form = 0; form < 2; ++form) {
      TIntVector h(nullptr);
      Integer under = -1, over = -1, maxc = -1;
      const auto n = static_cast<Integer>(c.values.size());
      ASSERT_TRUE(form == 0
                      ? v->Histogram(1, n, c.first, c.last, c.width, &h, under, over, maxc)
                      : m.Histogram(0, 0, 0, 0, c.first, c.last, c.width, &h, under, over, maxc));
      ASSERT_EQ(h.NrOfElem(), c.bins) << form;
      EXPECT_EQ(under, c.under) << form;
      EXPECT_EQ(over, c.over) << form;
      std::vector<Integer> want(static_cast<std::size_t>(c.bins), 0);
      for (const auto& [bin, count] : c.counts) want[static_cast<std::size_t>(bin - 1)] = count;
      Integer inBins = 0;
      for (Integer b = 1; b <= c.bins; ++b) {
        EXPECT_EQ(h.GetVal(b), want[static_cast<std::size_t>(b - 1)]) << form << " bin " << b;
        inBins += h.GetVal(b);
      }
      EXPECT_EQ(inBins + under + over, n) << form;
      EXPECT_EQ(maxc, *std::max_element(want.begin(), want.end())) << form;
    }
  }
  // The integer form: 10 / 3 bins rounded down to 3 (4 with both ends), the last edge at 12.
  auto* iv = IVec({12, 13, 11, -1, 0, 9});
  TIntVector h(nullptr);
  Integer under, over, maxc;
  ASSERT_TRUE(iv->Histogram(1, 6, 0, 10, 3, &h, under, over, maxc));
  EXPECT_EQ(h.NrOfElem(), 4);
  EXPECT_EQ(h.GetVal(1), 1);
  EXPECT_EQ(h.GetVal(4), 2);
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 2);
}

TEST_F(VectorTest, Integrate) {
  auto* ones = Vec({1, 1, 1, 1});
  for (auto m : {imSimple, imTrapezoidal, imSimpson})
    EXPECT_NEAR(ones->Integrate(1, 4, m), 3, 1e-15);
  auto* ramp = Vec({0, 1, 2});
  // Between samples the ramp is interpolated, so the integral from 1.5 to 2.5 is the area under x
  // - 1, which is 1.
  EXPECT_NEAR(ramp->Integrate(1.5, 2.5, imTrapezoidal), 1, 1e-15);
  EXPECT_NEAR(ramp->Integrate(1.2, 1.8, imSimple), 0.3, 1e-15);
  // Simpson's rules integrate a cubic's samples exactly for 2..4 pieces, and the extended rule
  // is exact for a straight line.
  std::vector<double> sq;
  for (int i = 1; i <= 9; ++i) sq.push_back(i * i);
  auto* quad = Vec(sq);
  for (double hi : {3.0, 4.0, 5.0}) {
    const double exact = (hi * hi * hi - 1) / 3;
    EXPECT_NEAR(quad->Integrate(1, hi, imSimpson), exact, 1e-12) << hi;
  }
  std::vector<double> line;
  for (int i = 1; i <= 9; ++i) line.push_back(2 * i);
  EXPECT_NEAR(Vec(line)->Integrate(1, 9, imSimpson), 80, 1e-12);
  // Reversed bounds are exchanged, so 9..1 gives the same 80 as 1..9.
  EXPECT_NEAR(Vec(line)->Integrate(9, 1, imTrapezoidal), 80, 1e-12);
  // An unknown method gives 0.
  EXPECT_EQ(ones->Integrate(1, 4, static_cast<TIntegMethod>(7)), 0);
}

TEST_F(VectorTest, SortElemsEventsAndNaN) {
  auto* v = Vec({3, 2, 1});
  int exchanges = 0, changes = 0;
  // For a vector the exchange event reports kind 0 and zero for its last two arguments.
  v->OnSortExchange = [&](TObject*, Byte what, Integer, Integer, Integer f, Integer l) {
    EXPECT_EQ(what, 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(l, 0);
    ++exchanges;
  };
  v->OnChange = [&](TObject*) { ++changes; };
  v->SortElems(true, 0, 0);
  EXPECT_EQ(Values(*v), (std::vector<double>{1, 2, 3}));
  EXPECT_GE(exchanges, 1);
  // However many exchanges a sort makes, OnChange fires once at its end.
  EXPECT_EQ(changes, 1);
  exchanges = changes = 0;
  v->SortElems(true, 2, 2);
  // A one-element range fires neither event.
  EXPECT_EQ(exchanges + changes, 0);
  v->SortElems(false, 9, 2);  // clamped to 2..3
  EXPECT_EQ(Values(*v), (std::vector<double>{1, 3, 2}));
  auto* n = Vec({1, std::numeric_limits<double>::quiet_NaN(), 3, 2});
  n->SortElems(false, 0, 0);  // must end
  EXPECT_EQ(n->NrOfElem(), 4);
}

TEST_F(VectorTest, StandardizeAndFriendsFireNothing) {
  auto* v = Vec({1, 2, 3, 4, 5});
  int changes = 0;
  v->OnChange = [&](TObject*) { ++changes; };
  double mean, sd;
  // sd is the sample deviation: squared deviations 10 over n - 1 = 4 give sqrt(2.5), and element 5
  // becomes (5 - 3) / sqrt(2.5).
  v->Standardize(mean, sd);
  EXPECT_EQ(mean, 3);
  EXPECT_NEAR(sd, std::sqrt(2.5), 1e-15);
  EXPECT_NEAR(v->GetVal(5), 2 / std::sqrt(2.5), 1e-15);
  auto* w = Vec({1, 2, 3, 4, 5});
  w->OnChange = v->OnChange;
  double med, qd;
  w->QNormalize(25, med, qd);
  EXPECT_EQ(med, 3);
  EXPECT_EQ(qd, 1);
  // With median 3 and quartile distance 1, element 1 becomes (1 - 3) / 1.
  EXPECT_EQ(w->GetVal(1), -2);
  // After QNormalize the values are -2..2, so their mean is 0.
  EXPECT_EQ(w->MeanCenter(), 0);
  // None of Standardize, QNormalize or MeanCenter fired OnChange, though each rewrote the values.
  EXPECT_EQ(changes, 0);
}

TEST_F(VectorTest, IntVectorDifferences) {
  auto* m = IVec({INT_MIN});
  Integer mn, mx, mi, xi;
  m->MinMax(0, 0, mn, mx, mi, xi);
  EXPECT_EQ(mn, INT_MIN);
  EXPECT_EQ(mi, 1);
  EXPECT_EQ(mx, -INT_MAX);
  EXPECT_EQ(xi, 0);
  auto* f = IVec({1, 7, 7});
  // FindExact returns the first match, and 0 when the value is absent.
  EXPECT_EQ(f->FindExact(0, 0, 7), 2);
  EXPECT_EQ(f->FindExact(0, 0, 8), 0);
  double q1, q2, q3;
  IVec({1, 2})->Quartiles(0, 0, q1, q2, q3);
  // Integer quartiles are computed in double, so the median of 1 and 2 is 1.5.
  EXPECT_EQ(q2, 1.5);
  auto* w = IVec({1073741824});
  // Integer arithmetic wraps in 32 bits: 2^30 * 2 becomes INT_MIN, whose absolute value is itself.
  w->SMult(2);
  EXPECT_EQ(w->GetVal(1), INT_MIN);
  w->AbsVal();
  EXPECT_EQ(w->GetVal(1), INT_MIN);
  EXPECT_EQ(IVec({65536})->Leng(), 0);  // the square wraps to 0 in 32 bits
  EXPECT_EQ(IVec({INT_MAX, 1})->Sum(0, 0), INT_MIN);

  auto* h = IVec({0, 1, 1, 5, -2});
  TIntVector histo(nullptr);
  Integer u, o, c;
  // With width 0 the integer form still gives one bin per integer: 0..3 makes four bins, the two
  // 1s share bin 2, 5 overflows and -2 underflows.
  EXPECT_TRUE(h->Histogram(1, 5, 0, 3, 0, &histo, u, o, c));
  EXPECT_EQ(histo.NrOfElem(), 4);
  EXPECT_EQ(histo.GetVal(2), 2);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(o, 1);
  EXPECT_EQ(c, 2);
  h->SetName("Counts");
  try {
    // 0..600 in steps of 1 asks for too many bins and throws, naming the component and the method.
    h->Histogram(1, 5, 0, 600, 1, &histo, u, o, c);
    FAIL();
  } catch (const ESDLVectorError& e) {
    EXPECT_STREQ(e.what(), "Component \"Counts.Histogram\": invalid number of bins");
  }
}

TEST_F(VectorTest, TextFiles) {
  TempDir dir;
  const String name = dir.path().string() + "/v.txt";
  auto* v = Vec({1.234, -2, 3.5});
  // The header holds the stored range, here 1..3.
  ASSERT_TRUE(v->StoreOnFile(1, 3, -5, name));
  EXPECT_EQ(ReadBytes(name), "1 3\r\n1.23\r\n-2.00\r\n3.50\r\n");
  // The reversed range 3, 2 is stored as 2..3, so the header reads 2 3.
  ASSERT_TRUE(v->StoreOnFile(3, 2, -1, name));
  EXPECT_EQ(ReadBytes(name), "2 3\r\n-2.0000E+0000\r\n 3.5000E+0000\r\n");
  TVector w(nullptr);
  // With adjust the vector grows to the header's upper bound; element 1, outside the stored range,
  // stays 0.
  EXPECT_TRUE(w.LoadFromFile(name, true));
  EXPECT_EQ(Values(w), (std::vector<double>{0, -2, 3.5}));

  // Too small without resizing: false, values kept, OnChange all the same.
  TVector small(nullptr);
  int changes = 0;
  small.OnChange = [&](TObject*) { ++changes; };
  // The one-element vector is too small for 2..3 without adjusting: false, yet OnChange fires
  // once.
  EXPECT_FALSE(small.LoadFromFile(name, false));
  EXPECT_EQ(changes, 1);

  struct Case {
    const char* text;
    bool ok;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {"1 3\r\n1\r\nabc\r\n3\r\n", true, {1, 9, 3}},  // a word leaves its element
      {"1 3\n1\n2\n", false, {1, 2, 9}},              // ends early
      {"1 2000000000\n1\n", false, {9, 9, 9}},        // more values than bytes
      {"1999999990 2000000000\n1 2 3 4 5 6 7 8 9 10 11\n", false, {9, 9, 9}},  // huge size
      {"x 3\n", false, {9, 9, 9}},
      {"", false, {9, 9, 9}},
  };
  for (const auto& c : cases) {
    WriteBytes(name, c.text);
    TVector t(nullptr);
    t.Resize(3);
    t.Fill(9);
    EXPECT_EQ(t.LoadFromFile(name, true), c.ok) << c.text;
    // Resize(3) after the load trims or pads, so every case compares exactly three elements; a 9
    // marks an element the load did not change.
    t.Resize(3);
    EXPECT_EQ(Values(t), c.values) << c.text;
  }
  EXPECT_FALSE(w.LoadFromFile(dir.path().string() + "/missing.txt", true));

  WriteBytes(name, "1.5\r\n\r\nx\r\n2.5 \r\n-3e2\r\n");
  TVector a(nullptr);
  EXPECT_TRUE(a.LoadFromFile(name, true, true));
  EXPECT_EQ(Values(a), (std::vector<double>{1.5, 0, 2.5}));  // the word keeps element 2
}

// Each value of the text file reads back: Str's form where that holds the value, else the
// shortest exact digits (a nonzero value the fixed form shows as 0, a value beyond its range
// that would lose the decimals asked for or a large one's digits); -0 keeps its sign, and the
// values that are not finite keep Str's texts, which the reader takes.
TEST_F(VectorTest, TextFileValuesReadBack) {
  TempDir dir;
  const String name = dir.path().string() + "/v.txt";
  const double dmax = std::numeric_limits<double>::max();
  struct Case {
    double value;
    Integer precision;
    const char* line;
    double back;
  };
  const Case cases[] = {
      {1.234, 2, "1.23", 1.23},
      {1.23456, -1, " 1.2346E+0000", 1.2346},
      {3.5e-26, 15, "3.5e-26", 3.5e-26},
      {1.380649e-23, 6, "1.380649e-23", 1.380649e-23},
      {1.2345678e40, 10, " 1.2345678000E+0040", 1.2345678e40},
      {dmax, 3, "1.7976931348623157e+308", dmax},
      {-dmax, 6, "-1.7976931348623157e+308", -dmax},
      {1e-300, -2, " 1.00000000000000003E-0300", 1e-300},
      {-0.0, 3, "-0.000", -0.0},
      {HUGE_VAL, 3, "+Inf", HUGE_VAL},
  };
  for (const Case& c : cases) {
    auto* v = Vec({c.value});
    ASSERT_TRUE(v->StoreOnFile(1, 1, c.precision, name));
    EXPECT_EQ(ReadBytes(name), "1 1\r\n" + String(c.line) + "\r\n") << c.value;
    TVector w(nullptr);
    ASSERT_TRUE(w.LoadFromFile(name, true)) << c.line;
    EXPECT_EQ(w.GetVal(1), c.back) << c.line;
    // signbit catches a -0 read back as 0, which the equality check above cannot see.
    EXPECT_EQ(std::signbit(w.GetVal(1)), std::signbit(c.back)) << c.line;
  }
}

TEST_F(VectorTest, IntVectorTextFile) {
  TempDir dir;
  const String name = dir.path().string() + "/i.txt";
  auto* v = IVec({-4, 7, 12});
  // The range 0..5 is clamped to 1..3, so the header reads 1 3.
  ASSERT_TRUE(v->StoreOnFile(0, 5, name));
  EXPECT_EQ(ReadBytes(name), "1 3\r\n-4\r\n7\r\n12\r\n");
  WriteBytes(name, "1 3\n2.5\n3.5\n1e12\n");
  TIntVector w(nullptr);
  w.Resize(3);
  w.Fill(5);
  EXPECT_TRUE(w.LoadFromFile(name, true));
  // 2.5 reads as 2 and 3.5 as 4: halves round to the even integer.
  EXPECT_EQ(w.GetVal(1), 2);
  EXPECT_EQ(w.GetVal(2), 4);
  EXPECT_EQ(w.GetVal(3), 5);  // beyond 32 bits: left alone
}

TEST_F(VectorTest, Streams) {
  auto* v = Vec({1, 2, 3, 4, 5});
  TMemoryStream* ms = nullptr;
  // Passed a null pointer, SaveToStream supplies a stream, which the test then owns.
  v->SaveToStream(ms, 2, 4);
  ASSERT_NE(ms, nullptr);
  std::unique_ptr<TMemoryStream> owned(ms);
  // 50 bytes: two 10-byte bounds and three 10-byte values for elements 2..4.
  EXPECT_EQ(ms->Size(), 50);
  // Golden bytes of the first bound: 2.0 as an x87 extended number.
  const unsigned char two[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40};
  EXPECT_EQ(std::memcmp(ms->Memory(), two, 10), 0);

  ms->SetPosition(0);
  TVector small(nullptr);
  small.Resize(3);
  int changes = 0;
  small.OnChange = [&](TObject*) { ++changes; };
  // Without adjusting, three elements cannot hold element 4: false, yet OnChange fires once.
  EXPECT_FALSE(small.LoadFromStream(ms, false));
  EXPECT_EQ(changes, 1);
  ms->SetPosition(0);
  TVector w(nullptr);
  EXPECT_TRUE(w.LoadFromStream(ms, true));
  // Adjusting sizes the vector to the upper bound 4; element 1 lies outside the stored range and
  // stays 0.
  EXPECT_EQ(Values(w), (std::vector<double>{0, 2, 3, 4}));

  // Cut in the middle of the values: false, the values before the cut stay.
  ms->SetSize(35);
  ms->SetPosition(0);
  TVector cut(nullptr);
  EXPECT_FALSE(cut.LoadFromStream(ms, true));
  EXPECT_EQ(Values(cut), (std::vector<double>{0, 2, 0, 0}));
  // A short header changes nothing and fires nothing.
  ms->SetSize(15);
  ms->SetPosition(0);
  changes = 0;
  EXPECT_FALSE(small.LoadFromStream(ms, true));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(small.NrOfElem(), 3);
  // A null stream is refused.
  EXPECT_FALSE(small.LoadFromStream(nullptr, true));

  // A header asking for two billion elements with nothing behind it sizes nothing.
  TMemoryStream huge;
  WriteExtendedToStream(huge, 1);
  WriteExtendedToStream(huge, 2e9);
  huge.SetPosition(0);
  EXPECT_FALSE(small.LoadFromStream(&huge, true));
  EXPECT_EQ(small.NrOfElem(), 3);

  auto* iv = IVec({7, -1, 9});
  TMemoryStream* is = nullptr;
  iv->SaveToStream(is, 0, 0);
  std::unique_ptr<TMemoryStream> iowned(is);
  // 20 bytes for the integer form: two 4-byte bounds and three 4-byte values.
  EXPECT_EQ(is->Size(), 20);
  const unsigned char head[8] = {1, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::memcmp(is->Memory(), head, 8), 0);
  is->SetPosition(0);
  TIntVector back(nullptr);
  EXPECT_TRUE(back.LoadFromStream(is, true));
  EXPECT_EQ(back.GetVal(2), -1);
}

// TCurveFit's rank statistics: Kendall's tau-b and the Goodman-Kruskal gamma from one pass
// over all pairs (counts kept until the points change), and Spearman's rank correlation with
// the tie correction. Counts are 64-bit and every product of them is formed in double.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "DOV_math1.h"
#include "DOV_math2.h"
#include "DOV_matrix.h"
#include "DOV_statis.h"
#include "DOV_univconst.h"

void TCurveFit::BasicRankCounts() {
  FKendallConcord = FKendallDiscord = FKendallTies1 = FKendallTies2 = 0;
  const Integer n = FNumData;
  if (n >= 3) {
    const double* xs = FData->ColumnPtr(1);
    const double* ys = FData->ColumnPtr(2);
    for (Integer i = 0; i < n - 1; ++i)
      for (Integer j = i + 1; j < n; ++j) {
        // The pair's order from the signs of the differences, not from their product, which
        // underflows to 0 for data at 1e-162 and would count every pair a tie.
        const int sx = (xs[i] > xs[j]) - (xs[i] < xs[j]);
        const int sy = (ys[i] > ys[j]) - (ys[i] < ys[j]);
        if (sx * sy > 0) {
          ++FKendallConcord;
        } else if (sx * sy < 0) {
          ++FKendallDiscord;
        } else {
          if (sx != 0) ++FKendallTies1;
          if (sy != 0) ++FKendallTies2;
        }
      }
  }
  FKendallValid = true;
}

namespace {

// The tie terms of one variable's values: over its runs of t equal values, the sums of t(t-1),
// t(t-1)(t-2) and t(t-1)(2t+5).
struct TTieSums {
  double Pairs = 0, Triples = 0, Spread = 0;
};

TTieSums TieSums(const double* Values, Integer n) {
  std::vector<double> v(Values, Values + n);
  std::sort(v.begin(), v.end());
  TTieSums s;
  for (std::size_t first = 0; first < v.size();) {
    std::size_t last = first;
    while (last + 1 < v.size() && v[last + 1] == v[first]) ++last;
    const double t = static_cast<double>(last - first + 1);
    s.Pairs += t * (t - 1);
    s.Triples += t * (t - 1) * (t - 2);
    s.Spread += t * (t - 1) * (2 * t + 5);
    first = last + 1;
  }
  return s;
}

}  // namespace

double TCurveFit::KendallsTau(double& p) {
  if (!FKendallValid) BasicRankCounts();
  const double C = static_cast<double>(FKendallConcord);
  const double D = static_cast<double>(FKendallDiscord);
  const double den = std::sqrt((C + D + static_cast<double>(FKendallTies1)) *
                               (C + D + static_cast<double>(FKendallTies2)));
  if (den == 0) {
    p = 0;
    return 0;
  }
  const double tau = (C - D) / den;
  // The variance of S = C - D with the runs of tied values of either variable taken out
  // (without ties it is n (n - 1) (2n + 5) / 18), and the two-sided tail of S / sd through
  // erfc, which keeps its digits where 1 - erf would cancel to 0.
  const double n = FNumData;
  const TTieSums x = TieSums(FData->ColumnPtr(1), FNumData);
  const TTieSums y = TieSums(FData->ColumnPtr(2), FNumData);
  const double m = n * (n - 1);
  const double variance = (m * (2 * n + 5) - x.Spread - y.Spread) / 18 +
                          x.Triples * y.Triples / (9 * m * (n - 2)) +
                          x.Pairs * y.Pairs / (2 * m);
  p = variance > 0 ? std::erfc(std::fabs(C - D) / std::sqrt(2 * variance)) : 1.0;
  return tau;
}

double TCurveFit::GetKruskalGamma() {
  if (!FKendallValid) BasicRankCounts();
  const double C = static_cast<double>(FKendallConcord);
  const double D = static_cast<double>(FKendallDiscord);
  return C + D == 0 ? 0 : (C - D) / (C + D);
}

namespace {

constexpr Integer kColX = 1, kColY = 2, kColRankX = 3, kColRankY = 4;

// Ranks 1 .. n into rankCol after sorting by keyCol; runs of equal keys get their mean rank.
// Returns the tie term: the sum of (t^3 - t) / 12 over the runs.
double RankColumn(TMatrix& work, Integer n, Integer keyCol, Integer rankCol) {
  work.SortRows(keyCol, true, 1, 1, 4, n);
  const double* key = work.ColumnPtr(keyCol);
  double* rank = work.ColumnPtr(rankCol);
  double ties = 0;
  Integer first = 0;
  while (first < n) {
    Integer last = first;
    while (last + 1 < n && key[last + 1] == key[first]) ++last;
    const double t = last - first + 1;
    const double mean = (first + 1 + last + 1) / 2.0;
    for (Integer i = first; i <= last; ++i) rank[i] = t >= 2 ? mean : i + 1;
    if (t >= 2) ties += (t * t * t - t) / 12;
    first = last + 1;
  }
  work.Changed();
  return ties;
}

}  // namespace

double TCurveFit::GetSpearman() const {
  const Integer n = FNumData;
  if (n < 3) return 0;
  TMatrix work(nullptr);
  work.Clone(FData.get());
  work.Resize(4, n);
  const double tx = RankColumn(work, n, kColX, kColRankX);
  const double ty = RankColumn(work, n, kColY, kColRankY);
  TKahanSum sum(nullptr);
  const double* rx = work.ColumnPtr(kColRankX);
  const double* ry = work.ColumnPtr(kColRankY);
  for (Integer i = 0; i < n; ++i) sum.Add((rx[i] - ry[i]) * (rx[i] - ry[i]));
  const double D = sum.Sum;
  const double nn = n;
  const double w = nn * (nn * nn - 1);
  if (tx == 0 && ty == 0) return 1 - 6 * D / w;
  if (12 * tx == w || 12 * ty == w) return 0;
  return (w - 6 * (D + tx + ty)) / std::sqrt((w - 12 * tx) * (w - 12 * ty));
}

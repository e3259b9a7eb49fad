// Multivariate analysis.

#include "DOV_math2_multivar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "DOV_math1.h"
#include "DOV_univconst.h"
#include "RtlRandom.h"

namespace {

// Index into the standard containers.
std::size_t Ix(Integer i) { return static_cast<std::size_t>(i); }

using TColumn = std::vector<double>;
using TRows = std::vector<TColumn>;  // [row][column], 0-based

// fetch_add returns the value before the addition, so adding Amount again gives the new total that
// is reported to MathFeedBackProc.
void ProgressStep(double Amount = 1) {
  const Double now = ProcStat.fetch_add(Amount, std::memory_order_relaxed) + Amount;
  if (MathFeedBackProc != nullptr) MathFeedBackProc(now);
}

// CalcCovar, CalcEigVec and VertexCompAnalysis clear this flag on entry, so an earlier abort does
// not stop a new run.
bool Aborted() { return AbortMathProc.load(std::memory_order_relaxed); }

// Runs over the shorter of the two lengths.
double SquaredDistance(const TColumn& a, const TColumn& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// Row r as a 0-based vector over all columns; GetVal takes the column first.
TColumn Row(const TMatrix* m, Integer r) {
  TColumn v(Ix(m->NrOfColumns()));
  for (Integer c = 1; c <= m->NrOfColumns(); ++c) v[Ix(c - 1)] = m->GetVal(c, r);
  return v;
}

// An empty matrix still yields 1..1. Example: First 0 and Last 50 with n = 10 give 1..10.
void ClampRange(Integer& First, Integer& Last, Integer n) {
  First = std::clamp<Integer>(First, 1, std::max<Integer>(1, n));
  Last = std::clamp<Integer>(Last, 1, std::max<Integer>(1, n));
  if (First > Last) std::swap(First, Last);
}

// ---- the eigen result store ---------------------------------------------------------------

struct TEigenStore {
  Integer n = 0;
  // Eigenvector j occupies the n places from (j - 1) n onward.
  std::vector<double> vectors;  // component k of eigenvector j at (j - 1) * n + (k - 1)
  // Eigenvalue j at index j - 1, in the order the rotations leave them until CalcPrincComp sorts
  // them.
  std::vector<double> values;
  double& Component(Integer j, Integer k) { return vectors[Ix(j - 1) * Ix(n) + Ix(k - 1)]; }
};

// The single store shared by CalcEigVec, GetEigenResult, GetEigenSize, CalcPrincComp and
// RemoveEigenMatrix; each CalcEigVec run overwrites the previous result.
TEigenStore& EigenStore() {
  static TEigenStore store;
  return store;
}

constexpr Integer kMaxEigenSize = 10000;
// The number of sweeps CalcEigVec makes before giving up.
constexpr int kMaxJacobiChecks = 100;

}  // namespace

// ---- association matrices -------------------------------------------------------------------

bool CalcCovar(const TMatrix* InMat, TMatrix* OutMat, Integer LoC, Integer HiC, Integer LoR,
               Integer HiR, Integer Mode) {
  AbortMathProc = false;
  // Zero for both bounds selects every column; the rows below work the same way.
  if (LoC == 0 && HiC == 0) {
    LoC = 1;
    HiC = InMat->NrOfColumns();
  }
  if (LoR == 0 && HiR == 0) {
    LoR = 1;
    HiR = InMat->NrOfRows();
  }
  InMat->MakeValidColRange(LoC, HiC);
  InMat->MakeValidRowRange(LoR, HiR);
  // nv variables and n observations.
  const Integer nv = HiC - LoC + 1, n = HiR - LoR + 1;
  // A single row has no n - 1 to divide by.
  if (OutMat->NrOfColumns() < nv || OutMat->NrOfRows() < nv || n < 2) return false;
  std::vector<TColumn> x(Ix(nv));
  for (Integer i = 0; i < nv; ++i)
    x[Ix(i)].assign(InMat->ColumnPtr(LoC + i) + (LoR - 1), InMat->ColumnPtr(LoC + i) + HiR);
  // A cell without a finite number has no covariance with anything.
  for (const TColumn& c : x)
    if (!std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); })) return false;
  // Modes above 0 need the column means; modes 0 and 4 use sa = sb = 0, so their result is a plain
  // sum divided by n - 1. Mode 1 example: a = {1, 2, 3}, mean 2, deviations -1, 0, 1, s = 2, and 2
  // / (3 - 1) = 1.
  TColumn mean(Ix(nv), 0);
  if (Mode > 0) {
    for (Integer r = 0; r < n; ++r) {
      for (Integer i = 0; i < nv; ++i) mean[Ix(i)] += x[Ix(i)][Ix(r)];
      ProgressStep();
    }
    for (Integer i = 0; i < nv; ++i) mean[Ix(i)] /= n;
  }
  TRows out(Ix(nv), TColumn(Ix(nv), 0));
  // Only j <= i is computed; each value is mirrored into both cells.
  for (Integer i = 0; i < nv; ++i)
    for (Integer j = 0; j <= i; ++j) {
      if (Aborted()) return false;
      const TColumn &a = x[Ix(i)], &b = x[Ix(j)];
      double value = 0;
      if (Mode == 2 || Mode == 3) {
        // Pearson's r about the means in two passes (DOV_math1.h), so an offset common to a
        // column costs no digits; 0 where a column has no spread, its own entry included.
        value = CorrelationOf(
            [&](auto f) {
              for (Integer r = 0; r < n; ++r) f(a[Ix(r)], b[Ix(r)]);
            },
            2);
        // A column's correlation with itself is set to exactly 1 whenever it is defined, so
        // rounding cannot leave a value such as 0.9999999.
        if (i == j && value != 0 && !std::isnan(value)) value = 1;
        if (Mode == 3) value *= value;
      } else {
        const double ma = mean[Ix(i)], mb = mean[Ix(j)];
        double s = 0, sa = 0, sb = 0;
        for (Integer r = 0; r < n; ++r) {
          const double u = a[Ix(r)], v = b[Ix(r)];
          switch (Mode) {
            case 0: s += u * v; break;
            case 1:
              s += (u - ma) * (v - mb);
              sa += u - ma;
              sb += v - mb;
              break;
            case 4: s += (u - v) * (u - v); break;
            default: break;
          }
        }
        // The sums of the deviations take out the rounding of the means (as SampleMeanVar
        // does), so the covariance of data far from 0 keeps its digits.
        value = (s - sa * sb / n) / (n - 1);
      }
      out[Ix(i)][Ix(j)] = out[Ix(j)][Ix(i)] = value;
      // Progress is counted in row visits, n for each pair.
      ProgressStep(n);
    }
  // Only the top-left nv by nv block of OutMat is written.
  for (Integer i = 0; i < nv; ++i)
    for (Integer j = 0; j < nv; ++j) OutMat->SetVal(i + 1, j + 1, out[Ix(i)][Ix(j)]);
  return true;
}

// ---- eigenvalues ----------------------------------------------------------------------------

bool CalcEigVec(TMatrix* Mat) {
  AbortMathProc = false;
  const Integer n = Mat->NrOfColumns();
  // Refused before any allocation; the store keeps its old result.
  if (n > kMaxEigenSize) return false;
  TEigenStore& store = EigenStore();
  try {
    store.vectors.assign(Ix(n) * Ix(n), 0.0);
    store.values.assign(Ix(n), 0.0);
  } catch (const std::bad_alloc&) {
    // A failed allocation empties the store, so GetEigenSize then reports 0.
    store = TEigenStore();
    throw ESDLMath2Error("CalcEigVec: not enough memory");
  }
  // n is set only after both arrays were allocated.
  store.n = n;
  // a[p][q] for p < q: the upper triangle (row p, column q) of Mat.
  TRows a(Ix(n), TColumn(Ix(n), 0));
  for (Integer p = 1; p <= n; ++p)
    for (Integer q = p + 1; q <= n; ++q) a[Ix(p - 1)][Ix(q - 1)] = Mat->GetVal(q, p);
  // v(row, col) is component row + 1 of eigenvector col + 1: column col of the accumulated
  // rotation is that eigenvector.
  auto v = [&](Integer row, Integer col) -> double& { return store.Component(col + 1, row + 1); };
  // b holds the diagonal at the start of a sweep, d the running diagonal, and z the shifts
  // gathered during the sweep.
  TColumn b(Ix(n)), d(Ix(n)), z(Ix(n), 0);
  for (Integer i = 0; i < n; ++i) {
    v(i, i) = 1;
    b[Ix(i)] = d[Ix(i)] = Mat->GetVal(i + 1, i + 1);
  }
  // Applies one Jacobi rotation to the pair (g, h), using tau = s / (1 + c) in place of the
  // cosine.
  auto rotate = [](double& g, double& h, double s, double tau) {
    const double g0 = g, h0 = h;
    g = g0 - s * (h0 + tau * g0);
    h = h0 + s * (g0 - tau * h0);
  };
  bool converged = false, aborted = false;
  for (int check = 1; check <= kMaxJacobiChecks && !aborted; ++check) {
    ProgressStep();
    if (Aborted()) {
      aborted = true;
      break;
    }
    // sm is the sum of the off-diagonal magnitudes; exactly 0 means the matrix has been
    // diagonalised.
    double sm = 0;
    for (Integer p = 0; p < n; ++p)
      for (Integer q = p + 1; q < n; ++q) sm += std::fabs(a[Ix(p)][Ix(q)]);
    if (sm == 0) {
      converged = true;
      break;
    }
    // During the first three sweeps only elements above 0.2 sm / n^2 are rotated; from then on
    // every nonzero element is.
    const double tresh = check < 4 ? 0.2 * sm / (double(n) * n) : 0.0;
    for (Integer p = 0; p < n - 1 && !aborted; ++p)
      for (Integer q = p + 1; q < n; ++q) {
        ProgressStep();
        if (Aborted()) {
          aborted = true;
          break;
        }
        double& apq = a[Ix(p)][Ix(q)];
        double &dp = d[Ix(p)], &dq = d[Ix(q)];
        // After four sweeps, an element so small that even 200 times its size leaves both diagonal
        // entries unchanged in floating point is set to zero without a rotation.
        const double g = 200 * std::fabs(apq);
        if (check > 4 && std::fabs(dp) + g == std::fabs(dp) && std::fabs(dq) + g == std::fabs(dq)) {
          apq = 0;
        } else if (std::fabs(apq) > tresh) {
          double h = dq - dp, t;
          // When apq is negligible next to h, t = apq / h stands in for the root.
          if (std::fabs(h) + g == std::fabs(h)) {
            t = apq / h;
          } else {
            // t is the smaller root of t^2 + 2 theta t - 1 = 0, the tangent of the rotation angle;
            // taking the smaller root keeps the angle at or below pi / 4.
            const double theta = h / (2 * apq);
            t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
            if (theta < 0) t = -t;
          }
          const double c = 1 / std::sqrt(t * t + 1), s = t * c, tau = s / (1 + c);
          h = t * apq;
          z[Ix(p)] -= h;
          z[Ix(q)] += h;
          dp -= h;
          dq += h;
          apq = 0;
          // Three loops because only the upper triangle is stored: each one orders its indices so
          // that the first is below the second.
          for (Integer j = 0; j < p; ++j) rotate(a[Ix(j)][Ix(p)], a[Ix(j)][Ix(q)], s, tau);
          for (Integer j = p + 1; j < q; ++j) rotate(a[Ix(p)][Ix(j)], a[Ix(j)][Ix(q)], s, tau);
          for (Integer j = q + 1; j < n; ++j) rotate(a[Ix(p)][Ix(j)], a[Ix(q)][Ix(j)], s, tau);
          for (Integer j = 0; j < n; ++j) rotate(v(j, p), v(j, q), s, tau);
        }
      }
    // Once per sweep, the gathered shifts move into b and d is refreshed from it, which keeps
    // rounding from building up in d.
    for (Integer i = 0; i < n; ++i) {
      b[Ix(i)] += z[Ix(i)];
      d[Ix(i)] = b[Ix(i)];
      z[Ix(i)] = 0;
    }
  }
  // The eigenvalues are stored unsorted.
  for (Integer i = 0; i < n; ++i) store.values[Ix(i)] = d[Ix(i)];
  // The upper triangle of Mat gets what the rotations left there (zeros or small residues); its
  // diagonal and lower triangle are not written.
  for (Integer p = 1; p <= n; ++p)
    for (Integer q = p + 1; q <= n; ++q) Mat->SetVal(q, p, a[Ix(p - 1)][Ix(q - 1)]);
  // False after all sweeps without convergence, or on abort; the store still holds the last state
  // either way.
  return converged && !aborted;
}

double GetEigenResult(Integer EigNum, Integer Component) {
  TEigenStore& store = EigenStore();
  // An empty store or an out-of-range index gives 0 rather than an error.
  if (store.n == 0 || EigNum < 1 || EigNum > store.n || Component < 0 || Component > store.n)
    return 0;
  // Component 0 asks for the eigenvalue, 1..n for the components of its vector.
  if (Component == 0) return store.values[Ix(EigNum - 1)];
  return store.Component(EigNum, Component);
}

Integer GetEigenSize() { return EigenStore().n; }

// Resets the store, so GetEigenSize reports 0 afterwards.
void RemoveEigenMatrix() { EigenStore() = TEigenStore(); }

bool CalcPrincComp(const TMatrix* InMat, Integer LoC, Integer HiC, Integer LoR, Integer HiR,
                   Integer Mode, bool Scaled) {
  // lo and hi only size the association matrix; CalcCovar receives the caller's bounds and applies
  // the same defaults to them.
  Integer lo = LoC, hi = HiC;
  if (lo == 0 && hi == 0) {
    lo = 1;
    hi = InMat->NrOfColumns();
  }
  InMat->MakeValidColRange(lo, hi);
  TMatrix assoc(nullptr);
  assoc.Resize(hi - lo + 1, hi - lo + 1);
  // A Jacobi run that did not converge also fails here, even though the store then holds a result.
  if (!CalcCovar(InMat, &assoc, LoC, HiC, LoR, HiR, Mode) || !CalcEigVec(&assoc)) return false;
  TEigenStore& store = EigenStore();
  const Integer n = store.n;
  // Divides each eigenvalue by the sum of their magnitudes; values 3 and 1 become 0.75 and 0.25.
  if (Scaled) {
    double sum = 0;
    for (double e : store.values) sum += std::fabs(e);
    if (sum != 0)
      for (double& e : store.values) e /= sum;
  }
  // A selection sort into descending order that swaps eigenvectors together with their values.
  // largest starts at 0, so values of 0 or below are never moved to the front: once no positive
  // value remains, best stays 0 and the position is skipped.
  for (Integer i = 1; i <= n; ++i) {
    Integer best = 0;
    double largest = 0;
    for (Integer j = i; j <= n; ++j)
      if (store.values[Ix(j - 1)] > largest) {
        largest = store.values[Ix(j - 1)];
        best = j;
      }
    if (best == 0 || best == i) continue;
    std::swap(store.values[Ix(i - 1)], store.values[Ix(best - 1)]);
    for (Integer k = 1; k <= n; ++k) std::swap(store.Component(i, k), store.Component(best, k));
  }
  return true;
}

// ---- distances ----------------------------------------------------------------------------

double MahalanobisDistance(const TVector* x, const TVector* y, const TMatrix* InvCov) {
  const Integer n = x->NrOfElem();
  if (y->NrOfElem() != n)
    throw ESDLVectorError("MahalanobisDistance: dimensions of vectors do not match");
  if (InvCov->NrOfColumns() != InvCov->NrOfRows())
    throw ESDLVectorError("MahalanobisDistance: inverse covariance matrix is not quadratric");
  if (InvCov->NrOfColumns() != n)
    throw ESDLVectorError(
        "MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match");
  double q = 0;
  // q = (x - y)^T InvCov (x - y); GetVal takes the column first.
  for (Integer i = 1; i <= n; ++i)
    for (Integer j = 1; j <= n; ++j)
      q += (x->GetVal(i) - y->GetVal(i)) * InvCov->GetVal(j, i) * (x->GetVal(j) - y->GetVal(j));
  // Zero and positive q are accepted; a negative q means the matrix cannot be positive definite.
  if (q < 0)
    throw ESDLVectorError(
        "MahalanobisDistance: the inverse covariance matrix must be symmetric and positive "
        "definite");
  return std::sqrt(q);
}

namespace {
// kMaxKnnMean bounds k in MeanDistanceKNN, and kMaxKnnSearch the neighbours FindNearestNeighbors
// keeps.
constexpr Integer kMaxKnnMean = 50;
constexpr Integer kMaxKnnSearch = 100;
}  // namespace

void MeanDistanceKNN(const TMatrix* InMat, Integer k, Integer FirstObj, Integer LastObj,
                     TVector* Dist) {
  const Integer rows = InMat->NrOfRows();
  ClampRange(FirstObj, LastObj, rows);
  // k is first clamped to 1..50 and then to the number of rows.
  k = std::min(std::clamp<Integer>(k, 1, kMaxKnnMean), rows);
  std::vector<TColumn> objects;
  for (Integer i = FirstObj; i <= LastObj; ++i) objects.push_back(Row(InMat, i));
  std::vector<double> list(kMaxKnnMean + 1);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Every object starts from a list filled with uc_MaxReal, so that real distances sort in ahead
    // of the filler.
    std::fill(list.begin(), list.end(), double(uc_MaxReal));
    // j also runs over i itself, so the object's own distance of 0 is among the sorted values.
    for (std::size_t j = 0; j < objects.size(); ++j)
      SortIntoArray(list.data(), kMaxKnnMean, std::sqrt(SquaredDistance(objects[i], objects[j])),
                    true, true);
    double sum = 0;
    // The first k places of the list are read as the k nearest distances.
    for (Integer q = 0; q < k; ++q) sum += list[Ix(q)];
    // Written at the object's own row number in Dist.
    Dist->SetVal(FirstObj + Integer(i), sum / k);
  }
}

// ---- centres --------------------------------------------------------------------------------

void FindCenters(const TMatrix* InMat, Integer FirstObj, Integer LastObj, Integer NumCenters,
                 TMatrix* Centers, double& MeanDist) {
  ClampRange(FirstObj, LastObj, InMat->NrOfRows());
  // At least one centre remains.
  NumCenters = std::max<Integer>(1, NumCenters);
  std::vector<TColumn> rows;
  for (Integer i = FirstObj; i <= LastObj; ++i) rows.push_back(Row(InMat, i));
  // The number of original objects merged into each row, used as its weight in the merged mean.
  std::vector<double> weight(rows.size(), 1.0);
  while (Integer(rows.size()) > NumCenters) {
    // The closest pair, the first one in scan order on ties; pairs whose distance is not a
    // number never qualify, and without any pair the merging ends.
    std::size_t e = 0, f = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = i + 1; j < rows.size(); ++j) {
        const double d = SquaredDistance(rows[i], rows[j]);
        if (d < best) {
          best = d;
          e = i;
          f = j;
        }
      }
    // e == f only when no pair qualified.
    if (e == f) break;
    const double we = weight[e], wf = weight[f];
    for (std::size_t c = 0; c < rows[e].size(); ++c)
      rows[e][c] = (we * rows[e][c] + wf * rows[f][c]) / (we + wf);
    weight[e] = we + wf;
    // The last row moves into f's slot, so merging changes row order; because f > e, row e is
    // never moved.
    rows[f] = rows.back();
    weight[f] = weight.back();
    rows.pop_back();
    weight.pop_back();
    ProgressStep();
  }
  const Integer count = std::min<Integer>(NumCenters, Integer(rows.size()));
  // Centers is not resized, so it must already be large enough; columns beyond a row's length are
  // skipped.
  for (Integer r = 1; r <= count; ++r)
    for (Integer c = 1; c <= Centers->NrOfColumns(); ++c)
      if (c <= Integer(rows[Ix(r - 1)].size())) Centers->SetVal(c, r, rows[Ix(r - 1)][Ix(c - 1)]);
  double sum = 0;
  for (Integer i = 0; i < count; ++i) {
    double nearest = 1e10;  // a squared distance: a single centre gives 1e5
    for (Integer j = 0; j < count; ++j)
      if (j != i) nearest = std::min(nearest, SquaredDistance(rows[Ix(i)], rows[Ix(j)]));
    sum += std::sqrt(nearest);
  }
  // The mean distance from each centre to its nearest other centre.
  MeanDist = count > 0 ? sum / count : 0;
}

// ---- k-means --------------------------------------------------------------------------------

namespace {
constexpr int kMaxKMeansPasses = 1001;
}  // namespace

double kMeansClustering(const TMatrix* DataMat, Integer, Integer, Integer NumClust,
                        Integer RandSeed, TMatrix* Centers, TIntVector* Classes,
                        TIntVector* ClustSize) {
  const Integer n = DataMat->NrOfRows(), nv = DataMat->NrOfColumns();
  if (NumClust > n)
    throw ESDLMath2Error("kMeansClustering: number of clusters is greater than number of objects");
  if (NumClust < 1) throw ESDLMath2Error("kMeansClustering: number of clusters must be positive");
  // Centers is resized only when its shape differs; Classes likewise, and ClustSize always.
  if (Centers->NrOfColumns() != nv || Centers->NrOfRows() != NumClust)
    Centers->Resize(nv, NumClust);
  if (Classes->NrOfElem() != n) Classes->Resize(n);
  ClustSize->Resize(NumClust);
  std::vector<TColumn> x;
  for (Integer r = 1; r <= n; ++r) x.push_back(Row(DataMat, r));
  // A distance to a cell without a number is no distance: such data are refused, as are data
  // with fewer distinct objects than clusters, which must leave a cluster empty.
  for (Integer r = 0; r < n; ++r)
    for (Integer v = 0; v < nv; ++v)
      if (!std::isfinite(x[Ix(r)][Ix(v)]))
        throw ESDLMath2Error("kMeansClustering: object " + IntToStr(r + 1) + ", variable " +
                             IntToStr(v + 1) + " is not a finite number");
  {
    // Sorting the rows lexicographically puts equal objects next to each other, so each change
    // between neighbours marks one more distinct object. Example: rows (1, 2), (1, 2), (3, 0) give
    // 2.
    std::vector<const TColumn*> sorted;
    for (const TColumn& row : x) sorted.push_back(&row);
    std::sort(sorted.begin(), sorted.end(), [](const TColumn* a, const TColumn* b) { return *a < *b; });
    Integer distinct = n > 0 ? 1 : 0;
    for (std::size_t i = 1; i < sorted.size(); ++i)
      if (*sorted[i] != *sorted[i - 1]) ++distinct;
    if (distinct < NumClust)
      throw ESDLMath2Error("kMeansClustering: number of clusters is greater than number of "
                           "distinct objects");
  }
  std::vector<TColumn> centre(Ix(NumClust));
  if (RandSeed > 0) InitRandomGenerator(Cardinal(RandSeed));
  // Without a seed, the first NumClust objects are the starting centres.
  for (Integer j = 0; j < NumClust; ++j) centre[Ix(j)] = x[Ix(RandSeed > 0 ? Random(n) : j)];
  std::vector<Integer> cls(Ix(n));
  // The existing contents of Classes only serve to detect change in the first pass.
  for (Integer r = 0; r < n; ++r) cls[Ix(r)] = Classes->GetVal(r + 1);
  std::vector<Integer> size(Ix(NumClust), 0);
  int passes = 0;
  bool aborted = false;
  for (passes = 1; passes <= kMaxKMeansPasses; ++passes) {
    bool changed = false;
    for (Integer r = 0; r < n; ++r) {
      // nearest is 1-based; the strict comparison gives ties to the lower cluster number.
      Integer nearest = 1;
      double best = SquaredDistance(x[Ix(r)], centre[0]);
      for (Integer j = 1; j < NumClust; ++j) {
        const double d = SquaredDistance(x[Ix(r)], centre[Ix(j)]);
        if (d < best) {
          best = d;
          nearest = j + 1;
        }
      }
      if (cls[Ix(r)] != nearest) changed = true;
      cls[Ix(r)] = nearest;
    }
    ProgressStep();
    // The first pass only assigns the objects to the starting centres: whatever classes the
    // vector held before (an earlier run's), the centres are then taken from their members.
    if (!changed && passes > 1) break;
    // A cluster left empty takes the object farthest from its own centre as its new centre (the
    // next pass moves that object over), so every cluster keeps members: an empty cluster's
    // centre would otherwise stand at the origin, far from any data.
    std::fill(size.begin(), size.end(), 0);
    // Centres are rebuilt from scratch as the means of their current members.
    for (auto& c : centre) c.assign(Ix(nv), 0.0);
    for (Integer r = 0; r < n; ++r) {
      TColumn& c = centre[Ix(cls[Ix(r)] - 1)];
      for (Integer v = 0; v < nv; ++v) c[Ix(v)] += x[Ix(r)][Ix(v)];
      ++size[Ix(cls[Ix(r)] - 1)];
    }
    for (Integer j = 0; j < NumClust; ++j)
      if (size[Ix(j)] > 0)
        for (double& v : centre[Ix(j)]) v /= size[Ix(j)];
    // A counter of the members each cluster still has after giving objects away.
    std::vector<Integer> left = size;  // members a cluster keeps after giving some away
    std::vector<bool> given(Ix(n), false);
    for (Integer j = 0; j < NumClust; ++j) {
      if (size[Ix(j)] > 0) continue;
      Integer farthest = -1;
      double most = -1;
      for (Integer r = 0; r < n; ++r) {
        const Integer own = cls[Ix(r)] - 1;
        // An object is taken only from a cluster that keeps at least one member afterwards, and
        // each object is given at most once.
        if (given[Ix(r)] || left[Ix(own)] < 2) continue;
        const double d = SquaredDistance(x[Ix(r)], centre[Ix(own)]);
        if (d > most) {
          most = d;
          farthest = r;
        }
      }
      // Once no cluster can give an object, the remaining empty clusters keep their centres.
      if (farthest < 0) break;
      given[Ix(farthest)] = true;
      --left[Ix(cls[Ix(farthest)] - 1)];
      // The centre sits on the object, at distance 0 from it, so the next assignment pass takes
      // that object.
      centre[Ix(j)] = x[Ix(farthest)];
    }
    if (Aborted()) {
      aborted = true;
      break;
    }
  }
  // Recounted from the final classes, including those of an aborted run.
  std::fill(size.begin(), size.end(), 0);
  for (Integer r = 0; r < n; ++r)
    if (cls[Ix(r)] >= 1 && cls[Ix(r)] <= NumClust) ++size[Ix(cls[Ix(r)] - 1)];
  double result = 0;
  // The result is the sum of each object's squared distance to its own centre.
  for (Integer r = 0; r < n; ++r) result += SquaredDistance(x[Ix(r)], centre[Ix(cls[Ix(r)] - 1)]);
  // Renumbering by size with the library's comb sort: follow its exchanges.
  for (Integer j = 1; j <= NumClust; ++j) ClustSize->SetVal(j, size[Ix(j - 1)]);
  std::vector<Integer> order(Ix(NumClust));  // order[new - 1] = old cluster number
  for (Integer j = 0; j < NumClust; ++j) order[Ix(j)] = j + 1;
  if (!aborted) {
    // The exchange handler is replaced only for this sort and restored afterwards.
    auto previous = ClustSize->OnSortExchange;
    ClustSize->OnSortExchange = [&](TObject*, Byte, Integer i1, Integer i2, Integer, Integer) {
      // Each exchange the sort makes in ClustSize is repeated on order, so order[new - 1] ends up
      // holding the old number of each sorted position.
      std::swap(order[Ix(i1 - 1)], order[Ix(i2 - 1)]);
    };
    ClustSize->SortElems(false, 1, NumClust);
    ClustSize->OnSortExchange = previous;
  }
  // The inverse of order: renumber[old] gives the new cluster number.
  std::vector<Integer> renumber(Ix(NumClust) + 1);
  for (Integer j = 1; j <= NumClust; ++j) renumber[Ix(order[Ix(j - 1)])] = j;
  for (Integer r = 0; r < n; ++r) Classes->SetVal(r + 1, renumber[Ix(cls[Ix(r)])]);
  for (Integer j = 1; j <= NumClust; ++j)
    for (Integer v = 1; v <= nv; ++v)
      Centers->SetVal(v, j, centre[Ix(order[Ix(j - 1)] - 1)][Ix(v - 1)]);
  // Classes and Centers are written before this point, so they hold the last state even on abort
  // or on the exception below.
  if (aborted) return 0;
  if (passes >= kMaxKMeansPasses)
    throw ESDLMath2Error("kMeansClustering: max. number of iterations exceeded");
  return result;
}

// Seed 0 takes the first NumClust objects as the starting centres, and the cluster sizes are
// discarded.
double kMeansClustering(const TMatrix* DataMat, Integer Unused1, Integer Unused2, Integer NumClust,
                        TMatrix* Centers, TIntVector* Classes) {
  TIntVector sizes(nullptr);
  return kMeansClustering(DataMat, Unused1, Unused2, NumClust, 0, Centers, Classes, &sizes);
}

Integer kMeansEstimatedSteps(Integer a, Integer b, Integer c) {
  // Negative products are clamped to 0 so that the square roots below are defined.
  const double ab = std::max<double>(0, double(Int64(a) * Int64(b)));
  const double ac = std::max<double>(0, double(Int64(a) * Int64(c)));
  const double estimate = std::nearbyint(0.18232 * std::sqrt(ab) - 108 - 0.00092427 * a -
                                         0.00017557 * ac + 0.38775 * std::sqrt(ac));
  // Never less than 20, and capped at the largest Integer. Example: a = b = c = 0 gives -108
  // before rounding, so 20.
  return estimate > 20 ? Integer(std::min(estimate, 2147483647.0)) : 20;
}

// ---- nearest neighbours -----------------------------------------------------------------

void FindNearestNeighbors(Integer k, const TMatrix* DataMat, Integer FirstObj, Integer LastObj,
                          const TVector* Probe, TMatrix* KNNList, const TKnnDistFunc& DistFunc) {
  // k is capped at 100 and at the number of rows.
  k = std::min({k, kMaxKnnSearch, DataMat->NrOfRows()});
  ClampRange(FirstObj, LastObj, DataMat->NrOfRows());
  std::vector<double> dist(kMaxKnnSearch + 1, double(uc_MaxReal));
  std::vector<Integer> index(kMaxKnnSearch + 1, 0);
  for (Integer i = FirstObj; i <= LastObj; ++i) {
    double d;
    // A given DistFunc receives the 1-based row and replaces the Euclidean distance to Probe.
    if (DistFunc) {
      d = DistFunc(i);
    } else {
      d = 0;
      // Runs over Probe's length, so Probe sets how many columns take part.
      for (Integer c = 1; c <= Probe->NrOfElem(); ++c)
        d +=
            (DataMat->GetVal(c, i) - Probe->GetVal(c)) * (DataMat->GetVal(c, i) - Probe->GetVal(c));
      d = std::sqrt(d);
    }
    const Integer place = SortIntoArray(dist.data(), kMaxKnnSearch, d, true, true);
    // When the sort reports a place (non-negative), the row number goes in at the same place,
    // keeping dist and index paired.
    if (place >= 0) InsertIntoArray(index.data(), kMaxKnnSearch, i, place);
  }
  // KNNList must already hold k rows: column 1 gets the row number and column 2 the distance.
  for (Integer r = 1; r <= k; ++r) {
    KNNList->SetVal(1, r, index[Ix(r - 1)]);
    KNNList->SetVal(2, r, dist[Ix(r - 1)]);
  }
}

void EstimateByKNN(const TMatrix* DataMat, const TVector* TargetVec, Integer k, TKnnWMode WMode,
                   double Param, const TVector* Probe, double& Estimate, double& MeanDist) {
  k = std::max<Integer>(1, std::min(k, DataMat->NrOfRows()));
  // k ends between 1 and 100, and never above the row count except for an empty matrix.
  k = std::min(k, kMaxKnnSearch);
  TMatrix list(nullptr);
  list.Resize(2, k);
  // Searches every row with the Euclidean distance to Probe.
  FindNearestNeighbors(k, DataMat, 1, DataMat->NrOfRows(), Probe, &list);
  TColumn y(Ix(k)), d(Ix(k));
  std::vector<Integer> idx(Ix(k));
  double sum = 0;
  for (Integer j = 1; j <= k; ++j) {
    idx[Ix(j - 1)] = Integer(list.GetVal(1, j));
    d[Ix(j - 1)] = list.GetVal(2, j);
    y[Ix(j - 1)] = TargetVec->GetVal(idx[Ix(j - 1)]);
    sum += d[Ix(j - 1)];
  }
  MeanDist = sum / k;
  // With all neighbours at distance 0, 0.001 stands in for the mean so that the divisions below
  // stay finite.
  const double dbar = MeanDist == 0 ? 0.001 : MeanDist;
  Estimate = 0;
  switch (WMode) {
    case kwmGauss:
    case kwmLinear: {
      double sw = 0, swy = 0;
      for (Integer j = 0; j < k; ++j) {
        double w;
        if (WMode == kwmGauss) {
          // The weight is exp(-(Param d / dbar)^2): with Param 1 and d = dbar it is about 0.368.
          const double z = Param * d[Ix(j)] / dbar;
          w = std::exp(-z * z);
        } else {
          // The weight falls linearly to 0 at d = Param dbar (twice the mean distance for Param
          // 2); zero, negative and NaN weights are skipped.
          w = 1 - d[Ix(j)] / dbar / Param;
          if (!(w > 0)) continue;
        }
        sw += w;
        swy += w * y[Ix(j)];
      }
      // Without any positive weight the estimate is 0.
      Estimate = sw > 0 ? swy / sw : 0;
      break;
    }
    case kwmAverage: {
      double s = 0;
      for (double v : y) s += v;
      Estimate = s / k;
      break;
    }
    case kwmMedian: {
      TVector v(nullptr);
      v.Resize(k);
      for (Integer j = 1; j <= k; ++j) v.SetVal(j, y[Ix(j - 1)]);
      double q1, q2, q3;
      v.Quartiles(0, 0, q1, q2, q3);
      Estimate = q2;
      break;
    }
    case kwmBiQuad: {
      const Integer nv = DataMat->NrOfColumns();
      // A constant, nv linear terms, nv squares and nv (nv - 1) / 2 cross products: 6 terms for nv
      // = 2.
      const Integer terms = 1 + 2 * nv + nv * (nv - 1) / 2;
      auto termsOf = [&](auto value) {  // value(c): variable c (1-based)
        TColumn t{1.0};
        for (Integer a = 1; a <= nv; ++a) t.push_back(value(a));
        for (Integer a = 1; a <= nv; ++a) t.push_back(value(a) * value(a));
        for (Integer a = 1; a <= nv; ++a)
          for (Integer b = a + 1; b <= nv; ++b) t.push_back(value(a) * value(b));
        return t;
      };
      TMatrix A(nullptr);
      TVector Y(nullptr), coeffs(nullptr);
      A.Resize(terms, k);
      Y.Resize(k);
      coeffs.Resize(terms);
      for (Integer j = 1; j <= k; ++j) {
        const Integer obj = idx[Ix(j - 1)];
        const TColumn t = termsOf([&](Integer c) { return DataMat->GetVal(c, obj); });
        for (Integer c = 1; c <= terms; ++c) A.SetVal(c, j, t[Ix(c - 1)]);
        Y.SetVal(j, y[Ix(j - 1)]);
      }
      bool nearSingular = false;
      // A failed regression leaves Estimate at 0.
      if (!MultiLinReg(&A, &Y, &coeffs, nullptr, nearSingular)) break;
      const TColumn t = termsOf([&](Integer c) { return Probe->GetVal(c); });
      for (Integer c = 1; c <= terms; ++c) Estimate += coeffs.GetVal(c) * t[Ix(c - 1)];
      break;
    }
  }
}

// ---- kernels --------------------------------------------------------------------------------

namespace {
// The exponent is capped at 20, so the kernel never falls below e^-20, about 2.1e-9.
constexpr double kMaxKernelExponent = 20;
}

double CalcGaussKernel(const TVector* x1, const TVector* x2, double Width) {
  double s = 0;
  // Runs over x2's length; x1 must be at least as long.
  for (Integer i = 1; i <= x2->NrOfElem(); ++i)
    s += (x1->GetVal(i) - x2->GetVal(i)) * (x1->GetVal(i) - x2->GetVal(i));
  return std::exp(-std::min(s / (Width * Width), kMaxKernelExponent));
}

double CalcGaussKernelMat(const TVector* x, const TMatrix* Mat, Integer Row, double Width) {
  double s = 0;
  for (Integer c = 1; c <= Mat->NrOfColumns(); ++c)
    s += (x->GetVal(c) - Mat->GetVal(c, Row)) * (x->GetVal(c) - Mat->GetVal(c, Row));
  return std::exp(-std::min(s / (Width * Width), kMaxKernelExponent));
}

// ---- vertex component analysis ----------------------------------------------------------

bool VertexCompAnalysis(const TMatrix* DataMat, Integer NumEndMem, bool PCAProjection,
                        TMatrix* EndMembers, TIntVector* EndMemIx, TMatrix* ProjData) {
  AbortMathProc = false;
  const Integer n = DataMat->NrOfRows(), L = DataMat->NrOfColumns(), p = NumEndMem;
  // p must lie in 1..L, and there must be at least one object.
  if (p < 1 || p > L || n < 1)
    throw ESDLMath2Error("VertexCompAnalysis: invalid number of endmembers");
  // ProjData holds object r in column r and variable c in row c, the transpose of DataMat's
  // layout.
  ProjData->ResizeAndClear(n, L);
  // Counts one progress step and reports whether the run was aborted.
  auto step = [&]() {
    ProgressStep();
    return Aborted();
  };
  // X as [row][column], centred for the PCA projection.
  TRows X(Ix(n), TColumn(Ix(L)));
  TColumn means(Ix(L), 0);
  for (Integer r = 0; r < n; ++r)
    for (Integer c = 0; c < L; ++c) X[Ix(r)][Ix(c)] = DataMat->GetVal(c + 1, r + 1);
  // Centring is done only for the PCA projection; the means are added back in ProjData.
  if (PCAProjection) {
    for (Integer c = 0; c < L; ++c) {
      for (Integer r = 0; r < n; ++r) means[Ix(c)] += X[Ix(r)][Ix(c)];
      means[Ix(c)] /= n;
      for (Integer r = 0; r < n; ++r) X[Ix(r)][Ix(c)] -= means[Ix(c)];
    }
  }
  // R = X^T X / n and its decomposition.
  TMatrix U(nullptr), V(nullptr);
  TVector W(nullptr);
  U.Resize(L, L);
  // U is filled with the symmetric matrix X^T X / n.
  for (Integer i = 0; i < L; ++i)
    for (Integer j = 0; j < L; ++j) {
      double s = 0;
      for (Integer r = 0; r < n; ++r) s += X[Ix(r)][Ix(i)] * X[Ix(r)][Ix(j)];
      U.SetVal(j + 1, i + 1, s / n);
    }
  if (step()) return false;
  V.Resize(L, L);
  W.Resize(L);
  // A failed decomposition and an abort both return false.
  if (!SingValDecomp(&U, &V, &W) || step()) return false;
  // The decomposition leaves its singular values unsorted, so "the first d columns of U" are
  // taken as those of the d largest values (by index order on ties); an arbitrary column
  // order would project onto a subspace that misses the data.
  const Integer d = PCAProjection ? p - 1 : p;
  std::vector<Integer> lead(Ix(L));
  for (Integer j = 0; j < L; ++j) lead[Ix(j)] = j + 1;
  std::stable_sort(lead.begin(), lead.end(),
                   [&](Integer a, Integer b) { return W.GetVal(a) > W.GetVal(b); });
  // u(row, k) is component row of the k-th leading column of U.
  auto u = [&](Integer row, Integer k) { return U.GetVal(lead[Ix(k)], row); };
  // Y: p rows (here [column = object][row]), one column per object.
  TRows Y(Ix(n), TColumn(Ix(p), 0));
  TRows proj(Ix(n), TColumn(Ix(d), 0));  // x_p or B, per object
  // proj holds each object's coordinates on the d leading columns.
  for (Integer r = 0; r < n; ++r)
    for (Integer k = 0; k < d; ++k) {
      double s = 0;
      for (Integer c = 0; c < L; ++c) s += u(c + 1, k) * X[Ix(r)][Ix(c)];
      proj[Ix(r)][Ix(k)] = s;
    }
  // ProjData rebuilds each object from its d coordinates, plus the means when the data were
  // centred.
  for (Integer r = 0; r < n; ++r)
    for (Integer c = 0; c < L; ++c) {
      double s = PCAProjection ? means[Ix(c)] : 0;
      for (Integer k = 0; k < d; ++k) s += u(c + 1, k) * proj[Ix(r)][Ix(k)];
      ProjData->SetVal(r + 1, c + 1, s);
    }
  if (step()) return false;
  if (PCAProjection) {
    // c is the largest norm among the projected objects; it becomes every object's last
    // coordinate.
    double c = 0;
    for (Integer r = 0; r < n; ++r) {
      double s = 0;
      for (double v : proj[Ix(r)]) s += v * v;
      c = std::max(c, std::sqrt(s));
    }
    for (Integer r = 0; r < n; ++r) {
      for (Integer k = 0; k < d; ++k) Y[Ix(r)][Ix(k)] = proj[Ix(r)][Ix(k)];
      Y[Ix(r)][Ix(p - 1)] = c;
    }
  } else {
    // Each projection is divided by its dot product with the mean projection u; a dot product of 0
    // leaves it unscaled.
    TColumn u(Ix(p), 0);
    for (Integer r = 0; r < n; ++r)
      for (Integer k = 0; k < p; ++k) u[Ix(k)] += proj[Ix(r)][Ix(k)] / n;
    for (Integer r = 0; r < n; ++r) {
      double dot = 0;
      for (Integer k = 0; k < p; ++k) dot += u[Ix(k)] * proj[Ix(r)][Ix(k)];
      for (Integer k = 0; k < p; ++k)
        Y[Ix(r)][Ix(k)] = dot != 0 ? proj[Ix(r)][Ix(k)] / dot : proj[Ix(r)][Ix(k)];
    }
  }
  if (step()) return false;
  // Endmembers: A starts with A[p, 1] = 1 (row p, column 1).
  TMatrix A(nullptr), APinv(nullptr);
  // A is p by p and zero except for the 1 in row p of column 1; that column is replaced when the
  // first endmember is chosen.
  A.ResizeAndClear(p, p);
  A.SetVal(1, p, 1);
  EndMemIx->Resize(p);
  // Each step draws a random w, keeps its part f orthogonal to the columns of A (w - A A+ w),
  // takes the object with the largest |Y . f| as the next endmember, and writes that object's Y
  // into column i of A.
  for (Integer i = 1; i <= p; ++i) {
    TColumn w(Ix(p));
    for (double& v : w) v = double(RandomReal());
    // A failed pseudo-inverse ends the analysis with false.
    if (!PseudoInverse(&A, &APinv, 0)) return false;
    // f = (w - A A+ w) / |...|
    TColumn apw(Ix(p), 0), f(Ix(p), 0);
    for (Integer r = 1; r <= p; ++r)
      for (Integer c = 1; c <= p; ++c) apw[Ix(r - 1)] += APinv.GetVal(c, r) * w[Ix(c - 1)];
    double norm = 0;
    for (Integer r = 1; r <= p; ++r) {
      double s = 0;
      for (Integer c = 1; c <= p; ++c) s += A.GetVal(c, r) * apw[Ix(c - 1)];
      f[Ix(r - 1)] = w[Ix(r - 1)] - s;
      norm += f[Ix(r - 1)] * f[Ix(r - 1)];
    }
    norm = std::sqrt(norm);
    if (norm > 0)
      for (double& v : f) v /= norm;
    // The strict comparison keeps the earlier object on ties.
    Integer best = 1;
    double largest = -1;
    for (Integer r = 0; r < n; ++r) {
      double v = 0;
      for (Integer k = 0; k < p; ++k) v += Y[Ix(r)][Ix(k)] * f[Ix(k)];
      if (std::fabs(v) > largest) {
        largest = std::fabs(v);
        best = r + 1;
      }
    }
    EndMemIx->SetVal(i, best);
    for (Integer k = 1; k <= p; ++k) A.SetVal(i, k, Y[Ix(best - 1)][Ix(k - 1)]);
    ProgressStep();
  }
  if (Aborted()) return false;
  EndMembers->ResizeAndClear(p, L);
  // Endmembers are copied from the projected data, not from DataMat: column i receives column
  // EndMemIx(i) of ProjData.
  for (Integer i = 1; i <= p; ++i)
    for (Integer c = 1; c <= L; ++c)
      EndMembers->SetVal(i, c, ProjData->GetVal(EndMemIx->GetVal(i), c));
  return true;
}

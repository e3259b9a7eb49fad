// Statistics of TMatrix over windows, column and row transformations, searches, fills and
// the copies to and from vectors, other matrices and plain arrays.

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "DOV_math1.h"
#include "DOV_histogram.h"
#include "DOV_matrix.h"
#include "DOV_matrix_window.h"
#include "DOV_vector.h"
#include "RtlRandom.h"

using namespace dov_matrix;

namespace {

// MinMax starts Minimum at this value and Maximum at its negative, so an invalid window hands back
// the pair with Minimum above Maximum, and each cell of a valid window can only lower the one and
// raise the other from there.
constexpr double kMinMaxStart = static_cast<double>(uc_MaxReal);
// Find's starting distance: a cell is recorded only when its distance is strictly smaller, so if
// no cell's distance falls below this start (for example every cell is NaN), ColIx and RowIx stay
// 0.
constexpr double kFindStart = static_cast<double>(uc_MaxDouble);

// The visitor of the shared figures (DOV_math1.h) over a valid window, column by column.
auto ForWindow(const TMatrix* M, Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow) {
  // The bounds and the matrix pointer are captured by value, so the visitor handed to MeanVarOf
  // and the skewness helpers does not depend on the caller's locals.
  return [=](auto f) {
    for (Integer c = LowCol; c <= HighCol; ++c) {
      const double* a = M->ColumnPtr(c);
      // Rows are 1-based and storage is 0-based: LowRow 2 and HighRow 3 visit a[1] and a[2] of
      // each column.
      for (Integer r = LowRow - 1; r < HighRow; ++r) f(a[r]);
    }
  };
}

}  // namespace

// The four bounds are adjusted in place by the range helpers, and callers loop over the adjusted
// values. It returns false when, after adjustment, a bound is below 1 or a high bound is below its
// low bound.
bool TMatrix::ValidWindow(Integer& LowCol, Integer& LowRow, Integer& HighCol,
                          Integer& HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  return LowCol >= 1 && LowRow >= 1 && HighCol >= LowCol && HighRow >= LowRow;
}

// Yields no values for an invalid window. The accessor reads cell (c, r) with r 1-based, hence r -
// 1; RowsOuter only chooses the order in which the helper collects the cells.
std::vector<double> TMatrix::WindowValues(Integer LowCol, Integer LowRow, Integer HighCol,
                                          Integer HighRow, bool RowsOuter) const {
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return {};
  return dov_matrix::WindowValues(this, LowCol, LowRow, HighCol, HighRow, RowsOuter,
                                  [this](Integer c, Integer r) { return ColumnPtr(c)[r - 1]; });
}

// ---- statistics --------------------------------------------------------------------------

void TMatrix::MinMax(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                     double& Minimum, double& Maximum) const {
  // The starts are set before the validity check, so an invalid window returns them unchanged.
  Minimum = kMinMaxStart;
  Maximum = -kMinMaxStart;
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return;
  for (Integer c = LowCol; c <= HighCol; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = LowRow - 1; r < HighRow; ++r) {
      // A NaN fails both comparisons and so never becomes the minimum or the maximum.
      if (a[r] < Minimum) Minimum = a[r];
      if (a[r] > Maximum) Maximum = a[r];
    }
  }
}

void TMatrix::MeanVar(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                      double& Mean, double& Variance) const {
  // Both results are zero for an invalid window.
  Mean = Variance = 0;
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return;
  MeanVarOf(ForWindow(this, LowCol, LowRow, HighCol, HighRow), Mean, Variance);
}

double TMatrix::Sum(Integer LoC, Integer LoR, Integer HiC, Integer HiR) const {
  // The same window rules as the other statistics apply; an invalid window sums to 0.
  if (!ValidWindow(LoC, LoR, HiC, HiR)) return 0;
  double s = 0;
  for (Integer c = LoC; c <= HiC; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = LoR - 1; r < HiR; ++r) s += a[r];
  }
  return s;
}

double TMatrix::GeometricMean(Integer LowCol, Integer LowRow, Integer HighCol,
                              Integer HighRow) const {
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return 0;
  // A zero only sets a flag, and the scan continues, so a negative value later in the window still
  // throws.
  bool zero = false;
  double s = 0;
  for (Integer c = LowCol; c <= HighCol; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = LowRow - 1; r < HighRow; ++r) {
      // A NaN passes both tests and reaches std::log, so it turns the result into NaN.
      if (a[r] < 0)
        throw ESDLMatrixError(
            ComponentErrorMessage(this, "negative argument passed to GeometricMean"));
      if (a[r] == 0)
        zero = true;
      else
        s += std::log(a[r]);
    }
  }
  if (zero) return 0;
  // Mean of the logs, exponentiated: values 2 and 8 give (ln 2 + ln 8) / 2 = ln 4, so the result
  // is 4. The count is formed in double, so the product of the window's sides cannot overflow
  // Integer.
  return std::exp(s / (static_cast<double>(HighCol - LowCol + 1) * (HighRow - LowRow + 1)));
}

double TMatrix::HarmonicMean(Integer LowCol, Integer LowRow, Integer HighCol,
                             Integer HighRow) const {
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return 0;
  double s = 0;
  for (Integer c = LowCol; c <= HighCol; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = LowRow - 1; r < HighRow; ++r) {
      // The negated test also rejects NaN, not only zero and negative values.
      if (!(a[r] > 0))
        throw ESDLMatrixError(
            ComponentErrorMessage(this, "negative or zero argument passed to HarmonicMean"));
      s += 1.0 / a[r];
    }
  }
  // Count over the sum of reciprocals: values 1 and 3 give s = 4/3, so the result is 2 / (4/3) =
  // 1.5.
  return static_cast<double>(HighCol - LowCol + 1) * (HighRow - LowRow + 1) / s;
}

void TMatrix::SkewKurt(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                       double& Skewness, double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return;
  SkewKurtOf(ForWindow(this, LowCol, LowRow, HighCol, HighRow), Skewness, Kurtosis);
}

void TMatrix::SkewKurtSample(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                             double& Skewness, double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return;
  SampleSkewKurtOf(ForWindow(this, LowCol, LowRow, HighCol, HighRow), Skewness, Kurtosis);
}

// The window is copied, sorted, and then handed to QuartilesOfSorted. The quartiles stay 0 and
// false is returned when the window is invalid.
bool TMatrix::Quartiles(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                        double& Q1, double& Q2, double& Q3) const {
  Q1 = Q2 = Q3 = 0;
  std::vector<double> x = WindowValues(LowCol, LowRow, HighCol, HighRow, true);
  if (x.empty()) return false;
  SortArray(x.data(), static_cast<Integer>(x.size()) - 1, true);
  return QuartilesOfSorted(x.data(), static_cast<Int64>(x.size()), Q1, Q2, Q3);
}

double TMatrix::Percentile(double prob, Integer LowCol, Integer LowRow, Integer HighCol,
                           Integer HighRow) const {
  std::vector<double> x = WindowValues(LowCol, LowRow, HighCol, HighRow, false);
  return RankPercentile(x.data(), static_cast<Int64>(x.size()), prob);
}

double TMatrix::Percentile(double prob, Integer LowCol, Integer LowRow, Integer HighCol,
                           Integer HighRow, Integer SampleSize) const {
  Integer lc = LowCol, lr = LowRow, hc = HighCol, hr = HighRow;
  if (!ValidWindow(lc, lr, hc, hr)) return 0;
  const Int64 n = static_cast<Int64>(hc - lc + 1) * (hr - lr + 1);
  // With no usable sample size, or one that covers the whole window, the exact overload runs. It
  // gets the caller's bounds, which it validates itself.
  if (SampleSize <= 0 || SampleSize >= n) return Percentile(prob, LowCol, LowRow, HighCol, HighRow);
  // Each draw takes a random column and a random row of the validated window independently, so a
  // cell can be drawn more than once.
  std::vector<double> draws = DrawSample(this, SampleSize, [&] {
    const Integer c = lc + Random(hc - lc + 1);
    const Integer r = lr + Random(hr - lr + 1);
    return ColumnPtr(c)[r - 1];
  });
  Integer neg = 0, zero = 0;
  for (double d : draws) {
    // A NaN among the draws is returned at once.
    if (std::isnan(d)) return d;  // no order: no percentile
    if (d < 0) ++neg;
    if (d == 0) ++zero;
  }
  const double p = ClampPercent(prob) / 100;
  // If p falls strictly between the share of negative draws and the share of negative or zero
  // draws, the percentile lies inside the run of zeros. For example, 10 draws with 3 negatives, 2
  // zeros and prob 40 give 0.3 < 0.4 < 0.5, so the result is 0.
  if (static_cast<double>(neg) / SampleSize < p && p < static_cast<double>(neg + zero) / SampleSize)
    return 0;
  return RankPercentile(draws.data(), SampleSize, prob);
}

bool TMatrix::Histogram(Integer LoX, Integer LoY, Integer HiX, Integer HiY, double FirstBin,
                        double LastBin, double BinWidth, TIntVector* Histo, Integer& Underflow,
                        Integer& Overflow, Integer& MaxCnt) const {
  // If Start rejects the bin setup, nothing is counted and false is returned. An invalid window
  // counts nothing but still returns true.
  if (!dov_histogram::Start(Histo, FirstBin, LastBin, BinWidth, Underflow, Overflow, MaxCnt))
    return false;
  if (!ValidWindow(LoX, LoY, HiX, HiY)) return true;
  dov_histogram::TBinCounter bins(Histo, FirstBin, BinWidth, Underflow, Overflow, MaxCnt);
  for (Integer c = LoX; c <= HiX; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = LoY - 1; r < HiY; ++r) bins.Add(a[r]);
  }
  return true;
}

// Both matrices must have the same number of columns and rows; cells are paired by position,
// column after column.
double TMatrix::Correlate(const TMatrix* OtherMat) const {
  if (OtherMat == nullptr || OtherMat->FNCol != FNCol || OtherMat->FNRow != FNRow)
    throw ESDLMatrixError(ComponentErrorMessage(this, "matrices do not match"));
  return CorrelationOf(
      [&](auto f) {
        for (Integer c = 1; c <= FNCol; ++c) {
          const double* x = ColumnPtr(c);
          const double* y = OtherMat->ColumnPtr(c);
          for (Integer r = 0; r < FNRow; ++r) f(x[r], y[r]);
        }
      },
      3);
}

// The bounds arrive as columns then rows, and they are passed to ValidWindow in its own order. The
// result is the cell nearest to Value by absolute difference. On ties the first cell in
// column-then-row order is kept.
void TMatrix::Find(Integer LowCol, Integer HighCol, Integer LowRow, Integer HighRow, double Value,
                   Integer& ColIx, Integer& RowIx) const {
  ColIx = RowIx = 0;
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return;
  double best = kFindStart;
  for (Integer c = LowCol; c <= HighCol; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = LowRow; r <= HighRow; ++r) {
      const double d = std::fabs(a[r - 1] - Value);
      if (d < best) {
        best = d;
        ColIx = c;
        RowIx = r;
      }
    }
  }
}

Integer TMatrix::FindInSortedColumn(Integer Col, bool ColIsAscending, double Value) const {
  // Returns 0 for a column outside 1..FNCol or a matrix with no rows.
  if (Col < 1 || Col > FNCol || FNRow < 1) return 0;
  return FindInSorted(ColumnPtr(Col), FNRow, ColIsAscending, Value);
}

Integer TMatrix::Dichotomize(double Threshold, TBool2DArray& ResultArray) const {
  // The result is indexed [column - 1][row - 1]. Negative sizes are raised to 0 before the vectors
  // are built.
  ResultArray.assign(static_cast<std::size_t>(std::max<Integer>(FNCol, 0)),
                     TBoolArray(static_cast<std::size_t>(std::max<Integer>(FNRow, 0)), false));
  Integer count = 0;
  for (Integer c = 1; c <= FNCol; ++c) {
    const double* a = ColumnPtr(c);
    for (Integer r = 0; r < FNRow; ++r) {
      // Only values strictly above Threshold count; a NaN or an equal value gives false.
      const bool above = a[r] > Threshold;
      ResultArray[c - 1][r] = above;
      count += above;
    }
  }
  return count;
}

// ---- transformations ---------------------------------------------------------------------

void TMatrix::MeanVec(TDims Dim, TVector* Means) const {
  if (Means == nullptr) return;
  if (Dim == dimX) {
    Means->SetVecSize(FNCol);
    // Per column: the column's sum over all rows divided by FNRow.
    for (Integer c = 1; c <= FNCol; ++c) Means->SetVal(c, Sum(c, 1, c, FNRow) / FNRow);
  } else if (Dim == dimY) {
    Means->SetVecSize(FNRow);
    // The row sums are gathered in one pass over whole columns, so each column is read
    // contiguously rather than striding across columns for every row. A Dim other than dimX or
    // dimY leaves Means untouched.
    std::vector<double> sums(static_cast<std::size_t>(std::max<Integer>(FNRow, 0)), 0.0);
    for (Integer c = 1; c <= FNCol; ++c) {
      const double* a = ColumnPtr(c);
      for (Integer r = 0; r < FNRow; ++r) sums[r] += a[r];
    }
    for (Integer r = 1; r <= FNRow; ++r) Means->SetVal(r, sums[r - 1] / FNCol);
  }
}

// Unlike MeanCenterColumns, this does not size Means or StdDevs. A column with zero variance is
// left as it is, yet its mean and a standard deviation of 0 are still stored.
void TMatrix::StandardizeColumns(TVector* Means, TVector* StdDevs) {
  for (Integer c = 1; c <= FNCol; ++c) {
    double mean, var;
    MeanVar(c, 1, c, FNRow, mean, var);
    const double sd = std::sqrt(var);
    if (var > 0) {
      double* a = ColumnPtr(c);
      for (Integer r = 0; r < FNRow; ++r) a[r] = (a[r] - mean) / sd;
    }
    if (Means != nullptr) Means->SetVal(c, mean);
    if (StdDevs != nullptr) StdDevs->SetVal(c, sd);
  }
  // Changed runs once, after every column has been rewritten.
  Changed();
}

void TMatrix::StandardizeRows(TVector* Means, TVector* StdDevs) {
  for (Integer r = 1; r <= FNRow; ++r) {
    double mean, var;
    MeanVar(1, r, FNCol, r, mean, var);
    const double sd = std::sqrt(var);
    if (var > 0)
      for (Integer c = 1; c <= FNCol; ++c) ColumnPtr(c)[r - 1] = (ColumnPtr(c)[r - 1] - mean) / sd;
    if (Means != nullptr) Means->SetVal(r, mean);
    if (StdDevs != nullptr) StdDevs->SetVal(r, sd);
  }
  Changed();
}

void TMatrix::MeanCenterColumns(TVector* Means) {
  if (Means != nullptr) Means->SetVecSize(FNCol);
  for (Integer c = 1; c <= FNCol; ++c) {
    double mean, var;
    MeanVar(c, 1, c, FNRow, mean, var);
    double* a = ColumnPtr(c);
    for (Integer r = 0; r < FNRow; ++r) a[r] -= mean;
    if (Means != nullptr) Means->SetVal(c, mean);
  }
  Changed();
}

void TMatrix::MeanCenterRows(TVector* Means) {
  if (Means != nullptr) Means->SetVecSize(FNRow);
  for (Integer r = 1; r <= FNRow; ++r) {
    double mean, var;
    MeanVar(1, r, FNCol, r, mean, var);
    for (Integer c = 1; c <= FNCol; ++c) ColumnPtr(c)[r - 1] -= mean;
    if (Means != nullptr) Means->SetVal(r, mean);
  }
  Changed();
}

// Each column is centred on its median and scaled by the distance between the median and the
// RefQuant percentile. For example, a median of 10 and a reference percentile of 14 give d = 4, so
// 18 becomes 2. A column with d = 0 is not rescaled.
void TMatrix::QNormalizeColumns(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  for (Integer c = 1; c <= FNCol; ++c) {
    const double q = Percentile(RefQuant, c, 1, c, FNRow);
    const double m = Percentile(50, c, 1, c, FNRow);
    const double d = std::fabs(m - q);
    if (d > 0) {
      double* a = ColumnPtr(c);
      for (Integer r = 0; r < FNRow; ++r) a[r] = (a[r] - m) / d;
    }
    if (Medians != nullptr) Medians->SetVal(c, m);
    if (QuantDiffs != nullptr) QuantDiffs->SetVal(c, d);
  }
  Changed();
}

void TMatrix::QNormalizeRows(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  for (Integer r = 1; r <= FNRow; ++r) {
    const double q = Percentile(RefQuant, 1, r, FNCol, r);
    const double m = Percentile(50, 1, r, FNCol, r);
    const double d = std::fabs(m - q);
    if (d > 0)
      for (Integer c = 1; c <= FNCol; ++c) ColumnPtr(c)[r - 1] = (ColumnPtr(c)[r - 1] - m) / d;
    if (Medians != nullptr) Medians->SetVal(r, m);
    if (QuantDiffs != nullptr) QuantDiffs->SetVal(r, d);
  }
  Changed();
}

void TMatrix::EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) const {
  if (DestVec == nullptr) return;
  EdgeVectorOf(FNCol, FNRow, Orient, EdgeOp, DestVec,
               [this](Integer c, Integer r) { return ColumnPtr(c)[r - 1]; });
}

void TMatrix::MirrorColumns() {
  MirrorColumnsOf(Block());
  Changed();
}

void TMatrix::MirrorRows() {
  MirrorRowsOf(Block());
  Changed();
}

void TMatrix::ExchangeColumns(Integer c1, Integer c2) {
  // Changed runs only when the helper reports that it exchanged something; the same holds for rows
  // below.
  if (ExchangeColumnsOf(Block(), c1, c2)) Changed();
}

void TMatrix::ExchangeRows(Integer r1, Integer r2) {
  if (ExchangeRowsOf(Block(), r1, r2)) Changed();
}

void TMatrix::FillDiag(double Value) {
  // Only the leading min(columns, rows) diagonal cells are set; the rest of the matrix keeps its
  // values.
  for (Integer i = 1; i <= std::min(FNCol, FNRow); ++i) ColumnPtr(i)[i - 1] = Value;
  Changed();
}

void TMatrix::FillRandomUniform(double RangeLow, double RangeHigh) {
  for (Integer c = 1; c <= FNCol; ++c) {
    double* a = ColumnPtr(c);
    for (Integer r = 0; r < FNRow; ++r)
      a[r] = UniformBetween(RangeLow, RangeHigh, static_cast<double>(RandomReal()));
  }
  Changed();
}

void TMatrix::FillRandomGauss(double Mean, double StdDev) {
  for (Integer c = 1; c <= FNCol; ++c) {
    double* a = ColumnPtr(c);
    // Each GRandom value is scaled by StdDev and then shifted by Mean.
    for (Integer r = 0; r < FNRow; ++r) a[r] = GRandom() * StdDev + Mean;
  }
  Changed();
}

// ---- copies ------------------------------------------------------------------------------

void TMatrix::CopyRowToVec(TVector* DestVec, Integer Row, Integer FirstCol, Integer LastCol) const {
  // Nothing happens for a null vector or an empty matrix. Row is clamped into 1..FNRow, and the
  // column range is cut to the vector's length: FirstCol 3 with a 4-element vector stops at column
  // 6. The arithmetic is done in Int64, so it cannot overflow.
  if (DestVec == nullptr || FNCol < 1 || FNRow < 1) return;
  MakeValidColRange(FirstCol, LastCol);
  Row = std::clamp<Integer>(Row, 1, FNRow);
  LastCol = std::min<Int64>(LastCol, static_cast<Int64>(FirstCol) + DestVec->NrOfElem() - 1);
  DestVec->Clear();
  for (Integer c = FirstCol; c <= LastCol; ++c)
    DestVec->SetVal(c - FirstCol + 1, ColumnPtr(c)[Row - 1]);
}

void TMatrix::CopyColToVec(TVector* DestVec, Integer Col, Integer FirstRow, Integer LastRow) const {
  // The mirror of CopyRowToVec: Col is clamped, and the row range is cut to the vector's length.
  if (DestVec == nullptr || FNCol < 1 || FNRow < 1) return;
  MakeValidRowRange(FirstRow, LastRow);
  Col = std::clamp<Integer>(Col, 1, FNCol);
  LastRow = std::min<Int64>(LastRow, static_cast<Int64>(FirstRow) + DestVec->NrOfElem() - 1);
  DestVec->Clear();
  const double* a = ColumnPtr(Col);
  for (Integer r = FirstRow; r <= LastRow; ++r) DestVec->SetVal(r - FirstRow + 1, a[r - 1]);
}

void TMatrix::CopyFrom(const TMatrix* MatSource, Integer SourceColLo, Integer SourceRowLo,
                       Integer SourceColHi, Integer SourceRowHi, Integer DestCol, Integer DestRow) {
  if (MatSource == nullptr) return;
  const Integer sc = MatSource->FNCol, sr = MatSource->FNRow;
  if (sc >= 1 && sr >= 1) {
    SourceColLo = std::clamp<Integer>(SourceColLo, 1, sc);
    SourceColHi = std::clamp<Integer>(SourceColHi, 1, sc);
    SourceRowLo = std::clamp<Integer>(SourceRowLo, 1, sr);
    SourceRowHi = std::clamp<Integer>(SourceRowHi, 1, sr);
    // After clamping, reversed bounds are swapped, so cols 4..2 copy as 2..4.
    if (SourceColHi < SourceColLo) std::swap(SourceColLo, SourceColHi);
    if (SourceRowHi < SourceRowLo) std::swap(SourceRowLo, SourceRowHi);
    // Read first: the source may be this matrix.
    const std::vector<double> part =
        MatSource->WindowValues(SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, false);
    std::size_t i = 0;
    // The loop walks columns outer and rows inner, which is the order in which part was filled
    // with RowsOuter false. Destination cells outside the matrix are skipped one by one: source
    // cols 2..4 copied to DestCol 0 land in columns 1..2 only.
    for (Integer c = SourceColLo; c <= SourceColHi; ++c)
      for (Integer r = SourceRowLo; r <= SourceRowHi; ++r, ++i) {
        const Int64 dc = static_cast<Int64>(c) + DestCol - SourceColLo;
        const Int64 dr = static_cast<Int64>(r) + DestRow - SourceRowLo;
        if (dc >= 1 && dc <= FNCol && dr >= 1 && dr <= FNRow)
          SetVal(static_cast<Integer>(dc), static_cast<Integer>(dr), part[i]);
      }
  }
  // Changed runs even when the source matrix is empty and nothing was copied.
  Changed();
}

void TMatrix::CopyFromVec(const TVector* VecSource, Integer Source1stElem, Integer SourceLastElem,
                          Integer DestCol, Integer DestRow) {
  // Without a Dim, the vector is written down a column.
  CopyFromVec(dimY, VecSource, Source1stElem, SourceLastElem, DestCol, DestRow);
}

void TMatrix::CopyFromVec(TDims Dim, const TVector* VecSource, Integer Source1stElem,
                          Integer SourceLastElem, Integer DestCol, Integer DestRow) {
  if (VecSource == nullptr) return;
  VecSource->MakeValidElemRange(Source1stElem, SourceLastElem);
  if (Dim == dimX || Dim == dimY) {
    for (Integer e = Source1stElem; e <= SourceLastElem; ++e) {
      const Int64 k = e - Source1stElem;
      // dimX lays the elements along row DestRow from DestCol; dimY lays them down column DestCol
      // from DestRow. Any other Dim writes nothing but still reaches Changed.
      const Int64 c = Dim == dimX ? DestCol + k : DestCol;
      const Int64 r = Dim == dimY ? DestRow + k : DestRow;
      if (c >= 1 && c <= FNCol && r >= 1 && r <= FNRow)
        SetVal(static_cast<Integer>(c), static_cast<Integer>(r), VecSource->GetVal(e));
    }
  }
  Changed();
}

void TMatrix::CopyToArray(TDouble2DArray& DestArray, Integer LowCol, Integer HighCol,
                          Integer LowRow, Integer HighRow) const {
  // The array is cleared first, so an invalid window leaves it empty. Otherwise it holds one inner
  // vector per column, covering rows LowRow to HighRow.
  DestArray.clear();
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow)) return;
  DestArray.resize(static_cast<std::size_t>(HighCol - LowCol + 1));
  for (Integer c = LowCol; c <= HighCol; ++c)
    DestArray[c - LowCol].assign(ColumnPtr(c) + (LowRow - 1), ColumnPtr(c) + HighRow);
}

void TMatrix::CopyFromArray(const TDouble2DArray& SrcArray, Integer Col, Integer Row) {
  if (SrcArray.empty()) return;
  // SrcArray[i] fills column Col + i from row Row. Every inner vector is cut to the length of the
  // first one, and cells that land outside the matrix are skipped.
  const std::size_t width = SrcArray[0].size();
  for (std::size_t i = 0; i < SrcArray.size(); ++i) {
    const std::size_t len = std::min(width, SrcArray[i].size());
    for (std::size_t j = 0; j < len; ++j) {
      const Int64 c = Col + static_cast<Int64>(i), r = Row + static_cast<Int64>(j);
      if (c >= 1 && c <= FNCol && r >= 1 && r <= FNRow)
        SetVal(static_cast<Integer>(c), static_cast<Integer>(r), SrcArray[i][j]);
    }
  }
}

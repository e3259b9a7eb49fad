// Data table statistics over windows of cells, respecting cell states and scale types.

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "DOV_datatable.h"
#include "DOV_math1.h"
#include "DOV_progress.h"
#include "DOV_univconst.h"

namespace {

// A cell counts as holding a number only when neither csNoNumber nor csEmpty is set; any other
// state bit, such as csImputed or a marking bit, leaves it a number.
inline bool IsNumberState(Byte s) { return (s & (csNoNumber | csEmpty)) == 0; }
// Only interval and ratio columns take part in the arithmetic statistics; nominal, ordinal and
// other scale types are left out of them.
inline bool IsNumericScale(TMScaleType t) { return t == stInterval || t == stRatio; }
// Marking bits $04..$80 shared with the mask; $01 and $02 of the mask play no part.
inline bool SharesMark(Byte s, Byte mask) { return (s & mask & 0xFC) != 0; }

// The number of attribute values Levels can tell apart: it counts only values from 0 to 255.
constexpr Integer kAttribLevels = 256;

// A running sum and count of the values fed to it; the sum functions hand back S and report N
// through NumData.
struct TMoments {
  double S = 0;
  Integer N = 0;
  void Add(double v) {
    S += v;
    ++N;
  }
};

}  // namespace

// Visits every cell of the window column by column, and within a column row by row, passing its
// column, row, scale type, state byte and value to select.
template <class Select>
void TDataTable::ForCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                          Select select) const {
  // The bounds are copies, so clamping them to the table never changes what the caller passed in.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // A bound still below 1 after clamping means the table gives no cells for the window, so select
  // is never called.
  if (LowCol < 1 || LowRow < 1) return;
  for (Integer c = LowCol; c <= HighCol; ++c) {
    const TMScaleType t = FVType[static_cast<std::size_t>(c - 1)].MScaleType;
    const auto& states = FCState[static_cast<std::size_t>(c - 1)];
    // Reading through the column pointer avoids a checked lookup for each cell; the state and
    // value of a row share the index r - 1.
    const double* values = NumericData->ColumnPtr(c);
    for (Integer r = LowRow; r <= HighRow; ++r)
      select(c, r, t, states[static_cast<std::size_t>(r - 1)], values[r - 1]);
  }
}

Integer TDataTable::CountNumCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                  Integer HighRow) const {
  Integer n = 0;
  ForCells(LowCol, LowRow, HighCol, HighRow, [&](Integer, Integer, TMScaleType t, Byte s, double) {
    // The bool adds as 0 or 1, so the count rises only for number cells in interval or ratio
    // columns.
    n += IsNumericScale(t) && IsNumberState(s);
  });
  return n;
}

Integer TDataTable::CountValidCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                    Integer HighRow) const {
  Integer n = 0;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType, Byte s, double) { n += IsNumberState(s); });
  return n;
}

Integer TDataTable::CountEmptyCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                    Integer HighRow) const {
  Integer n = 0;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType, Byte s, double) { n += (s & csEmpty) != 0; });
  return n;
}

Integer TDataTable::CountImputedCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                      Integer HighRow) const {
  Integer n = 0;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType, Byte s, double) { n += (s & csImputed) != 0; });
  return n;
}

double TDataTable::SumOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                                 Integer& NumData) const {
  TMoments m;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             // With no cell selected, the sum is 0 and NumData is 0.
             if (IsNumericScale(t) && IsNumberState(s)) m.Add(v);
           });
  NumData = m.N;
  return m.S;
}

double TDataTable::SumOfMarkedCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                    Integer HighRow, Byte CellState, Integer& NumData) const {
  TMoments m;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (IsNumericScale(t) && IsNumberState(s) && SharesMark(s, CellState)) m.Add(v);
           });
  NumData = m.N;
  return m.S;
}

Integer TDataTable::MeanVarOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                      Integer HighRow, double& Mean, double& Variance) const {
  // MeanVarOf gets a feeder that runs the window walk and hands each selected value to f; the
  // count it returns becomes the result.
  return static_cast<Integer>(MeanVarOf(
      [&](auto f) {
        ForCells(LowCol, LowRow, HighCol, HighRow,
                 [&](Integer, Integer, TMScaleType t, Byte s, double v) {
                   if (IsNumericScale(t) && IsNumberState(s)) f(v);
                 });
      },
      Mean, Variance));
}

Integer TDataTable::MeanVarOfMarkedCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                         Integer HighRow, Byte CellState, double& Mean,
                                         double& Variance) const {
  return static_cast<Integer>(MeanVarOf(
      [&](auto f) {
        ForCells(LowCol, LowRow, HighCol, HighRow,
                 [&](Integer, Integer, TMScaleType t, Byte s, double v) {
                   if (IsNumericScale(t) && IsNumberState(s) && SharesMark(s, CellState)) f(v);
                 });
      },
      Mean, Variance));
}

namespace {
struct TExtremes {
  // The starting bounds are the extreme reals turned round: with no values, Min comes back as
  // uc_MaxReal and Max as its negative, with a count of 0.
  double Min = static_cast<double>(uc_MaxReal), Max = -static_cast<double>(uc_MaxReal);
  Integer N = 0;
  void Add(double v) {
    if (v < Min) Min = v;
    if (v > Max) Max = v;
    ++N;
  }
};
}  // namespace

Integer TDataTable::MinMaxOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                     Integer HighRow, double& Minimum, double& Maximum) const {
  TExtremes e;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (IsNumericScale(t) && IsNumberState(s)) e.Add(v);
           });
  Minimum = e.Min;
  Maximum = e.Max;
  return e.N;
}

Integer TDataTable::MinMaxOfMarkedCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                        Integer HighRow, Byte CellState, double& Minimum,
                                        double& Maximum) const {
  TExtremes e;
  ForCells(LowCol, LowRow, HighCol, HighRow, [&](Integer, Integer, TMScaleType, Byte s, double v) {
    // Unlike the other MinMax functions, this one does not look at the column's scale type; a
    // number state and a shared marking bit are enough.
    if (IsNumberState(s) && SharesMark(s, CellState)) e.Add(v);
  });
  Minimum = e.Min;
  Maximum = e.Max;
  return e.N;
}

Integer TDataTable::MinMaxOfValidCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                       Integer HighRow, double& Minimum, double& Maximum) const {
  TExtremes e;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (!IsNumberState(s)) return;
             // Categorial values are rounded to the nearest integer before they are compared, so
             // 2.4 counts as 2 and 2.6 as 3.
             e.Add(IsCategorial(t) ? std::nearbyint(v) : v);
           });
  Minimum = e.Min;
  Maximum = e.Max;
  return e.N;
}

double TDataTable::GeometricMeanOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                           Integer HighRow, Integer& NumData) const {
  double sum = 0;
  Integer n = 0;
  bool zero = false;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             // Cells that hold no number, and cells of columns that are not interval or ratio, are
             // skipped before the sign test, so they never raise the error.
             if (!IsNumericScale(t) || !IsNumberState(s)) return;
             // A negative value throws at once and ends the walk; NumData is then left unset.
             if (v < 0)
               throw ESDLMatrixError(
                   ComponentErrorMessage(this, "negative argument passed to GeometricMean"));
             // A zero is not counted in n; it only makes the result 0, since the log of zero has
             // no finite value.
             if (v == 0) {
               zero = true;
               return;
             }
             sum += std::log(v);
             ++n;
           });
  NumData = n;
  if (zero || n == 0) return 0;
  // The mean of the logs is taken back to the original scale: for 2 and 8 the sum is ln 16,
  // divided by 2 and raised gives 4.
  return std::exp(sum / n);
}

double TDataTable::HarmonicMeanOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                          Integer HighRow, Integer& NumData) const {
  double sum = 0;
  Integer n = 0;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (!IsNumericScale(t) || !IsNumberState(s)) return;
             // Zero is refused as well as negatives because 1 / v would be infinite.
             if (v <= 0)
               throw ESDLMatrixError(
                   ComponentErrorMessage(this, "negative or zero argument passed to HarmonicMean"));
             sum += 1 / v;
             ++n;
           });
  NumData = n;
  // Example: 1 and 4 give sum = 1 + 0.25 = 1.25 and n = 2, so the result is 2 / 1.25 = 1.6; no
  // values give 0.
  return n == 0 ? 0 : n / sum;
}

bool TDataTable::QuartilesOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol,
                                     Integer HighRow, double& Q1, double& Q2, double& Q3,
                                     Integer& NumData) const {
  std::vector<double> x;
  try {
    // A first pass counts the cells, so the second pass fills x without reallocating; running out
    // of memory here is reported through RaiseNoMemory.
    x.reserve(static_cast<std::size_t>(CountNumCells(LowCol, LowRow, HighCol, HighRow)));
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (IsNumericScale(t) && IsNumberState(s)) x.push_back(v);
           });
  const auto n = static_cast<Integer>(x.size());
  NumData = n;
  Q1 = Q2 = Q3 = 0;
  // No values is not a failure: the quartiles are all 0, NumData is 0, and the result is true.
  if (n == 0) return true;
  if (n > 1) SortArray(x.data(), n - 1, true);
  // A position at or beyond the last value is the largest value, as for vectors and matrices
  // (clamping to n - 1 would put Q3 below Q2 for small counts).
  return QuartilesOfSorted(x.data(), n, Q1, Q2, Q3);
}

namespace {
// Sorts x in place, then interpolates within the sorted values; the caller's vector is left
// sorted.
double InterpolatedPercentile(std::vector<double>& x, double prob) {
  const auto n = static_cast<Integer>(x.size());
  // A single value needs no sorting, and an empty vector reaches PercentileOfSorted with n = 0.
  if (n > 1) SortArray(x.data(), n - 1, true);
  return PercentileOfSorted(x.data(), n, prob);
}
}  // namespace

double TDataTable::PercentileOfNumCells(double prob, Integer LowCol, Integer LowRow,
                                        Integer HighCol, Integer HighRow, Integer& NumData) const {
  std::vector<double> x;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (IsNumericScale(t) && IsNumberState(s)) x.push_back(v);
           });
  NumData = static_cast<Integer>(x.size());
  return InterpolatedPercentile(x, prob);
}

double TDataTable::PercentileOfMarkedCells(double prob, Integer LowCol, Integer LowRow,
                                           Integer HighCol, Integer HighRow, Byte CellState,
                                           Integer& NumData) const {
  std::vector<double> x;
  ForCells(LowCol, LowRow, HighCol, HighRow,
           [&](Integer, Integer, TMScaleType t, Byte s, double v) {
             if (IsNumericScale(t) && IsNumberState(s) && SharesMark(s, CellState)) x.push_back(v);
           });
  NumData = static_cast<Integer>(x.size());
  return InterpolatedPercentile(x, prob);
}

Integer TDataTable::CopyCellsToVector(Integer LowCol, Integer LowRow, Integer HighCol,
                                      Integer HighRow, Byte CellState, TVector* DestVect) const {
  // Without a destination nothing is read and the count is 0.
  if (DestVect == nullptr) return 0;
  Integer lc = LowCol, lr = LowRow, hc = HighCol, hr = HighRow;
  MakeValidColRange(lc, hc);
  MakeValidRowRange(lr, hr);
  // The vector first gets room for every cell of the clamped window, so the 1-based writes at ++n
  // cannot pass its end; it is cut down to n afterwards.
  DestVect->Resize((hc - lc + 1) * (hr - lr + 1));
  Integer n = 0;
  ForCells(LowCol, LowRow, HighCol, HighRow, [&](Integer, Integer, TMScaleType, Byte s, double v) {
    if (!IsNumberState(s)) return;
    // A CellState of 255 takes every number cell; otherwise any shared bit counts, the low two
    // bits included, and the scale type plays no part.
    if (CellState == 255 || (s & CellState) != 0) DestVect->SetVal(++n, v);
  });
  DestVect->Resize(n);
  return n;
}

bool TDataTable::CalcCovar(TMatrix* CovarMat, Integer LoC, Integer HiC, Integer LoR, Integer HiR,
                           Integer Mode) {
  // The flag is cleared on entry, so an abort raised earlier does not stop this run; another
  // thread may set it during the run.
  AbortMathProc = false;
  const Integer n = HiC - LoC + 1;
  // The matrix must be at least n by n, where n is the number of columns in LoC..HiC.
  if (CovarMat == nullptr || CovarMat->NrOfColumns() < n || CovarMat->NrOfRows() < n) return false;
  // Cells outside the table read as number cells holding 0.
  auto cell = [&](Integer c, Integer r, double& v) {
    if (!InsideCell(c, r)) {
      v = 0;
      return true;
    }
    v = NumericData->GetVal(c, r);
    // The state check comes after the range check, so the state array is only indexed for cells
    // inside the table.
    return IsNumberState(FCState[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)]);
  };
  for (Integer i = 1; i <= n; ++i) {
    // The abort flag is checked, and progress is reported, once for each column i.
    if (AbortMathProc.load(std::memory_order_relaxed)) return false;
    ProgressStep();
    // Only j <= i is computed; each result is written to both (i, j) and (j, i), so the matrix
    // comes out symmetric.
    for (Integer j = 1; j <= i; ++j) {
      // The rows where both cells hold numbers.
      auto forPairs = [&](auto f) {
        for (Integer r = LoR; r <= HiR; ++r) {
          double x, y;
          if (cell(LoC + i - 1, r, x) && cell(LoC + j - 1, r, y)) f(x, y);
        }
      };
      double e = 0;
      if (Mode == 2 || Mode == 3) {
        // Pearson's r about the means (DOV_math1.h): an offset common to a column costs no
        // digits. 0 below three rows or without spread.
        e = CorrelationOf(forPairs, 3);
        // Mode 3 gives the squared correlation, so the off-diagonal entries lie between 0 and 1.
        if (Mode == 3) e *= e;
      } else {
        // The covariance is the pairwise estimate, as the correlation: both columns centred on
        // their means over the rows where both hold numbers (centring each on its whole mean
        // but summing over fewer rows biases it).
        double mx = 0, my = 0, m = 0;
        if (Mode == 1) {
          // The means are running means: for x values 2 then 4, mx is 2 after the first pair and 2
          // + (4 - 2) / 2 = 3 after the second.
          forPairs([&](double x, double y) {
            m += 1;
            mx += (x - mx) / m;
            my += (y - my) / m;
          });
          // The count is reset so that the summing pass counts the pairs again, just as it does in
          // the modes that skip the mean pass.
          m = 0;
        }
        double sxy = 0;
        forPairs([&](double x, double y) {
          m += 1;
          switch (Mode) {
            case 0: sxy += x * y; break;
            case 1: sxy += (x - mx) * (y - my); break;
            // Mode 4 sums squared differences, so it gives 0 for two identical columns.
            case 4: sxy += (x - y) * (x - y); break;
            default: break;
          }
        });
        // An unknown Mode leaves e at 0, and fewer than two shared rows also give 0.
        if (Mode == 0 || Mode == 1 || Mode == 4) e = m >= 2 ? sxy / (m - 1) : 0;
      }
      // The diagonal of a correlation matrix is set to exactly 1, whatever CorrelationOf returned
      // for it.
      if ((Mode == 2 || Mode == 3) && i == j) e = 1;
      CovarMat->SetVal(j, i, e);
      CovarMat->SetVal(i, j, e);
    }
  }
  return !AbortMathProc.load(std::memory_order_relaxed);
}

void TDataTable::StandardizeNumCellColumns(TVector* Means, TVector* StdDevs) {
  bool any = false;
  for (Integer c = 1; c <= FNrOfCols; ++c) {
    // Columns that are not interval or ratio keep their data, and their slots in Means and StdDevs
    // are not written.
    if (!IsNumericScale(GetMScaleType(c))) continue;
    double m, v;
    MeanVarOfNumCells(c, 1, c, FNrOfRows, m, v);
    // A column with no spread keeps its values; its mean and standard deviation are still
    // reported.
    if (v > 0) {
      any = true;
      const double sd = std::sqrt(v);
      for (Integer r = 1; r <= FNrOfRows; ++r)
        if (GetIsNumber(c, r)) NumericData->SetVal(c, r, (NumericData->GetVal(c, r) - m) / sd);
    }
    // Means and StdDevs are indexed by column number, so they must reach FNrOfCols.
    if (Means != nullptr) Means->SetVal(c, m);
    if (StdDevs != nullptr) StdDevs->SetVal(c, std::sqrt(v));
  }
  // The change notice is only sent when some column was actually rescaled.
  if (any) ChangedData();
}

void TDataTable::MeanCenterNumCellColumns(TVector* Means) {
  for (Integer c = 1; c <= FNrOfCols; ++c) {
    if (!IsNumericScale(GetMScaleType(c))) continue;
    double m, v;
    MeanVarOfNumCells(c, 1, c, FNrOfRows, m, v);
    for (Integer r = 1; r <= FNrOfRows; ++r)
      if (GetIsNumber(c, r)) NumericData->SetVal(c, r, NumericData->GetVal(c, r) - m);
    if (Means != nullptr) Means->SetVal(c, m);
  }
  ChangedData();
}

void TDataTable::StandardizeNumCellRows(TVector* Means, TVector* StdDevs) {
  // Every column is checked before any row is changed, so a refusal leaves the table as it was.
  for (Integer c = 1; c <= FNrOfCols; ++c)
    if (IsCategorial(GetMScaleType(c)))
      throw ESDLDataTableError(
          "standardization of rows is not possible with nominal or ordinal variables");
  for (Integer r = 1; r <= FNrOfRows; ++r) {
    double m, v;
    // The row's statistics cover only number cells of interval and ratio columns; the other number
    // cells of the row are still rescaled with them.
    MeanVarOfNumCells(1, r, FNrOfCols, r, m, v);
    if (v > 0) {
      const double sd = std::sqrt(v);
      for (Integer c = 1; c <= FNrOfCols; ++c)
        if (GetIsNumber(c, r)) NumericData->SetVal(c, r, (NumericData->GetVal(c, r) - m) / sd);
    }
    // These vectors are indexed by row here, so they must reach FNrOfRows.
    if (Means != nullptr) Means->SetVal(r, m);
    if (StdDevs != nullptr) StdDevs->SetVal(r, std::sqrt(v));
  }
  ChangedData();
}

void TDataTable::MeanCenterNumCellRows(TVector* Means) {
  for (Integer c = 1; c <= FNrOfCols; ++c)
    if (IsCategorial(GetMScaleType(c)))
      throw ESDLDataTableError(
          "mean centering of rows is not possible with nominal or ordinal variables");
  for (Integer r = 1; r <= FNrOfRows; ++r) {
    double m, v;
    // Only the mean is used, so rows without spread are still centred.
    MeanVarOfNumCells(1, r, FNrOfCols, r, m, v);
    for (Integer c = 1; c <= FNrOfCols; ++c)
      if (GetIsNumber(c, r)) NumericData->SetVal(c, r, NumericData->GetVal(c, r) - m);
    if (Means != nullptr) Means->SetVal(r, m);
  }
  ChangedData();
}

namespace {
// The extreme of Values[First..Last] (1-based, range rule done by the caller): the first item
// starts it; a later one strictly beyond it takes over and gives its index.
template <class Beyond>
Integer Extreme(const std::vector<Integer>& Values, Integer First, Integer Last, Integer& Ix,
                Beyond beyond) {
  Ix = 0;
  if (First < 1 || Last < First) return 0;
  // The first item starts the search, so a tie keeps the earlier item.
  Integer best = Values[static_cast<std::size_t>(First - 1)];
  for (Integer i = First + 1; i <= Last; ++i)
    if (beyond(Values[static_cast<std::size_t>(i - 1)], best)) {
      best = Values[static_cast<std::size_t>(i - 1)];
      Ix = i;
    }
  return best;
}

Integer Levels(const std::vector<Integer>& Values) {
  // Values outside 0..255 are not counted, so {0, 3, 3, 300, -1} gives 2 levels.
  std::array<bool, kAttribLevels> seen{};
  Integer n = 0;
  for (Integer v : Values)
    if (v >= 0 && v < kAttribLevels && !seen[static_cast<std::size_t>(v)]) {
      seen[static_cast<std::size_t>(v)] = true;
      ++n;
    }
  return n;
}
}  // namespace

Integer TDataTable::MaxRowAttrib(Integer FirstRow, Integer LastRow, Integer& Row) const {
  // The clamped range is passed on to Extreme, which returns 0 when the range is empty.
  MakeValidRowRange(FirstRow, LastRow);
  return Extreme(FRowAtt, FirstRow, LastRow, Row, [](Integer a, Integer b) { return a > b; });
}
Integer TDataTable::MinRowAttrib(Integer FirstRow, Integer LastRow, Integer& Row) const {
  MakeValidRowRange(FirstRow, LastRow);
  return Extreme(FRowAtt, FirstRow, LastRow, Row, [](Integer a, Integer b) { return a < b; });
}
Integer TDataTable::MaxColAttrib(Integer FirstCol, Integer LastCol, Integer& Col) const {
  MakeValidColRange(FirstCol, LastCol);
  return Extreme(FColAtt, FirstCol, LastCol, Col, [](Integer a, Integer b) { return a > b; });
}
Integer TDataTable::MinColAttrib(Integer FirstCol, Integer LastCol, Integer& Col) const {
  MakeValidColRange(FirstCol, LastCol);
  return Extreme(FColAtt, FirstCol, LastCol, Col, [](Integer a, Integer b) { return a < b; });
}

Integer TDataTable::RowAttribLevels() const { return Levels(FRowAtt); }
Integer TDataTable::ColAttribLevels() const { return Levels(FColAtt); }

bool TDataTable::CheckDichotomousColumn(Integer col, double& v1, double& v2) const {
  v1 = v2 = 0;
  // A single row cannot hold two values, so fewer than two rows gives false with v1 and v2 left at
  // 0.
  if (FNrOfRows < 2 || !InsideCol(col)) return false;
  // The raw values are read without looking at cell states, so empty and non-number cells count
  // with their stored values.
  const double* x = NumericData->ColumnPtr(col);
  v1 = x[0];
  Integer r = 1;
  while (r < FNrOfRows && x[r] == v1) ++r;
  // Reaching the end means every row holds v1, which makes the column constant rather than
  // dichotomous.
  if (r == FNrOfRows) return false;
  v2 = x[r];
  // Every row must now equal one of the two values; for 1, 0, 2 this fails on the 2.
  for (Integer k = 0; k < FNrOfRows; ++k)
    if (x[k] != v1 && x[k] != v2) return false;
  return true;
}

bool TDataTable::IsConstantColumn(Integer ColIx) const {
  if (!InsideCol(ColIx)) return false;
  const double* x = NumericData->ColumnPtr(ColIx);
  // Like the dichotomous check, this compares raw values whatever their state; a table of one row,
  // or of none, counts as constant.
  for (Integer r = 1; r < FNrOfRows; ++r)
    if (x[r] != x[0]) return false;
  return true;
}

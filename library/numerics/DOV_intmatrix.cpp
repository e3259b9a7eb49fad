// TIntMatrix: dense storage and every operation on it; sparse matrices forward to their
// TIntSparseStore. Also the conversions between the modes and the sparse text file.

#include "DOV_intmatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "DOV_math1.h"
#include "DOV_matrix_common.h"
#include "DOV_matrix_io.h"
#include "DOV_matrix_window.h"
#include "DOV_univconst.h"
#include "DOV_vector.h"
#include "RtlRandom.h"
#include "SysUtils.h"
#include "TextFile.h"

using namespace dov_matrix;

namespace {

// Starting values for MinMax, from the two ends of the 32-bit range, so that the first value seen
// replaces both. An empty or invalid window keeps them, and Minimum then stays above Maximum.
constexpr Integer kMinStart = 2147483647;
constexpr Integer kMaxStart = -2147483647;

// 32-bit arithmetic that wraps.
inline Integer WrapAdd(Integer a, Integer b) {
  // Adding through uint32_t wraps modulo 2^32 instead of overflowing a signed int: 2147483647 + 1
  // gives -2147483648. The sums, traces and products below all rely on this to stay defined.
  return static_cast<Integer>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline Integer WrapMul(Integer a, Integer b) {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

// ---- construction and size -----------------------------------------------------------------

TIntMatrix::TIntMatrix(TComponent* AOwner) : TComponent(AOwner), FNCol(1), FNRow(1) {
  // A dense matrix starts as 1 x 1 holding 0. A failed allocation is turned into the component's
  // own ESDLMatrixError.
  try {
    FMat.assign(1, 0);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
}

// A sparse matrix gets its store at once, with AllocBy handed to it. OnStore turns allocation
// failures into the matrix error.
TIntMatrix::TIntMatrix(TComponent* AOwner, TSparseStore, Integer AllocBy) : TComponent(AOwner) {
  OnStore([&] { FSparse.emplace(AllocBy); });
}

TIntMatrix::~TIntMatrix() = default;

// A view of the dense buffer for the shared helpers in dov_matrix: the data, its column stride
// (FAllocRows), and the logical column and row counts.
dov_matrix::TColumnBlock<Integer> TIntMatrix::Block() {
  return {FMat.data(), FAllocRows, FNCol, FNRow};
}

// Every out-of-memory path ends here, so callers see one error type with the component's name in
// its message.
void TIntMatrix::RaiseNoMemory() const {
  throw ESDLMatrixError(ComponentErrorMessage(this, "not enough memory on heap"));
}

// Runs fn and returns its result. std::bad_alloc and std::length_error from the store become
// ESDLMatrixError.
template <class Fn>
auto TIntMatrix::OnStore(Fn fn) const -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
}

void TIntMatrix::Changed() {
  if (OnChange) OnChange(this);
}
// Forwards each swap made while sorting to OnSortExchange. ExchgWhat is 2 for rows and 1 for
// columns (see SortRows and SortCols).
void TIntMatrix::SortExchange(Byte ExchgWhat, Integer index1, Integer index2, Integer first,
                              Integer last) {
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}
void TIntMatrix::PercDone(TObject*, Integer Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

void TIntMatrix::MakeValidColRange(Integer& Low, Integer& High) const {
  MakeValidRange(FNCol, Low, High);
}
void TIntMatrix::MakeValidRowRange(Integer& Low, Integer& High) const {
  MakeValidRange(FNRow, Low, High);
}

// Adjusts the copies it is given through MakeValidRange. The window is usable only if both ranges
// start at 1 or above and are not empty. Callers that need their original bounds pass copies.
bool TIntMatrix::ValidWindow(Integer& LowCol, Integer& LowRow, Integer& HighCol,
                             Integer& HighRow) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  return LowCol >= 1 && LowRow >= 1 && HighCol >= LowCol && HighRow >= LowRow;
}

namespace {
// The visitor of the shared figures (DOV_math1.h) over a valid window, column by column.
auto Values(const TIntMatrix* M, Integer lc, Integer lr, Integer hc, Integer hr) {
  // Feeds the window's values to f as doubles, column by column. The bounds are captured by value,
  // so the caller's variables are not needed once this returns.
  return [=](auto f) {
    for (Integer c = lc; c <= hc; ++c)
      for (Integer r = lr; r <= hr; ++r) f(static_cast<double>(M->GetVal(c, r)));
  };
}
}  // namespace

// Calls fn(col, row, value) for each cell, column-major, after validating the window. An invalid
// window calls nothing.
template <class Fn>
void TIntMatrix::ForWindow(Integer lc, Integer lr, Integer hc, Integer hr, Fn fn) const {
  if (!ValidWindow(lc, lr, hc, hr)) return;
  for (Integer c = lc; c <= hc; ++c)
    for (Integer r = lr; r <= hr; ++r) fn(c, r, GetVal(c, r));
}

// Negative counts become 0 before resizing.
void TIntMatrix::SetNCols(Integer Count) { Resize(std::max<Integer>(Count, 0), FNRow); }
void TIntMatrix::SetNRows(Integer Count) { Resize(FNCol, std::max<Integer>(Count, 0)); }

bool TIntMatrix::Resize(Integer Nc, Integer Nr) {
  // A call with the current size returns false and changes nothing. The clamp to zero comes after
  // this check, so the check compares the raw arguments.
  if (Nc == FNCol && Nr == FNRow) return false;
  Nc = std::max<Integer>(Nc, 0);
  Nr = std::max<Integer>(Nr, 0);
  // In sparse mode the store drops entries outside the new bounds and only the sizes change. This
  // branch returns false and does not raise OnChange.
  if (FSparse) {
    FSparse->Truncate(Nc, Nr);
    FNCol = Nc;
    FNRow = Nr;
    return false;
  }
  // At least one column and one row are always allocated, even for a 0 x 0 matrix. This keeps
  // FAllocRows nonzero for the division below.
  const std::size_t ac = static_cast<std::size_t>(std::max<Integer>(Nc, 1));
  const std::size_t ar = static_cast<std::size_t>(std::max<Integer>(Nr, 1));
  std::vector<Integer> fresh;
  try {
    fresh.assign(ac * ar, 0);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
  // Storage is column-major with FAllocRows cells per column. The overlap is copied column by
  // column. Example: 2 columns x 3 rows resized to 3 x 2 copies rows 1..2 of old columns 1..2, and
  // the new third column is 0.
  const std::size_t oldCols = FMat.size() / FAllocRows;
  const std::size_t kc = std::min(ac, oldCols), kr = std::min(ar, FAllocRows);
  for (std::size_t c = 0; c < kc; ++c)
    std::copy(FMat.begin() + static_cast<std::ptrdiff_t>(c * FAllocRows),
              FMat.begin() + static_cast<std::ptrdiff_t>(c * FAllocRows + kr),
              fresh.begin() + static_cast<std::ptrdiff_t>(c * ar));
  // The new buffer is swapped in only after it is fully built. If allocation fails, the old
  // contents and sizes stay.
  FMat.swap(fresh);
  FAllocRows = ar;
  FNCol = Nc;
  FNRow = Nr;
  Changed();
  return true;
}

// Zeroes only when the size really changed. A call with the current size leaves the values as they
// are.
bool TIntMatrix::ResizeAndClear(Integer Nc, Integer Nr) {
  const bool r = Resize(Nc, Nr);
  if (r) Fill(0);
  return r;
}

// ---- elements ------------------------------------------------------------------------------

Integer TIntMatrix::GetVal(Integer Nc, Integer Nr) const {
  // Sparse reads go to the store; cells without an entry are its concern.
  if (FSparse) return FSparse->Get(Nc, Nr);
  // A dense read outside 1..NCols x 1..NRows yields 0 instead of an error.
  if (Nc < 1 || Nc > FNCol || Nr < 1 || Nr > FNRow) return 0;
  return FMat[Index(Nc, Nr)];
}

void TIntMatrix::SetVal(Integer Nc, Integer Nr, Integer Value) {
  if (FSparse) {
    // A sparse write may extend the matrix. The sizes are then taken from the store's highest
    // column and row, and a write the store refuses changes nothing.
    if (!OnStore([&] { return FSparse->Set(Nc, Nr, Value); })) return;
    FNCol = FSparse->HighCol();
    FNRow = FSparse->HighRow();
    Changed();
    return;
  }
  if (Nc < 1 || Nc > FNCol || Nr < 1 || Nr > FNRow) return;
  FMat[Index(Nc, Nr)] = Value;
  Changed();
}

namespace {
// An empty list with static lifetime, so SparseEntries can return a reference in dense mode too.
const std::vector<TSpMatElemInt> kNoEntries;
}  // namespace

const std::vector<TSpMatElemInt>& TIntMatrix::SparseEntries() const {
  return FSparse ? FSparse->Entries() : kNoEntries;
}

Integer TIntMatrix::NumAllocated() const { return FSparse ? FSparse->NumAllocated() : 0; }
// A dense matrix reports the AllocBy kept from its last sparse phase (see SparseToArray), so
// converting back reuses it.
Integer TIntMatrix::AllocBy() const { return FSparse ? FSparse->AllocBy() : FDenseAllocBy; }
Integer TIntMatrix::SparseNumElem() const {
  return FSparse ? static_cast<Integer>(FSparse->Count()) : 0;
}
Integer TIntMatrix::SparseLowCol() const { return FSparse ? FSparse->LowCol() : 0; }
Integer TIntMatrix::SparseHighCol() const { return FSparse ? FSparse->HighCol() : 0; }
Integer TIntMatrix::SparseLowRow() const { return FSparse ? FSparse->LowRow() : 0; }
Integer TIntMatrix::SparseHighRow() const { return FSparse ? FSparse->HighRow() : 0; }

// ---- whole matrix --------------------------------------------------------------------------

void TIntMatrix::Fill(Integer Value) {
  // Filling a sparse store can allocate, so it runs under OnStore. A dense fill covers the whole
  // buffer, padding included.
  if (FSparse) {
    OnStore([&] { FSparse->Fill(Value); });
  } else {
    std::fill(FMat.begin(), FMat.end(), Value);
  }
  Changed();
}

// Sparse matrices are left as they are. For 3 columns x 2 rows this sets (1,1) and (2,2).
void TIntMatrix::FillDiag(Integer Value) {
  if (FSparse) return;
  const Integer n = std::min(FNCol, FNRow);
  for (Integer i = 1; i <= n; ++i) FMat[Index(i, i)] = Value;
  Changed();
}

// The sparse store transposes its own entries, and only the counts are swapped here.
bool TIntMatrix::Transpose() {
  if (FSparse) {
    FSparse->Transpose();
    std::swap(FNCol, FNRow);
    Changed();
    return true;
  }
  // The buffer is rebuilt with the old column count as its new stride. Example: with 2 columns and
  // 3 rows, the cell at old index 1*3+0 (column 2, row 1) moves to 0*2+1, which is column 1, row 2
  // of the transpose.
  const std::size_t ac = static_cast<std::size_t>(std::max<Integer>(FNCol, 1));
  const std::size_t ar = FAllocRows;
  std::vector<Integer> fresh;
  try {
    fresh.assign(ac * ar, 0);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  for (std::size_t c = 0; c < ac; ++c)
    for (std::size_t r = 0; r < ar; ++r) fresh[r * ac + c] = FMat[c * ar + r];
  FMat.swap(fresh);
  FAllocRows = ac;
  std::swap(FNCol, FNRow);
  Changed();
  return true;
}

// Copies only between matrices of the same mode. A null source, the matrix itself, or a mode
// mismatch leaves everything unchanged.
void TIntMatrix::Clone(const TIntMatrix* MatSource) {
  if (MatSource == nullptr || MatSource == this || MatSource->IsSparse() != IsSparse()) return;
  if (FSparse) {
    OnStore([&] { FSparse->Assign(*MatSource->FSparse); });
    FNCol = MatSource->FNCol;
    FNRow = MatSource->FNRow;
    Changed();
    return;
  }
  // A dense clone takes the source's size first, so every SetVal below lands inside it.
  Resize(MatSource->FNCol, MatSource->FNRow);
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r) SetVal(c, r, MatSource->GetVal(c, r));
  Changed();
}

void TIntMatrix::CopyFrom(const TIntMatrix* MatSource, Integer SourceColLo, Integer SourceRowLo,
                          Integer SourceColHi, Integer SourceRowHi, Integer DestCol,
                          Integer DestRow) {
  if (MatSource == nullptr) return;
  // Each source bound is clamped to 1..size, and bounds given in reverse are swapped. So (5, 2) on
  // a 4-column source becomes columns 2..4.
  auto clamp = [](Integer v, Integer n) { return std::min(std::max<Integer>(v, 1), n); };
  SourceColLo = clamp(SourceColLo, MatSource->FNCol);
  SourceColHi = clamp(SourceColHi, MatSource->FNCol);
  SourceRowLo = clamp(SourceRowLo, MatSource->FNRow);
  SourceRowHi = clamp(SourceRowHi, MatSource->FNRow);
  if (SourceRowHi < SourceRowLo) std::swap(SourceRowLo, SourceRowHi);
  if (SourceColHi < SourceColLo) std::swap(SourceColLo, SourceColHi);
  for (Integer c = SourceColLo; c <= SourceColHi; ++c)
    for (Integer r = SourceRowLo; r <= SourceRowHi; ++r) {
      // Target cells are computed in 64 bits so a large DestCol cannot overflow. Targets outside
      // 1..2147483647 are skipped, and SetVal drops the rest that fall outside a dense matrix.
      const Int64 dc = Int64{c} + DestCol - SourceColLo, dr = Int64{r} + DestRow - SourceRowLo;
      if (dc >= 1 && dr >= 1 && dc <= 2147483647 && dr <= 2147483647)
        SetVal(static_cast<Integer>(dc), static_cast<Integer>(dr), MatSource->GetVal(c, r));
    }
  Changed();
}

// The result is indexed [column - LowCol][row - LowRow]. A sparse matrix or an invalid window
// gives an empty array.
void TIntMatrix::CopyToArray(TInt2DArray& DestArray, Integer LowCol, Integer HighCol,
                             Integer LowRow, Integer HighRow) const {
  if (!ValidWindow(LowCol, LowRow, HighCol, HighRow) || FSparse) {
    DestArray.clear();
    return;
  }
  DestArray.assign(static_cast<std::size_t>(HighCol - LowCol + 1),
                   TIntArray(static_cast<std::size_t>(HighRow - LowRow + 1), 0));
  for (Integer c = LowCol; c <= HighCol; ++c)
    for (Integer r = LowRow; r <= HighRow; ++r) DestArray[c - LowCol][r - LowRow] = GetVal(c, r);
}

// SrcArray[i][j] goes to column Col + i, row Row + j through SetVal. In dense mode, cells outside
// the matrix are dropped.
void TIntMatrix::CopyFromArray(const TInt2DArray& SrcArray, Integer Col, Integer Row) {
  if (SrcArray.empty()) return;
  // The first inner array sets the row count. Longer inner arrays are cut to it, and shorter ones
  // stop at their own end.
  const std::size_t rows = SrcArray[0].size();
  for (std::size_t i = 0; i < SrcArray.size(); ++i)
    for (std::size_t j = 0; j < rows && j < SrcArray[i].size(); ++j)
      SetVal(Col + static_cast<Integer>(i), Row + static_cast<Integer>(j), SrcArray[i][j]);
}

// The row is clamped into 1..NRows, and the vector is zeroed first so unused trailing entries read
// 0.
void TIntMatrix::CopyRowToVec(TIntVector* DestVec, Integer Row, Integer FirstCol,
                              Integer LastCol) const {
  if (DestVec == nullptr) return;
  MakeValidColRange(FirstCol, LastCol);
  Row = std::min(std::max<Integer>(Row, 1), FNRow);
  // The column range is cut to the vector's length: columns 3..10 into a 5-element vector copy
  // columns 3..7.
  if (LastCol - FirstCol + 1 > DestVec->NrOfElem()) LastCol = FirstCol + DestVec->NrOfElem() - 1;
  DestVec->Fill(0);
  for (Integer c = FirstCol; c <= LastCol; ++c) DestVec->SetVal(c - FirstCol + 1, GetVal(c, Row));
}

void TIntMatrix::CopyColToVec(TIntVector* DestVec, Integer Col, Integer FirstRow,
                              Integer LastRow) const {
  if (DestVec == nullptr) return;
  MakeValidRowRange(FirstRow, LastRow);
  Col = std::min(std::max<Integer>(Col, 1), FNCol);
  if (LastRow - FirstRow + 1 > DestVec->NrOfElem()) LastRow = FirstRow + DestVec->NrOfElem() - 1;
  DestVec->Fill(0);
  for (Integer r = FirstRow; r <= LastRow; ++r) DestVec->SetVal(r - FirstRow + 1, GetVal(Col, r));
}

// Digests the logical cells column by column, leaving out the padding rows. A sparse matrix yields
// an empty text.
String TIntMatrix::CRCofData() const {
  if (FSparse) return "";
  TLaneDigest<4> d;
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r) d.Add(FMat[Index(c, r)]);
  return d.Text();
}

// ---- counting, searching, statistics -------------------------------------------------------

Integer TIntMatrix::CountValues(Integer LowCol, Integer HighCol, Integer LowRow, Integer HighRow,
                                Integer RangeLow, Integer RangeHigh) const {
  // Counts values v with RangeLow <= v <= RangeHigh, both bounds included. Sparse matrices count
  // 0.
  if (FSparse) return 0;
  Integer n = 0;
  ForWindow(LowCol, LowRow, HighCol, HighRow,
            [&](Integer, Integer, Integer v) { n += v >= RangeLow && v <= RangeHigh; });
  return n;
}

// Counts cells whose bits under Bitmask are all clear, with each value read as unsigned. With
// Bitmask 3, a 4 counts and a 5 does not.
Integer TIntMatrix::CountMaskedZeros(Integer LowCol, Integer HighCol, Integer LowRow,
                                     Integer HighRow, Cardinal Bitmask) const {
  if (FSparse) return 0;
  Integer n = 0;
  ForWindow(LowCol, LowRow, HighCol, HighRow,
            [&](Integer, Integer, Integer v) { n += (static_cast<Cardinal>(v) & Bitmask) == 0; });
  return n;
}

// ResultArray[c - 1][r - 1] is true where the value is strictly above Threshold, and the result is
// how many. The array is cleared first, so a sparse matrix leaves it empty.
Integer TIntMatrix::Dichotomize(Integer Threshold, TBool2DArray& ResultArray) const {
  ResultArray.clear();
  if (FSparse) return 0;
  ResultArray.assign(static_cast<std::size_t>(FNCol),
                     TBoolArray(static_cast<std::size_t>(FNRow), false));
  Integer n = 0;
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r) {
      const bool above = FMat[Index(c, r)] > Threshold;
      ResultArray[c - 1][r - 1] = above;
      n += above;
    }
  return n;
}

// dimX gives one mean per column (taken across the rows) and dimY one per row. Any other
// dimension, a null vector or a sparse matrix leaves Means as it is.
void TIntMatrix::MeanVec(TDims Dim, TVector* Means) const {
  if (Means == nullptr || FSparse || (Dim != dimX && Dim != dimY)) return;
  const bool perCol = Dim == dimX;
  const Integer entries = perCol ? FNCol : FNRow;
  const Integer across = perCol ? FNRow : FNCol;
  Means->SetVecSize(entries);
  for (Integer i = 1; i <= entries; ++i) {
    double s = 0;
    for (Integer j = 1; j <= across; ++j) s += perCol ? GetVal(i, j) : GetVal(j, i);
    Means->SetVal(i, s / across);
  }
}

// The sparse window is validated here because the store's Sum is given the bounds directly. The
// dense sum wraps like WrapAdd.
Integer TIntMatrix::Sum(Integer LoC, Integer LoR, Integer HiC, Integer HiR) const {
  Integer s = 0;
  if (FSparse) return ValidWindow(LoC, LoR, HiC, HiR) ? FSparse->Sum(LoC, LoR, HiC, HiR) : 0;
  ForWindow(LoC, LoR, HiC, HiR, [&](Integer, Integer, Integer v) { s = WrapAdd(s, v); });
  return s;
}

// Only a square, non-empty dense matrix has a trace here. Any other shape returns 0.
Integer TIntMatrix::Trace() const {
  Integer s = 0;
  if (FSparse) return FSparse->Trace();
  if (FNCol != FNRow || FNCol < 1) return 0;
  for (Integer i = 1; i <= FNCol; ++i) s = WrapAdd(s, FMat[Index(i, i)]);
  return s;
}

void TIntMatrix::MinMax(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                        Integer& Minimum, Integer& Maximum) const {
  Minimum = kMinStart;
  Maximum = kMaxStart;
  auto take = [&](Integer v) {
    if (v < Minimum) Minimum = v;
    if (v > Maximum) Maximum = v;
  };
  // The store updates Minimum and Maximum from the starting values set above, and only for a valid
  // window.
  if (FSparse) {
    if (ValidWindow(LowCol, LowRow, HighCol, HighRow))
      FSparse->MinMax(LowCol, LowRow, HighCol, HighRow, Minimum, Maximum);
    return;
  }
  ForWindow(LowCol, LowRow, HighCol, HighRow, [&](Integer, Integer, Integer v) { take(v); });
}

// Finds the cell nearest to Value by absolute difference. A strict < keeps the first one met,
// column-major, on ties. Both indexes stay 0 for a sparse matrix or an invalid window.
void TIntMatrix::Find(Integer LowCol, Integer HighCol, Integer LowRow, Integer HighRow,
                      Integer Value, Integer& ColIx, Integer& RowIx) const {
  ColIx = RowIx = 0;
  if (FSparse) return;
  double best = static_cast<double>(uc_MaxDouble);
  ForWindow(LowCol, LowRow, HighCol, HighRow, [&](Integer c, Integer r, Integer v) {
    const double d = std::fabs(static_cast<double>(v) - Value);
    if (d < best) {
      best = d;
      ColIx = c;
      RowIx = r;
    }
  });
}

// Searches the column's contiguous storage, which holds because dense columns are stored one after
// another. Sparse matrices and a column or row count out of range give 0.
Integer TIntMatrix::FindInSortedColumn(Integer Col, bool ColIsAscending, Integer Value) const {
  if (FSparse || Col < 1 || Col > FNCol || FNRow < 1) return 0;
  return FindInSorted(ColumnPtr(Col), FNRow, ColIsAscending, Value);
}

std::vector<double> TIntMatrix::WindowValues(Integer lc, Integer lr, Integer hc, Integer hr) const {
  if (!ValidWindow(lc, lr, hc, hr)) return {};
  return dov_matrix::WindowValues(this, lc, lr, hc, hr, false,
                                  [this](Integer c, Integer r) { return GetVal(c, r); });
}

// Validates copies of the bounds, leaving the caller's parameters untouched. Mean and Variance
// stay 0 for an invalid window.
void TIntMatrix::MeanVar(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                         double& Mean, double& Variance) const {
  Mean = Variance = 0;
  Integer a = LowCol, b = LowRow, c = HighCol, d = HighRow;
  if (!ValidWindow(a, b, c, d)) return;
  MeanVarOf(Values(this, a, b, c, d), Mean, Variance);
}

void TIntMatrix::SkewKurt(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                          double& Skewness, double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  Integer a = LowCol, b = LowRow, c = HighCol, d = HighRow;
  if (!ValidWindow(a, b, c, d)) return;
  SkewKurtOf(Values(this, a, b, c, d), Skewness, Kurtosis);
}

void TIntMatrix::SkewKurtSample(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                                double& Skewness, double& Kurtosis) const {
  Skewness = Kurtosis = 0;
  Integer a = LowCol, b = LowRow, c = HighCol, d = HighRow;
  if (!ValidWindow(a, b, c, d)) return;
  SampleSkewKurtOf(Values(this, a, b, c, d), Skewness, Kurtosis);
}

// Computed as exp of the mean logarithm: the values 2 and 8 give exp(ln 16 / 2) = 4. Any zero
// makes the result 0, and a negative value raises ESDLMatrixError.
double TIntMatrix::GeometricMean(Integer LowCol, Integer LowRow, Integer HighCol,
                                 Integer HighRow) const {
  if (FSparse) return 0;
  bool zero = false;
  double s = 0;
  Integer a = LowCol, b = LowRow, c = HighCol, d = HighRow;
  if (!ValidWindow(a, b, c, d)) return 0;
  ForWindow(LowCol, LowRow, HighCol, HighRow, [&](Integer, Integer, Integer v) {
    if (v < 0)
      throw ESDLMatrixError(
          ComponentErrorMessage(this, "negative argument passed to GeometricMean"));
    if (v == 0)
      zero = true;
    else
      s += std::log(static_cast<double>(v));
  });
  if (zero) return 0;
  // The divisor is the window's cell count, rows times columns, taken from the validated copies.
  return std::exp(s / (d - b + 1) / (c - a + 1));
}

// Computed as the count divided by the sum of reciprocals: 1, 2 and 4 give 3 / 1.75, about 1.714.
// Any value of 0 or below raises ESDLMatrixError.
double TIntMatrix::HarmonicMean(Integer LowCol, Integer LowRow, Integer HighCol,
                                Integer HighRow) const {
  if (FSparse) return 0;
  Integer a = LowCol, b = LowRow, c = HighCol, d = HighRow;
  if (!ValidWindow(a, b, c, d)) return 0;
  double s = 0;
  ForWindow(LowCol, LowRow, HighCol, HighRow, [&](Integer, Integer, Integer v) {
    if (v <= 0)
      throw ESDLMatrixError(
          ComponentErrorMessage(this, "negative or zero argument passed to HarmonicMean"));
    s += 1.0 / v;
  });
  return static_cast<double>(d - b + 1) * (c - a + 1) / s;
}

// Sorts a copy of the window's values. The quartiles come from QuartilesOfSorted, and an empty
// window gives false with all three at 0.
bool TIntMatrix::Quartiles(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                           double& Q1, double& Q2, double& Q3) const {
  Q1 = Q2 = Q3 = 0;
  if (FSparse) return false;
  std::vector<double> x = WindowValues(LowCol, LowRow, HighCol, HighRow);
  if (x.empty()) return false;
  std::sort(x.begin(), x.end());
  return QuartilesOfSorted(x.data(), static_cast<Int64>(x.size()), Q1, Q2, Q3);
}

double TIntMatrix::Percentile(double prob, Integer LowCol, Integer LowRow, Integer HighCol,
                              Integer HighRow) const {
  if (FSparse) return 0;
  std::vector<double> x = WindowValues(LowCol, LowRow, HighCol, HighRow);
  return RankPercentile(x.data(), static_cast<Int64>(x.size()), prob);
}

// Estimates the percentile from SampleSize cells drawn at random positions in the window, with
// repeats possible.
double TIntMatrix::Percentile(double prob, Integer LowCol, Integer LowRow, Integer HighCol,
                              Integer HighRow, Integer SampleSize) const {
  if (FSparse) return 0;
  Integer lc = LowCol, lr = LowRow, hc = HighCol, hr = HighRow;
  if (!ValidWindow(lc, lr, hc, hr)) return 0;
  const Int64 n = static_cast<Int64>(hc - lc + 1) * (hr - lr + 1);
  // A sample size of zero or below, or not smaller than the window, falls back to the exact
  // percentile over every cell.
  if (SampleSize <= 0 || SampleSize >= n) return Percentile(prob, LowCol, LowRow, HighCol, HighRow);
  // Reads FMat directly; sparse matrices have returned earlier.
  std::vector<double> draws = DrawSample(this, SampleSize, [&] {
    const Integer c = lc + Random(hc - lc + 1);
    const Integer r = lr + Random(hr - lr + 1);
    return static_cast<double>(FMat[Index(c, r)]);
  });
  return RankPercentile(draws.data(), SampleSize, prob);
}

// ---- arithmetic and products ---------------------------------------------------------------

bool TIntMatrix::Add(const TIntMatrix* MatB) {
  // The receiving matrix must be dense. A sparse MatB is added entry by entry, provided its
  // highest column and row fit inside this matrix.
  if (MatB == nullptr || FSparse) return false;
  if (MatB->FSparse) {
    if (FNCol < MatB->FSparse->HighCol() || FNRow < MatB->FSparse->HighRow()) return false;
    for (const auto& e : MatB->SparseEntries())
      FMat[Index(e.colidx, e.rowidx)] = WrapAdd(FMat[Index(e.colidx, e.rowidx)], e.value);
    Changed();
    return true;
  }
  if (FNCol != MatB->FNCol || FNRow != MatB->FNRow) return false;
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r)
      FMat[Index(c, r)] = WrapAdd(FMat[Index(c, r)], MatB->FMat[MatB->Index(c, r)]);
  Changed();
  return true;
}

// Both matrices must be dense and of equal size. Negation goes through WrapMul, so -2147483648
// stays -2147483648 instead of overflowing.
bool TIntMatrix::Subtract(const TIntMatrix* MatB) {
  if (MatB == nullptr || FSparse || MatB->FSparse || FNCol != MatB->FNCol ||
      FNRow != MatB->FNRow)
    return false;
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r)
      FMat[Index(c, r)] = WrapAdd(FMat[Index(c, r)], WrapMul(-1, MatB->FMat[MatB->Index(c, r)]));
  Changed();
  return true;
}

// Multiplies every buffer cell, padding included, with wrapping. Sparse matrices are left as they
// are.
void TIntMatrix::SMult(Integer Scalar) {
  if (FSparse) return;
  for (auto& v : FMat) v = WrapMul(v, Scalar);
  Changed();
}

void TIntMatrix::SAdd(Integer Scalar) {
  if (FSparse) return;
  for (auto& v : FMat) v = WrapAdd(v, Scalar);
  Changed();
}

namespace {
// Writes a result computed aside into MatRes through Resize and SetVal.
void StoreResult(TIntMatrix* MatRes, Integer cols, Integer rows, const std::vector<Integer>& res) {
  // The result is built apart from both operands and written afterwards. MatRes may therefore be
  // this matrix or MatB, since the operands are only read before the write.
  MatRes->Resize(cols, rows);
  for (Integer c = 1; c <= cols; ++c)
    for (Integer r = 1; r <= rows; ++r)
      MatRes->SetVal(c, r, res[static_cast<std::size_t>(c - 1) * rows + (r - 1)]);
}
}  // namespace

// Computes this x MatB. Cell (j, i) of the result is the sum over k of this(k, i) * MatB(j, k), so
// this matrix's column count must equal MatB's row count. A 3x2 times a 2x4 (rows x columns) gives
// 3x4.
bool TIntMatrix::Multiply(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FSparse || MatB->FSparse || FNCol != MatB->FNRow)
    return false;
  const Integer cols = MatB->FNCol, rows = FNRow;
  std::vector<Integer> res(static_cast<std::size_t>(std::max(cols, 0)) * std::max(rows, 0), 0);
  // The j, k, i order walks down one column of this matrix at a time, matching the column-major
  // storage.
  for (Integer j = 1; j <= cols; ++j)
    for (Integer k = 1; k <= FNCol; ++k) {
      const Integer b = MatB->FMat[MatB->Index(j, k)];
      for (Integer i = 1; i <= rows; ++i) {
        Integer& e = res[static_cast<std::size_t>(j - 1) * rows + (i - 1)];
        e = WrapAdd(e, WrapMul(FMat[Index(k, i)], b));
      }
    }
  StoreResult(MatRes, cols, rows, res);
  Changed();
  return true;
}

// Computes this x transpose(MatB), which needs equal column counts. The result has this matrix's
// rows and MatB's rows as its columns.
bool TIntMatrix::MultiplyTransposed(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FSparse || MatB->FSparse || FNCol != MatB->FNCol)
    return false;
  const Integer cols = MatB->FNRow, rows = FNRow;
  std::vector<Integer> res(static_cast<std::size_t>(std::max(cols, 0)) * std::max(rows, 0), 0);
  for (Integer j = 1; j <= cols; ++j)
    for (Integer k = 1; k <= FNCol; ++k) {
      const Integer b = MatB->FMat[MatB->Index(k, j)];
      for (Integer i = 1; i <= rows; ++i) {
        Integer& e = res[static_cast<std::size_t>(j - 1) * rows + (i - 1)];
        e = WrapAdd(e, WrapMul(FMat[Index(k, i)], b));
      }
    }
  StoreResult(MatRes, cols, rows, res);
  Changed();
  return true;
}

// Computes transpose(this) x MatB, which needs equal row counts. Each result cell is a dot product
// of two stored columns.
bool TIntMatrix::TransposeAndMultiply(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FSparse || MatB->FSparse || FNRow != MatB->FNRow)
    return false;
  const Integer cols = MatB->FNCol, rows = FNCol;
  std::vector<Integer> res(static_cast<std::size_t>(std::max(cols, 0)) * std::max(rows, 0), 0);
  for (Integer j = 1; j <= cols; ++j)
    for (Integer i = 1; i <= rows; ++i) {
      Integer s = 0;
      for (Integer k = 1; k <= FNRow; ++k)
        s = WrapAdd(s, WrapMul(FMat[Index(i, k)], MatB->FMat[MatB->Index(j, k)]));
      res[static_cast<std::size_t>(j - 1) * rows + (i - 1)] = s;
    }
  StoreResult(MatRes, cols, rows, res);
  Changed();
  return true;
}

// Element-wise product of two dense matrices of the same size, wrapping.
bool TIntMatrix::EMult(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FSparse || MatB->FSparse ||
      FNCol != MatB->FNCol || FNRow != MatB->FNRow)
    return false;
  std::vector<Integer> res(static_cast<std::size_t>(std::max(FNCol, 0)) * std::max(FNRow, 0), 0);
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r)
      res[static_cast<std::size_t>(c - 1) * FNRow + (r - 1)] =
          WrapMul(FMat[Index(c, r)], MatB->FMat[MatB->Index(c, r)]);
  StoreResult(MatRes, FNCol, FNRow, res);
  Changed();
  return true;
}

// Computes this x VecB, where VecB has one entry per column. VecRes is resized to one entry per
// row.
bool TIntMatrix::Multiply(const TIntVector* VecB, TIntVector* VecRes) {
  if (VecB == nullptr || VecRes == nullptr || FSparse || FNCol != VecB->NrOfElem()) return false;
  std::vector<Integer> res(static_cast<std::size_t>(std::max(FNRow, 0)), 0);
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r)
      res[r - 1] = WrapAdd(res[r - 1], WrapMul(FMat[Index(c, r)], VecB->GetVal(c)));
  VecRes->SetIntVecSize(FNRow);
  for (Integer r = 1; r <= FNRow; ++r) VecRes->SetVal(r, res[r - 1]);
  Changed();
  return true;
}

// Computes transpose(this) x VecB, where VecB has one entry per row. VecRes is resized to one
// entry per column.
bool TIntMatrix::TransposeAndMultiply(const TIntVector* VecB, TIntVector* VecRes) {
  if (VecB == nullptr || VecRes == nullptr || FSparse || FNRow != VecB->NrOfElem()) return false;
  std::vector<Integer> res(static_cast<std::size_t>(std::max(FNCol, 0)), 0);
  for (Integer c = 1; c <= FNCol; ++c)
    for (Integer r = 1; r <= FNRow; ++r)
      res[c - 1] = WrapAdd(res[c - 1], WrapMul(FMat[Index(c, r)], VecB->GetVal(r)));
  VecRes->SetIntVecSize(FNCol);
  for (Integer c = 1; c <= FNCol; ++c) VecRes->SetVal(c, res[c - 1]);
  Changed();
  return true;
}

// ---- rearrangement -------------------------------------------------------------------------

void TIntMatrix::SortRows(Integer SortColIx, bool Ascending, Integer LowCol, Integer LowRow,
                          Integer HighCol, Integer HighRow) {
  if (FSparse) return;
  // Row swaps are reported with code 2. OnChange is raised only when the shared sort reports true.
  auto exchanged = [this](Integer i, Integer j, Integer first, Integer last) {
    SortExchange(2, i, j, first, last);
  };
  if (CombSortRows(Block(), SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow, exchanged))
    Changed();
}

// Column swaps are reported with code 1; otherwise this works like SortRows.
void TIntMatrix::SortCols(Integer SortRowIx, bool Ascending, Integer LowCol, Integer LowRow,
                          Integer HighCol, Integer HighRow) {
  if (FSparse) return;
  auto exchanged = [this](Integer i, Integer j, Integer first, Integer last) {
    SortExchange(1, i, j, first, last);
  };
  if (CombSortCols(Block(), SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow, exchanged))
    Changed();
}

// Mirroring runs on the dense block only; sparse matrices stay as they are.
void TIntMatrix::MirrorColumns() {
  if (FSparse) return;
  MirrorColumnsOf(Block());
  Changed();
}

void TIntMatrix::MirrorRows() {
  if (FSparse) return;
  MirrorRowsOf(Block());
  Changed();
}

// OnChange is raised only when the shared helper reports an exchange. A sparse matrix is not
// touched.
void TIntMatrix::ExchangeColumns(Integer c1, Integer c2) {
  if (!FSparse && ExchangeColumnsOf(Block(), c1, c2)) Changed();
}

void TIntMatrix::ExchangeRows(Integer r1, Integer r2) {
  if (!FSparse && ExchangeRowsOf(Block(), r1, r2)) Changed();
}

// Hands the dense values to the shared edge routine as doubles.
void TIntMatrix::EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) const {
  if (DestVec == nullptr || FSparse) return;
  EdgeVectorOf(FNCol, FNRow, Orient, EdgeOp, DestVec,
               [this](Integer c, Integer r) { return static_cast<double>(FMat[Index(c, r)]); });
}

// ---- mode conversions ----------------------------------------------------------------------

void TIntMatrix::SparseToArray() {
  // Builds the dense buffer before anything else changes. If allocation fails, the matrix stays
  // sparse.
  if (!FSparse) return;
  std::vector<Integer> dense;
  try {
    dense = FSparse->ToDense();
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  FMat.swap(dense);
  // The stride follows the store's highest row, at least 1. The new sizes are the store's highest
  // column and row.
  FAllocRows = static_cast<std::size_t>(std::max<Integer>(FSparse->HighRow(), 1));
  FNCol = FSparse->HighCol();
  FNRow = FSparse->HighRow();
  // Keeps the store's AllocBy so a later ArrayToSparse or AllocBy call can reuse it.
  FDenseAllocBy = FSparse->AllocBy();
  FSparse.reset();
}

// Builds the store from the logical cells of the dense buffer, read with its stride.
void TIntMatrix::ArrayToSparse(Integer AllocBy) {
  if (FSparse) return;
  try {
    FSparse = TIntSparseStore::FromDense(FMat.data(), FAllocRows, FNCol, FNRow, AllocBy);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  // Swapping with an empty vector frees the dense buffer's memory, not just its contents.
  std::vector<Integer>().swap(FMat);
}

// ---- sparse text file ----------------------------------------------------------------------

namespace {
// Right-aligns to six characters: 42 becomes four spaces then 42. Longer numbers are kept whole.
String Pad6(Integer v) {
  String s = IntToStr(v);
  if (s.size() < 6) s.insert(0, 6 - s.size(), ' ');
  return s;
}
}  // namespace

// A dense matrix writes only a one-line notice to the file and returns false.
bool TIntMatrix::StoreSparseMat(const String& FileName) const {
  if (!FSparse) {
    WriteFileReplacing(FileName, "this matrix is not a sparse matrix\r\n");
    return false;
  }
  const auto& entries = SparseEntries();
  // The layout LoadSparseMat reads back: a title, the entry count, the column and row bounds, then
  // one "[col,row]=value" line per entry, each line ending in CR LF.
  String text = "DOV_sparse_matrix\r\n";
  text += Pad6(static_cast<Integer>(entries.size())) +
          "     // number of elements in sparse matrix\r\n";
  text += Pad6(FSparse->LowCol()) + " " + Pad6(FSparse->HighCol()) +
          "   // lowest and highest column\r\n";
  text += Pad6(FSparse->LowRow()) + " " + Pad6(FSparse->HighRow()) +
          "   // lowest and highest row\r\n";
  for (const auto& e : entries)
    text += "[" + IntToStr(e.colidx) + "," + IntToStr(e.rowidx) + "]=" + IntToStr(e.value) + "\r\n";
  return WriteFileReplacing(FileName, text);
}

// Any exception from opening or reading the file is turned into false. Entries read before the
// failure stay in the matrix.
bool TIntMatrix::LoadSparseMat(const String& FileName) {
  try {
    TTextFile F(FileName);
    F.Reset();
    String line, head[3];
    F.ReadLn(line);
    // The title is matched without regard to case, anywhere in the first line.
    if (LowerCase(line).find("dov_sparse_matrix") == String::npos) return false;
    for (String& h : head) {
      if (F.Eof()) return false;
      F.ReadLn(h);
    }
    // Only the entry count from the first header line is used. The bounds lines are read past and
    // ignored.
    Integer n = LeadingInteger(head[0]);
    bool bad = false;
    // A count of 0 reads no entries and can still succeed. A negative count fails at the final
    // check.
    if (n > 0) {
      while (!F.Eof()) {
        F.ReadLn(line);
        // Every line read uses up one of the declared count, including lines without '='. So the
        // file must hold exactly that many lines: extra lines push n below 0.
        --n;
        const size_t eq = line.find('=');
        if (eq == String::npos) {
          bad = true;
          continue;
        }
        // The value is scanned first, from just past the '='. The column is then scanned from the
        // fixed position after '[', and the row after the character that follows the column.
        Integer pos = static_cast<Integer>(eq) + 2;
        const Integer value = ScanDecimal(line, pos);
        pos = 2;
        const Integer col = ScanDecimal(line, pos);
        // ScanDecimal leaves pos on the character after the digits; the row follows it.
        pos += 1;
        const Integer row = ScanDecimal(line, pos);
        // Entries go through SetVal: a sparse matrix grows to hold them, and a dense one drops
        // those outside it.
        SetVal(col, row, value);
      }
    }
    // Succeeds only if all declared lines were read, each had an '=', and the file does not end
    // inside a token.
    return n == 0 && !bad && !dov_matrix::FileEndsInsideAToken(FileName);
  } catch (const Exception&) {
    return false;
  }
}

// ---- TMatrix from an integer matrix --------------------------------------------------------

void TMatrix::CopyFrom(const TIntMatrix* MatSource, Integer SourceColLo, Integer SourceRowLo,
                       Integer SourceColHi, Integer SourceRowHi, Integer DestCol, Integer DestRow) {
  // Delegates to the shared window copier, with a reader that fetches each integer cell through
  // GetVal.
  if (MatSource == nullptr) return;
  CopyWindowInto(*this, MatSource->NrOfColumns(), MatSource->NrOfRows(), SourceColLo, SourceRowLo,
                 SourceColHi, SourceRowHi, DestCol, DestRow,
                 [MatSource](Integer c, Integer r) { return MatSource->GetVal(c, r); });
}

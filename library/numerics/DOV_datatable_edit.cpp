// Data table editing: inserting, removing, exchanging and mirroring rows and columns, copies
// between tables, serializing, and the sorts by values, names and attributes.

#include <algorithm>
#include <memory>
#include <utility>

#include "DOV_datatable.h"
#include "DOV_matrix_common.h"
#include "SysUtils.h"

namespace {

// Shrinks a comb-sort gap by the factor 1.3, truncating, and never returns 0. For example 10
// becomes 7, then 5, 3, 2 and 1, and 1 stays 1 because 1/1.3 truncates to 0.
inline Integer NextGap(Integer gap) {
  gap = static_cast<Integer>(static_cast<long double>(gap) / 1.3L);
  return gap == 0 ? 1 : gap;
}

// Keeps the table's five change handlers aside for a bulk operation.
class THeldHandlers {
public:
  // Each handler is taken out with std::exchange and left null, so setter calls made while this
  // object lives fire no handler. The destructor moves them back on every exit from the scope,
  // including an exception.
  explicit THeldHandlers(TDataTable& T)
      : FT(T),
        FChange(std::exchange(T.OnChange, nullptr)),
        FSetup(std::exchange(T.OnChangeSetup, nullptr)),
        FNames(std::exchange(T.OnChangeNames, nullptr)),
        FAttrib(std::exchange(T.OnChangeAttrib, nullptr)),
        FStates(std::exchange(T.OnChangeCellState, nullptr)) {}
  ~THeldHandlers() {
    FT.OnChange = std::move(FChange);
    FT.OnChangeSetup = std::move(FSetup);
    FT.OnChangeNames = std::move(FNames);
    FT.OnChangeAttrib = std::move(FAttrib);
    FT.OnChangeCellState = std::move(FStates);
  }

private:
  // Held by reference, so this object must not outlive the table it guards.
  TDataTable& FT;
  TNotifyEvent FChange, FSetup, FNames, FAttrib, FStates;
};

}  // namespace

// ---- inserting and removing ----------------------------------------------------------------

// The value, state and kind of cell (c1, r1) copied to (c2, r2).
void TDataTable::MoveCell(Integer c1, Integer r1, Integer c2, Integer r2) {
  // Copies rather than moves: the source cell keeps its contents, and callers either overwrite it
  // afterwards or drop it by shrinking the table.
  SetElem(c2, r2, NumericData->GetVal(c1, r1));
  SetCellState(c2, r2, GetCellState(c1, r1));
  SetHoldsNumber(c2, r2, HoldsNumber(c1, r1));
}

void TDataTable::InsertRow(Integer ix) {
  // ix may be FNrOfRows+1, which appends a row at the end; any other out-of-range index returns
  // silently with no event.
  if (ix < 1 || ix > FNrOfRows + 1) return;
  {
    // The braces bound this guard's lifetime, so it ends before ChangedSetup reports the whole
    // insertion once.
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    SetNrRows(FNrOfRows + 1);
    // Shifts from the bottom up so each row is read before it is overwritten. With 3 rows and
    // ix=2, the table grows to 4, row 4 takes row 3, row 3 takes row 2, and row 2 is then cleared.
    // When ix is the new last row the loop does not run.
    for (Integer r = FNrOfRows; r >= ix + 1; --r) {
      SetRowAttrib(r, GetRowAttrib(r - 1));
      SetRowName(r, GetRowName(r - 1));
      for (Integer c = 1; c <= FNrOfCols; ++c) {
        MoveCell(c, r - 1, c, r);
      }
    }
    // The inserted row still holds a copy of its lower neighbour, so every header and cell in it
    // is reset.
    SetRowAttrib(ix, 0);
    SetRowName(ix, "");
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      SetElem(c, ix, 0);
      SetCellState(c, ix, 0);
      SetHoldsNumber(c, ix, false);
    }
  }
  ChangedSetup();
}

void TDataTable::RemoveRow(Integer ix) {
  // The last remaining row is never removed, so the table always keeps at least one row.
  if (ix < 1 || ix > FNrOfRows || FNrOfRows < 2) return;
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    // Shifts top-down from ix so each row reads its successor before that successor is
    // overwritten. The duplicated last row is then dropped by SetNrRows.
    for (Integer r = ix; r < FNrOfRows; ++r) {
      SetRowAttrib(r, GetRowAttrib(r + 1));
      SetRowName(r, GetRowName(r + 1));
      for (Integer c = 1; c <= FNrOfCols; ++c) {
        MoveCell(c, r + 1, c, r);
      }
    }
    SetNrRows(FNrOfRows - 1);
  }
  ChangedSetup();
}

void TDataTable::InsertColumn(Integer ix) {
  if (ix < 1 || ix > FNrOfCols + 1) return;
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    SetNrCols(FNrOfCols + 1);
    // Besides cells, a column carries its attribute, name, scale type and all MaxNominalIDs
    // nominal IDs, and each of these moves one place right.
    for (Integer c = FNrOfCols; c >= ix + 1; --c) {
      SetColAttrib(c, GetColAttrib(c - 1));
      SetColName(c, GetColName(c - 1));
      SetMScaleType(c, GetMScaleType(c - 1));
      for (Integer k = 1; k <= MaxNominalIDs; ++k) SetNominalID(c, k, GetNominalID(c - 1, k));
      for (Integer r = 1; r <= FNrOfRows; ++r) {
        MoveCell(c - 1, r, c, r);
      }
    }
    SetColAttrib(ix, 0);
    SetColName(ix, "");
    // A fresh column is interval-scaled and has empty nominal IDs.
    SetMScaleType(ix, stInterval);
    for (Integer k = 1; k <= MaxNominalIDs; ++k) SetNominalID(ix, k, "");
    for (Integer r = 1; r <= FNrOfRows; ++r) {
      SetElem(ix, r, 0);
      SetCellState(ix, r, 0);
      SetHoldsNumber(ix, r, false);
    }
  }
  ChangedSetup();
}

void TDataTable::RemoveColumn(Integer ix) {
  if (ix < 1 || ix > FNrOfCols || FNrOfCols < 2) return;
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    for (Integer c = ix; c < FNrOfCols; ++c) {
      SetColAttrib(c, GetColAttrib(c + 1));
      SetColName(c, GetColName(c + 1));
      const TMScaleType t = GetMScaleType(c + 1);
      SetMScaleType(c, t);
      // Nominal IDs are copied only when the incoming scale type is categorial.
      if (IsCategorial(t))
        for (Integer k = 1; k <= MaxNominalIDs; ++k) SetNominalID(c, k, GetNominalID(c + 1, k));
      for (Integer r = 1; r <= FNrOfRows; ++r) {
        MoveCell(c + 1, r, c, r);
      }
    }
    SetNrCols(FNrOfCols - 1);
  }
  ChangedSetup();
}

// ---- exchanging and mirroring --------------------------------------------------------------

void TDataTable::ExchangeColumns(Integer c1, Integer c2) {
  // Both indices must be valid. Equal indices pass and still fire every notification.
  if (!InsideCol(c1) || !InsideCol(c2)) return;
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    // NumericData swaps only the values; the table swaps the headers, type specs, cell states and
    // number flags itself.
    NumericData->ExchangeColumns(c1, c2);
    const Integer a = GetColAttrib(c1);
    SetColAttrib(c1, GetColAttrib(c2));
    SetColAttrib(c2, a);
    const String n = GetColName(c1);
    SetColName(c1, GetColName(c2));
    SetColName(c2, n);
    // FVType, like the other header arrays, is zero-based, hence c-1.
    std::swap(FVType[static_cast<std::size_t>(c1 - 1)], FVType[static_cast<std::size_t>(c2 - 1)]);
    for (Integer r = 1; r <= FNrOfRows; ++r) {
      const Byte s = GetCellState(c1, r);
      SetCellState(c1, r, GetCellState(c2, r));
      SetCellState(c2, r, s);
      const bool n = HoldsNumber(c1, r);
      SetHoldsNumber(c1, r, HoldsNumber(c2, r));
      SetHoldsNumber(c2, r, n);
    }
  }
  // These five notifications run after the guard ends, so listeners see the finished exchange.
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

void TDataTable::ExchangeRows(Integer r1, Integer r2) {
  if (!InsideRow(r1) || !InsideRow(r2)) return;
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    NumericData->ExchangeRows(r1, r2);
    const Integer a = GetRowAttrib(r1);
    SetRowAttrib(r1, GetRowAttrib(r2));
    SetRowAttrib(r2, a);
    const String n = GetRowName(r1);
    SetRowName(r1, GetRowName(r2));
    SetRowName(r2, n);
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      const Byte s = GetCellState(c, r1);
      SetCellState(c, r1, GetCellState(c, r2));
      SetCellState(c, r2, s);
      const bool n = HoldsNumber(c, r1);
      SetHoldsNumber(c, r1, HoldsNumber(c, r2));
      SetHoldsNumber(c, r2, n);
    }
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

void TDataTable::MirrorColumns() {
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    // Pairs the outer columns and moves inward. With 5 columns it swaps (1,5) and (2,4) and leaves
    // column 3 in place. Each ExchangeColumns call fires its own notifications, and the calls
    // after the block report the whole mirror again.
    for (Integer lo = 1, hi = FNrOfCols; hi > lo; ++lo, --hi) ExchangeColumns(lo, hi);
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

void TDataTable::MirrorRows() {
  {
    dov_matrix::TSilentEvent<TNotifyEvent> unbound(NumericData->OnChange);
    // Same pairing as MirrorColumns, applied to rows.
    for (Integer lo = 1, hi = FNrOfRows; hi > lo; ++lo, --hi) ExchangeRows(lo, hi);
  }
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

// ---- copies --------------------------------------------------------------------------------

void TDataTable::CopyContentsFrom(TDataTable* ExtTab) {
  // Does nothing for a null source or for the table itself.
  if (ExtTab == nullptr || ExtTab == this) return;
  // The old size is kept for the OnResize call at the end.
  const Integer oldCols = FNrOfCols, oldRows = FNrOfRows;
  {
    // With all five handlers held, Resize and the writes below fire nothing. Notifications are
    // sent only after the block closes.
    THeldHandlers held(*this);
    Resize(ExtTab->NrOfColumns(), ExtTab->NrOfRows());
    FComment = ExtTab->Comment();
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      FColName[static_cast<std::size_t>(c - 1)] = ExtTab->GetColName(c);
      FColAtt[static_cast<std::size_t>(c - 1)] = ExtTab->GetColAttrib(c);
      TVTypeSpec& spec = FVType[static_cast<std::size_t>(c - 1)];
      spec.MScaleType = ExtTab->GetMScaleType(c);
      for (Integer k = 1; k <= MaxNominalIDs; ++k)
        spec.IDs.Set(static_cast<std::size_t>(k - 1), ExtTab->GetNominalID(c, k));
      // Values are written straight into the column through a zero-based pointer, bypassing the
      // per-cell setter.
      double* col = NumericData->ColumnPtr(c);
      for (Integer r = 1; r <= FNrOfRows; ++r) col[r - 1] = ExtTab->GetElem(c, r);
    }
    for (Integer r = 1; r <= FNrOfRows; ++r) {
      FRowName[static_cast<std::size_t>(r - 1)] = ExtTab->GetRowName(r);
      FRowAtt[static_cast<std::size_t>(r - 1)] = ExtTab->GetRowAttrib(r);
    }
    for (Integer c = 1; c <= FNrOfCols; ++c)
      for (Integer r = 1; r <= FNrOfRows; ++r) {
        FCState[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)] =
            ExtTab->GetCellState(c, r);
        SetHoldsNumber(c, r, ExtTab->HoldsNumber(c, r));
      }
  }
  ChangedData();
  ChangedCellStates();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  // OnResize is called even when the size did not change.
  if (OnResize) OnResize(this, oldCols, oldRows, FNrOfCols, FNrOfRows);
}

bool TDataTable::CopyCellStatesFrom(const TDataTable* ExtTab) {
  // Sizes must match exactly. On a mismatch it returns false and changes nothing.
  if (ExtTab == nullptr || ExtTab->NrOfColumns() != FNrOfCols || ExtTab->NrOfRows() != FNrOfRows)
    return false;
  for (Integer c = 1; c <= FNrOfCols; ++c)
    for (Integer r = 1; r <= FNrOfRows; ++r)
      FCState[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)] =
          ExtTab->GetCellState(c, r);
  ChangedCellStates();
  return true;
}

void TDataTable::CopyFrom(const TDataTable* ExtTab, Integer SourceColLo, Integer SourceRowLo,
                          Integer SourceColHi, Integer SourceRowHi, Integer DestCol,
                          Integer DestRow) {
  if (ExtTab == nullptr) return;
  {
    THeldHandlers held(*this);
    // Forces an index into 1..n. For n=5, 0 becomes 1 and 9 becomes 5.
    auto clamp = [](Integer v, Integer n) { return std::min(std::max<Integer>(v, 1), n); };
    SourceColLo = clamp(SourceColLo, ExtTab->NrOfColumns());
    SourceColHi = clamp(SourceColHi, ExtTab->NrOfColumns());
    SourceRowLo = clamp(SourceRowLo, ExtTab->NrOfRows());
    SourceRowHi = clamp(SourceRowHi, ExtTab->NrOfRows());
    // Reversed bounds are swapped so each loop runs from low to high.
    if (SourceColHi < SourceColLo) std::swap(SourceColLo, SourceColHi);
    if (SourceRowHi < SourceRowLo) std::swap(SourceRowLo, SourceRowHi);
    // Read the block first: the source may be this table itself.
    struct TCell {
      double Value;
      Byte State;
      bool Number;
    };
    // The block is filled column by column. The write loop below walks the same order, so index i
    // pairs each cell with its destination.
    std::vector<TCell> block;
    for (Integer c = SourceColLo; c <= SourceColHi; ++c)
      for (Integer r = SourceRowLo; r <= SourceRowHi; ++r)
        block.push_back(
            {ExtTab->GetElem(c, r), ExtTab->GetCellState(c, r), ExtTab->HoldsNumber(c, r)});
    std::size_t i = 0;
    for (Integer c = SourceColLo; c <= SourceColHi; ++c)
      for (Integer r = SourceRowLo; r <= SourceRowHi; ++r, ++i) {
        // Computed in Int64 so large destination offsets cannot overflow. Cells that fall outside
        // this table are skipped: with 4 columns, DestCol=4 and source columns 2..3, column 2
        // lands in column 4 and column 3 is dropped.
        const Int64 dc = Int64{DestCol} + c - SourceColLo, dr = Int64{DestRow} + r - SourceRowLo;
        if (dc < 1 || dc > FNrOfCols || dr < 1 || dr > FNrOfRows) continue;
        NumericData->SetVal(static_cast<Integer>(dc), static_cast<Integer>(dr), block[i].Value);
        FCState[static_cast<std::size_t>(dc - 1)][static_cast<std::size_t>(dr - 1)] =
            block[i].State;
        SetHoldsNumber(static_cast<Integer>(dc), static_cast<Integer>(dr), block[i].Number);
      }
  }
  ChangedData();
  ChangedCellStates();
}

// Reshapes the table into a long form where each source cell becomes one row, with the data value
// in the last column.
void TDataTable::Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers) {
  {
    dov_matrix::TSilentEvent<TNotifyEvent> held(OnChange);
    // Taken before resizing; the scale type it returns is given to the data column.
    const TMScaleType T = FindHighestMLevel(0, 0);
    TDataTable temp(nullptr);
    // A snapshot is needed because Resize below overwrites this table's contents.
    temp.CopyContentsFrom(this);
    const Integer c = FNrOfCols, r = FNrOfRows;
    // Column layout: data only gives q=1; the column variable adds column 1; the index pair adds
    // two columns just before the data. With both options, q=4: column 1 is the column variable, 2
    // the column index, 3 the row index, 4 the data.
    const Integer q = 1 + (ColHeadsAsVar ? 1 : 0) + (IncludeColRowNumbers ? 2 : 0);
    Resize(q, r * c);
    if (ColHeadsAsVar) {
      ClearNominalIDs(1);
      // Each ID reads "k:name", so value k in column 1 refers to the k-th source column.
      for (Integer k = 1; k <= c; ++k) AddNominalID(1, IntToStr(k) + ":" + temp.GetColName(k));
      SetColName(1, "(column)");
    }
    if (IncludeColRowNumbers) {
      SetColName(q - 2, "(col. index)");
      SetColName(q - 1, "(row index)");
    }
    SetColName(q, "(data)");
    SetMScaleType(q, T);
    for (Integer k = 1; k <= c; ++k)
      for (Integer j = 1; j <= r; ++j) {
        // Column-major order. With r=3, cell (column 2, row 1) becomes row 4.
        const Integer s = (k - 1) * r + j;
        if (ColHeadsAsVar) NumericData->SetVal(1, s, k);
        if (IncludeColRowNumbers) {
          NumericData->SetVal(q - 1, s, j);
          NumericData->SetVal(q - 2, s, k);
        }
        NumericData->SetVal(q, s, temp.GetElem(k, j));
        // Row names and attributes repeat once for every source column.
        FRowName[static_cast<std::size_t>(s - 1)] = temp.GetRowName(j);
        FRowAtt[static_cast<std::size_t>(s - 1)] = temp.GetRowAttrib(j);
        FCState[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(s - 1)] =
            temp.GetCellState(k, j);
        SetHoldsNumber(q, s, temp.HoldsNumber(k, j));
      }
  }
  ChangedData();
}

// ---- sorting -------------------------------------------------------------------------------

void TDataTable::SortRows(Integer SortColIx, bool Ascending, Integer LowCol, Integer LowRow,
                          Integer HighCol, Integer HighRow, bool IncludeHeaders) {
  // The flag is raised only for the duration of NumericData's sort and cleared right after. Name
  // and attribute notifications are sent only when headers took part.
  FSortIncludeHd = IncludeHeaders;
  NumericData->SortRows(SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  FSortIncludeHd = false;
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

void TDataTable::SortCols(Integer SortRowIx, bool Ascending, Integer LowCol, Integer LowRow,
                          Integer HighCol, Integer HighRow, bool IncludeHeaders) {
  FSortIncludeHd = IncludeHeaders;
  NumericData->SortCols(SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  FSortIncludeHd = false;
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

// Swaps the whole row header but only the cells in LowCol..HighCol. It checks no indices, so
// callers must pass validated ranges.
void TDataTable::ExchangeRowItems(Integer r1, Integer r2, Integer LowCol, Integer HighCol) {
  std::swap(FRowName[static_cast<std::size_t>(r1 - 1)], FRowName[static_cast<std::size_t>(r2 - 1)]);
  std::swap(FRowAtt[static_cast<std::size_t>(r1 - 1)], FRowAtt[static_cast<std::size_t>(r2 - 1)]);
  for (Integer c = LowCol; c <= HighCol; ++c) {
    const double v = NumericData->GetVal(c, r1);
    NumericData->SetVal(c, r1, NumericData->GetVal(c, r2));
    NumericData->SetVal(c, r2, v);
    ExchangeCellStates(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(r1 - 1),
                       static_cast<std::size_t>(c - 1), static_cast<std::size_t>(r2 - 1));
  }
}

void TDataTable::ExchangeColItems(Integer c1, Integer c2, Integer LowRow, Integer HighRow) {
  const std::size_t a = static_cast<std::size_t>(c1 - 1), b = static_cast<std::size_t>(c2 - 1);
  std::swap(FColName[a], FColName[b]);
  std::swap(FColAtt[a], FColAtt[b]);
  // Swapping FVType lets the scale type and nominal IDs travel with the column.
  std::swap(FVType[a], FVType[b]);
  for (Integer r = LowRow; r <= HighRow; ++r) {
    const double v = NumericData->GetVal(c1, r);
    NumericData->SetVal(c1, r, NumericData->GetVal(c2, r));
    NumericData->SetVal(c2, r, v);
    ExchangeCellStates(a, static_cast<std::size_t>(r - 1), b, static_cast<std::size_t>(r - 1));
  }
}

// Comb sort by key, comparing only with operator< and not stable. The first pass already uses a
// shrunk gap: rows 1..11 give a span of 10 and a first gap of 7. Sorting ends only after a gap-1
// pass with no swap. OnSortExchange reports 2 for row swaps and 1 for column swaps, with both
// indices and the cell range.
template <class Key>
void TDataTable::CombSortRows(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                              Key key, bool Ascending) {
  // Both ranges are corrected in place, and the corrected bounds drive the passes.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  Integer gap = HighRow - LowRow;
  if (gap <= 0) return;
  bool swapped;
  do {
    gap = NextGap(gap);
    swapped = false;
    for (Integer i = LowRow; i + gap <= HighRow; ++i) {
      const auto a = key(i), b = key(i + gap);
      if (Ascending ? (b < a) : (a < b)) {
        ExchangeRowItems(i, i + gap, LowCol, HighCol);
        swapped = true;
        if (OnSortExchange) OnSortExchange(this, 2, i, i + gap, LowCol, HighCol);
      }
    }
  } while (gap != 1 || swapped);
  // Sent whenever at least two rows were in range, even if no swap happened.
  ChangedData();
}

template <class Key>
void TDataTable::CombSortCols(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                              Key key, bool Ascending) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  Integer gap = HighCol - LowCol;
  if (gap <= 0) return;
  bool swapped;
  do {
    gap = NextGap(gap);
    swapped = false;
    for (Integer i = LowCol; i + gap <= HighCol; ++i) {
      const auto a = key(i), b = key(i + gap);
      if (Ascending ? (b < a) : (a < b)) {
        ExchangeColItems(i, i + gap, LowRow, HighRow);
        swapped = true;
        if (OnSortExchange) OnSortExchange(this, 1, i, i + gap, LowRow, HighRow);
      }
    }
  } while (gap != 1 || swapped);
  ChangedData();
}

void TDataTable::SortRowNames(bool Ascending, bool IgnoreCase, Integer LowCol, Integer LowRow,
                              Integer HighCol, Integer HighRow) {
  // Validated copies are used only for this check. CombSortRows validates its own arguments again.
  // The early return keeps ChangedNames from firing when there is nothing to sort.
  Integer lr = LowRow, hr = HighRow;
  MakeValidRowRange(lr, hr);
  if (hr - lr <= 0) return;
  CombSortRows(
      LowCol, LowRow, HighCol, HighRow,
      [&](Integer r) {
        const String& n = FRowName[static_cast<std::size_t>(r - 1)];
        // Returns a String by value, so both keys survive the swap that may follow. With
        // IgnoreCase, lower-cased copies are compared.
        return IgnoreCase ? LowerCase(n) : n;
      },
      Ascending);
  ChangedNames();
}

// The case-sensitive form of the overload above.
void TDataTable::SortRowNames(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                              Integer HighRow) {
  SortRowNames(Ascending, false, LowCol, LowRow, HighCol, HighRow);
}

void TDataTable::SortColNames(bool Ascending, bool IgnoreCase, Integer LowCol, Integer LowRow,
                              Integer HighCol, Integer HighRow) {
  Integer lc = LowCol, hc = HighCol;
  MakeValidColRange(lc, hc);
  // Mirrors SortRowNames: with fewer than two columns in range nothing is sorted or notified.
  if (hc - lc <= 0) return;
  CombSortCols(
      LowCol, LowRow, HighCol, HighRow,
      [&](Integer c) {
        const String& n = FColName[static_cast<std::size_t>(c - 1)];
        return IgnoreCase ? LowerCase(n) : n;
      },
      Ascending);
  ChangedNames();
}

void TDataTable::SortColNames(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                              Integer HighRow) {
  SortColNames(Ascending, false, LowCol, LowRow, HighCol, HighRow);
}

void TDataTable::SortRowAttributes(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                                   Integer HighRow) {
  Integer lr = LowRow, hr = HighRow;
  MakeValidRowRange(lr, hr);
  if (hr - lr <= 0) return;
  CombSortRows(
      LowCol, LowRow, HighCol, HighRow,
      [&](Integer r) { return FRowAtt[static_cast<std::size_t>(r - 1)]; }, Ascending);
  ChangedAttrib();
}

void TDataTable::SortColAttributes(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                                   Integer HighRow) {
  Integer lc = LowCol, hc = HighCol;
  MakeValidColRange(lc, hc);
  if (hc - lc <= 0) return;
  // Columns are ordered by their attribute values, and each swap carries the column's headers and
  // type spec along.
  CombSortCols(
      LowCol, LowRow, HighCol, HighRow,
      [&](Integer c) { return FColAtt[static_cast<std::size_t>(c - 1)]; }, Ascending);
  ChangedAttrib();
}

/*
 * Keeps a table of values in a TMatrix together with per-column names, attributes and scale specs,
 * per-row names and attributes, a comment, and two sparse byte grids in TCellStates: each cell's
 * state bits, and whether a categorical cell holds a literal number. Sizes change through Resize,
 * which appends in place when only columns or only rows grow and otherwise builds the per-column
 * and per-row arrays aside in TArrays and commits them by swaps, the allocating steps first. The
 * matrix's change and sort-exchange events are bound back to the table, so sorting the values
 * carries names, attributes and cell states along. Columns and rows are 1-based at the interface
 * and 0-based in the arrays.
 */
#include "DOV_datatable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

#include "DOV_dstruct.h"
#include "DOV_math1.h"
#include "DOV_stringl.h"
#include "DOV_utf8.h"
#include "SysUtils.h"

namespace {

// "C-12", "R-3284": made for every row a table gains, so without a temporary per part.
String DefaultName(const char* Prefix, Integer k) {
  char buf[32];
  const std::size_t n = std::strlen(Prefix);
  std::memcpy(buf, Prefix, n);
  const auto end = std::to_chars(buf + n, buf + sizeof buf, k).ptr;
  // No terminating zero is written: the string is built from the byte count between buf and the
  // end that to_chars reports.
  return String(buf, static_cast<std::size_t>(end - buf));
}

// Slot equals a key that is already folded, ignoring A-Z case. The CSV import asks this for
// every text field against up to 150 slots, so the key is folded once, not per slot.
// Catalogue names share their first characters ("J0002+6216", "J0006+1834"), so the last
// character is looked at first.
bool EqualsFoldedKey(const String& Slot, const String& FoldedKey) {
  const std::size_t n = Slot.size();
  if (n != FoldedKey.size()) return false;
  if (n == 0) return true;
  if (LowerCaseChar(Slot[n - 1]) != FoldedKey[n - 1]) return false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (LowerCaseChar(Slot[i]) != FoldedKey[i]) return false;
  return true;
}

// Leading and trailing blanks removed, a-z upper-cased: the key of the name lookups.
String NameKey(const String& S) { return UpperCase(StripLTBlanks(S)); }

// Eight CRC-32 lanes; byte number k (1-based within its item) goes into lane k mod 8.
struct TLaneCRC {
  // The running CRC of each lane, started at all ones and complemented in Result.
  std::uint32_t lane[8];
  TLaneCRC() {
    for (auto& l : lane) l = 0xFFFFFFFFu;
  }
  void Feed(Integer k, Byte b) {
    // The lane follows the position within the item, not across items: byte 1 of every name goes
    // to lane 1, byte 8 to lane 0.
    auto& l = lane[static_cast<unsigned>(k) % 8u];
    l = CalcNextCRC32(b, l);
  }
  void FeedText(const String& S) {
    for (std::size_t i = 0; i < S.size(); ++i)
      Feed(static_cast<Integer>(i + 1), static_cast<Byte>(S[i]));
  }
  String Result() const {
    String r;
    r.reserve(64);
    // Eight hex digits per lane, lane 0 first.
    for (auto l : lane) r += Hex(~l, 8);
    return r;
  }
};

}  // namespace

// ---- cell states ---------------------------------------------------------------------------

const TCellStates::TTail* TCellStates::TailOf(std::size_t r) const {
  // The runs are kept sorted by Row and do not overlap: upper_bound finds the first one starting
  // after r, the one before it is the last starting at or before r, and it covers r when r - Row <
  // Rows. A run at Row 10 with Rows 3 covers rows 10 to 12; r = 13 gives 3, not below 3, so
  // nullptr.
  auto it = std::upper_bound(FTails.begin(), FTails.end(), r,
                             [](std::size_t row, const TTail& t) { return row < t.Row; });
  if (it == FTails.begin()) return nullptr;
  --it;
  return r - it->Row < it->Rows ? &*it : nullptr;
}

Byte TCellStates::TailAt(std::size_t c, std::size_t r) const {
  const TTail* t = TailOf(r);
  // A run covers only columns From up to End - 1, and never beyond the table's width.
  return t != nullptr && c >= t->From && c < t->End && c < FColumns ? t->Value : Byte{0};
}

void TCellStates::Set(std::size_t c, std::size_t r, Byte Value) {
  // A 0 needs a place of its own only inside a row's run.
  const bool store = Value != 0 || (!FTails.empty() && TailAt(c, r) != 0);
  // Rows are grouped BandRows to a band; a band's width is its byte count divided by BandRows and
  // may be narrower than the table, the cells beyond it taking no memory.
  const std::size_t b = r / BandRows;
  if (b >= FBands.size()) {
    // A 0 outside any run and outside the stored cells needs nothing allocated.
    if (!store) return;
    FBands.resize(b + 1);
  }
  if (c >= FBands[b].size() / BandRows) {
    if (!store) return;
    Widen(b, c + 1);
  }
  TBand& band = FBands[b];
  // Row r starts at (r % BandRows) * width within its band, and cell c lies at offset c in that
  // row.
  band[(r % BandRows) * (band.size() / BandRows) + c] = Value;
}

void TCellStates::SetRow(std::size_t r, const Byte* Values, std::size_t n) {
  while (n > 0 && Values[n - 1] == 0) --n;
  if (n == 0 || r >= FRows) return;
  // Values past the table's last column are ignored.
  n = std::min(n, FColumns);
  const std::size_t b = r / BandRows;
  if (b >= FBands.size()) FBands.resize(b + 1);
  if (n > FBands[b].size() / BandRows) Widen(b, n);
  TBand& band = FBands[b];
  Byte* row = band.data() + (r % BandRows) * (band.size() / BandRows);
  for (std::size_t c = 0; c < n; ++c)
    if (Values[c] != 0) row[c] = Values[c];
}

void TCellStates::Widen(std::size_t b, std::size_t Least) {
  TBand& band = FBands[b];
  const std::size_t width = band.size() / BandRows;
  // Widened at least twice, so that a row filled from left to right moves its states a bounded
  // number of times; never beyond the table. The new cells of a row with a run take its state.
  const std::size_t wider = std::max(Least, std::min(2 * width, FColumns));
  TBand bytes(BandRows * wider);
  for (std::size_t k = 0; k < BandRows; ++k) {
    const auto row = bytes.begin() + static_cast<std::ptrdiff_t>(k * wider);
    std::copy_n(band.begin() + static_cast<std::ptrdiff_t>(k * width), width, row);
    if (const TTail* t = FTails.empty() ? nullptr : TailOf(b * BandRows + k))
      for (std::size_t i = std::max(width, t->From); i < std::min({wider, t->End, FColumns}); ++i)
        row[static_cast<std::ptrdiff_t>(i)] = t->Value;
  }
  // The old band is released only once the new one is complete, so a bad_alloc leaves the states
  // unchanged.
  band.swap(bytes);
}

void TCellStates::SetTail(std::size_t r, std::size_t From, std::size_t End, Byte Value) {
  if (r >= FRows) return;
  // A run of one row.
  const TTail tail{r, 1, From, End, Value};
  if (FTails.empty() || FTails.back().Row + FTails.back().Rows <= r) {
    // Behind every stretch (an import's records arrive in order): the last one grows where
    // the row follows it and ends alike.
    TTail* last = FTails.empty() ? nullptr : &FTails.back();
    if (last != nullptr && last->Row + last->Rows == r && last->From == From && last->End == End &&
        last->Value == Value)
      ++last->Rows;
    else
      FTails.push_back(tail);
  } else {
    // Room for the row and the rest of a stretch it splits, so that nothing below can fail.
    if (FTails.capacity() < FTails.size() + 2)
      FTails.reserve(std::max(FTails.size() + 2, 2 * FTails.capacity()));
    auto it = std::upper_bound(FTails.begin(), FTails.end(), r,
                               [](std::size_t row, const TTail& t) { return row < t.Row; });
    // The row falls inside an earlier run, which is cut in three: the rows before it, the row
    // itself, the rows after. A run at Row 10 of 5 rows with r = 12 becomes Row 10 of 2 rows, the
    // new row 12, and Row 13 of 2 rows; with r = 10 the first part is empty and the new row takes
    // its place.
    if (it != FTails.begin() && r - std::prev(it)->Row < std::prev(it)->Rows) {
      TTail& around = *std::prev(it);
      TTail after = around;
      after.Row = r + 1;
      after.Rows = around.Row + around.Rows - (r + 1);
      around.Rows = r - around.Row;
      if (around.Rows == 0) {
        around = tail;
      } else {
        // it is moved past the inserted row so that the rest of the split run goes after it.
        it = FTails.insert(it, tail);
        ++it;
      }
      if (after.Rows > 0) FTails.insert(it, after);
    } else {
      // The row lies between runs: inserting before the first run that starts after it keeps the
      // runs sorted by Row.
      FTails.insert(it, tail);
    }
  }
  // The cells of the run the row's band holds already.
  const std::size_t b = r / BandRows;
  // A band not yet made holds no stored cells to bring in line.
  if (b >= FBands.size()) return;
  TBand& band = FBands[b];
  const std::size_t width = band.size() / BandRows;
  // Stored cells of the run are overwritten with Value, so the stored cells and the run agree.
  for (std::size_t i = From; i < std::min({width, End, FColumns}); ++i)
    band[(r % BandRows) * width + i] = Value;
}

void TCellStates::Resize(std::size_t Columns, std::size_t Rows) noexcept {
  // A run ends where the table ends: columns it takes off come back as 0.
  if (Rows < FRows) {
    // Runs starting at or after Rows go, and the rest are cut at the new last row: Rows 12 turns a
    // run at Row 10 of 5 rows into one of 2.
    std::erase_if(FTails, [Rows](const TTail& t) { return t.Row >= Rows; });
    for (TTail& t : FTails) t.Rows = std::min(t.Rows, Rows - t.Row);
  }
  if (Columns < FColumns)
    for (TTail& t : FTails) t.End = std::min(t.End, Columns);
  if (Rows < FRows) {
    const std::size_t bands = (Rows + BandRows - 1) / BandRows;
    if (FBands.size() > bands)
      FBands.erase(FBands.begin() + static_cast<std::ptrdiff_t>(bands), FBands.end());
    // In the last band kept, the rows at and after the new end are zeroed, so a later growth finds
    // them empty rather than holding old states.
    if (Rows % BandRows != 0 && FBands.size() == bands) {
      TBand& last = FBands.back();
      std::fill(
          last.begin() + static_cast<std::ptrdiff_t>(Rows % BandRows * (last.size() / BandRows)),
          last.end(), Byte{0});
    }
  }
  // A band is never wider than the table: its rows are drawn together in place, so that the
  // cells a later growth brings back read their rows' runs, not a band's old zeros.
  if (Columns < FColumns)
    for (TBand& band : FBands) {
      const std::size_t width = band.size() / BandRows;
      if (width <= Columns) continue;
      for (std::size_t k = 1; k < BandRows; ++k)
        std::memmove(band.data() + k * Columns, band.data() + k * width, Columns);
      // Making a vector smaller never allocates, which keeps this function noexcept.
      band.resize(BandRows * Columns);
    }
  FColumns = Columns;
  FRows = Rows;
}

std::vector<TCellStates::TBand> TCellStates::FullBands() const {
  // One band per BandRows rows, rounded up, each as wide as the table and all zero.
  std::vector<TBand> bands((FRows + BandRows - 1) / BandRows);
  for (TBand& band : bands) band.resize(BandRows * FColumns);
  return bands;
}

void TCellStates::Fill(Byte Value) {
  // Runs are dropped with their memory, and a fill of 0 frees the bands too.
  std::vector<TTail>().swap(FTails);
  if (Value == 0) {
    std::vector<TBand>().swap(FBands);
    return;
  }
  // The full grid is built aside and swapped in, so a bad_alloc leaves the old states; rows of the
  // last band past FRows stay 0.
  std::vector<TBand> full = FullBands();
  for (std::size_t r = 0; r < FRows; ++r)
    std::fill_n(full[r / BandRows].begin() + static_cast<std::ptrdiff_t>(r % BandRows * FColumns),
                FColumns, Value);
  FBands.swap(full);
}

// The per-column and per-row arrays at a new size, built aside so that a failed allocation
// leaves the table whole.
struct TDataTable::TArrays {
  std::vector<TDTNameStr> ColName;
  std::vector<TDTNameStr> RowName;
  std::vector<Integer> RowAtt;
  std::vector<Integer> ColAtt;
  std::vector<TVTypeSpec> VType;
};

// ---- life cycle --------------------------------------------------------------------------

TDataTable::TDataTable(TComponent* AOwner) : TComponent(AOwner) {
  // The table starts as 1 × 1 with a zero value and default names; any failure on the way frees
  // the matrix made so far and raises ESDLDataTableError.
  TMatrix* mat = nullptr;
  try {
    mat = new TMatrix(nullptr);
    mat->Resize(1, 1);
    mat->Fill(0.0);
    TArrays arrays;
    PrepareArrays(1, 1, arrays);
    CommitArrays(arrays);
  } catch (const std::bad_alloc&) {
    delete mat;
    throw ESDLDataTableError(ComponentErrorMessage(this, "failed to initialize (out of memory)"));
  } catch (const ESDLError&) {
    delete mat;
    throw ESDLDataTableError(ComponentErrorMessage(this, "failed to initialize (out of memory)"));
  }
  // Only now does the table take the matrix as its own: FExtMatAssigned false tells the destructor
  // to delete it.
  NumericData = mat;
  FNrOfCols = 1;
  FNrOfRows = 1;
  FExtMatAssigned = false;
  BindData();
}

TDataTable::~TDataTable() {
  // A matrix handed in from outside belongs to someone else: it only loses the table's handlers,
  // so it can no longer call into the destroyed table.
  if (FExtMatAssigned)
    UnbindData(NumericData);
  else
    delete NumericData;
  NumericData = nullptr;
}

void TDataTable::BindData() {
  // Both handlers capture this, so a matrix that outlives the table must be unbound first, as the
  // destructor and AssignAnotherDataMatrix do.
  NumericData->OnChange = [this](TObject* Sender) { DataHasChanged(Sender); };
  NumericData->OnSortExchange = [this](TObject* Sender, Byte ExchgWhat, Integer index1,
                                       Integer index2, Integer first, Integer last) {
    ExchangeDuringSort(Sender, ExchgWhat, index1, index2, first, last);
  };
}

void TDataTable::UnbindData(TMatrix* Mat) {
  if (Mat == nullptr) return;
  Mat->OnChange = nullptr;
  Mat->OnSortExchange = nullptr;
}

void TDataTable::RaiseNoMemory() const {
  // Always throws; each path that ran out of memory ends here.
  throw ESDLDataTableError(ComponentErrorMessage(this, "not enough memory on heap"));
}

// ---- size --------------------------------------------------------------------------------

void TDataTable::PrepareArrays(Integer Nc, Integer Nr, TArrays& A) const {
  const std::size_t nc = static_cast<std::size_t>(Nc);
  const std::size_t nr = static_cast<std::size_t>(Nr);
  // Indices the table already has keep their names, attributes and types; new ones get defaults
  // numbered from 1, so growing 3 columns to 5 adds "C-4" and "C-5". The table is only read here,
  // so a failure changes nothing.
  A.ColName.reserve(nc);
  for (std::size_t k = 0; k < nc; ++k)
    A.ColName.push_back(k < FColName.size() ? FColName[k]
                                            : DefaultName("C-", static_cast<Integer>(k + 1)));
  A.RowName.reserve(nr);
  for (std::size_t k = 0; k < nr; ++k)
    A.RowName.push_back(k < FRowName.size() ? FRowName[k]
                                            : DefaultName("R-", static_cast<Integer>(k + 1)));
  A.RowAtt = FRowAtt;
  A.RowAtt.resize(nr, 0);
  A.ColAtt = FColAtt;
  A.ColAtt.resize(nc, 0);
  A.VType.reserve(nc);
  for (std::size_t k = 0; k < nc; ++k)
    A.VType.push_back(k < FVType.size() ? FVType[k] : TVTypeSpec());  // new: interval, no IDs
}

void TDataTable::CommitArrays(TArrays& A) noexcept {
  // Only swaps and the noexcept state resize follow: nothing here can fail, and the old arrays
  // leave with A.
  FCState.Resize(A.ColName.size(), A.RowName.size());
  FNumberCells.Resize(A.ColName.size(), A.RowName.size());
  FColName.swap(A.ColName);
  FRowName.swap(A.RowName);
  FRowAtt.swap(A.RowAtt);
  FColAtt.swap(A.ColAtt);
  FVType.swap(A.VType);
}

// An estimate of the bytes a table of that size keeps. With an 8-byte double and 1-byte Byte, 1000
// × 1000 cells take 1e6 × 10 bytes, plus the per-column and per-row parts.
long double TDataTable::StorageBytes(Integer NrCols, Integer NrRows) {
  // The value block keeps at least one column and one row.
  const long double nc = std::max<Integer>(NrCols, 1);
  const long double nr = std::max<Integer>(NrRows, 1);
  // A cell: its value, its state and whether it holds a number beside identifiers.
  return nc * nr * (sizeof(double) + 2 * sizeof(Byte)) +
         nc * (sizeof(TVTypeSpec) + sizeof(TDTNameStr) + sizeof(std::vector<Byte>) +
               sizeof(Integer)) +
         nr * (sizeof(TDTNameStr) + sizeof(Integer));
}

bool TDataTable::SizeFitsInMemory(Integer NrCols, Integer NrRows) {
  // Estimated in floating point: the products of two large sizes overflow 64 bits.
  const long double cells =
      static_cast<long double>(std::max<Integer>(NrCols, 1)) * std::max<Integer>(NrRows, 1);
  // More cells than a vector of doubles can ever hold are refused outright.
  if (cells > static_cast<long double>(std::vector<double>().max_size())) return false;
  const long double bytes = StorageBytes(NrCols, NrRows);
  // Small tables need no look at the system.
  constexpr long double SmallTable = 64.0L * 1024 * 1024;
  // Up to 64 MiB is accepted without asking; above that the estimate must fit what
  // ObtainableMemoryBytes reports.
  return bytes <= SmallTable || bytes <= static_cast<long double>(ObtainableMemoryBytes());
}

void TDataTable::Resize(Integer NrCols, Integer NrRows) {
  // Negative sizes count as 0; an unchanged size returns without firing OnResize.
  if (NrCols < 0) NrCols = 0;
  if (NrRows < 0) NrRows = 0;
  if (NrCols == FNrOfCols && NrRows == FNrOfRows) return;
  const Integer oldCols = FNrOfCols;
  const Integer oldRows = FNrOfRows;
  // A size that could never be held is refused before anything is allocated: filling the
  // per-column arrays of a huge table would get the process killed before the value block
  // is even asked for. A size inside the room made by Reserve was asked for then: a table
  // that grows a column at a time into it does not ask the system again for every column.
  const bool inRoom = NrCols <= FRoomCols && NrRows <= FRoomRows;
  if (!inRoom && !SizeFitsInMemory(NrCols, NrRows)) RaiseNoMemory();
  // Pure column growth or pure row growth appends in place; any shrink, or both counts changing,
  // rebuilds. 10 × 100 to 12 × 100 takes ResizeColumns, while 10 × 100 to 12 × 120 takes the
  // rebuild.
  if (NrRows == FNrOfRows && NrCols > FNrOfCols) {
    ResizeColumns(NrCols);
  } else if (NrCols == FNrOfCols && NrRows > FNrOfRows) {
    ResizeRows(NrRows);
  } else {
    TArrays arrays;
    try {
      PrepareArrays(NrCols, NrRows, arrays);
    } catch (const std::bad_alloc&) {
      RaiseNoMemory();
    } catch (const std::length_error&) {
      RaiseNoMemory();
    }
    // The values are resized only after the arrays exist; if that raises, the prepared arrays are
    // dropped and the table keeps its old names and counts.
    ResizeValues(NrCols, NrRows);
    CommitArrays(arrays);
  }
  FNrOfCols = NrCols;
  FNrOfRows = NrRows;
  // Fires after the counts are updated, with the old and the new sizes.
  if (OnResize) OnResize(this, oldCols, oldRows, NrCols, NrRows);
}

namespace {
// Room for at least n elements, growing by doubling, so that a table widened one column at a
// time moves its per-column arrays only now and then.
template <class V>
void GrowCapacity(V& v, std::size_t n) {
  // Example: capacity 10 asked for 11 reserves 20, while capacity 10 asked for 50 reserves 50; the
  // request is capped at max_size.
  if (v.capacity() >= n) return;
  v.reserve(std::min(std::max(n, 2 * v.capacity()), v.max_size()));
}
}  // namespace

// The CSV import widens the table one column per extra field of its widest line and, when
// watched, lengthens it by up to 1000 rows at a time. Rebuilding every per-column and per-row
// array for each step would make a wide or a long file quadratic, so new columns and rows are
// appended in place (a shrink rebuilds the arrays at their exact size instead). Everything
// that can fail (the new names, the room for them, the values) comes first; what follows only
// moves, so a failure leaves the table whole. The cell states take no memory for new cells.
void TDataTable::ResizeColumns(Integer NrCols) {
  // Called only when columns grow and the rows stay, so added is above 0.
  const std::size_t nc = static_cast<std::size_t>(NrCols);
  const std::size_t old = static_cast<std::size_t>(FNrOfCols);
  const std::size_t added = nc - old;
  std::vector<TDTNameStr> names;
  std::vector<TVTypeSpec> types;
  try {
    names.reserve(added);
    for (std::size_t k = 0; k < added; ++k)
      names.push_back(DefaultName("C-", static_cast<Integer>(old + k + 1)));
    types.resize(added);  // interval, no identifiers
    // With the capacity there beforehand, the insert and resize below cannot reallocate, so
    // nothing after ResizeValues can throw.
    GrowCapacity(FColName, nc);
    GrowCapacity(FColAtt, nc);
    GrowCapacity(FVType, nc);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
  // The values are the last step that can fail; the new names and types are still aside if it
  // does.
  ResizeValues(NrCols, FNrOfRows);
  FCState.Resize(nc, FCState.Rows());
  FNumberCells.Resize(nc, FNumberCells.Rows());
  FColName.insert(FColName.end(), std::make_move_iterator(names.begin()),
                  std::make_move_iterator(names.end()));
  FColAtt.resize(nc, 0);
  FVType.insert(FVType.end(), std::make_move_iterator(types.begin()),
                std::make_move_iterator(types.end()));
}

void TDataTable::ResizeRows(Integer NrRows) {
  const std::size_t nr = static_cast<std::size_t>(NrRows);
  const std::size_t old = static_cast<std::size_t>(FNrOfRows);
  // The names go straight to their place (a long table's names are most of its memory), and
  // are taken back when anything fails.
  try {
    GrowCapacity(FRowName, nr);
    GrowCapacity(FRowAtt, nr);
    // Each new row name is built in place; a failure truncates FRowName back to its old length,
    // dropping the names already added.
    for (std::size_t k = old; k < nr; ++k)
      FRowName.push_back(DefaultName("R-", static_cast<Integer>(k + 1)));
  } catch (const std::bad_alloc&) {
    FRowName.resize(old);
    RaiseNoMemory();
  } catch (const std::length_error&) {
    FRowName.resize(old);
    RaiseNoMemory();
  }
  // A failure of the values also takes the new names back, so names and rows stay in step.
  try {
    ResizeValues(FNrOfCols, NrRows);
  } catch (...) {
    FRowName.resize(old);
    throw;
  }
  FCState.Resize(FCState.size(), nr);
  FNumberCells.Resize(FNumberCells.size(), nr);
  // Within the capacity grown above, so nothing is allocated.
  FRowAtt.resize(nr, 0);
}

// Makes room ahead of a known size: the matrix and the per-column and per-row arrays get their
// capacity now, and a later Resize within NrCols × NrRows skips the memory check. Any failure
// raises the no-memory error before the room is recorded.
void TDataTable::Reserve(Integer NrCols, Integer NrRows) {
  if (!SizeFitsInMemory(NrCols, NrRows)) RaiseNoMemory();
  const std::size_t nc = static_cast<std::size_t>(std::max<Integer>(NrCols, 0));
  const std::size_t nr = static_cast<std::size_t>(std::max<Integer>(NrRows, 0));
  try {
    NumericData->Reserve(NrCols, NrRows);
    GrowCapacity(FColName, nc);
    GrowCapacity(FColAtt, nc);
    GrowCapacity(FVType, nc);
    GrowCapacity(FRowName, nr);
    GrowCapacity(FRowAtt, nr);
  } catch (const ESDLError&) {
    RaiseNoMemory();
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
  FRoomCols = NrCols;
  FRoomRows = NrRows;
}

// Gives the table the new size with everything fresh except column 1 and row 1, which keep their
// names, attributes and type, and cell (1, 1), which keeps its value and state. All other names
// become defaults, attributes 0, types default and cell states 0.
void TDataTable::ResizeAfresh(Integer NrCols, Integer NrRows) {
  if (NrCols < 1 || NrRows < 1 || FNrOfCols < 1 || FNrOfRows < 1) {
    // A size below 1 on either side goes through 1 × 1 and then Resize.
    Resize(1, 1);
    Resize(NrCols, NrRows);
    return;
  }
  const Integer oldCols = FNrOfCols;
  const Integer oldRows = FNrOfRows;
  const std::size_t nc = static_cast<std::size_t>(NrCols);
  const std::size_t nr = static_cast<std::size_t>(NrRows);
  const bool inRoom = NrCols <= FRoomCols && NrRows <= FRoomRows;
  // What can fail comes first: the room of the arrays, then the values (cleared first, so
  // that the new block copies nothing; the first cell's value is put back).
  try {
    if (!inRoom && !SizeFitsInMemory(NrCols, NrRows)) RaiseNoMemory();
    GrowCapacity(FColName, nc);
    GrowCapacity(FColAtt, nc);
    GrowCapacity(FVType, nc);
    GrowCapacity(FRowName, nr);
    GrowCapacity(FRowAtt, nr);
    const double first = NumericData->GetVal(1, 1);
    TNotifyEvent bound = std::move(NumericData->OnChange);
    NumericData->OnChange = nullptr;
    // OnChange is held aside for the clearing and put back before ResizeValues, so the clearing
    // raises no change event.
    NumericData->Fill(0.0);
    NumericData->ColumnPtr(1)[0] = first;
    NumericData->OnChange = std::move(bound);
    ResizeValues(NrCols, NrRows);
  } catch (const std::bad_alloc&) {
    // Any failure ends in a 1 × 1 table keeping column 1, row 1 and cell (1, 1) before the error
    // goes on.
    Resize(1, 1);
    RaiseNoMemory();
  } catch (const std::length_error&) {
    Resize(1, 1);
    RaiseNoMemory();
  } catch (...) {
    Resize(1, 1);
    throw;
  }
  // Only moves from here on: the names are short enough to need no memory of their own.
  auto renew = [](std::vector<TDTNameStr>& Names, std::size_t n, const char* Prefix) {
    const std::size_t kept = std::min(Names.size(), n);
    // Example: 3 names renewed for 5 keep the first, rename the second and third "C-2" and "C-3",
    // then add "C-4" and "C-5".
    for (std::size_t k = 1; k < kept; ++k)
      Names[k] = DefaultName(Prefix, static_cast<Integer>(k + 1));
    Names.resize(kept);
    while (Names.size() < n)
      Names.push_back(DefaultName(Prefix, static_cast<Integer>(Names.size() + 1)));
  };
  renew(FColName, nc, "C-");
  renew(FRowName, nr, "R-");
  auto zeroBeyondFirst = [](std::vector<Integer>& A, std::size_t n) {
    // A.begin() + 1 needs one element, which the checks at the top ensure: both counts are at
    // least 1 here.
    std::fill(A.begin() + 1, A.end(), 0);
    A.resize(n, 0);
  };
  zeroBeyondFirst(FColAtt, nc);
  zeroBeyondFirst(FRowAtt, nr);
  for (std::size_t k = 1; k < FVType.size(); ++k) FVType[k] = TVTypeSpec();
  FVType.resize(nc);
  for (TCellStates* states : {&FCState, &FNumberCells}) {
    // Cutting to 1 × 1 drops every state and run except those on cell (1, 1); growing back leaves
    // the new cells at 0.
    states->Resize(1, 1);
    states->Resize(nc, nr);
  }
  FNrOfCols = NrCols;
  FNrOfRows = NrRows;
  if (OnResize) OnResize(this, oldCols, oldRows, NrCols, NrRows);
}

// Resizes NumericData without its resize looking like a change of values.
void TDataTable::ResizeValues(Integer NrCols, Integer NrRows) {
  // Held aside only while the matrix resizes and put back on both paths; an ESDLError from the
  // matrix becomes the table's no-memory error.
  TNotifyEvent bound = std::move(NumericData->OnChange);
  NumericData->OnChange = nullptr;
  try {
    NumericData->Resize(NrCols, NrRows);
  } catch (const ESDLError&) {
    NumericData->OnChange = std::move(bound);
    RaiseNoMemory();
  }
  NumericData->OnChange = std::move(bound);
}

void TDataTable::SetNrCols(Integer Nc) {
  if (Nc < 0) Nc = 0;
  if (Nc == FNrOfCols) return;
  Resize(Nc, FNrOfRows);
}

void TDataTable::SetNrRows(Integer Nr) {
  if (Nr < 0) Nr = 0;
  if (Nr == FNrOfRows) return;
  Resize(FNrOfCols, Nr);
}

void TDataTable::Clear() {
  // Keeps the size but resets every name, attribute, type and cell state, the comment and the
  // values, then fires the names, attributes, cell-state and setup events in that order.
  for (Integer c = 0; c < FNrOfCols; ++c) {
    FColName[static_cast<std::size_t>(c)] = DefaultName("C-", c + 1);
    FColAtt[static_cast<std::size_t>(c)] = 0;
    FVType[static_cast<std::size_t>(c)] = TVTypeSpec();
  }
  FCState.Fill(0);
  FNumberCells.Fill(0);
  for (Integer r = 0; r < FNrOfRows; ++r) {
    FRowName[static_cast<std::size_t>(r)] = DefaultName("R-", r + 1);
    FRowAtt[static_cast<std::size_t>(r)] = 0;
  }
  FComment.clear();
  NumericData->Fill(0.0);
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  ChangedSetup();
}

void TDataTable::AssignAnotherDataMatrix(TMatrix* NewDMat) {
  // Handing in the table's own matrix would release the very matrix it is to use.
  if (NewDMat == nullptr || NewDMat == NumericData) return;
  const Integer oldCols = FNrOfCols;
  const Integer oldRows = FNrOfRows;
  // OnChange and OnChangeSetup are held aside so that the switch and the resize raise neither;
  // both are put back on success and on failure.
  TNotifyEvent keptChange = std::move(OnChange);
  TNotifyEvent keptSetup = std::move(OnChangeSetup);
  OnChange = nullptr;
  OnChangeSetup = nullptr;
  // The new matrix comes in before the table takes its size, so that the departing matrix is
  // never resized: when it is external it belongs to someone else and only loses our handlers.
  TMatrix* departing = NumericData;
  const bool departingExternal = FExtMatAssigned;
  // From here on the table uses NewDMat and never deletes it: FExtMatAssigned true makes the
  // destructor only unbind it.
  NumericData = NewDMat;
  FExtMatAssigned = true;
  BindData();
  if (departingExternal)
    UnbindData(departing);
  else
    delete departing;
  try {
    // The table takes the new matrix's size; the names and types of the columns it keeps stay as
    // they were.
    Resize(NewDMat->NrOfColumns(), NewDMat->NrOfRows());
  } catch (...) {
    OnChange = std::move(keptChange);
    OnChangeSetup = std::move(keptSetup);
    throw;
  }
  // Every column reads as interval scale afterwards; its identifiers stay.
  for (auto& v : FVType) v.MScaleType = stInterval;
  if (OnResize) OnResize(this, oldCols, oldRows, FNrOfCols, FNrOfRows);
  OnChange = std::move(keptChange);
  OnChangeSetup = std::move(keptSetup);
  // Each kind of change is reported once, after the handlers are back.
  ChangedData();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
}

void TDataTable::MakeValidColRange(Integer& Low, Integer& High) const {
  // 0 and 0 stand for the whole range; otherwise both ends are clamped to 1..FNrOfCols and put in
  // order, so 7 and 3 of 5 columns give 3 and 5. With no columns the result is 1, 0 or 0, 0, so
  // callers start at max(Low, 1) to stay off column 0.
  if (Low == 0 && High == 0) {
    Low = 1;
    High = FNrOfCols;
    return;
  }
  if (Low < 1) Low = 1;
  if (Low > FNrOfCols) Low = FNrOfCols;
  if (High < 1) High = 1;
  if (High > FNrOfCols) High = FNrOfCols;
  if (High < Low) std::swap(Low, High);
}

void TDataTable::MakeValidRowRange(Integer& Low, Integer& High) const {
  if (Low == 0 && High == 0) {
    Low = 1;
    High = FNrOfRows;
    return;
  }
  if (Low < 1) Low = 1;
  if (Low > FNrOfRows) Low = FNrOfRows;
  if (High < 1) High = 1;
  if (High > FNrOfRows) High = FNrOfRows;
  if (High < Low) std::swap(Low, High);
}

// ---- cells -------------------------------------------------------------------------------

double TDataTable::GetElem(Integer ACol, Integer ARow) const {
  if (!InsideCell(ACol, ARow)) return 0.0;
  const double v = NumericData->GetVal(ACol, ARow);
  // A categorical cell not marked as a number holds an identifier's ordinal and is read as the
  // nearest integer: 2.5 gives 2, 3.5 gives 4.
  if (IsCategorial(FVType[static_cast<std::size_t>(ACol - 1)].MScaleType) &&
      !HoldsNumber(ACol, ARow))
    return std::nearbyint(v);  // halves to the even neighbour
  return v;
}

bool TDataTable::HoldsNumber(Integer ACol, Integer ARow) const {
  // Outside the table no cell holds a number; the flag tells a literal number in a categorical
  // column from an identifier's ordinal.
  return InsideCell(ACol, ARow) && FNumberCells.Get(static_cast<std::size_t>(ACol - 1),
                                                    static_cast<std::size_t>(ARow - 1)) != 0;
}

void TDataTable::SetHoldsNumber(Integer ACol, Integer ARow, bool Number) {
  if (!InsideCell(ACol, ARow)) return;
  try {
    // No change event is fired.
    FNumberCells.Set(static_cast<std::size_t>(ACol - 1), static_cast<std::size_t>(ARow - 1),
                     Number ? 1 : 0);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
}

void TDataTable::SetElem(Integer ACol, Integer ARow, double Value) {
  if (!InsideCell(ACol, ARow)) return;
  NumericData->SetVal(ACol, ARow, Value);
  ChangedData();
}

TNominalIDStr TDataTable::GetElemNominal(Integer ACol, Integer ARow) const {
  if (!InsideCell(ACol, ARow)) return TNominalIDStr();
  const TVTypeSpec& spec = FVType[static_cast<std::size_t>(ACol - 1)];
  if (!IsCategorial(spec.MScaleType)) return TNominalIDStr();
  // Three readings: a number stored in a categorical cell shows as its round-trip text; an ordinal
  // 1..MaxNominalIDs names its identifier slot, which may be empty; any other value shows as its
  // integer digits, or through FloatToStr where it is not finite or lies beyond ±9.2e18, which
  // keeps the Int64 cast in range.
  if (HoldsNumber(ACol, ARow))
    return utf8::CutBytes(RoundTripFloatText(NumericData->GetVal(ACol, ARow)), MaxNominalIDLength);
  const double k = std::nearbyint(NumericData->GetVal(ACol, ARow));
  if (k >= 1 && k <= MaxNominalIDs) return spec.IDs[static_cast<std::size_t>(k) - 1];
  String text;
  if (std::isfinite(k) && std::fabs(k) < 9.2e18)
    text = IntToStr(static_cast<Int64>(k));
  else
    text = FloatToStr(k);
  return utf8::CutBytes(text, MaxNominalIDLength);
}

void TDataTable::SetElemNominal(Integer ACol, Integer ARow, const TNominalIDStr& Value) {
  if (!InsideCell(ACol, ARow)) return;
  // Matched ignoring ASCII case; a new identifier takes the first free slot, and a full list
  // raises ESDLDataTableError with the cell unchanged.
  Integer k = OrdinalOfNominalID(ACol, Value, true);
  if (k == 0) {
    TVTypeSpec& spec = FVType[static_cast<std::size_t>(ACol - 1)];
    const std::size_t free = spec.IDs.FirstFree(MaxNominalIDs);
    if (free >= static_cast<std::size_t>(MaxNominalIDs))
      throw ESDLDataTableError(
          ComponentErrorMessage(this, "number of available nominal values exceeded"));
    k = static_cast<Integer>(free + 1);
    spec.IDs.Set(free, utf8::CutBytes(Value, MaxNominalIDLength));
  }
  // The cell now holds the ordinal and no number flag; no change event is fired.
  SetHoldsNumber(ACol, ARow, false);
  NumericData->SetVal(ACol, ARow, k);
}

Byte TDataTable::GetCellState(Integer ACol, Integer ARow) const {
  if (!InsideCell(ACol, ARow)) return 0;
  return FCState.Get(static_cast<std::size_t>(ACol - 1), static_cast<std::size_t>(ARow - 1));
}

void TDataTable::SetCellState(Integer ACol, Integer ARow, Byte Value) {
  if (!InsideCell(ACol, ARow)) return;
  const std::size_t c = static_cast<std::size_t>(ACol - 1), r = static_cast<std::size_t>(ARow - 1);
  // An unchanged state neither allocates nor fires ChangedCellStates.
  if (FCState.Get(c, r) == Value) return;
  try {
    FCState.Set(c, r, Value);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  ChangedCellStates();
}

bool TDataTable::GetIsNumber(Integer ACol, Integer ARow) const {
  // A cell counts as a number unless it is marked not-a-number or empty; outside the table the
  // state is 0, so such a cell counts as a number too.
  return (GetCellState(ACol, ARow) & (csNoNumber | csEmpty)) == 0;
}

bool TDataTable::GetIsEmpty(Integer ACol, Integer ARow) const {
  return (GetCellState(ACol, ARow) & csEmpty) != 0;
}

bool TDataTable::GetIsImputed(Integer ACol, Integer ARow) const {
  return (GetCellState(ACol, ARow) & csImputed) != 0;
}

void TDataTable::SetIsEmpty(Integer ACol, Integer ARow, bool Value) {
  if (!InsideCell(ACol, ARow)) return;
  const Byte st = GetCellState(ACol, ARow);
  // ChangedCellStates fires only when the bit changes; ChangedData fires in any case inside the
  // table.
  SetCellState(ACol, ARow,
               Value ? static_cast<Byte>(st | csEmpty) : static_cast<Byte>(st & ~csEmpty));
  ChangedData();
}

void TDataTable::SetIsImputed(Integer ACol, Integer ARow, bool Value) {
  if (!InsideCell(ACol, ARow)) return;
  const Byte st = GetCellState(ACol, ARow);
  SetCellState(ACol, ARow,
               Value ? static_cast<Byte>(st | csImputed) : static_cast<Byte>(st & ~csImputed));
  ChangedData();
}

// ---- names -------------------------------------------------------------------------------

TDTNameStr TDataTable::GetColName(Integer ColNr) const {
  return InsideCol(ColNr) ? FColName[static_cast<std::size_t>(ColNr - 1)] : TDTNameStr();
}

void TDataTable::SetColName(Integer ColNr, const TDTNameStr& HLine) {
  if (!InsideCol(ColNr)) return;
  // Cut to MaxDTNameLength bytes, never inside a UTF-8 character.
  FColName[static_cast<std::size_t>(ColNr - 1)] = utf8::CutBytes(HLine, MaxDTNameLength);
  ChangedNames();
}

TDTNameStr TDataTable::GetRowName(Integer RowNr) const {
  return InsideRow(RowNr) ? FRowName[static_cast<std::size_t>(RowNr - 1)] : TDTNameStr();
}

void TDataTable::SetRowName(Integer RowNr, const TDTNameStr& HLine) {
  if (!InsideRow(RowNr)) return;
  FRowName[static_cast<std::size_t>(RowNr - 1)] = utf8::CutBytes(HLine, MaxDTNameLength);
  ChangedNames();
}

Integer TDataTable::MaxColNameLength() const {
  std::size_t m = 0;
  // Lengths are in bytes, not characters.
  for (const auto& n : FColName) m = std::max(m, n.size());
  return static_cast<Integer>(m);
}

Integer TDataTable::MaxRowNameLength() const {
  std::size_t m = 0;
  for (const auto& n : FRowName) m = std::max(m, n.size());
  return static_cast<Integer>(m);
}

Integer TDataTable::FindColIndex(const TDTNameStr& ColID) const {
  // Matches ignore leading and trailing blanks and a-z case; the first match wins, and 0 means
  // none. Each stored name is keyed anew on every call.
  const String key = NameKey(ColID);
  for (std::size_t c = 0; c < FColName.size(); ++c)
    if (NameKey(FColName[c]) == key) return static_cast<Integer>(c + 1);
  return 0;
}

Integer TDataTable::FindRowIndex(const TDTNameStr& RowID) const {
  const String key = NameKey(RowID);
  for (std::size_t r = 0; r < FRowName.size(); ++r)
    if (NameKey(FRowName[r]) == key) return static_cast<Integer>(r + 1);
  return 0;
}

// ---- attributes --------------------------------------------------------------------------

Integer TDataTable::GetRowAttrib(Integer RowNr) const {
  return InsideRow(RowNr) ? FRowAtt[static_cast<std::size_t>(RowNr - 1)] : 0;
}

void TDataTable::SetRowAttrib(Integer RowNr, Integer Attrib) {
  if (!InsideRow(RowNr)) return;
  FRowAtt[static_cast<std::size_t>(RowNr - 1)] = Attrib;
  ChangedAttrib();
}

Integer TDataTable::GetColAttrib(Integer ColNr) const {
  return InsideCol(ColNr) ? FColAtt[static_cast<std::size_t>(ColNr - 1)] : 0;
}

void TDataTable::SetColAttrib(Integer ColNr, Integer Attrib) {
  if (!InsideCol(ColNr)) return;
  FColAtt[static_cast<std::size_t>(ColNr - 1)] = Attrib;
  ChangedAttrib();
}

namespace {
inline Integer Masked(Integer Old, Integer Attrib, Cardinal Mask) {
  // Bits in Mask come from Attrib and the rest stay: Old 1100, Attrib 0011 and Mask 0110 give
  // 1010.
  const Cardinal v = (static_cast<Cardinal>(Old) & ~Mask) | (static_cast<Cardinal>(Attrib) & Mask);
  return static_cast<Integer>(v);
}
}  // namespace

void TDataTable::SetRowAttributes(Integer Attrib) {
  std::fill(FRowAtt.begin(), FRowAtt.end(), Attrib);
  ChangedAttrib();
}

void TDataTable::SetRowAttributes(Integer Attrib, Cardinal Mask) {
  for (auto& a : FRowAtt) a = Masked(a, Attrib, Mask);
  ChangedAttrib();
}

void TDataTable::SetColAttributes(Integer Attrib) {
  std::fill(FColAtt.begin(), FColAtt.end(), Attrib);
  ChangedAttrib();
}

void TDataTable::SetColAttributes(Integer Attrib, Cardinal Mask) {
  for (auto& a : FColAtt) a = Masked(a, Attrib, Mask);
  ChangedAttrib();
}

// ---- scales and identifiers --------------------------------------------------------------

TMScaleType TDataTable::GetMScaleType(Integer ColNr) const {
  // Outside the table the answer is stUnknown.
  return InsideCol(ColNr) ? FVType[static_cast<std::size_t>(ColNr - 1)].MScaleType : stUnknown;
}

void TDataTable::SetMScaleType(Integer ColNr, TMScaleType AScaleType) {
  if (!InsideCol(ColNr)) return;
  FVType[static_cast<std::size_t>(ColNr - 1)].MScaleType = AScaleType;
  ChangedSetup();
}

Integer TDataTable::OrdinalOfNominalID(Integer Col, const TNominalIDStr& ID,
                                       bool IgnoreCase) const {
  if (!InsideCol(Col)) return 0;
  const TVTypeSpec& spec = FVType[static_cast<std::size_t>(Col - 1)];
  if (!IsCategorial(spec.MScaleType)) return 0;
  // The key is cut as stored identifiers are and folded once, so EqualsFoldedKey folds only each
  // slot. An empty key or a non-categorical column gives 0.
  String key = utf8::CutBytes(ID, MaxNominalIDLength);
  if (key.empty()) return 0;
  if (IgnoreCase)
    for (auto& ch : key) ch = LowerCaseChar(ch);
  const std::size_t i = spec.IDs.FirstHeld([&](const TNominalIDStr& Slot) {
    return IgnoreCase ? EqualsFoldedKey(Slot, key) : Slot == key;
  });
  // FirstHeld answers MaxNominalIDs or more when no slot matches.
  return i < static_cast<std::size_t>(MaxNominalIDs) ? static_cast<Integer>(i + 1) : 0;
}

Integer TDataTable::AddNominalID(Integer Col, const TNominalIDStr& MScaleID) {
  if (!InsideCol(Col)) return 0;
  const String id = utf8::CutBytes(MScaleID, MaxNominalIDLength);
  // An identifier already there, in any ASCII case, returns its ordinal and changes nothing.
  const Integer k = OrdinalOfNominalID(Col, id, true);
  if (k >= 1) return k;
  TVTypeSpec& spec = FVType[static_cast<std::size_t>(Col - 1)];
  const std::size_t free = spec.IDs.FirstFree(MaxNominalIDs);
  if (free < static_cast<std::size_t>(MaxNominalIDs)) {
    // Adding an identifier makes the column nominal, whatever its scale was.
    spec.MScaleType = stNominal;
    spec.IDs.Set(free, id);
    ChangedSetup();
    return static_cast<Integer>(free + 1);
  }
  // Every slot taken: the CSV import meets this with every name of the catalogue after the
  // first ones and has to go on, so no exception and nothing changes.
  return 0;
}

void TDataTable::ClearNominalIDs(Integer Col) {
  if (!InsideCol(Col)) return;
  FVType[static_cast<std::size_t>(Col - 1)].IDs.Clear();
  ChangedSetup();
}

TNominalIDStr TDataTable::GetNominalID(Integer ColIx, Integer OrdVal) const {
  if (!InsideCol(ColIx) || OrdVal < 1 || OrdVal > MaxNominalIDs) return TNominalIDStr();
  const TVTypeSpec& spec = FVType[static_cast<std::size_t>(ColIx - 1)];
  if (!IsCategorial(spec.MScaleType)) return TNominalIDStr();
  return spec.IDs[static_cast<std::size_t>(OrdVal - 1)];
}

void TDataTable::SetNominalID(Integer ColIx, Integer OrdVal, const TNominalIDStr& MScaleID) {
  if (!InsideCol(ColIx) || OrdVal < 1 || OrdVal > MaxNominalIDs) return;
  TVTypeSpec& spec = FVType[static_cast<std::size_t>(ColIx - 1)];
  // An empty identifier clears the slot on any scale; a nonempty one is stored only on a
  // categorical column. ChangedSetup fires in both cases, even when nothing was stored.
  if (MScaleID.empty())
    spec.IDs.Set(static_cast<std::size_t>(OrdVal - 1), TNominalIDStr());
  else if (IsCategorial(spec.MScaleType))
    spec.IDs.Set(static_cast<std::size_t>(OrdVal - 1),
                 utf8::CutBytes(MScaleID, MaxNominalIDLength));
  ChangedSetup();
}

TIntArray TDataTable::ListOfCategorialVars() const {
  TIntArray list;
  for (std::size_t c = 0; c < FVType.size(); ++c)
    if (IsCategorial(FVType[c].MScaleType)) list.push_back(static_cast<Integer>(c + 1));
  return list;
}

TMScaleType TDataTable::FindHighestMLevel(Integer FirstCol, Integer LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  // Starts from stNominal, so the result is at least that even for an empty range; the scale types
  // compare by their order.
  TMScaleType level = stNominal;
  for (Integer c = std::max<Integer>(FirstCol, 1); c <= LastCol; ++c)
    level = std::max(level, FVType[static_cast<std::size_t>(c - 1)].MScaleType);
  return level;
}

TMScaleType TDataTable::FindLowestMLevel(Integer FirstCol, Integer LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  // Starts from stRatio, so the result is at most that even for an empty range.
  TMScaleType level = stRatio;
  for (Integer c = std::max<Integer>(FirstCol, 1); c <= LastCol; ++c)
    level = std::min(level, FVType[static_cast<std::size_t>(c - 1)].MScaleType);
  return level;
}

void TDataTable::SetFComment(const String& Text) {
  FComment = RemoveControlChars(Text);
  ChangedSetup();
}

// ---- events ------------------------------------------------------------------------------

void TDataTable::ChangedData() {
  if (OnChange) OnChange(this);
}
void TDataTable::ChangedSetup() {
  if (OnChangeSetup) OnChangeSetup(this);
}
void TDataTable::ChangedNames() {
  if (OnChangeNames) OnChangeNames(this);
}
void TDataTable::ChangedAttrib() {
  if (OnChangeAttrib) OnChangeAttrib(this);
}
void TDataTable::ChangedCellStates() {
  if (OnChangeCellState) OnChangeCellState(this);
}

void TDataTable::DataHasChanged(TObject*) { ChangedData(); }

void TDataTable::PercDone(TObject*, Integer Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

void TDataTable::ExchangeDuringSort(TObject*, Byte ExchgWhat, Integer index1, Integer index2,
                                    Integer first, Integer last) {
  // ExchgWhat 1 exchanges columns index1 and index2; anything else exchanges rows. Names,
  // attributes and types go along only when FSortIncludeHd is set, and cell states move for the
  // cells between first and last, clamped to the table.
  if (ExchgWhat == 1) {
    if (!InsideCol(index1) || !InsideCol(index2)) return;
    const std::size_t a = static_cast<std::size_t>(index1 - 1);
    const std::size_t b = static_cast<std::size_t>(index2 - 1);
    if (FSortIncludeHd) {
      std::swap(FColAtt[a], FColAtt[b]);
      std::swap(FVType[a], FVType[b]);
      std::swap(FColName[a], FColName[b]);
    }
    for (Integer r = std::max<Integer>(first, 1); r <= std::min(last, FNrOfRows); ++r)
      ExchangeCellStates(a, static_cast<std::size_t>(r - 1), b, static_cast<std::size_t>(r - 1));
  } else {
    if (!InsideRow(index1) || !InsideRow(index2)) return;
    const std::size_t a = static_cast<std::size_t>(index1 - 1);
    const std::size_t b = static_cast<std::size_t>(index2 - 1);
    if (FSortIncludeHd) {
      std::swap(FRowAtt[a], FRowAtt[b]);
      std::swap(FRowName[a], FRowName[b]);
    }
    for (Integer c = std::max<Integer>(first, 1); c <= std::min(last, FNrOfCols); ++c)
      ExchangeCellStates(static_cast<std::size_t>(c - 1), a, static_cast<std::size_t>(c - 1), b);
  }
  // Passed on to the table's own listeners after the table's data have moved.
  if (OnSortExchange) OnSortExchange(this, ExchgWhat, index1, index2, first, last);
}

// ---- bulk cell states --------------------------------------------------------------------

namespace {
// Exchanges two cells of the states; std::bad_alloc with nothing changed.
void ExchangeStateCells(TCellStates& S, std::size_t c1, std::size_t r1, std::size_t c2,
                        std::size_t r2) {
  // Equal states need no change, so nothing is allocated.
  const Byte a = S.Get(c1, r1), b = S.Get(c2, r2);
  if (a == b) return;
  try {
    S.Set(c1, r1, b);
    S.Set(c2, r2, a);
  } catch (const std::bad_alloc&) {
    S.Set(c1, r1, a);  // its band holds a state already: nothing to allocate
    throw;
  }
}
}  // namespace

// Cell states and number flags move together: either both grids swap the two cells or, when memory
// runs out, neither does.
void TDataTable::ExchangeCellStates(std::size_t c1, std::size_t r1, std::size_t c2,
                                    std::size_t r2) {
  try {
    ExchangeStateCells(FCState, c1, r1, c2, r2);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  try {
    ExchangeStateCells(FNumberCells, c1, r1, c2, r2);
  } catch (const std::bad_alloc&) {
    ExchangeStateCells(FCState, c1, r1, c2, r2);  // back: both bands are there now
    RaiseNoMemory();
  }
}

void TDataTable::SetAllCellStates(Byte State) {
  try {
    // Fill builds the full grid aside, so a failure leaves the states as they were.
    FCState.Fill(State);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  ChangedCellStates();
}

void TDataTable::UnmarkAllCells() {
  FCState.Transform([](Byte st) { return static_cast<Byte>(st & ~(csMarkA | csMarkB)); });
  ChangedCellStates();
}

void TDataTable::InvertCellStates(Byte StateMask) {
  try {
    FCState.Transform([StateMask](Byte st) { return static_cast<Byte>(st ^ StateMask); });
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  ChangedCellStates();
}

void TDataTable::ExchangeMarkings() {
  FCState.Transform([](Byte st) {
    const Byte a = static_cast<Byte>(st & csMarkA);
    const Byte b = static_cast<Byte>(st & csMarkB);
    // Swaps the two marks by shifting: A's bit moves up one and B's moves down one, which takes
    // csMarkB to be the bit just above csMarkA.
    return static_cast<Byte>((st & ~(csMarkA | csMarkB)) | (a << 1) | (b >> 1));
  });
  ChangedCellStates();
}

bool TDataTable::IfRowHasCellState(Integer Row, Byte State) const {
  return CountMarkedCellsInRow(Row, State) > 0;
}

bool TDataTable::IfColHasCellState(Integer Col, Byte State) const {
  return CountMarkedCellsInColumn(Col, State) > 0;
}

Integer TDataTable::CountMarkedCellsInRow(Integer Row, Byte StateMask) const {
  if (!InsideRow(Row)) return 0;
  Integer n = 0;
  // Counts cells with any bit of StateMask set, not only those with all of them.
  for (std::size_t c = 0; c < FCState.size(); ++c)
    if ((FCState.Get(c, static_cast<std::size_t>(Row - 1)) & StateMask) != 0) ++n;
  return n;
}

Integer TDataTable::CountMarkedCellsInColumn(Integer Col, Byte StateMask) const {
  if (!InsideCol(Col)) return 0;
  Integer n = 0;
  for (std::size_t r = 0; r < FCState.Rows(); ++r)
    if ((FCState.Get(static_cast<std::size_t>(Col - 1), r) & StateMask) != 0) ++n;
  return n;
}

Integer TDataTable::FillMarkedCells(double Value, Byte StateMask) {
  // Written straight into the storage: one OnChange for the lot, not one per cell.
  const Integer cols = std::min(FNrOfCols, NumericData->NrOfColumns());
  const Integer rows = std::min(FNrOfRows, NumericData->NrOfRows());
  Integer n = 0;
  for (Integer c = 1; c <= cols; ++c) {
    double* values = NumericData->ColumnPtr(c);
    for (Integer r = 1; r <= rows; ++r) {
      if ((GetCellState(c, r) & StateMask) != 0) {
        values[r - 1] = Value;
        ++n;
      }
    }
  }
  // One ChangedData when at least one cell was filled; the count is returned either way.
  if (n > 0) ChangedData();
  return n;
}

// ---- fingerprints ------------------------------------------------------------------------

String TDataTable::CRCofNamesAndAttributes() const {
  // Items enter in a fixed order: the comment, column names, column attributes, row names, row
  // attributes, scale types, then every identifier slot of every column, empty ones included.
  // Attributes and scale types give only their low byte, and a column's or row's number chooses
  // its lane, so the attribute of column 9 goes to lane 1.
  TLaneCRC crc;
  // The comment enters by the low bytes of its UTF-16 code units.
  const std::u16string units = utf8::ToUtf16(FComment);
  for (std::size_t k = 0; k < units.size(); ++k)
    crc.Feed(static_cast<Integer>(k + 1), static_cast<Byte>(units[k] & 0xFF));
  for (const auto& n : FColName) crc.FeedText(n);
  for (std::size_t c = 0; c < FColAtt.size(); ++c)
    crc.Feed(static_cast<Integer>(c + 1), static_cast<Byte>(FColAtt[c] & 0xFF));
  for (const auto& n : FRowName) crc.FeedText(n);
  for (std::size_t r = 0; r < FRowAtt.size(); ++r)
    crc.Feed(static_cast<Integer>(r + 1), static_cast<Byte>(FRowAtt[r] & 0xFF));
  for (std::size_t c = 0; c < FVType.size(); ++c)
    crc.Feed(static_cast<Integer>(c + 1), static_cast<Byte>(FVType[c].MScaleType));
  for (const auto& spec : FVType)
    for (std::size_t k = 0; k < MaxNominalIDs; ++k) crc.FeedText(spec.IDs[k]);
  return crc.Result();
}

String TDataTable::CRCofCellStates() const {
  TLaneCRC crc;
  // Every cell enters, column by column, with the row number choosing the lane.
  for (std::size_t c = 0; c < FCState.size(); ++c)
    for (std::size_t r = 0; r < FCState.Rows(); ++r)
      crc.Feed(static_cast<Integer>(r + 1), FCState.Get(c, r));
  return crc.Result();
}

// ---- window descriptions -----------------------------------------------------------------

bool TDataTable::SetDescribedProperty(const String& Prop, const TPropValue& Value) {
  // Only these three properties are set here; any other goes to TComponent.
  if (Prop == "NrOfColumns") {
    SetNrCols(static_cast<Integer>(Value.AsInteger()));
    return true;
  }
  if (Prop == "NrOfRows") {
    SetNrRows(static_cast<Integer>(Value.AsInteger()));
    return true;
  }
  if (Prop == "Comment") {
    SetFComment(Value.AsString());
    return true;
  }
  return TComponent::SetDescribedProperty(Prop, Value);
}

bool TDataTable::SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) {
  TNotifyEvent* target = nullptr;
  if (Event == "OnChange")
    target = &OnChange;
  else if (Event == "OnChangeSetup")
    target = &OnChangeSetup;
  else if (Event == "OnChangeNames")
    target = &OnChangeNames;
  else if (Event == "OnChangeCellState")
    target = &OnChangeCellState;
  else if (Event == "OnChangeAttrib")
    target = &OnChangeAttrib;
  // A known event with a root is bound to the handler that Root finds by name; without a root, or
  // for another event, TComponent decides.
  if (target != nullptr && Root != nullptr) {
    *target = Root->FindNotifyHandler(Handler);
    return true;
  }
  return TComponent::SetDescribedEvent(Event, Handler, Root);
}

// ---- class registry ----------------------------------------------------------------------

void RegisterNumericsClasses() {
  // Registers a factory per class name, each making a component with its argument as owner.
  RegisterComponentClass("TMatrix", [](TComponent* o) -> TComponent* { return new TMatrix(o); });
  RegisterComponentClass("TDataTable",
                         [](TComponent* o) -> TComponent* { return new TDataTable(o); });
}

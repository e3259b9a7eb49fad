#pragma once
// TDataTable: the library's table of measured data. Every cell holds a double (kept in the
// public matrix NumericData) and a state byte; every column and row has a name and an integer
// attribute; every column has a measurement scale and up to 150 nominal identifiers.
// The program fills its catalogue table DB_Base with ImportFromCSV and reads the numbers
// back through NumericData.
//
// Indexes are 1-based, column first. Accessors ignore (setters) or answer 0, empty or false
// (getters) for an index outside the table.

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "DOV_matrix.h"
#include "DOV_vector.h"
#include "DOV_sdlbase.h"
#include "System.h"
#include "ZeroedArray.h"

// Measurement scale of a column. Only interval and ratio columns count as numeric for the
// statistics; only nominal and ordinal columns own identifiers.
enum TMScaleType : Byte { stUnknown, stNominal, stOrdinal, stInterval, stRatio };
inline constexpr const char* MScaleTypeNames[5] = {"Unknown", "Nominal", "Ordinal", "Interval",
                                                   "Ratio"};

// Names are short strings of at most 50 bytes, nominal identifiers of at most 10; longer
// texts are cut when stored.
using TDTNameStr = String;
using TNominalIDStr = String;
inline constexpr int MaxDTNameLength = 50;
inline constexpr int MaxNominalIDLength = 10;
inline constexpr int MaxNominalIDs = 150;

// The identifier slots of one column: IDs[k - 1] is the identifier of ordinal k (k up to
// MaxNominalIDs), and a slot is free while it is empty. Only the slots that hold an identifier
// take memory (kept in the order of their numbers), whatever their numbers: the columns of a
// wide table that hold numbers cost next to nothing, and an identifier at slot 150 no more
// than one at slot 1.
class TNominalIDSlots {
public:
  // The memory one identifier held takes (its text is short enough to need no more).
  static constexpr std::size_t SlotBytes = sizeof(std::pair<std::size_t, TNominalIDStr>);

  const TNominalIDStr& operator[](std::size_t i) const {
    const auto it = Find(i);
    return it != FIDs.end() && it->first == i ? it->second : FreeSlot();
  }
  // Writes slot i; an empty ID frees it and its memory.
  void Set(std::size_t i, const TNominalIDStr& ID) {
    const auto it = Find(i);
    if (it != FIDs.end() && it->first == i) {
      if (ID.empty())
        FIDs.erase(it);
      else
        it->second = ID;
      return;
    }
    if (!ID.empty()) FIDs.emplace(it, i, ID);
  }
  // Frees every slot and the memory they took.
  void Clear() { std::vector<std::pair<std::size_t, TNominalIDStr>>().swap(FIDs); }
  // The lowest slot i with Match(IDs[i]) among the slots that hold an identifier, else
  // npos: one pass over the held slots, not a look-up per slot.
  template <class M>
  std::size_t FirstHeld(M Match) const {
    for (const auto& [i, id] : FIDs)
      if (Match(id)) return i;
    return static_cast<std::size_t>(-1);
  }
  // Visit(i, IDs[i]) for each slot that holds an identifier, in the order of their numbers.
  template <class V>
  void ForEachHeld(V Visit) const {
    for (const auto& [i, id] : FIDs) Visit(i, id);
  }
  // The lowest free slot below Count, else Count.
  std::size_t FirstFree(std::size_t Count) const {
    std::size_t i = 0;
    for (const auto& slot : FIDs) {
      if (slot.first != i) break;
      ++i;
    }
    return std::min(i, Count);
  }

private:
  using TSlots = std::vector<std::pair<std::size_t, TNominalIDStr>>;
  TSlots::const_iterator Find(std::size_t i) const {
    return std::lower_bound(FIDs.begin(), FIDs.end(), i,
                            [](const auto& slot, std::size_t k) { return slot.first < k; });
  }
  TSlots::iterator Find(std::size_t i) {
    return std::lower_bound(FIDs.begin(), FIDs.end(), i,
                            [](const auto& slot, std::size_t k) { return slot.first < k; });
  }
  static const TNominalIDStr& FreeSlot() {
    static const TNominalIDStr none;
    return none;
  }
  TSlots FIDs;
};

// Scale type and identifiers of one column.
struct TVTypeSpec {
  TMScaleType MScaleType = stInterval;
  TNominalIDSlots IDs;
};

// The cell states of a table, one byte a cell, 0 where none is set. They are kept where a cell
// has one: the rows go in bands of BandRows, and a band holds its rows, row after row, up to
// the widest state among them (its width at least doubles as it grows, up to the table's);
// bands after the last state are not made. So a state costs its byte and its share of a
// band's row, never a page of its own, whether a wide table's states run along a row or down a
// column (a band of imported lines takes at most 2 x BandRows bytes a field of its longest
// line), and growing or shrinking the table moves no state. A cell is read through Get (which takes
// no memory) and written through Set (which makes or widens its band where a state other than
// 0 arrives). A row may end in a run of cells of one state (SetTail: the missing fields of a
// short imported line), which costs a few bytes whatever its length; its cells read that
// state until one is set otherwise. Indexes are 0-based; cells outside size() x Rows() hold 0.
class TCellStates {
public:
  static constexpr std::size_t BandRows = 4;
  class TCell;
  class TColumn;
  class TConstColumn;

  std::size_t size() const { return FColumns; }  // the columns
  std::size_t Rows() const { return FRows; }
  Byte Get(std::size_t c, std::size_t r) const {
    const std::size_t b = r / BandRows;
    if (b >= FBands.size()) return FTails.empty() ? Byte{0} : TailAt(c, r);
    const TBand& band = FBands[b];
    const std::size_t width = band.size() / BandRows;
    if (c < width) return band[(r % BandRows) * width + c];
    return FTails.empty() ? Byte{0} : TailAt(c, r);
  }
  // std::bad_alloc (nothing changed) when a band cannot be had.
  void Set(std::size_t c, std::size_t r, Byte Value);
  // Cells From .. End - 1 of row r (within the table, also as it grows up to End) read Value
  // from now on; the row's earlier run ends. Takes no memory beyond the run's own bytes.
  void SetTail(std::size_t r, std::size_t From, std::size_t End, Byte Value);
  // The states other than 0 among Values[0 .. n - 1] written to cells 0 .. n - 1 of row r (the
  // cells of a 0 keep theirs), the row's band widened once: a reader's record at a time.
  // std::bad_alloc (nothing changed) when the band cannot be had.
  void SetRow(std::size_t r, const Byte* Values, std::size_t n);
  // Columns x Rows cells, those of the common part kept and the rest 0; takes no memory.
  void Resize(std::size_t Columns, std::size_t Rows) noexcept;
  // Every cell of the table set to Value (std::bad_alloc, nothing changed, when the memory
  // cannot be had).
  void Fill(Byte Value);
  // Every cell's state replaced by Change(state); Change(0) other than 0 gives every cell a
  // state (std::bad_alloc, nothing changed, when the memory cannot be had).
  template <class F>
  void Transform(F Change);
  // A column seen as cells by row, for the readers' and editors' loops.
  TColumn operator[](std::size_t c);
  TConstColumn operator[](std::size_t c) const;

private:
  using TBand = std::vector<Byte>;  // BandRows rows of the band's width
  // The closing run of one state of the rows Row .. Row + Rows - 1, beyond what their bands
  // hold: one entry for a stretch of rows that end alike (the short lines of a file).
  struct TTail {
    std::size_t Row, Rows, From, End;
    Byte Value;
  };
  // Band b made at least Least columns wide.
  void Widen(std::size_t b, std::size_t Least);
  // The state the row's run gives the cell, 0 outside one.
  Byte TailAt(std::size_t c, std::size_t r) const;
  const TTail* TailOf(std::size_t r) const;
  // Every band at the table's width, made aside.
  std::vector<TBand> FullBands() const;
  std::vector<TBand> FBands;
  std::vector<TTail> FTails;  // by row, the stretches apart
  std::size_t FColumns = 0;
  std::size_t FRows = 0;
};

// One cell: reads and writes go to the states (a reference would have to exist in memory).
class TCellStates::TCell {
public:
  TCell(TCellStates& States, std::size_t c, std::size_t r) : FStates(&States), FC(c), FR(r) {}
  TCell(const TCell&) = default;
  operator Byte() const { return FStates->Get(FC, FR); }
  const TCell& operator=(Byte Value) const {
    FStates->Set(FC, FR, Value);
    return *this;
  }
  const TCell& operator=(const TCell& Other) const { return *this = static_cast<Byte>(Other); }

private:
  TCellStates* FStates;
  std::size_t FC, FR;
};

class TCellStates::TColumn {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Byte;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TCell;
    iterator() = default;
    iterator(TCellStates* States, std::size_t c, std::size_t r) : FStates(States), FC(c), FR(r) {}
    TCell operator*() const { return {*FStates, FC, FR}; }
    iterator& operator++() {
      ++FR;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++FR;
      return was;
    }
    bool operator==(const iterator& Other) const { return FR == Other.FR && FC == Other.FC; }

  private:
    TCellStates* FStates = nullptr;
    std::size_t FC = 0, FR = 0;
  };
  TColumn(TCellStates& States, std::size_t c) : FStates(&States), FC(c) {}
  std::size_t size() const { return FStates->FRows; }
  TCell operator[](std::size_t r) const { return {*FStates, FC, r}; }
  iterator begin() const { return {FStates, FC, 0}; }
  iterator end() const { return {FStates, FC, FStates->FRows}; }

private:
  TCellStates* FStates;
  std::size_t FC;
};

class TCellStates::TConstColumn {
public:
  TConstColumn(const TCellStates& States, std::size_t c) : FStates(&States), FC(c) {}
  std::size_t size() const { return FStates->FRows; }
  Byte operator[](std::size_t r) const { return FStates->Get(FC, r); }

private:
  const TCellStates* FStates;
  std::size_t FC;
};

inline TCellStates::TColumn TCellStates::operator[](std::size_t c) { return {*this, c}; }
inline TCellStates::TConstColumn TCellStates::operator[](std::size_t c) const { return {*this, c}; }

template <class F>
void TCellStates::Transform(F Change) {
  if (Change(Byte{0}) != 0) {
    std::vector<TBand> full = FullBands();
    for (std::size_t r = 0; r < FRows; ++r)
      for (std::size_t c = 0; c < FColumns; ++c)
        full[r / BandRows][(r % BandRows) * FColumns + c] = Change(Get(c, r));
    FBands.swap(full);
    std::vector<TTail>().swap(FTails);
    return;
  }
  // The cells outside the bands and runs keep their 0; so do those of a band's rows below the
  // table.
  for (TBand& band : FBands)
    for (Byte& cell : band)
      if (cell != 0) cell = Change(cell);
  for (TTail& tail : FTails) tail.Value = Change(tail.Value);
}

// Cell state bits.
inline constexpr Byte csNoNumber = 0x01;  // no valid number ("NAN")
inline constexpr Byte csEmpty = 0x02;
inline constexpr Byte csImputed = 0x20;
inline constexpr Byte csMarkA = 0x40;
inline constexpr Byte csMarkB = 0x80;

using TDataTableResizeEvent = std::function<void(
    TObject* Sender, Integer OldColumns, Integer OldRows, Integer NewColumns, Integer NewRows)>;

class TClipboard;
class TTextFile;

class TDataTable : public TComponent {
public:
  explicit TDataTable(TComponent* AOwner);
  ~TDataTable() override;
  String ClassName() const override { return "TDataTable"; }

  // The values: column c, row r at NumericData element (c, r).
  TMatrix* NumericData = nullptr;

  // ---- size ------------------------------------------------------------------------------
  Integer NrOfColumns() const { return FNrOfCols; }
  Integer NrOfRows() const { return FNrOfRows; }
  void SetNrCols(Integer Nc);
  void SetNrRows(Integer Nr);
  // A size whose arrays would exceed the memory the process can have raises
  // ESDLDataTableError ("not enough memory on heap") before anything is allocated.
  void Resize(Integer NrCols, Integer NrRows);
  // The bytes a table of that size takes (values, cell states and kinds, names, attributes and
  // scale types together; the value block keeps at least one column and one row), in floating
  // point, so that any 32-bit sizes are weighed.
  static long double StorageBytes(Integer NrCols, Integer NrRows);
  // Whether a table of that size fits in the memory the process can have (StorageBytes).
  static bool SizeFitsInMemory(Integer NrCols, Integer NrRows);
  void Clear();
  // Makes an external matrix the table's values; the table never releases it.
  void AssignAnotherDataMatrix(TMatrix* NewDMat);
  void MakeValidColRange(Integer& Low, Integer& High) const;
  void MakeValidRowRange(Integer& Low, Integer& High) const;

  // ---- cells -----------------------------------------------------------------------------
  double GetElem(Integer ACol, Integer ARow) const;
  void SetElem(Integer ACol, Integer ARow, double Value);
  double Elem(Integer ACol, Integer ARow) const { return GetElem(ACol, ARow); }
  // In a nominal or ordinal column a cell holds the ordinal of its identifier, or a number
  // where the CSV import read one beside the column's texts (HoldsNumber): Elem gives the
  // ordinal rounded and the number as it is, ElemNominal the identifier and the number's
  // shortest digits (cut to ten characters), and the writers write the number. SetElem keeps
  // what the cell holds; SetElemNominal makes it an identifier.
  bool HoldsNumber(Integer ACol, Integer ARow) const;
  // Makes the cell one that holds a number (true) or an ordinal; nothing outside the table.
  void SetHoldsNumber(Integer ACol, Integer ARow, bool Number);
  TNominalIDStr GetElemNominal(Integer ACol, Integer ARow) const;
  void SetElemNominal(Integer ACol, Integer ARow, const TNominalIDStr& Value);
  TNominalIDStr ElemNominal(Integer ACol, Integer ARow) const { return GetElemNominal(ACol, ARow); }
  Byte GetCellState(Integer ACol, Integer ARow) const;
  void SetCellState(Integer ACol, Integer ARow, Byte Value);
  Byte CellState(Integer ACol, Integer ARow) const { return GetCellState(ACol, ARow); }
  bool GetIsNumber(Integer ACol, Integer ARow) const;
  bool IsNumber(Integer ACol, Integer ARow) const { return GetIsNumber(ACol, ARow); }
  bool GetIsEmpty(Integer ACol, Integer ARow) const;
  void SetIsEmpty(Integer ACol, Integer ARow, bool Value);
  bool IsEmpty(Integer ACol, Integer ARow) const { return GetIsEmpty(ACol, ARow); }
  bool GetIsImputed(Integer ACol, Integer ARow) const;
  void SetIsImputed(Integer ACol, Integer ARow, bool Value);
  bool IsImputed(Integer ACol, Integer ARow) const { return GetIsImputed(ACol, ARow); }

  // ---- names, attributes, scales, identifiers, comment -----------------------------------
  TDTNameStr GetColName(Integer ColNr) const;
  void SetColName(Integer ColNr, const TDTNameStr& HLine);
  TDTNameStr ColName(Integer ColNr) const { return GetColName(ColNr); }
  TDTNameStr GetRowName(Integer RowNr) const;
  void SetRowName(Integer RowNr, const TDTNameStr& HLine);
  TDTNameStr RowName(Integer RowNr) const { return GetRowName(RowNr); }
  Integer MaxColNameLength() const;
  Integer MaxRowNameLength() const;
  Integer FindColIndex(const TDTNameStr& ColID) const;
  Integer FindRowIndex(const TDTNameStr& RowID) const;

  Integer GetRowAttrib(Integer RowNr) const;
  void SetRowAttrib(Integer RowNr, Integer Attrib);
  Integer RowAttrib(Integer RowNr) const { return GetRowAttrib(RowNr); }
  Integer GetColAttrib(Integer ColNr) const;
  void SetColAttrib(Integer ColNr, Integer Attrib);
  Integer ColAttrib(Integer ColNr) const { return GetColAttrib(ColNr); }
  void SetRowAttributes(Integer Attrib);
  void SetRowAttributes(Integer Attrib, Cardinal Mask);
  void SetColAttributes(Integer Attrib);
  void SetColAttributes(Integer Attrib, Cardinal Mask);

  TMScaleType GetMScaleType(Integer ColNr) const;
  void SetMScaleType(Integer ColNr, TMScaleType MScaleType);
  TMScaleType MScaleType(Integer ColNr) const { return GetMScaleType(ColNr); }
  Integer OrdinalOfNominalID(Integer Col, const TNominalIDStr& ID, bool IgnoreCase) const;
  // The ordinal of the identifier in the column, stored in the first free slot when new
  // (the column becomes nominal). 0 for a column outside the table, and for a new identifier
  // when all 150 slots are taken (nothing is stored then).
  Integer AddNominalID(Integer Col, const TNominalIDStr& MScaleID);
  void ClearNominalIDs(Integer Col);
  TNominalIDStr GetNominalID(Integer ColIx, Integer OrdVal) const;
  void SetNominalID(Integer ColIx, Integer OrdVal, const TNominalIDStr& MScaleID);
  TNominalIDStr NominalID(Integer ColIx, Integer OrdVal) const {
    return GetNominalID(ColIx, OrdVal);
  }
  TIntArray ListOfCategorialVars() const;
  TMScaleType FindHighestMLevel(Integer FirstCol, Integer LastCol) const;
  TMScaleType FindLowestMLevel(Integer FirstCol, Integer LastCol) const;

  const String& Comment() const { return FComment; }
  void SetFComment(const String& Text);

  // ---- events ----------------------------------------------------------------------------
  TNotifyEvent OnChange;              // values changed
  TNotifyEvent OnChangeSetup;         // scale types, identifiers, comment or structure changed
  TNotifyEvent OnChangeNames;         // column or row names changed
  TNotifyEvent OnChangeCellState;     // cell states changed
  TNotifyEvent OnChangeAttrib;        // attributes changed
  TOnPercentDoneEvent OnPercentDone;  // progress of the CSV import and export
  TDataTableResizeEvent OnResize;
  TSortExchgEvent OnSortExchange;

  void ChangedData();
  void ChangedSetup();
  void ChangedNames();
  void ChangedAttrib();
  void ChangedCellStates();
  void DataHasChanged(TObject* Sender);
  void PercDone(TObject* Sender, Integer Percent);
  // Bound to the OnSortExchange of NumericData: cell states (and, while a sort that moves
  // the headers runs, names, attributes and scale entries) follow the exchanged values.
  void ExchangeDuringSort(TObject* Sender, Byte ExchgWhat, Integer index1, Integer index2,
                          Integer first, Integer last);

  // ---- bulk cell-state operations --------------------------------------------------------
  void SetAllCellStates(Byte State);
  void UnmarkAllCells();
  void InvertCellStates(Byte StateMask);
  void ExchangeMarkings();
  bool IfRowHasCellState(Integer Row, Byte State) const;
  bool IfColHasCellState(Integer Col, Byte State) const;
  Integer CountMarkedCellsInRow(Integer Row, Byte StateMask) const;
  Integer CountMarkedCellsInColumn(Integer Col, Byte StateMask) const;
  Integer FillMarkedCells(double Value, Byte StateMask);

  // ---- fingerprints ----------------------------------------------------------------------
  String CRCofNamesAndAttributes() const;
  String CRCofCellStates() const;

  // ---- CSV -------------------------------------------------------------------------------
  // Reads a delimited text file into the table (csvUnknown: the delimiter among ";", ",", ":"
  // and tab under which the records split into a steady number of fields, no more than the
  // column names, that read as the file's values; a file no candidate splits so is one
  // column). Fields follow RFC 4180: a quoted field may hold the delimiter, doubled quotes and
  // line breaks. Each record is a row, a blank line a row of empty cells (as Python's csv
  // module reads it); the fields a short record leaves out are empty cells, as empty fields
  // are. 0; -1 when a text found no identifier slot in its column (the cell is one without a
  // number); -2 when a quoted field is open at the end of the file (the table ends before
  // its record). CSVImportReport tells which columns lost how many texts, and the line of an
  // open quote. A field is a number where it is a finite one as a whole (ReadNumberField)
  // whose decimal separator is its column's: the one most of the column's numbers take (the
  // system's where as many take either); a number only under the other is a text there, and
  // so is a number with a decimal comma in a comma-delimited file unless the system's
  // separator is the comma ("1,234"). The spellings Python's float() reads of the infinities
  // ("inf", "Infinity", with a sign, any case) are infinite numbers; those of a value that is
  // not a number ("nan", "-nan", the export's "NAN") cells without a number; an empty field is
  // an empty cell. The marks of a missing value others write ("NA", "N/A", "-", "?", "null",
  // "#N/A", any case, unquoted) are cells without a number in a column that holds no other
  // text; any other text (a quoted mark too) makes its column nominal, its texts and marks the
  // column's identifiers in the order of their rows, and its numbers numbers beside them
  // (HoldsNumber). UTF-8 (with or without its byte-order mark), 8-bit text, and two- and
  // four-byte characters behind their byte-order mark are read.
  Integer ImportFromCSV(const String& FName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                        bool IncludeRowHeaders);
  // The same from the bytes of a file the caller has read already (all of them, byte-order
  // mark included): the table ends as ImportFromCSV of that file leaves it.
  Integer ImportFromCSVBytes(std::string_view Bytes, TCSVDelimiters Delimiter,
                             bool IncludeColHeaders, bool IncludeRowHeaders);
  // What the last CSV import could not read as written, empty when it read everything.
  const String& CSVImportReport() const { return FCSVImportReport; }
  // Writes the table as UTF-8; the result is empty, or the message of the failure: a number
  // cell whose value is not finite (in a nominal or ordinal column: one that holds a number),
  // a written text (name, identifier, comment) with character 26, a comment with a line
  // break, an identifier a cell shows that would read back as a number or a cell without one
  // ("12", "NAN", "Inf"), a table without columns, or without rows when the column names are
  // not written (nothing is written then), or the file that cannot be created. A field is
  // quoted where it would not read back as itself (a delimiter, a double quote or a line
  // break in it, a mark of a missing value). Without row attributes and comment, ImportFromCSV with the same
  // delimiter and headers reads the file back as the same names, cell states (number, "NAN",
  // empty), values (to the precision written) and identifiers the cells show.
  String ExportAsCSV(const String& FName, Integer Precision, TCSVDelimiters Delimiter,
                     bool IncludeColHeaders, bool IncludeRowHeaders,
                     bool IncludeRowAttributes = false, bool IncludeComment = false);

  // ---- window descriptions ---------------------------------------------------------------
  bool SetDescribedProperty(const String& Prop, const TPropValue& Value) override;
  bool SetDescribedEvent(const String& Event, const String& Handler, TComponent* Root) override;

private:
  void BindData();
  void UnbindData(TMatrix* Mat);
  struct TArrays;
  struct TCSVText;
  String FCSVImportReport;
  // The import's reading of the file's bytes, with OnChange and OnChangeSetup held.
  Integer ReadCSVText(const TCSVText& Text, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                      bool IncludeRowHeaders);
  void PrepareArrays(Integer Nc, Integer Nr, TArrays& A) const;
  void CommitArrays(TArrays& A) noexcept;
  void ResizeColumns(Integer NrCols);
  void ResizeRows(Integer NrRows);
  // Room for a table of NrCols x NrRows, so that growing to that size moves no value; the size
  // stays. ESDLDataTableError ("not enough memory on heap") when it would not fit.
  void Reserve(Integer NrCols, Integer NrRows);
  // The table at NrCols x NrRows as Resize(1, 1) and then Resize(NrCols, NrRows) leave it (the
  // first column's name, attribute and type, the first row's name and attribute and the first
  // cell kept, the rest as a new table has it), in one step that rewrites the arrays and the
  // values where they are instead of giving them back and taking fresh ones: the import of a
  // file into a table of about its size. ESDLDataTableError ("not enough memory on heap") when
  // the size cannot be had; the table is 1 x 1 then.
  void ResizeAfresh(Integer NrCols, Integer NrRows);
  // Exchanges the states of two cells (0-based); ESDLDataTableError, nothing changed, when
  // the memory for them cannot be had.
  void ExchangeCellStates(std::size_t c1, std::size_t r1, std::size_t c2, std::size_t r2);
  void ResizeValues(Integer NrCols, Integer NrRows);
  [[noreturn]] void RaiseNoMemory() const;
  bool InsideCol(Integer c) const { return c >= 1 && c <= FNrOfCols; }
  bool InsideRow(Integer r) const { return r >= 1 && r <= FNrOfRows; }
  bool InsideCell(Integer c, Integer r) const { return InsideCol(c) && InsideRow(r); }
  static bool IsCategorial(TMScaleType t) { return t == stNominal || t == stOrdinal; }

  String FComment;
  std::vector<Integer> FRowAtt;
  std::vector<Integer> FColAtt;
  std::vector<TVTypeSpec> FVType;
  TCellStates FCState;  // [column][row], 0-based
  // 1 where a cell of a nominal or ordinal column holds a number (HoldsNumber), 0-based.
  TCellStates FNumberCells;
  // The value, state and kind of a cell copied to another (the editors' moves).
  void MoveCell(Integer c1, Integer r1, Integer c2, Integer r2);
  std::vector<TDTNameStr> FColName;
  std::vector<TDTNameStr> FRowName;
  Integer FNrOfCols = 0;
  Integer FNrOfRows = 0;
  // The size the last Reserve found room for in the memory the process can have.
  Integer FRoomCols = 0;
  Integer FRoomRows = 0;
  bool FSortIncludeHd = false;
  unsigned FXmlSectionsRead = 0;  // the sections of the XML document being read (1 << tag)
  // What the XML document being read made the reader allocate besides the table's storage
  // (StorageBytes): the comment, names beyond their fixed size, identifiers.
  long double FXmlAllocated = 0;
  // Whether the document may make the reader take Bytes more (the table's storage and all it
  // allocated within MaxXmlDocumentBytes); counted when so.
  bool XmlMayAllocate(long double Bytes);
  String FXmlReadReport;
  bool NoDocument(const String& DataID);
  bool FExtMatAssigned = false;

  // ==== formats, statistics and editing (DOV_datatable_xml/_asc/_stats/_edit.cpp) ==========
public:
  // ---- XML document ----------------------------------------------------------------------
  // The root line <datatable sig="ZUDUZidad" vers="1.0" id="DataID"> comes before the comment
  // line; cells hold strff(value, 12, Precision) where that holds the value, else its
  // shortest exact digits (TableFloatText), and a state attribute when the state is not 0. A
  // number cell whose value is not finite fails the writing with ESDLDataTableError naming
  // the cell, before anything is written. Writing replaces line feeds in the comment by
  // blanks (in the table too). Readers find the document with that id (empty: the first; no
  // match: false, nothing changes) and return true when </datatable> ends it; items outside
  // the table are dropped, and so is an element of the document inside a section; a section
  // (size, names, attributes, cells) met a second time ends the reading (false); a
  // non-integer where one is needed, or a cell that is no number, raises EConvertError
  // (LoadFromXMLFile: false), OnChange bound again first. A size whose table would take more
  // than a document may cost (StorageBytes above MaxXmlDocumentBytes, DOV_matrix_xml.h) or
  // more memory than there is ends the reading before anything is allocated (false; the table
  // keeps its size); so does a comment, a default name copied into every name, a name or an
  // identifier that would take the table and what the reading took besides beyond
  // MaxXmlDocumentBytes. A cell of a nominal or ordinal column that holds a number carries
  // kind="number". Time and memory are linear in the document plus the table it announces.
  // The writers write the document in pieces (their memory is that of a piece, not of the
  // document), after refusing with ESDLDataTableError, before a byte is written, a number
  // cell that is not finite and a table whose reading would take more than
  // MaxXmlDocumentBytes (the message names the size and the bound); XMLReadReport tells why
  // a reading returned false.
  void WriteToXMLStream(TStream& OutStream, bool CreateHeader, Integer Precision,
                        const String& DataID);
  void WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, Integer Precision,
                          const String& DataID);
  void SaveAsXMLFile(const String& FName, Integer Precision, const String& DataID);
  bool ReadFromXMLStream(TStream& InStream, const String& DataID);
  // StartAt is 1-based and advances.
  bool ReadFromXMLString(const String& InString, Integer& StartAt, const String& DataID);
  bool ReadFromOpenXMLFile(TTextFile& TextFile, const String& DataID);
  bool LoadFromXMLFile(const String& FName, const String& DataID);
  // Why the last XML reading returned false (which bound a document passed, with the bound),
  // empty after one that read its document.
  const String& XMLReadReport() const { return FXmlReadReport; }
  // One tag in its enclosing context (0 document, a column number inside a vardef, or one of
  // the negative section contexts): 0 go on, 1 end, -1 stop.
  Integer ProcessXmlTag(Integer xmlTag, const String& Attribs, const String& Contents,
                        const String& Default, Integer Context);

  // ---- ASC text format -------------------------------------------------------------------
  // Writers: the result is empty, or the message of the failure: a number cell whose value is
  // not finite, a name, identifier or comment with a line break or character 26, an identifier
  // with ">" (nothing is written then), or (file form) the file that cannot be created. Every
  // value is written so that ImportASC reads it back (TableFloatText), an imputed one in
  // parentheses; names in quotes where they hold blanks or tabs; the states the cells' texts do
  // not tell (marks, ...) in a block of their own after the table, "c r state" a line between
  // <CELLSTATES> and </CELLSTATES> ("c r state number" for a cell of a nominal or ordinal
  // column that holds a number), which only such a table has (a fifth flag TRUE on the flags
  // line announces it). The comment's line ends become
  // blanks, in the table too. All forms write the same UTF-8 text, which every reader takes
  // back as the same table (values to the precision written; the format holds no column
  // attributes).
  String ExportAsASC(const String& FName, Integer Precision);
  String ExportAsASC(TTextFile& TextFile, Integer Precision);
  String ExportAsASC(TStream& OutStream, Integer Precision);
  // Replace the table: 0 read; -1/-2/-3 header; -5 a row attribute, -6 a cell not readable or
  // cut short (the last item must end in its separator; the table keeps the rows up to the
  // failing one); -8 no such file; -9 the block of scale types, or the block of cell states
  // that follows a table read whole, cut short or damaged (nothing is set from it). The file
  // and the stream forms read alike.
  Integer ImportASC(const String& FName);
  Integer ImportASC(TStream& InStream);
  // From the clipboard's text (read as a stream); -7 when it holds no text.
  Integer ImportASC(TClipboard* ClipBd);
  // Merge a file's block with its first cell at (PosX, PosY); targets outside are dropped. A
  // target cell takes the value and the state the file gives it; with ReplaceIDs also the
  // names, row attributes and scale types.
  // Statuses as ImportASC's; a header promising more columns (-1) or rows (-2) than the rest
  // of the input could hold changes nothing.
  Integer ReadFromASC(const String& FName, Integer PosX, Integer PosY, bool ReplaceIDs);
  Integer ReadFromASC(TStream& InStream, Integer PosX, Integer PosY, bool ReplaceIDs);
  Integer ReadFromASC(TClipboard* ClipBd, Integer PosX, Integer PosY, bool ReplaceIDs);

  // ---- statistics over windows (LowCol, LowRow, HighCol, HighRow; range rule) -------------
  // Num cells: number cells of interval and ratio columns. Marked cells: number cells whose
  // state shares one of the bits $04..$80 with CellState. Valid cells: number cells.
  Integer CountNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow) const;
  Integer CountValidCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow) const;
  Integer CountEmptyCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow) const;
  Integer CountImputedCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow) const;
  double SumOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                       Integer& NumData) const;
  double SumOfMarkedCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                          Byte CellState, Integer& NumData) const;
  // Variance 1 for fewer than three values; the count is returned.
  Integer MeanVarOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                            double& Mean, double& Variance) const;
  Integer MeanVarOfMarkedCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                               Byte CellState, double& Mean, double& Variance) const;
  // Start values +-1.7e38.
  Integer MinMaxOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                           double& Minimum, double& Maximum) const;
  Integer MinMaxOfMarkedCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                              Byte CellState, double& Minimum, double& Maximum) const;
  Integer MinMaxOfValidCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                             double& Minimum, double& Maximum) const;
  // 0 when no cell counts (nothing to average).
  double GeometricMeanOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                                 Integer& NumData) const;
  double HarmonicMeanOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                                Integer& NumData) const;
  // Interpolated at (n + 1) q; a position at or beyond n gives the largest value. True, also
  // without cells (quartiles 0), unless a value is NaN (quartiles NaN, false). The percentiles
  // follow the rule of DOV_math1.h (a percent that is NaN counts as 0; NaN with a NaN value).
  bool QuartilesOfNumCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                           double& Q1, double& Q2, double& Q3, Integer& NumData) const;
  double PercentileOfNumCells(double prob, Integer LowCol, Integer LowRow, Integer HighCol,
                              Integer HighRow, Integer& NumData) const;
  double PercentileOfMarkedCells(double prob, Integer LowCol, Integer LowRow, Integer HighCol,
                                 Integer HighRow, Byte CellState, Integer& NumData) const;
  Integer CopyCellsToVector(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                            Byte CellState, TVector* DestVect) const;
  // Modes 0 cross products, 1 covariance, 2 correlation, 3 its square, 4 squared distances;
  // an entry of fewer than two usable rows (modes 0, 1, 4) is 0.
  bool CalcCovar(TMatrix* CovarMat, Integer LoC, Integer HiC, Integer LoR, Integer HiR,
                 Integer Mode);
  void StandardizeNumCellColumns(TVector* Means, TVector* StdDevs);
  void StandardizeNumCellRows(TVector* Means, TVector* StdDevs);
  void MeanCenterNumCellColumns(TVector* Means);
  void MeanCenterNumCellRows(TVector* Means);
  Integer MaxRowAttrib(Integer FirstRow, Integer LastRow, Integer& Row) const;
  Integer MinRowAttrib(Integer FirstRow, Integer LastRow, Integer& Row) const;
  Integer MaxColAttrib(Integer FirstCol, Integer LastCol, Integer& Col) const;
  Integer MinColAttrib(Integer FirstCol, Integer LastCol, Integer& Col) const;
  // Distinct attribute values among 0..255; values outside that range are not counted.
  Integer RowAttribLevels() const;
  Integer ColAttribLevels() const;
  bool CheckDichotomousColumn(Integer col, double& v1, double& v2) const;
  bool IsConstantColumn(Integer ColIx) const;

  // ---- editing, copying, sorting ---------------------------------------------------------
  void InsertRow(Integer ix);
  void RemoveRow(Integer ix);
  void InsertColumn(Integer ix);
  void RemoveColumn(Integer ix);
  // Indexes outside the table change nothing.
  void ExchangeColumns(Integer c1, Integer c2);
  void ExchangeRows(Integer r1, Integer r2);
  void MirrorColumns();
  void MirrorRows();
  void CopyContentsFrom(TDataTable* ExtTab);
  bool CopyCellStatesFrom(const TDataTable* ExtTab);
  void CopyFrom(const TDataTable* ExtTab, Integer SourceColLo, Integer SourceRowLo,
                Integer SourceColHi, Integer SourceRowHi, Integer DestCol, Integer DestRow);
  void Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers);
  void SortRows(Integer SortColIx, bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                Integer HighRow, bool IncludeHeaders);
  void SortCols(Integer SortRowIx, bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                Integer HighRow, bool IncludeHeaders);
  void SortRowNames(bool Ascending, bool IgnoreCase, Integer LowCol, Integer LowRow,
                    Integer HighCol, Integer HighRow);
  void SortRowNames(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                    Integer HighRow);
  void SortColNames(bool Ascending, bool IgnoreCase, Integer LowCol, Integer LowRow,
                    Integer HighCol, Integer HighRow);
  void SortColNames(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                    Integer HighRow);
  void SortRowAttributes(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                         Integer HighRow);
  void SortColAttributes(bool Ascending, Integer LowCol, Integer LowRow, Integer HighCol,
                         Integer HighRow);

private:
  template <class ReadTag>
  bool ReadXmlDocument(ReadTag readTag, const std::function<Integer()>& Percent);
  template <class Source>
  Integer ImportASCFrom(Source& Src);
  template <class Source>
  Integer ReadFromASCFrom(Source& Src, Integer PosX, Integer PosY, bool ReplaceIDs);
  // The ASC text of the table; empty, with Failure naming what it cannot write, when a number
  // cell holds a value that is not finite (no text of the file reads back as it), or a name,
  // an identifier or the comment holds what would end its line (an identifier also ">").
  String ASCText(const String& DefaultComment, Integer Precision, String& Failure) const;
  template <class Select>
  void ForCells(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow,
                Select select) const;
  void ExchangeRowItems(Integer r1, Integer r2, Integer LowCol, Integer HighCol);
  void ExchangeColItems(Integer c1, Integer c2, Integer LowRow, Integer HighRow);
  template <class Key>
  void CombSortRows(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow, Key key,
                    bool Ascending);
  template <class Key>
  void CombSortCols(Integer LowCol, Integer LowRow, Integer HighCol, Integer HighRow, Key key,
                    bool Ascending);
  Byte FVNState = 0;  // TQuotedStrState of the ASC name reader
  String FVNName;
};

// Registers TMatrix and TDataTable with the window-description loader; the program calls it
// once at start-up.
void RegisterNumericsClasses();

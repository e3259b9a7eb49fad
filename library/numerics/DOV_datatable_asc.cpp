// The ASC text format of the data table: a four-line header (comment, column count, row
// count, flags), the column names, one line per row (attribute, name, cells), a block
// describing the nominal and ordinal columns, and (only where the cells hold states their texts
// do not tell) a block of those states. Readers see the part after the header as items
// separated by blanks, tabs and line ends; the block is read line by line after the rows.
// What the header promises must be there whole: every item of every row, the last one followed
// by a separator as the writers put it, and the block up to its closing line. An input that
// ends before that was cut and is refused with a status, never taken short. A number is read
// as the writers write it (ScanTableFloat), so what they refuse to write is no number; an
// imputed value stands in parentheses, "NAN" is a cell without a number and "###" an empty one.
// Texts are UTF-8; the readers take a byte that starts no UTF-8 sequence as its Latin-1
// character (the stream writer once wrote Latin-1), and a UTF-8 byte-order mark before the
// comment is no part of it.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Clipbrd.h"
#include "DOV_datatable.h"
#include "DOV_filesys.h"
#include "DOV_math1.h"
#include "DOV_matrix_common.h"
#include "DOV_streams.h"
#include "DOV_stringl.h"
#include "DOV_utf8.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

constexpr const char* kEmptyName = "(.;#;.)";
constexpr const char* kNotANumber = "NAN";
constexpr const char* kEmptyCell = "###";
constexpr const char* kBlockStart = "<VARTYPES>";
constexpr const char* kBlockEnd = "</VARTYPES>";
// The block of the cell states the cells' texts do not tell, "c r state" a line.
constexpr const char* kStatesStart = "<CELLSTATES>";
constexpr const char* kStatesEnd = "</CELLSTATES>";
constexpr const char* kDefaultComment = "Exported by DOV DataTable component";
constexpr char kTab = '\t';

// A name as ParseQuotedName reads it back: quotes doubled, and the whole in quotes where it
// holds a blank, a tab or another control character, or is the empty name's mark itself.
String NameField(const String& Name) {
  if (Name.empty()) return kEmptyName;
  String q;
  bool quoted = Name == kEmptyName;
  for (char ch : Name) {
    q += ch;
    if (ch == '"') q += '"';
    quoted = quoted || static_cast<unsigned char>(ch) <= ' ';
  }
  return quoted ? "\"" + q + "\"" : q;
}

// A line end or byte 26 (which ends a text file) inside a text the line readers meet: the
// writers refuse the table rather than write what would read back as something else.
bool BreaksLines(const String& Text) {
  return Text.find_first_of(String("\r\n\x1A", 3)) != String::npos;
}

// A nominal identifier of the block, "<k=id>", ends at the first ">".
bool FitsInBlock(const String& ID) { return !BreaksLines(ID) && ID.find('>') == String::npos; }

// A block of scale types the flags promise, or a block of cell states that begins, but the
// input does not hold whole (its closing line missing, an entry damaged) fails the import with
// a status of its own.
constexpr Integer kBlockNotWhole = -9;

// The state a cell's text tells: "###" empty, "NAN" no number, a number in parentheses imputed.
Byte StateOfCellText(Byte State) {
  if ((State & (csNoNumber | csEmpty)) != 0) return (State & csEmpty) != 0 ? csEmpty : csNoNumber;
  return State & csImputed;
}

// "c r state", and " number" behind where a cell of a nominal or ordinal column holds a number
// (HoldsNumber).
struct TStateEntry {
  Integer Column = 0, Row = 0;
  Byte State = 0;
  bool Number = false;
};
constexpr const char* kNumberCell = "number";

// One entry of the nominal-variables block: "c Type <k=id>...".
struct TBlockEntry {
  Integer Column = 0;
  TMScaleType Type = stInterval;
  std::vector<std::pair<Integer, String>> IDs;
};

// False for an entry whose column or an identifier's number is no integer.
bool ParseBlockEntry(const String& Line, TBlockEntry& e) {
  const size_t blank = Line.find(' ');
  if (!TryStrToInt(Line.substr(0, blank), e.Column)) return false;
  String rest = blank == String::npos ? String() : Line.substr(blank + 1);
  const size_t b2 = rest.find(' ');
  const String word = UpperCase(rest.substr(0, b2));
  rest = b2 == String::npos ? String() : rest.substr(b2 + 1);
  if (word == "ORDINAL")
    e.Type = stOrdinal;
  else if (word == "UNKNOWN")
    e.Type = stUnknown;
  else if (word == "NOMINAL")
    e.Type = stNominal;
  else if (word == "RATIO")
    e.Type = stRatio;
  for (;;) {
    const size_t close = rest.find('>');
    if (close == String::npos) break;
    const String item = rest.substr(0, close + 1);
    rest.erase(0, close + 1);
    const size_t eq = item.find('=');
    if (eq == String::npos) continue;
    Integer k = 0;
    if (!TryStrToInt(item.substr(1, eq - 1), k)) return false;
    e.IDs.emplace_back(k, item.substr(eq + 1, item.size() - eq - 2));
  }
  return true;
}

// ---- sources: a text file or a stream ------------------------------------------------------

// The file forms: bytes and lines as the run-time reads text.
class TFileSource {
public:
  explicit TFileSource(TTextFile& F) : FFile(F) {}
  static constexpr bool kCommaIsPoint = false;
  bool NextChar(char& c) {
    if (FFile.Eof()) return false;
    c = FFile.ReadChar();
    return true;
  }
  // A line as its bytes.
  bool ReadLine(String& Line) {
    if (FFile.Eof()) return false;
    FFile.ReadLn(Line);
    return true;
  }
  Int64 BytesLeft() { return FFile.FileSize() - FFile.FilePos(); }

private:
  TTextFile& FFile;
};

// The stream forms (the clipboard's text among them), whose numbers may have "," as the point.
class TStreamSource {
public:
  explicit TStreamSource(TStream& S) : FStream(S) {}
  static constexpr bool kCommaIsPoint = true;
  bool NextChar(char& c) { return FStream.Read(&c, 1) == 1; }
  bool ReadLine(String& Line) {
    if (FStream.Position() >= FStream.Size()) return false;
    bool end = false;
    Line = LowBytesOfString(ReadLnStream(FStream, end, 0));
    return true;
  }
  Int64 BytesLeft() { return FStream.Size() - FStream.Position(); }

private:
  TStream& FStream;
};

// The next item: the bytes above ' ' up to the separator after them (consumed). False where
// the input holds no more item or ends inside it: the writers put a separator after every
// item, so an item the input ends in may have been cut anywhere.
template <class Source>
bool ReadItem(Source& Src, String& Item) {
  Item.clear();
  char c;
  while (Src.NextChar(c)) {
    if (static_cast<unsigned char>(c) > ' ')
      Item += c;
    else if (!Item.empty())
      return true;
  }
  return false;
}

// An item as a number, read as the writers write it (ScanTableFloat): what they refuse to
// write, not finite, is no number.
template <class Source>
bool NumberOfItem(String Item, double& v) {
  if (Source::kCommaIsPoint) std::replace(Item.begin(), Item.end(), ',', '.');
  return ScanTableFloat(Item, v);
}

template <class Source>
bool ReadNumber(Source& Src, double& v) {
  String item;
  return ReadItem(Src, item) && NumberOfItem<Source>(item, v);
}

// A row attribute: a number whose nearest integer the attribute holds (-2147483648 too).
template <class Source>
bool ReadAttribute(Source& Src, Integer& Attribute) {
  double a = 0;
  if (!ReadNumber(Src, a)) return false;
  a = std::nearbyint(a);
  if (!(a >= -2147483648.0 && a <= 2147483647.0)) return false;
  Attribute = static_cast<Integer>(a);
  return true;
}

// One cell: a number, an imputed number in parentheses (the file writer once put blanks
// between the opening one and the digits), "NAN" or "###". False where the input ends inside
// the cell or its text is none of these.
template <class Source>
bool ReadCell(Source& Src, double& v, Byte& State) {
  String item;
  if (!ReadItem(Src, item)) return false;
  v = 0;
  State = 0;
  if (item == kNotANumber) {
    State = csNoNumber;
    return true;
  }
  if (item == kEmptyCell) {
    State = csEmpty;
    return true;
  }
  if (item.front() == '(') {
    String part;
    while (item.back() != ')' && item.size() < 64 && ReadItem(Src, part)) item += part;
    if (item.size() < 2 || item.back() != ')') return false;
    State = csImputed;
    return NumberOfItem<Source>(item.substr(1, item.size() - 2), v);
  }
  return NumberOfItem<Source>(item, v);
}

// A name, quoted or up to a separator (ParseQuotedName), as UTF-8; the empty name's mark stands
// for the empty name where it is not in quotes. Whole is false where the input ends before a
// separator follows the name.
template <class Source>
String ReadName(Source& Src, Byte& State, String& Name, bool& Whole) {
  State = vsStart;
  Name.clear();
  auto st = static_cast<TQuotedStrState>(State);
  Whole = false;
  bool quoted = false;
  char c;
  while (!Whole && Src.NextChar(c)) {
    if (st == vsStart) quoted = c == '"';
    Whole = ParseQuotedName(c, '"', Name, st);
  }
  State = static_cast<Byte>(st);
  return Name == kEmptyName && !quoted ? String() : utf8::FromBytes(Name);
}

// The entries of a block, read line by line (as UTF-8) from its opening line up to its closing
// one, which begins with End. Where SkipToStart, lines before the opening one (holding Start)
// pass; else only empty ones may come before it (which reads Start alone). False where the
// input does not hold the block whole (no opening line, the closing one missing, an entry that
// Parse finds damaged): then Entries holds none.
template <class Source, class Entry, class Parse>
bool ReadBlockLines(Source& Src, const char* Start, const char* End, bool SkipToStart,
                    Parse parse, std::vector<Entry>& Entries) {
  Entries.clear();
  String line;
  bool inBlock = false;
  while (Src.ReadLine(line)) {
    line = utf8::FromBytes(line);
    const String u = Trim(UpperCase(line));
    if (!inBlock) {
      inBlock = SkipToStart ? u.find(Start) != String::npos : u == Start;
      if (!inBlock && !SkipToStart && !u.empty()) break;
      continue;
    }
    if (u.rfind(End, 0) == 0) return true;
    Entry e;
    if (!parse(line, e)) break;
    Entries.push_back(std::move(e));
  }
  Entries.clear();
  return false;
}

// The block of scale types, which the rows may be followed by anything before. An entry begins
// with its column's number: an identifier may read "</VARTYPES".
template <class Source>
bool ReadBlock(Source& Src, std::vector<TBlockEntry>& Entries) {
  return ReadBlockLines(Src, kBlockStart, kBlockEnd, true, ParseBlockEntry, Entries);
}

// The block of cell states the header's fifth flag announces, right after the table (and its
// scale types): "c r state" a line.
template <class Source>
bool ReadStateBlock(Source& Src, std::vector<TStateEntry>& Entries) {
  auto parse = [](const String& Line, TStateEntry& e) {
    TStrArray parts;
    Integer state = -1;
    const Integer n = Tokenize(Trim(Line), " ", parts);
    if ((n != 3 && (n != 4 || parts[3] != kNumberCell)) || !TryStrToInt(parts[0], e.Column) ||
        !TryStrToInt(parts[1], e.Row) || !TryStrToInt(parts[2], state) || state < 0 || state > 255)
      return false;
    e.State = static_cast<Byte>(state);
    e.Number = n == 4;
    return true;
  };
  return ReadBlockLines(Src, kStatesStart, kStatesEnd, false, parse, Entries);
}

}  // namespace

// ---- writing -------------------------------------------------------------------------------

String TDataTable::ASCText(const String& Comment, Integer Precision, String& Failure) const {
  Failure.clear();
  bool anyCategory = false;
  for (Integer c = 1; c <= FNrOfCols; ++c)
    anyCategory = anyCategory || GetMScaleType(c) != stInterval;
  auto refuse = [&](const String& What) {
    Failure = "Cannot write " + What + ": it holds a line break or character 26";
    return String();
  };
  if (BreaksLines(Comment)) return refuse("the comment");
  for (Integer c = 1; c <= FNrOfCols; ++c) {
    if (BreaksLines(GetColName(c))) return refuse("the name of column " + IntToStr(c));
    if (GetMScaleType(c) == stInterval) continue;
    for (Integer k = 1; k <= MaxNominalIDs; ++k)
      if (!FitsInBlock(GetNominalID(c, k))) {
        Failure = "Cannot write the identifier " + IntToStr(k) + " of column " + IntToStr(c) +
                  ": it holds a line break, character 26 or \">\"";
        return String();
      }
  }
  for (Integer r = 1; r <= FNrOfRows; ++r)
    if (BreaksLines(GetRowName(r))) return refuse("the name of row " + IntToStr(r));
  String t;
  t += Comment + "\r\n";
  t += IntToStr(FNrOfCols) + kTab + ";nr. of columns\r\n";
  t += IntToStr(FNrOfRows) + kTab + ";nr. of rows\r\n";
  // A fifth flag announces the block of the states the cells' texts do not tell.
  String states;
  for (Integer r = 1; r <= FNrOfRows; ++r)
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      const Byte s = GetCellState(c, r);
      const bool number = HoldsNumber(c, r) && IsCategorial(GetMScaleType(c));
      if (s != StateOfCellText(s) || number)
        states += IntToStr(c) + " " + IntToStr(r) + " " + IntToStr(s) +
                  (number ? String(" ") + kNumberCell : String()) + "\r\n";
    }
  t += String("TRUE TRUE TRUE ") + (anyCategory ? "TRUE" : "FALSE") +
       (states.empty() ? "" : " TRUE") + kTab +
       ";row attributes, column names, row names, nominal variables" +
       (states.empty() ? "" : ", cell states") + "\r\n";
  for (Integer c = 1; c <= FNrOfCols; ++c) t += kTab + NameField(GetColName(c));
  t += "\r\n";
  for (Integer r = 1; r <= FNrOfRows; ++r) {
    t += IntToStr(GetRowAttrib(r)) + kTab + NameField(GetRowName(r));
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      t += kTab;
      const Byte s = GetCellState(c, r);
      if ((s & (csNoNumber | csEmpty)) == 0) {
        // In the run-time's form where that reads back, else in the shortest exact digits.
        const String v = TableFloatText(GetElem(c, r), 12, Precision);
        if (v.empty()) {
          Failure = "Cannot write cell (column " + IntToStr(c) + ", row " + IntToStr(r) +
                    "): its value is not a finite number";
          return String();
        }
        t += (s & csImputed) != 0 ? "(" + v + ")" : v;
      } else {
        t += (s & csEmpty) != 0 ? kEmptyCell : kNotANumber;
      }
    }
    t += "\r\n";
  }
  if (anyCategory) {
    t += String(kBlockStart) + "\r\n";
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      const TMScaleType type = GetMScaleType(c);
      if (type == stInterval) continue;
      t += IntToStr(c) + " " + MScaleTypeNames[type] + " ";
      for (Integer k = 1; k <= MaxNominalIDs; ++k)
        if (const String id = GetNominalID(c, k); !id.empty())
          t += "<" + IntToStr(k) + "=" + id + ">";
      t += "\r\n";
    }
    t += String(kBlockEnd) + "\r\n";
  }
  if (!states.empty()) t += String(kStatesStart) + "\r\n" + states + kStatesEnd + "\r\n";
  return t;
}

namespace {
// The comment on its line: line ends become blanks (in the table too, as the XML writer has it).
String WithoutLineEnds(const String& C) {
  String s = C;
  for (auto& ch : s)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return s;
}
}  // namespace

String TDataTable::ExportAsASC(const String& FName, Integer Precision) {
  FComment = WithoutLineEnds(FComment);
  const String comment = FComment.empty() ? String(kDefaultComment) + ": " + FName : FComment;
  String failure;
  const String text = ASCText(comment, Precision, failure);
  if (!failure.empty()) return failure;
  if (!WriteFileReplacing(FName, text)) return "Cannot create file \"" + FName + "\"";
  return "";
}

String TDataTable::ExportAsASC(TTextFile& TextFile, Integer Precision) {
  FComment = WithoutLineEnds(FComment);
  String failure;
  const String text =
      ASCText(FComment.empty() ? String(kDefaultComment) : FComment, Precision, failure);
  if (failure.empty()) TextFile.Write(text);
  return failure;
}

// The stream gets the file's bytes (UTF-8), so that both forms read alike.
String TDataTable::ExportAsASC(TStream& OutStream, Integer Precision) {
  FComment = WithoutLineEnds(FComment);
  String failure;
  const String text =
      ASCText(FComment.empty() ? String(kDefaultComment) : FComment, Precision, failure);
  if (failure.empty()) OutStream.WriteString(text);
  return failure;
}

// ---- replacing the table -------------------------------------------------------------------

namespace {

struct THeader {
  String Comment;
  Integer Cols = 0, Rows = 0;
  bool RowAttribs = false, ColNames = false, RowNames = false, NominalVars = false;
  bool CellStates = false;
};

}  // namespace

namespace dov_asc {

// The body of ImportASC after the header, for both sources.
template <class Source>
Integer ReadTableBody(TDataTable& T, Source& Src, const THeader& h, Byte& VNState, String& VNName,
                      std::vector<String>& ColNames, std::vector<String>& RowNames,
                      std::vector<Integer>& RowAtts, std::vector<std::vector<Byte>>& States,
                      Integer& RowsBegun) {
  Integer status = 0;
  if (h.ColNames)
    for (Integer c = 0; c < h.Cols; ++c) {
      bool whole = false;
      ColNames[c] = utf8::CutBytes(ReadName(Src, VNState, VNName, whole), MaxDTNameLength);
      if (!whole) {
        RowsBegun = std::min<Integer>(h.Rows, 1);
        return -6;
      }
    }
  RowsBegun = h.Rows;
  for (Integer r = 1; r <= h.Rows && status == 0; ++r) {
    if (h.RowAttribs) {
      if (!ReadAttribute(Src, RowAtts[r - 1])) {
        status = -5;
        RowsBegun = r;
        break;
      }
    }
    if (h.RowNames) {
      bool whole = false;
      RowNames[r - 1] = utf8::CutBytes(ReadName(Src, VNState, VNName, whole), MaxDTNameLength);
      if (!whole) {
        status = -6;
        RowsBegun = r;
        break;
      }
    }
    for (Integer c = 1; c <= h.Cols && status == 0; ++c) {
      double v = 0;
      Byte state = 0;
      if (!ReadCell(Src, v, state)) status = -6;
      if (status != 0) {
        RowsBegun = r;
        break;
      }
      T.NumericData->ColumnPtr(c)[r - 1] = v;
      States[c - 1][r - 1] = state;
    }
  }
  return status;
}

}  // namespace dov_asc

namespace {

// Reads the header, sizes and fills the table, reads the block. Returns the status.
template <class Source>
Integer ImportBody(
    TDataTable& T, Source& Src, const THeader& h, Byte& VNState, String& VNName,
    const std::function<void(Integer, Integer)>& Prepare,
    const std::function<void(const std::vector<String>&, const std::vector<String>&,
                             const std::vector<Integer>&, const std::vector<std::vector<Byte>>&,
                             Integer)>& Commit,
    std::vector<TStateEntry>& Numbers) {
  Prepare(h.Cols, h.Rows);
  std::vector<String> colNames(static_cast<std::size_t>(h.Cols)),
      rowNames(static_cast<std::size_t>(h.Rows));
  for (Integer c = 0; c < h.Cols; ++c) colNames[c] = "C-" + IntToStr(c + 1);
  for (Integer r = 0; r < h.Rows; ++r) rowNames[r] = "R-" + IntToStr(r + 1);
  std::vector<Integer> rowAtts(static_cast<std::size_t>(h.Rows), 0);
  std::vector<std::vector<Byte>> states(static_cast<std::size_t>(h.Cols),
                                        std::vector<Byte>(static_cast<std::size_t>(h.Rows), 0));
  Integer rowsBegun = h.Rows;
  Integer status = dov_asc::ReadTableBody(T, Src, h, VNState, VNName, colNames, rowNames, rowAtts,
                                          states, rowsBegun);
  std::vector<TBlockEntry> entries;
  if (h.NominalVars && !ReadBlock(Src, entries) && status == 0) status = kBlockNotWhole;
  // The states the cells' texts do not tell, of a table read whole.
  std::vector<TStateEntry> cellStates;
  if (status == 0 && h.CellStates && !ReadStateBlock(Src, cellStates)) status = kBlockNotWhole;
  for (const TStateEntry& e : cellStates)
    if (e.Column >= 1 && e.Column <= h.Cols && e.Row >= 1 && e.Row <= rowsBegun) {
      states[static_cast<std::size_t>(e.Column - 1)][static_cast<std::size_t>(e.Row - 1)] = e.State;
      if (e.Number) Numbers.push_back(e);
    }
  Commit(colNames, rowNames, rowAtts, states, rowsBegun);
  for (const TBlockEntry& e : entries) {
    if (e.Type == stInterval) continue;
    T.SetMScaleType(e.Column, e.Type);
    for (const auto& [k, id] : e.IDs) T.SetNominalID(e.Column, k, id);
  }
  return status;
}

}  // namespace

Integer TDataTable::ImportASC(const String& FName) {
  if (!FileExists(FName)) return -8;
  return ImportASCFrom(FName);
}

Integer TDataTable::ImportASC(TStream& InStream) { return ImportASCFrom(InStream); }

Integer TDataTable::ImportASC(TClipboard* ClipBd) {
  if (ClipBd == nullptr || !ClipBd->HasText()) return -7;
  TStringStream s(ClipBd->AsText());
  return ImportASC(s);
}

// Reads the header from a file name or a stream and replaces the table.
template <class Origin>
Integer TDataTable::ImportASCFrom(Origin& Src) {
  const Integer oldCols = FNrOfCols, oldRows = FNrOfRows;
  TDataTableResizeEvent resized = std::exchange(OnResize, nullptr);
  UnbindData(NumericData);
  Integer status = 0;
  auto finish = [&] {
    BindData();
    OnResize = std::move(resized);
  };
  try {
    THeader h;
    status = ReadHeaderOfASC(Src, h.Comment, h.Cols, h.Rows, h.RowAttribs, h.ColNames, h.RowNames,
                             h.NominalVars, &h.CellStates);
    std::vector<TStateEntry> numbers;  // the cells of categorial columns that hold numbers
    if (status == 0) {
      auto prepare = [this](Integer Cols, Integer Rows) {
        // An external matrix belongs to its caller: the import neither resizes nor overwrites
        // it, but leaves it (unbound) and takes a matrix of the table's own.
        if (FExtMatAssigned) {
          auto own = std::make_unique<TMatrix>(nullptr);
          try {
            own->Resize(std::max<Integer>(FNrOfCols, 1), std::max<Integer>(FNrOfRows, 1));
          } catch (const ESDLError&) {
            RaiseNoMemory();
          }
          NumericData = own.release();
          FExtMatAssigned = false;
        }
        Resize(Cols, Rows);
        NumericData->Fill(0.0);
        FNumberCells.Fill(0);
        for (auto& t : FVType) t = TVTypeSpec();
        std::fill(FColAtt.begin(), FColAtt.end(), 0);
      };
      auto commit = [this](const std::vector<String>& cn, const std::vector<String>& rn,
                           const std::vector<Integer>& ra, const std::vector<std::vector<Byte>>& st,
                           Integer rowsBegun) {
        for (std::size_t c = 0; c < cn.size(); ++c) {
          FColName[c] = cn[c];
          std::copy_n(st[c].begin(), std::min(st[c].size(), FCState[c].size()), FCState[c].begin());
        }
        for (std::size_t r = 0; r < rn.size(); ++r) {
          FRowName[r] = rn[r];
          FRowAtt[r] = ra[r];
        }
        SetNrRows(rowsBegun);
      };
      auto body = [&](auto& source, Int64 bytesLeft) -> Integer {
        // Every item takes two bytes at the least (a character and a separator). A count below
        // 0 or more columns than the rest of the input can hold is the header error, as in
        // ReadFromASC, and the table stays as it was; so do rows without items beyond it,
        // which would size the table for nothing. Rows with items are believed only as far
        // as the input goes, and the rows beyond are missing however those read.
        const Int64 room = bytesLeft / 2 + 1;
        const Int64 perRow = Int64{h.Cols} + h.RowAttribs + h.RowNames;
        if (h.Cols < 0 || h.Cols > room) return -1;
        if (h.Rows < 0 || (perRow == 0 && h.Rows > room)) return -2;
        const Integer promised = h.Rows;
        if (perRow > 0 && h.Rows * perRow > room)
          h.Rows = static_cast<Integer>(std::min<Int64>(h.Rows, room / perRow + 1));
        FComment = h.Comment;
        const Integer read =
            ImportBody(*this, source, h, FVNState, FVNName, prepare, commit, numbers);
        return read == 0 && h.Rows < promised ? (h.RowAttribs ? -5 : -6) : read;
      };
      if constexpr (std::is_same_v<Origin, const String>) {
        TTextFile f(Src);
        f.Reset();
        for (int i = 0; i < 4; ++i) f.ReadLn();
        TFileSource source(f);
        status = body(source, f.FileSize() - f.FilePos());
      } else {
        TStreamSource source(Src);
        status = body(source, Src.Size() - Src.Position());
      }
    }
    for (const TStateEntry& e : numbers) SetHoldsNumber(e.Column, e.Row, true);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
  if (OnResize) OnResize(this, oldCols, oldRows, FNrOfCols, FNrOfRows);
  return status;
}

// ---- merging a block -----------------------------------------------------------------------

Integer TDataTable::ReadFromASC(const String& FName, Integer PosX, Integer PosY, bool ReplaceIDs) {
  if (!FileExists(FName)) return -8;
  return ReadFromASCFrom(FName, PosX, PosY, ReplaceIDs);
}

Integer TDataTable::ReadFromASC(TStream& InStream, Integer PosX, Integer PosY, bool ReplaceIDs) {
  return ReadFromASCFrom(InStream, PosX, PosY, ReplaceIDs);
}

Integer TDataTable::ReadFromASC(TClipboard* ClipBd, Integer PosX, Integer PosY, bool ReplaceIDs) {
  if (ClipBd == nullptr || !ClipBd->HasText()) return -7;
  TStringStream s(ClipBd->AsText());
  return ReadFromASC(s, PosX, PosY, ReplaceIDs);
}

template <class Origin>
Integer TDataTable::ReadFromASCFrom(Origin& Src, Integer PosX, Integer PosY, bool ReplaceIDs) {
  UnbindData(NumericData);
  Integer status = 0;
  try {
    THeader h;
    status = ReadHeaderOfASC(Src, h.Comment, h.Cols, h.Rows, h.RowAttribs, h.ColNames, h.RowNames,
                             h.NominalVars, &h.CellStates);
    if (status == 0) {
      auto body = [&](auto& S) {
        // Every column and every row takes an item of two bytes at the least (a character and
        // a separator): a header that promises more of them than the rest of the input can
        // hold is refused at once, before anything is read or written.
        const Int64 room = S.BytesLeft() / 2 + 1;
        const Int64 perRow = std::max<Int64>(h.Cols, 0) + h.RowAttribs + h.RowNames;
        if (h.Cols > room) {
          status = -1;
          return;
        }
        if (perRow > 0 && h.Rows > room) {
          status = -2;
          return;
        }
        const Int64 tc0 = Int64{PosX} - 1, tr0 = Int64{PosY} - 1;  // target = file index + offset
        auto inCol = [&](Int64 j) { return tc0 + j >= 1 && tc0 + j <= FNrOfCols; };
        auto inRow = [&](Int64 i) { return tr0 + i >= 1 && tr0 + i <= FNrOfRows; };
        // A target cell takes the state the file gives it, its marks too (the change is told
        // once at the end).
        auto setState = [&](std::size_t c, std::size_t r, Byte state) {
          try {
            FCState.Set(c, r, state);
          } catch (const std::bad_alloc&) {
            RaiseNoMemory();
          }
        };
        if (h.ColNames) {
          for (Int64 j = 1; j <= h.Cols && status == 0; ++j) {
            bool whole = false;
            const String n = ReadName(S, FVNState, FVNName, whole);
            if (!whole) status = -6;
            if (ReplaceIDs && inCol(j))
              FColName[static_cast<std::size_t>(tc0 + j - 1)] = utf8::CutBytes(n, MaxDTNameLength);
          }
        }
        // Each item read takes at least a byte; an input that ends before the items the header
        // promises stops the reading with the status of the missing item.
        for (Int64 i = 1; perRow > 0 && i <= h.Rows && status == 0; ++i) {
          if (h.RowAttribs) {
            Integer a = 0;
            if (!ReadAttribute(S, a)) {
              status = -5;
              break;
            }
            if (ReplaceIDs && inRow(i)) FRowAtt[static_cast<std::size_t>(tr0 + i - 1)] = a;
          }
          if (h.RowNames) {
            bool whole = false;
            const String n = ReadName(S, FVNState, FVNName, whole);
            if (!whole) {
              status = -6;
              break;
            }
            if (ReplaceIDs && inRow(i))
              FRowName[static_cast<std::size_t>(tr0 + i - 1)] = utf8::CutBytes(n, MaxDTNameLength);
          }
          for (Int64 j = 1; j <= h.Cols; ++j) {
            double v = 0;
            Byte state = 0;
            if (!ReadCell(S, v, state)) {
              status = -6;
              break;
            }
            if (inRow(i) && inCol(j)) {
              const auto c = static_cast<std::size_t>(tc0 + j - 1);
              const auto r = static_cast<std::size_t>(tr0 + i - 1);
              NumericData->ColumnPtr(static_cast<Integer>(c + 1))[r] = v;
              setState(c, r, state);
              SetHoldsNumber(static_cast<Integer>(c + 1), static_cast<Integer>(r + 1), false);
            }
          }
        }
        // A block the input does not hold whole changes no scale type.
        std::vector<TBlockEntry> entries;
        const bool blockWhole = !h.NominalVars || ReadBlock(S, entries);
        if (!blockWhole && status == 0) status = kBlockNotWhole;
        // The states the cells' texts do not tell, of a block read whole.
        std::vector<TStateEntry> cellStates;
        if (status == 0 && h.CellStates && !ReadStateBlock(S, cellStates))
          status = kBlockNotWhole;
        for (const TStateEntry& e : cellStates)
          if (e.Column <= h.Cols && e.Row <= h.Rows && inCol(e.Column) && inRow(e.Row)) {
            setState(static_cast<std::size_t>(tc0 + e.Column - 1),
                     static_cast<std::size_t>(tr0 + e.Row - 1), e.State);
            SetHoldsNumber(static_cast<Integer>(tc0 + e.Column), static_cast<Integer>(tr0 + e.Row),
                           e.Number);
          }
        if (ReplaceIDs && blockWhole) {
          // The target columns of the block that lie inside the table.
          const Int64 first = std::max<Int64>(1, 1 - tc0);
          const Int64 last = std::min<Int64>(h.Cols, FNrOfCols - tc0);
          for (Int64 j = first; j <= last; ++j)
            FVType[static_cast<std::size_t>(tc0 + j - 1)].MScaleType = stInterval;
          for (const TBlockEntry& e : entries) {
            const Int64 c = Int64{e.Column} + PosX - 1;
            if (c < 1 || c > FNrOfCols) continue;
            SetMScaleType(static_cast<Integer>(c), e.Type);
            for (const auto& [k, id] : e.IDs) SetNominalID(static_cast<Integer>(c), k, id);
          }
        }
      };
      if constexpr (std::is_same_v<Origin, const String>) {
        TTextFile f(Src);
        f.Reset();
        for (int i = 0; i < 4; ++i) f.ReadLn();
        TFileSource source(f);
        body(source);
      } else {
        TStreamSource source(Src);
        body(source);
      }
    }
  } catch (...) {
    BindData();
    throw;
  }
  BindData();
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
  return status;
}

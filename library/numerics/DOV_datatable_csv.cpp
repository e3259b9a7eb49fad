// Delimited text import and export of TDataTable.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DOV_datatable.h"
#include "DOV_filesys.h"
#include "DOV_math1.h"
#include "DOV_stringl.h"
#include "DOV_utf8.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

// ---- the file's text -----------------------------------------------------------------------
// The import reads the file once into memory and walks its bytes by the text-file reader's
// rules (TextFile.h): byte 26 ends the text, LF ends a line, every CR is dropped (before a LF
// it belongs to the line end, elsewhere the reader drops it), text after the last LF is a
// last line.

// Every byte of the file. The size is only a first guess: a file that grows meanwhile, or a
// device that tells no size, is read to its end all the same. The buffer is not cleared
// first: the read fills it.
struct TFileBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
};

TFileBytes ReadFileBytes(const String& FName) {
  TBinaryFile f(FName);
  f.Reset(1, true);
  const Int64 size = f.FileSize();
  // Larger than the process can hold: fail before the memory is asked for and filled.
  constexpr Int64 LargeFile = 64LL * 1024 * 1024;
  if (size > LargeFile && static_cast<std::uint64_t>(size) > ObtainableMemoryBytes())
    throw std::bad_alloc();
  TFileBytes bytes;
  std::size_t room = static_cast<std::size_t>(std::max<Int64>(size, 0)) + 1;  // +1 sees the end
  bytes.Data = std::make_unique_for_overwrite<char[]>(room);
  for (;;) {
    const std::size_t want = room - bytes.Size;
    const std::size_t got = static_cast<std::size_t>(
        f.BlockRead(bytes.Data.get() + bytes.Size, static_cast<Int64>(want)));
    bytes.Size += got;
    if (got < want) break;
    if (room > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    room = std::max<std::size_t>(2 * room, 4096);
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    std::memcpy(larger.get(), bytes.Data.get(), bytes.Size);
    bytes.Data = std::move(larger);
  }
  f.CloseFile();
  return bytes;
}

// How often the byte B occurs in the text. Eight bytes are compared at a time: the import
// counts every line's delimiters before it reads a field.
Integer CountByte(std::string_view Text, char B) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t pattern = Ones * static_cast<unsigned char>(B);
  const char* p = Text.data();
  const char* const end = p + Text.size();
  std::uint64_t n = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = w ^ pattern;  // a zero byte where B was
    // The high bit of each byte of t is set unless that byte of x is zero (exact, no carries
    // between bytes).
    const std::uint64_t t = ((x & Low7) + Low7) | x;
    // One bit per matching byte, at the byte's bottom; the product sums the bytes in the top one.
    n += (((~t & ~Low7) >> 7) * Ones) >> 56;
  }
  for (; p < end; ++p)
    if (*p == B) ++n;
  return static_cast<Integer>(n);
}

// The raw lines of the text.
class TRawLines {
public:
  explicit TRawLines(std::string_view Text)
      : FPos(Text.data()), FEnd(Text.data() + Text.size()) {}
  // The next line, valid until the next call; false at the end of the text.
  bool Next(std::string_view& Line) {
    if (FPos >= FEnd) return false;
    const char* lf = static_cast<const char*>(std::memchr(FPos, '\n', FEnd - FPos));
    const char* stop = lf != nullptr ? lf : FEnd;
    const char* cr = static_cast<const char*>(std::memchr(FPos, '\r', stop - FPos));
    if (cr == nullptr) {
      Line = std::string_view(FPos, static_cast<std::size_t>(stop - FPos));
    } else {
      FLine.assign(FPos, cr);
      for (const char* p = cr + 1; p < stop; ++p)
        if (*p != '\r') FLine += *p;
      Line = FLine;
    }
    FPos = lf != nullptr ? lf + 1 : FEnd;
    return true;
  }

private:
  const char* FPos;
  const char* FEnd;
  String FLine;
};

// The text of a file with two- or four-byte characters (its byte-order mark behind), as UTF-8:
// a unit that is no character (a lone surrogate, a value beyond U+10FFFF) becomes U+FFFD, and
// so do the bytes of a last character cut short.
String WideTextAsUtf8(std::string_view Bytes, TTextfileType FileType) {
  const bool four = FileType == tftUnicode4_le || FileType == tftUnicode4_be;
  const bool big = FileType == tftUnicode_be || FileType == tftUnicode4_be;
  return utf8::FromWideBytes(Bytes, four ? 4 : 2, big);
}

// The length of the byte-order mark that the file type implies.
std::size_t MarkLength(TTextfileType FileType) {
  switch (FileType) {
    case tftUnicode_le:
    case tftUnicode_be: return 2;
    case tftUnicode4_le:
    case tftUnicode4_be: return 4;
    case tftUTF8: return 3;
    default: return 0;
  }
}

// Calls Fn with the text of every line, in order (a file of wide characters has been made
// UTF-8 before); with StripMark the byte-order mark comes off the first line.
template <class Fn>
void ForEachLine(std::string_view Text, TTextfileType FileType, bool StripMark, Fn&& fn) {
  TRawLines raw(Text);
  std::string_view line;
  bool first = true;
  while (raw.Next(line)) {
    if (first && StripMark) line.remove_prefix(std::min(MarkLength(FileType), line.size()));
    first = false;
    fn(line);
  }
}

// ---- fields --------------------------------------------------------------------------------

// The fields of a line, read as though the delimiter D followed the line's last byte. A field
// that begins with a double quote runs to the next lone quote (a doubled quote stands for
// one); a delimiter right behind that quote belongs to it, anything else begins the next
// field. Without a closing quote the field is the rest of the line, the delimiter behind it
// included. Other fields run to the next delimiter.
class TCSVFields {
public:
  TCSVFields(std::string_view Line, char D) : FLine(Line), FD(D) {}
  // The next field, valid until the next call; false when the line is exhausted. A long line
  // costs no more than its length.
  bool Next(std::string_view& Field) {
    const std::size_t len = FLine.size();
    if (FPos > len) return false;
    FWasQuoted = FPos < len && FLine[FPos] == '"';
    if (FWasQuoted) {
      FQuoted.clear();
      std::size_t i = FPos + 1;
      while (i <= len) {
        const char ch = At(i);
        if (ch == '"') {
          if (i + 1 <= len && At(i + 1) == '"') {
            FQuoted += '"';
            i += 2;
            continue;
          }
          FPos = i + 1 <= len && At(i + 1) == FD ? i + 2 : i + 1;
          Field = FQuoted;
          return true;
        }
        FQuoted += ch;
        ++i;
      }
      FPos = len + 1;
      Field = FQuoted;
      return true;
    }
    std::size_t end = FLine.find(FD, FPos);
    if (end == std::string_view::npos) end = len;
    Field = FLine.substr(FPos, end - FPos);
    FPos = end + 1;
    return true;
  }

  // Whether the field Next gave last began with a double quote.
  bool WasQuoted() const { return FWasQuoted; }

  // The number of fields of the line.
  static Integer Count(std::string_view Line, char D) {
    if (Line.find('"') == std::string_view::npos) return CountByte(Line, D) + 1;
    TCSVFields fields(Line, D);
    std::string_view f;
    Integer n = 0;
    while (fields.Next(f)) ++n;
    return n;
  }

private:
  char At(std::size_t i) const { return i < FLine.size() ? FLine[i] : FD; }
  std::string_view FLine;
  char FD;
  std::size_t FPos = 0;
  String FQuoted;
  bool FWasQuoted = false;
};

// ---- numbers -------------------------------------------------------------------------------

// What a field of a column of numbers tells, besides a number: the export's "NAN" (in any
// case, also quoted, as the writers of others quote every field), an infinity as earlier
// versions of the export wrote it ("Inf", "+Inf", "-Inf", in any case), or the marks of a
// missing value others write ("NA", "N/A", "-", "?", "null", "#N/A", in any case; unquoted:
// a quoted one is the text). Blanks and control characters around the field do not count, as
// for a number.
enum class TFieldMark { None, NoNumber, Missing, PlusInfinity, MinusInfinity };

TFieldMark MarkOfField(std::string_view Field, bool Quoted) {
  auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= ' '; };
  while (!Field.empty() && blank(Field.front())) Field.remove_prefix(1);
  while (!Field.empty() && blank(Field.back())) Field.remove_suffix(1);
  if (Field.empty() || Field.size() > 4) return TFieldMark::None;
  char low[4];
  for (std::size_t i = 0; i < Field.size(); ++i)
    low[i] = static_cast<char>(LowerCaseChar(Field[i]));
  const std::string_view f(low, Field.size());
  if (f == "nan") return TFieldMark::NoNumber;
  if (f == "inf" || f == "+inf") return TFieldMark::PlusInfinity;
  if (f == "-inf") return TFieldMark::MinusInfinity;
  if (Quoted) return TFieldMark::None;
  for (const std::string_view m : {"na", "n/a", "-", "?", "null", "#n/a"})
    if (f == m) return TFieldMark::Missing;
  return TFieldMark::None;
}

// ---- the delimiter -------------------------------------------------------------------------

// The delimiter among ";", ",", ":" and tab under which the lines split into a steady number of
// fields that read as the file's numbers. For each candidate, the lines of its most frequent
// number of fields (two or more; the first 1000 lines tell) count first, then, in those lines,
// the fields that read as numbers less the unquoted texts that hold another candidate: a
// decimal comma taken for the delimiter leaves the semicolons in texts ("5;2"), and quoted
// text is one field under every candidate. Then the delimiter that occurs most often outside
// quotes, then the first.
char DetectDelimiter(std::string_view Text, TTextfileType FileType) {
  constexpr int Candidates = 4;
  constexpr Integer SampleLines = 1000;
  struct TShape {
    Integer Lines = 0;
    Int64 Figures = 0;  // number fields less joined texts
  };
  // Per candidate: the shape of each number of fields met, and its occurrences.
  std::vector<std::unordered_map<Integer, TShape>> shapes(Candidates);
  Int64 seen[Candidates] = {};
  Integer lines = 0;
  ForEachLine(Text, FileType, true, [&](std::string_view line) {
    if (++lines > SampleLines) return;
    for (int d = 0; d < Candidates; ++d) {
      TCSVFields fields(line, CSVDelimiters[d + 1]);
      std::string_view field;
      Integer n = 0;
      Int64 figures = 0;
      double v;
      while (fields.Next(field)) {
        ++n;
        if (ReadNumberField(field, v))
          ++figures;
        else if (!fields.WasQuoted() && field.find_first_of(";,:\t") != std::string_view::npos)
          --figures;
      }
      seen[d] += n - 1;
      TShape& s = shapes[static_cast<std::size_t>(d)][n];
      ++s.Lines;
      s.Figures += figures;
    }
  });
  auto steadiest = [&](int d) {
    TShape best;
    for (const auto& [n, s] : shapes[static_cast<std::size_t>(d)])
      if (n >= 2 && (s.Lines > best.Lines || (s.Lines == best.Lines && s.Figures > best.Figures)))
        best = s;
    return best;
  };
  int best = 0;
  TShape bestShape = steadiest(0);
  for (int d = 1; d < Candidates; ++d) {
    const TShape s = steadiest(d);
    const bool better = s.Lines != bestShape.Lines       ? s.Lines > bestShape.Lines
                        : s.Figures != bestShape.Figures ? s.Figures > bestShape.Figures
                                                         : seen[d] > seen[best];
    if (better) {
      best = d;
      bestShape = s;
    }
  }
  return CSVDelimiters[best + 1];
}

// ---- identifiers ---------------------------------------------------------------------------

// The identifiers of each column by their text with A-Z folded, so that a text field finds its
// ordinal without OrdinalOfNominalID's walk through 150 slots: a catalogue asks for thousands
// of pulsar names in a column whose slots are all taken. It holds only while nothing but the
// import changes identifiers, and the import tells it of every one it adds.
class TIdentifierIndex {
public:
  struct TColumn {
    std::unordered_map<String, Integer> Ordinal;  // folded text -> lowest ordinal holding it
    Integer Free = 0;                            // empty slots
    bool Built = false;
  };
  static String Fold(const String& S) {
    String k(S);
    for (auto& ch : k) ch = LowerCaseChar(ch);
    return k;
  }
  // The index of column Col (1-based), made from its slots on first use.
  TColumn& Of(Integer Col, const TVTypeSpec& Spec) {
    const std::size_t i = static_cast<std::size_t>(Col - 1);
    if (i >= FColumns.size()) FColumns.resize(i + 1);
    TColumn& col = FColumns[i];
    if (!col.Built) {
      for (Integer k = 1; k <= MaxNominalIDs; ++k) {
        const String& id = Spec.IDs[static_cast<std::size_t>(k - 1)];
        if (id.empty())
          ++col.Free;
        else
          col.Ordinal.emplace(Fold(id), k);  // the first slot of a text wins
      }
      col.Built = true;
    }
    return col;
  }

private:
  std::vector<TColumn> FColumns;
};

// Keeps OnChange and OnChangeSetup aside for the time of an import and gives them back on
// every way out.
class THeldEvents {
public:
  THeldEvents(TNotifyEvent& Change, TNotifyEvent& Setup)
      : FChange(Change),
        FSetup(Setup),
        FKeptChange(std::move(Change)),
        FKeptSetup(std::move(Setup)) {
    FChange = nullptr;
    FSetup = nullptr;
  }
  ~THeldEvents() { Restore(); }
  THeldEvents(const THeldEvents&) = delete;
  THeldEvents& operator=(const THeldEvents&) = delete;
  void Restore() {
    if (FRestored) return;
    FChange = std::move(FKeptChange);
    FSetup = std::move(FKeptSetup);
    FRestored = true;
  }

private:
  TNotifyEvent& FChange;
  TNotifyEvent& FSetup;
  TNotifyEvent FKeptChange;
  TNotifyEvent FKeptSetup;
  bool FRestored = false;
};

}  // namespace

// The bytes of a file and its type by the byte-order mark.
struct TDataTable::TCSVText {
  std::string_view Bytes;
  TTextfileType FileType;
};

namespace {

// What a finished import tells, once the held events are back.
void AnnounceImport(TDataTable& Table) {
  Table.ChangedData();
  Table.ChangedCellStates();
  Table.ChangedAttrib();
  Table.ChangedNames();
  Table.ChangedSetup();
}

}  // namespace

Integer TDataTable::ImportFromCSV(const String& FName, TCSVDelimiters Delimiter,
                                  bool IncludeColHeaders, bool IncludeRowHeaders) {
  THeldEvents held(OnChange, OnChangeSetup);
  const TTextfileType fileType = CheckTextFileType(FName);
  TFileBytes bytes;
  try {
    bytes = ReadFileBytes(FName);
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  const Integer result = ReadCSVText({std::string_view(bytes.Data.get(), bytes.Size), fileType},
                                     Delimiter, IncludeColHeaders, IncludeRowHeaders);
  held.Restore();
  AnnounceImport(*this);
  return result;
}

Integer TDataTable::ImportFromCSVBytes(std::string_view Bytes, TCSVDelimiters Delimiter,
                                       bool IncludeColHeaders, bool IncludeRowHeaders) {
  THeldEvents held(OnChange, OnChangeSetup);
  const Integer result = ReadCSVText({Bytes, TextFileTypeOfBytes(Bytes)}, Delimiter,
                                     IncludeColHeaders, IncludeRowHeaders);
  held.Restore();
  AnnounceImport(*this);
  return result;
}

Integer TDataTable::ReadCSVText(const TCSVText& Text, TCSVDelimiters Delimiter,
                                bool IncludeColHeaders, bool IncludeRowHeaders) {
  TTextfileType fileType = Text.FileType;
  std::string_view text = Text.Bytes;
  String wide;
  if (fileType == tftUnicode_le || fileType == tftUnicode_be || fileType == tftUnicode4_le ||
      fileType == tftUnicode4_be) {
    wide = WideTextAsUtf8(text.substr(std::min(MarkLength(fileType), text.size())), fileType);
    text = wide;
    fileType = tftUnknown;
  }
  text = text.substr(0, text.find('\x1A'));  // character 26 ends a text file
  const char delim =
      Delimiter == csvUnknown ? DetectDelimiter(text, fileType) : CSVDelimiters[Delimiter];
  const Integer rowOffset = IncludeColHeaders ? -1 : 0;
  const Integer colOffset = IncludeRowHeaders ? -1 : 0;

  // The table is measured first. Unwatched, it takes its final size at once. Whoever watches
  // the table's size, names or cell states sees it grow as the lines arrive, one column per
  // extra field and up to 1000 rows at a time, never beyond the rows the file holds; it grows
  // inside room made for its final size, so that no value moves and every value is written
  // where it ends (a line of values is not spread over a taller table's columns first).
  const bool watched = OnResize || OnChangeNames || OnChangeCellState;
  // Nor does any other code run during the import then: the identifiers can be indexed.
  const bool quiet = !watched && !OnPercentDone;
  Integer width = 1;
  Integer count = 0;
  ForEachLine(text, fileType, true, [&](std::string_view line) {
    ++count;
    width = std::max(width, TCSVFields::Count(line, delim) + colOffset);
  });
  const Integer rows = std::max<Integer>(count + rowOffset, 0);
  const Integer lines = count;
  Resize(1, 1);
  SetMScaleType(1, stInterval);
  SetHoldsNumber(1, 1, false);
  if (watched)
    Reserve(width, rows);
  else
    Resize(width, rows);

  Integer result = 0;
  const Integer step = std::max<Integer>(lines / 100, 1);
  // A cell value goes straight into the matrix: its change notices would only reach the held
  // OnChange. Cells outside the table (a handler may have resized it) are dropped.
  auto store = [this](Integer c, Integer r, double v) {
    if (InsideCell(c, r) && c <= NumericData->NrOfColumns() && r <= NumericData->NrOfRows())
      NumericData->ColumnPtr(c)[r - 1] = v;
  };
  // AddNominalID(c, Text), answered from the index where that is sure to give the same.
  TIdentifierIndex index;
  auto addIdentifier = [&](Integer c, const String& Text) -> Integer {
    if (!quiet || !InsideCol(c)) return AddNominalID(c, Text);
    const TVTypeSpec& spec = FVType[static_cast<std::size_t>(c - 1)];
    TIdentifierIndex::TColumn& col = index.Of(c, spec);
    const String id = utf8::CutBytes(Text, MaxNominalIDLength);
    const String key = TIdentifierIndex::Fold(id);
    // OrdinalOfNominalID finds nothing in a column that is not categorial, nor for "".
    if (IsCategorial(spec.MScaleType) && !key.empty()) {
      const auto it = col.Ordinal.find(key);
      if (it != col.Ordinal.end()) return it->second;
    }
    if (col.Free == 0) return 0;  // no slot: AddNominalID would change nothing
    const Integer k = AddNominalID(c, id);
    if (k != 0 && !id.empty()) {  // "" leaves its slot empty
      --col.Free;
      const auto [it, added] = col.Ordinal.emplace(key, k);
      if (!added && k < it->second) it->second = k;
    }
    return k;
  };
  // A missing-value mark is a cell without a number while its column holds no other text; the
  // marks met so far are kept by column, and when other text comes they become the column's
  // identifiers, in the order of their rows, before that text.
  struct TPendingMarks {
    std::vector<std::pair<Integer, std::uint16_t>> Cells;  // row, index into Texts
    std::vector<String> Texts;                             // as written, each once
  };
  std::vector<TPendingMarks> pending;
  std::vector<char> texted;  // by column: other text met, the marks are identifiers
  auto hasText = [&texted](Integer c) {
    return static_cast<std::size_t>(c) <= texted.size() && texted[static_cast<std::size_t>(c - 1)];
  };
  auto identify = [&](Integer c, Integer r, const String& Text) {
    const Integer k = addIdentifier(c, Text);  // cut to ten characters there
    if (k != 0)
      store(c, r, k);
    else
      result = -1;  // no identifier slot left: the cell keeps what it held
    return k;
  };
  auto markAsText = [&](Integer c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    if (texted.size() <= i) texted.resize(i + 1, 0);
    texted[i] = 1;
    if (pending.size() <= i) return;
    TPendingMarks marks = std::move(pending[i]);
    for (const auto& [r, t] : marks.Cells)
      if (identify(c, r, marks.Texts[t]) != 0) SetCellState(c, r, 0);
  };
  auto keepMark = [&](Integer c, Integer r, std::string_view Text) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    if (pending.size() <= i) pending.resize(i + 1);
    TPendingMarks& marks = pending[i];
    std::size_t t = 0;
    while (t < marks.Texts.size() && marks.Texts[t] != Text) ++t;
    if (t == marks.Texts.size()) marks.Texts.emplace_back(Text);
    marks.Cells.emplace_back(r, static_cast<std::uint16_t>(t));
  };
  // Every number field is marked a number (HoldsNumber), so that a column that turns nominal
  // later keeps its numbers beside its identifiers; cells never written hold the number 0.
  auto storeNumber = [&](Integer c, Integer r, double v) {
    store(c, r, v);
    SetHoldsNumber(c, r, true);
  };
  Integer l = 0;
  String name;
  ForEachLine(text, fileType, true, [&](std::string_view line) {
    ++l;
    if (watched && l > FNrOfRows)
      Resize(FNrOfCols, std::max(FNrOfRows, std::min(FNrOfRows + 1000, rows)));
    if (l % step == 0 && lines > 0)
      PercDone(this, static_cast<Integer>(std::nearbyint(100.0 * l / lines)));
    const Integer r = l + rowOffset;
    TCSVFields fields(line, delim);
    std::string_view field;
    Integer m = 0;
    while (fields.Next(field)) {
      ++m;
      const Integer c = m + colOffset;
      if (watched && FNrOfCols < c) Resize(FNrOfCols + 1, FNrOfRows);
      double v;
      if (l == 1 && IncludeColHeaders) {
        name.assign(field);
        SetColName(c, name);
        continue;
      }
      if (m == 1 && IncludeRowHeaders) {
        name.assign(field);
        SetRowName(r, name);
        continue;
      }
      if (field.empty()) {
        SetCellState(c, r, csEmpty);
        continue;
      }
      if (ReadNumberField(field, v)) {
        storeNumber(c, r, v);
        continue;
      }
      const TFieldMark mark = MarkOfField(field, fields.WasQuoted());
      if (mark == TFieldMark::NoNumber) {
        SetCellState(c, r, csNoNumber);
      } else if (mark == TFieldMark::PlusInfinity || mark == TFieldMark::MinusInfinity) {
        storeNumber(c, r, mark == TFieldMark::PlusInfinity ? HUGE_VAL : -HUGE_VAL);
      } else if (mark == TFieldMark::Missing && !hasText(c)) {
        SetCellState(c, r, csNoNumber);
        keepMark(c, r, field);
      } else {
        if (!hasText(c)) markAsText(c);
        name.assign(field);
        identify(c, r, name);
      }
    }
  });
  // An empty file with a header line would leave -1 rows.
  Resize(FNrOfCols, std::max<Integer>(l + rowOffset, 0));
  return result;
}

namespace {

// A name or a cell text as a CSV field: as it is where the import reads it back as itself, else
// in double quotes with each double quote doubled: where it holds the delimiter or a double
// quote (a field that begins with one is quoted text), where it would read as the mark of a
// missing value, or where it begins with the byte-order mark (the first field of the file).
String QuoteField(const String& Text, char D) {
  if (Text.find(D) == String::npos && Text.find('"') == String::npos &&
      MarkOfField(Text, false) != TFieldMark::Missing && !Text.starts_with("\xEF\xBB\xBF"))
    return Text;
  return "\"" + ReplaceStringInString(Text, "\"", "\"\"", true) + "\"";
}

// Whether the import reads the text of an identifier as a number or a cell without one,
// however it is quoted.
bool ReadsAsNoText(const String& Text) {
  double v;
  const TFieldMark mark = MarkOfField(Text, true);
  return ReadNumberField(Text, v) || (mark != TFieldMark::None && mark != TFieldMark::Missing);
}

}  // namespace

String TDataTable::ExportAsCSV(const String& FName, Integer Precision, TCSVDelimiters Delimiter,
                               bool IncludeColHeaders, bool IncludeRowHeaders,
                               bool IncludeRowAttributes, bool IncludeComment) {
  // What no field can hold is refused before the file is touched: a line end or character 26
  // in a text (the import's lines end there), a value that is not finite in a number cell of a
  // column that holds numbers (the import reads no such field as a number).
  auto breaks = [](const String& Text) {
    return Text.find_first_of(String("\r\n\x1A", 3)) != String::npos;
  };
  // A line holds at least one field, and only the names' line tells the columns of no row.
  if (FNrOfCols == 0) return "Cannot write a table without columns";
  if (FNrOfRows == 0 && !IncludeColHeaders)
    return "Cannot write a table without rows unless its column names are written";
  const String lineBreak = ": it holds a line break or character 26";
  auto notFinite = [](Integer c, Integer r) {
    return "Cannot write cell (column " + IntToStr(c) + ", row " + IntToStr(r) +
           "): its value is not a finite number";
  };
  if (IncludeComment && breaks(FComment)) return "Cannot write the comment" + lineBreak;
  for (Integer c = 1; IncludeColHeaders && c <= FNrOfCols; ++c)
    if (breaks(GetColName(c))) return "Cannot write the name of column " + IntToStr(c) + lineBreak;
  for (Integer r = 1; IncludeRowHeaders && r <= FNrOfRows; ++r)
    if (breaks(GetRowName(r))) return "Cannot write the name of row " + IntToStr(r) + lineBreak;
  for (Integer c = 1; c <= FNrOfCols; ++c) {
    if (IsCategorial(GetMScaleType(c))) {
      for (Integer k = 1; k <= MaxNominalIDs; ++k)
        if (breaks(GetNominalID(c, k)))
          return "Cannot write the identifier " + IntToStr(k) + " of column " + IntToStr(c) +
                 lineBreak;
      // An identifier a cell shows has to read back as the text it is, and a number as one.
      for (Integer r = 1; r <= FNrOfRows; ++r) {
        if (!GetIsNumber(c, r)) continue;
        if (HoldsNumber(c, r)) {
          if (!std::isfinite(NumericData->GetVal(c, r))) return notFinite(c, r);
          continue;
        }
        const double k = std::nearbyint(NumericData->GetVal(c, r));
        if (k >= 1 && k <= MaxNominalIDs && ReadsAsNoText(GetNominalID(c, static_cast<Integer>(k))))
          return "Cannot write the identifier " + IntToStr(static_cast<Integer>(k)) +
                 " of column " + IntToStr(c) + ": it reads back as a number or a cell without one";
      }
      continue;
    }
    for (Integer r = 1; r <= FNrOfRows; ++r)
      if (!std::isfinite(NumericData->GetVal(c, r)) && GetIsNumber(c, r)) return notFinite(c, r);
  }
  // The text is made whole, then replaces the file at once (WriteFileReplacing): a failed
  // write leaves the old file as it was.
  String out;
  const auto writeLn = [&out](const String& Line) {
    out += Line;
    out += "\r\n";
  };
  if (IncludeComment) writeLn(FComment);
  const char delim = Delimiter == csvUnknown ? ',' : CSVDelimiters[Delimiter];
  String line;
  if (IncludeColHeaders) {
    line.clear();
    if (IncludeRowHeaders) line += delim;
    if (IncludeRowAttributes) line += delim;
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      if (c > 1) line += delim;
      line += QuoteField(GetColName(c), delim);
    }
    writeLn(line);
  }
  const Integer step = std::max<Integer>(FNrOfRows / 100, 1);
  for (Integer r = 1; r <= FNrOfRows; ++r) {
    if (r % step == 0) PercDone(this, static_cast<Integer>(std::nearbyint(100.0 * r / FNrOfRows)));
    line.clear();
    if (IncludeRowHeaders) {
      line += QuoteField(GetRowName(r), delim);
      line += delim;
    }
    if (IncludeRowAttributes) {
      line += IntToStr(GetRowAttrib(r));
      line += delim;
    }
    for (Integer c = 1; c <= FNrOfCols; ++c) {
      if (c > 1) line += delim;
      if (GetIsNumber(c, r)) {
        const TMScaleType scale = GetMScaleType(c);
        const double v = NumericData->GetVal(c, r);
        String text;
        if (IsCategorial(scale) && !HoldsNumber(c, r)) {
          const double k = std::nearbyint(v);
          String id;
          if (k >= 1 && k <= MaxNominalIDs) id = GetNominalID(c, static_cast<Integer>(k));
          if (!id.empty())
            text = id;
          else
            text = String(MScaleTypeNames[scale]) + "-" +
                   (std::isfinite(k) && std::fabs(k) < 9.2e18 ? IntToStr(static_cast<Int64>(k))
                                                              : FloatToStr(k));
        } else {
          // Precision significant digits in a fixed width where that holds the value
          // (TableFloatText): where the width's two exponent digits give asterisks (1e300,
          // -2.5e-300), or a nonzero value would read back as 0, the shortest exact text;
          // -0 keeps its sign.
          const String digits = TableFloatText(v, SigDigStr(v, Precision + 6, Precision), false);
          text = ReplaceCharInString(digits, '.', FormatSettings.DecimalSeparator);
        }
        line += QuoteField(text, delim);
      } else if (!GetIsEmpty(c, r)) {
        line += "NAN";
      }
    }
    writeLn(line);
  }
  if (!WriteFileReplacing(FName, out))
    return "Cannot create file \"" + FName + "\": " + LastWriteFailureText();
  return String();
}

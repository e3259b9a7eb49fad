// Delimited text import and export of TDataTable.
//
// The import reads the file once, sizes the table once and converts each field once
// (ReadNumberField), besides the first 1000 records where the delimiter is to be found and a
// second reading where a column mixes decimal separators; the delimiter, where not given, is
// the one under which the first 1000 records split into a steady number of fields, no more
// than the column names, that read as the file's values (a file no candidate splits so is one
// column). A caller that holds the
// file's bytes already (the catalogue) hands them to ImportFromCSVBytes, which reads them as
// ImportFromCSV reads the file. The table is measured before it is filled: unwatched it takes
// its size at once, reusing the memory it holds (ResizeAfresh); watched it grows as the records
// arrive inside room reserved for its final size (TMatrix::Reserve), so no value moves. Memory
// is a small multiple of the file, plus each row's and column's name and attribute, plus the
// pages the values need where they end (the block of the file's bytes and the arrays by column
// are kept for the thread's next import, up to a bound, and cleared as far as the records
// reached); time is linear in the file, watched or not. Identifier slots are sparse: an identifier
// costs its own bytes whatever its slot. One QuoteField quotes whatever would not read back as
// itself; an identifier that reads as a number or as no number is refused by the writers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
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
// The import reads the file once into memory and walks its bytes as records (TCSVRecords):
// byte 26 ends the text, a LF outside quotes ends a record, a CR outside quotes is dropped
// (before a LF it belongs to the line end), text after the last LF is a last record.

// The block that holds a file's bytes while it is read. The block of the last import is kept
// for the next one of the thread, up to KeptBytes (a larger one is given back at once): given
// back, a block of the file's size lies free in the heap beside the table's values, and once
// both are free the heap hands the pair back to the system, so that every import of such a
// file took fresh pages again, a fault each. An import that runs inside another (from a
// handler) takes a block of its own.
class TFileBlock {
public:
  TFileBlock() = default;
  TFileBlock(const TFileBlock&) = delete;
  TFileBlock& operator=(const TFileBlock&) = delete;
  ~TFileBlock() {
    if (FRoom <= KeptBytes && FRoom > Kept().Room) Kept() = {std::move(FData), FRoom};
  }
  // Room for Bytes bytes, the first Keep of those it holds kept (std::bad_alloc, nothing
  // changed, where it cannot be had).
  void Grow(std::size_t Bytes, std::size_t Keep) {
    if (Bytes <= FRoom) return;
    TKept& kept = Kept();
    if (Keep == 0 && kept.Room >= Bytes) {  // the thread's block, taken while in use here
      FData = std::move(kept.Data);
      FRoom = std::exchange(kept.Room, 0);
      return;
    }
    auto larger = std::make_unique_for_overwrite<char[]>(Bytes);
    if (Keep > 0) std::memcpy(larger.get(), FData.get(), Keep);
    FData = std::move(larger);
    FRoom = Bytes;
  }
  char* get() const { return FData.get(); }

private:
  static constexpr std::size_t KeptBytes = 16 * 1024 * 1024;
  struct TKept {
    std::unique_ptr<char[]> Data;
    std::size_t Room = 0;
  };
  static TKept& Kept() {
    thread_local TKept kept;
    return kept;
  }
  std::unique_ptr<char[]> FData;
  std::size_t FRoom = 0;
};

// The import's arrays by column: the numbers of each decimal separator, the texts that found
// no identifier slot, each column's values, and the states and number marks of the record being
// read. Like the file's block they are kept for the thread's next import (up to KeptBytes; an
// import inside another takes arrays of its own), and they are all zero while kept: an import
// clears only the columns its records reached (Reached), so that a file with a wide header and
// short lines neither takes nor clears arrays of its width each time.
class TColumnArrays {
public:
  // Arrays for the columns 1 .. Width (index 0 unused in Tally and Lost).
  explicit TColumnArrays(std::size_t Width) : FUnwinding(std::uncaught_exceptions()) {
    if (TKept& kept = Kept(); kept.Arrays != nullptr)
      FArrays = std::move(kept.Arrays);
    else
      FArrays = std::make_unique<TArrays>();
    TArrays& a = *FArrays;
    if (a.Tally.size() < Width + 1) {
      a.Tally.resize(Width + 1, {0, 0});
      a.Lost.resize(Width + 1, 0);
      a.Columns.resize(Width + 1, nullptr);
      a.RowStates.resize(Width + 1, 0);
      a.RowNumbers.resize(Width + 1, 0);
    }
  }
  TColumnArrays(const TColumnArrays&) = delete;
  TColumnArrays& operator=(const TColumnArrays&) = delete;
  ~TColumnArrays() {
    // Left by an exception, the arrays may hold what the record being read wrote: dropped.
    if (std::uncaught_exceptions() > FUnwinding) return;
    ClearReached();
    ClearReading();
    TArrays& a = *FArrays;
    const std::size_t bytes = a.Tally.size() * (sizeof a.Tally[0] + sizeof a.Lost[0] +
                                                sizeof a.Columns[0] + 2 * sizeof(Byte));
    if (bytes <= KeptBytes && Kept().Arrays == nullptr) Kept().Arrays = std::move(FArrays);
  }
  // A record reached column c: the arrays are written up to there.
  void Reach(std::size_t c) { FReached = std::max(FReached, c); }
  std::size_t Reached() const { return FReached; }
  std::array<Integer, 2>* Tally() { return FArrays->Tally.data(); }
  Integer* Lost() { return FArrays->Lost.data(); }
  double** Columns() { return FArrays->Columns.data(); }
  Byte* RowStates() { return FArrays->RowStates.data(); }
  Byte* RowNumbers() { return FArrays->RowNumbers.data(); }
  // What one reading of the records wrote besides the separators' tally: cleared before the
  // next reading.
  void ClearReading() {
    TArrays& a = *FArrays;
    const auto n = static_cast<std::ptrdiff_t>(std::min(FReached + 1, a.Tally.size()));
    std::fill(a.Lost.begin(), a.Lost.begin() + n, 0);
    std::fill(a.Columns.begin(), a.Columns.begin() + n, nullptr);
    std::fill(a.RowStates.begin(), a.RowStates.begin() + n, Byte{0});
    std::fill(a.RowNumbers.begin(), a.RowNumbers.begin() + n, Byte{0});
  }

private:
  void ClearReached() {
    TArrays& a = *FArrays;
    const auto n = static_cast<std::ptrdiff_t>(std::min(FReached + 1, a.Tally.size()));
    std::fill(a.Tally.begin(), a.Tally.begin() + n, std::array<Integer, 2>{0, 0});
  }
  static constexpr std::size_t KeptBytes = 16 * 1024 * 1024;
  struct TArrays {
    std::vector<std::array<Integer, 2>> Tally;
    std::vector<Integer> Lost;
    std::vector<double*> Columns;
    std::vector<Byte> RowStates;
    std::vector<Byte> RowNumbers;
  };
  struct TKept {
    std::unique_ptr<TArrays> Arrays;
  };
  static TKept& Kept() {
    thread_local TKept kept;
    return kept;
  }
  std::unique_ptr<TArrays> FArrays;
  std::size_t FReached = 0;
  int FUnwinding;
};

// Every byte of the file. The size is only a first guess: a file that grows meanwhile, or a
// device that tells no size, is read to its end all the same. The block is not cleared
// first: the read fills it.
struct TFileBytes {
  TFileBlock Data;
  std::size_t Size = 0;
};

void ReadFileBytes(const String& FName, TFileBytes& Bytes) {
  TBinaryFile f(FName);
  f.Reset(1, true);
  const Int64 size = f.FileSize();
  // Larger than the process can hold: fail before the memory is asked for and filled.
  constexpr Int64 LargeFile = 64LL * 1024 * 1024;
  if (size > LargeFile && static_cast<std::uint64_t>(size) > ObtainableMemoryBytes())
    throw std::bad_alloc();
  std::size_t room = static_cast<std::size_t>(std::max<Int64>(size, 0)) + 1;  // +1 sees the end
  Bytes.Data.Grow(room, 0);
  for (;;) {
    const std::size_t want = room - Bytes.Size;
    const std::size_t got = static_cast<std::size_t>(
        f.BlockRead(Bytes.Data.get() + Bytes.Size, static_cast<Int64>(want)));
    Bytes.Size += got;
    if (got < want) break;
    if (room > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    room = std::max<std::size_t>(2 * room, 4096);
    Bytes.Data.Grow(room, Bytes.Size);
  }
  f.CloseFile();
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

// ---- records ------------------------------------------------------------------------------

// The records of the text, field by field, as RFC 4180 and Python's csv module read them. A
// record ends at a line feed outside quotes; a carriage return outside quotes is dropped (before
// a line feed it belongs to the line end). A field that begins with a double quote runs to the
// next lone quote, a doubled quote standing for one, and holds whatever lies between, the
// delimiter, carriage returns and line feeds included; what follows the closing quote up to the
// delimiter is added to it. Other fields run to the next delimiter. A blank line is a record
// without fields. A quote still open at the end of the text leaves the rest of it to its field
// (Unclosed).
class TCSVRecords {
public:
  TCSVRecords(std::string_view Text, char D)
      : FP(Text.data()), FEnd(Text.data() + Text.size()), FD(D) {}

  // Begins the next record (the rest of the current one is passed over); false at the end of
  // the text.
  bool NextRecord() {
    std::string_view rest;
    while (NextField(rest)) {}
    if (FP >= FEnd) return false;
    FRecordLine = FLine;
    const char* q = FP;
    while (q < FEnd && *q == '\r') ++q;
    if (q == FEnd || *q == '\n') {  // a blank line
      FP = q == FEnd ? FEnd : q + 1;
      if (q != FEnd) ++FLine;
      return true;
    }
    FInRecord = true;
    return true;
  }

  // The next field of the record, valid until the next call; false after its last one.
  bool NextField(std::string_view& Field) {
    if (!FInRecord) return false;
    FWasQuoted = FP < FEnd && *FP == '"';
    FStray = false;
    const char* q;
    if (FWasQuoted) {
      q = Quoted(Field);
    } else {
      q = FP;
      while (q < FEnd && *q != FD && *q != '\n' && *q != '\r') ++q;
      if (q < FEnd && *q == '\r' && !(q + 1 < FEnd && q[1] == '\n')) {
        FBuffer.assign(FP, q);
        q = Rest(q);
        Field = FBuffer;
      } else {
        Field = std::string_view(FP, static_cast<std::size_t>(q - FP));
        if (q < FEnd && *q == '\r') ++q;  // the line end's
      }
    }
    if (q >= FEnd) {
      FP = FEnd;
      FInRecord = false;
    } else {
      if (*q == '\n') {
        ++FLine;
        FInRecord = false;
      }
      FP = q + 1;
    }
    return true;
  }

  bool WasQuoted() const { return FWasQuoted; }
  // Whether text followed the closing quote of the field Next gave last (added to it).
  bool Stray() const { return FStray; }
  bool Unclosed() const { return FUnclosed; }
  // The line (1-based) the current record begins on.
  Integer RecordLine() const { return FRecordLine; }

private:
  // Adds the bytes from q up to the delimiter or line feed to the buffer, carriage returns
  // dropped; answers where it stopped.
  const char* Rest(const char* q) {
    for (; q < FEnd && *q != FD && *q != '\n'; ++q)
      if (*q != '\r') FBuffer += *q;
    return q;
  }
  const char* Quoted(std::string_view& Field) {
    const char* q = FP + 1;
    bool copied = false;
    const char* from = q;
    for (;;) {
      const char* close = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(FEnd - q)));
      const char* stop = close != nullptr ? close : FEnd;
      FLine += static_cast<Integer>(std::count(q, stop, '\n'));
      if (close == nullptr) {
        FUnclosed = true;
        if (copied) {
          FBuffer.append(q, FEnd);
          Field = FBuffer;
        } else {
          Field = std::string_view(from, static_cast<std::size_t>(FEnd - from));
        }
        return FEnd;
      }
      if (close + 1 < FEnd && close[1] == '"') {  // a doubled quote
        if (!copied) FBuffer.clear();
        copied = true;
        FBuffer.append(q, close + 1);
        q = close + 2;
        continue;
      }
      const char* after = close + 1;
      const bool ends = after >= FEnd || *after == FD || *after == '\n' ||
                        (*after == '\r' && after + 1 < FEnd && after[1] == '\n');
      if (ends && !copied) {
        Field = std::string_view(from, static_cast<std::size_t>(close - from));
        return after < FEnd && *after == '\r' ? after + 1 : after;
      }
      if (!copied) FBuffer.clear();
      FBuffer.append(q, close);
      FStray = true;
      const char* end = Rest(after);
      Field = FBuffer;
      return end;
    }
  }

  const char* FP;
  const char* FEnd;
  char FD;
  bool FInRecord = false;
  bool FWasQuoted = false;
  bool FStray = false;
  bool FUnclosed = false;
  Integer FLine = 1;
  Integer FRecordLine = 1;
  String FBuffer;
};

// ---- numbers -------------------------------------------------------------------------------

// What a field of a column of numbers tells, besides a number: the spellings of a value that is
// not a number and of the infinities Python's float() reads (any case, a sign allowed, also
// quoted, as the writers of others quote every field: "nan", "-nan" as C's printf writes it,
// "inf", "Infinity", the export's "NAN" and earlier exports' "Inf"), or the marks of a missing
// value others write ("NA", "N/A", "-", "?", "null", "#N/A", in any case; unquoted: a quoted one
// is the text). Blanks and control characters around the field do not count, as for a number.
enum class TFieldMark { None, NoNumber, Missing, PlusInfinity, MinusInfinity };

TFieldMark MarkOfField(std::string_view Field, bool Quoted) {
  auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= ' '; };
  while (!Field.empty() && blank(Field.front())) Field.remove_prefix(1);
  while (!Field.empty() && blank(Field.back())) Field.remove_suffix(1);
  constexpr std::size_t Longest = 9;  // "+infinity"
  if (Field.empty() || Field.size() > Longest) return TFieldMark::None;
  char low[Longest];
  for (std::size_t i = 0; i < Field.size(); ++i)
    low[i] = static_cast<char>(LowerCaseChar(Field[i]));
  std::string_view f(low, Field.size());
  if (!Quoted)
    for (const std::string_view m : {"na", "n/a", "-", "?", "null", "#n/a"})
      if (f == m) return TFieldMark::Missing;
  const bool minus = f.front() == '-';
  if (f.front() == '+' || minus) f.remove_prefix(1);
  if (f == "nan") return TFieldMark::NoNumber;
  if (f == "inf" || f == "infinity")
    return minus ? TFieldMark::MinusInfinity : TFieldMark::PlusInfinity;
  return TFieldMark::None;
}

// A time of day as clocks write it ("12:30", "7:05:59", "23:59:60.25"): a value of its own in a
// file's field, whose colons are no delimiters.
bool IsClockTime(std::string_view Field) {
  auto digits = [&Field](std::size_t& i) {
    const std::size_t from = i;
    while (i < Field.size() && Field[i] >= '0' && Field[i] <= '9') ++i;
    return i - from;
  };
  std::size_t i = 0;
  const std::size_t hours = digits(i);
  if (hours < 1 || hours > 2) return false;
  int parts = 0;
  while (i < Field.size() && Field[i] == ':' && parts < 2) {
    ++i;
    if (digits(i) != 2) return false;
    ++parts;
  }
  if (parts == 0) return false;
  if (parts == 2 && i < Field.size() && Field[i] == '.') {
    ++i;
    if (digits(i) == 0) return false;
  }
  return i == Field.size();
}

// ---- the delimiter -------------------------------------------------------------------------

// The delimiter among ";", ",", ":" and tab under which the records (the first 1000 tell; blank
// lines do not count) split into a steady number of fields. A candidate under which a line
// splits into more fields than the column names (where the first record holds them) does not
// fit: the names name every column. Of the candidates under which the lines most often split
// into two fields or more and that fit, the one whose most frequent number of fields the most
// lines share wins, then
// the one whose fields read as the file's values: fields that read as numbers or clock times,
// less the unquoted fields that hold another candidate beyond what their value holds (a decimal comma taken for the delimiter
// leaves the semicolons in texts, "5;2"; clock times split at their colons leave the commas,
// "1.5,12") and the quoted ones that do not end at a delimiter; then the delimiter that occurs most often outside quotes, then the first. Where no
// candidate splits and fits, the file is one column: the candidate that occurs least.
char DetectDelimiter(std::string_view Text, bool ColumnNames) {
  constexpr int Candidates = 4;
  constexpr Integer SampleRecords = 1000;
  struct TScore {
    Integer Fields = 0;  // the most frequent number of fields
    Integer Lines = 0;   // the records that have it
    Int64 Figures = 0;
    Int64 Seen = 0;      // occurrences outside quotes
    bool Fits = true;
  };
  TScore score[Candidates];
  for (int d = 0; d < Candidates; ++d) {
    const char delim = CSVDelimiters[d + 1];
    TCSVRecords records(Text, delim);
    std::unordered_map<Integer, Integer> counts;
    Integer names = -1;
    TScore& s = score[d];
    for (Integer k = 0; k < SampleRecords && records.NextRecord(); ++k) {
      std::string_view field;
      Integer n = 0;
      Int64 figures = 0;
      double v;
      while (records.NextField(field)) {
        ++n;
        // A value holds no other candidate than its own separator (a number's decimal comma, a
        // clock's colons); blanks around a number do not hide a tab.
        const bool number = ReadNumberField(field, v);
        const bool clock = !number && IsClockTime(field);
        const char* others = number ? ";:\t" : clock ? ";,\t" : ";,:\t";
        if (records.Stray() ||
            (!records.WasQuoted() && field.find_first_of(others) != std::string_view::npos))
          --figures;
        else if (number || clock)
          ++figures;
      }
      if (n > 0) s.Seen += n - 1;
      if (k == 0 && ColumnNames) {
        names = n;
        continue;
      }
      if (n == 0) continue;  // a blank line
      if (names >= 0 && n > names) s.Fits = false;
      s.Figures += figures;
      ++counts[n];
    }
    if (counts.empty() && names > 0) counts[names] = 1;  // the names alone
    for (const auto& [n, lines] : counts)
      if (lines > s.Lines || (lines == s.Lines && n > s.Fields)) {
        s.Fields = n;
        s.Lines = lines;
      }
  }
  int best = -1;
  for (int d = 0; d < Candidates; ++d) {
    const TScore& s = score[d];
    if (!s.Fits || s.Fields < 2) continue;
    if (best < 0) {
      best = d;
      continue;
    }
    const TScore& b = score[best];
    const bool better = s.Lines != b.Lines       ? s.Lines > b.Lines
                        : s.Figures != b.Figures ? s.Figures > b.Figures
                                                 : s.Seen > b.Seen;
    if (better) best = d;
  }
  if (best < 0) {  // one column: the candidate that splits the fewest fields off
    best = 0;
    for (int d = 1; d < Candidates; ++d)
      if (score[d].Seen < score[best].Seen) best = d;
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
      col.Free = MaxNominalIDs;
      Spec.IDs.ForEachHeld([&col](std::size_t i, const String& id) {
        if (i >= static_cast<std::size_t>(MaxNominalIDs)) return;
        --col.Free;
        // The first slot of a text wins.
        col.Ordinal.emplace(Fold(id), static_cast<Integer>(i + 1));
      });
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
    ReadFileBytes(FName, bytes);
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
  FCSVImportReport.clear();
  TTextfileType fileType = Text.FileType;
  std::string_view text = Text.Bytes;
  String wide;
  if (fileType == tftUnicode_le || fileType == tftUnicode_be || fileType == tftUnicode4_le ||
      fileType == tftUnicode4_be) {
    wide = WideTextAsUtf8(text.substr(std::min(MarkLength(fileType), text.size())), fileType);
    text = wide;
  } else {
    text.remove_prefix(std::min(MarkLength(fileType), text.size()));
  }
  text = text.substr(0, text.find('\x1A'));  // character 26 ends a text file
  const char delim = Delimiter == csvUnknown ? DetectDelimiter(text, IncludeColHeaders)
                                             : CSVDelimiters[Delimiter];
  const Integer rowOffset = IncludeColHeaders ? -1 : 0;
  const Integer colOffset = IncludeRowHeaders ? -1 : 0;
  const char systemSeparator = FormatSettings.DecimalSeparator == ',' ? ',' : '.';

  // The table is measured first: its records (a quote open to the end of the text is refused
  // with the record it begins, and the records before it are read) and its widest record.
  Integer width = 1;
  Integer count = 0;
  Integer unclosedLine = 0;
  if (text.find('"') == std::string_view::npos) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t lf = text.find('\n', at);
      if (lf == std::string_view::npos) lf = text.size();
      ++count;
      width = std::max(width, CountByte(text.substr(at, lf - at), delim) + 1 + colOffset);
      at = lf + 1;
    }
  } else {
    TCSVRecords records(text, delim);
    std::string_view field;
    while (records.NextRecord()) {
      Integer n = 0;
      while (records.NextField(field)) ++n;
      if (records.Unclosed()) {
        unclosedLine = records.RecordLine();
        break;
      }
      ++count;
      width = std::max(width, n + colOffset);
    }
  }
  const Integer rows = std::max<Integer>(count + rowOffset, 0);
  const Integer lines = count;

  // Unwatched, the table takes its final size at once. Whoever watches the table's size, names
  // or cell states sees it grow as the records arrive, one column per extra field and up to
  // 1000 rows at a time, never beyond the rows the file holds; it grows inside room made for
  // its final size, so that no value moves and every value is written where it ends.
  const bool watched = OnResize || OnChangeNames || OnChangeCellState;
  // Nor does any other code run during the import then: the identifiers can be indexed.
  const bool quiet = !watched && !OnPercentDone;

  // A column's numbers take one decimal separator. The first reading takes each number with
  // its own and counts them by column; where a column holds both, it is read again with the
  // one most of its numbers take (the system's where as many take either), and the numbers
  // with the other are texts there. In a comma-delimited file the comma is no decimal
  // separator unless it is the system's: "1,234" there is a text.
  std::optional<TColumnArrays> arrays;
  try {
    arrays.emplace(static_cast<std::size_t>(width));
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
  std::array<Integer, 2>* const tally = arrays->Tally();  // by column
  std::vector<char> separators;  // by column, for the second reading
  Integer* const lost = arrays->Lost();  // texts by column that found no identifier slot

  // The first cell and its column's identifiers stay as the table had them (the import resets
  // no state); a second reading starts from them again. The table is first taken down to that
  // cell and then up to the file's size; unwatched, in one step (ResizeAfresh), so that a
  // table of about the file's size keeps its memory.
  auto afresh = [&] {
    if (watched)
      Resize(1, 1);
    else
      ResizeAfresh(width, rows);
  };
  afresh();
  SetMScaleType(1, stInterval);
  SetHoldsNumber(1, 1, false);
  const TNominalIDSlots firstIDs = FVType[0].IDs;
  const Byte firstState = FCState.Get(0, 0);
  const double firstValue = NumericData->GetVal(1, 1);
  bool again = false;
  auto readRecords = [&]() -> Integer {
    if (again) {
      afresh();
      SetMScaleType(1, stInterval);
      SetHoldsNumber(1, 1, false);
      FVType[0].IDs = firstIDs;
      SetCellState(1, 1, firstState);
      NumericData->ColumnPtr(1)[0] = firstValue;
    }
    again = true;
    if (watched)
      Reserve(width, rows);
    else
      Resize(width, rows);
    arrays->ClearReading();
    Integer result = 0;
    const Integer step = std::max<Integer>(lines / 100, 1);
    // A cell value goes straight into the matrix: its change notices would only reach the
    // held OnChange. Cells outside the table (a handler may have resized it) are dropped.
    // Unwatched, the table keeps its size through the reading: each column's values are
    // handed out once (ColumnPtr records the column's pages for writing) and kept.
    double** const columns = arrays->Columns();
    auto store = [this, columns, quiet](Integer c, Integer r, double v) {
      if (!InsideCell(c, r) || c > NumericData->NrOfColumns() || r > NumericData->NrOfRows())
        return;
      if (!quiet) {
        NumericData->ColumnPtr(c)[r - 1] = v;
        return;
      }
      double*& col = columns[static_cast<std::size_t>(c - 1)];
      if (col == nullptr) col = NumericData->ColumnPtr(c);
      col[r - 1] = v;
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
    // A missing-value mark is a cell without a number while its column holds no other text;
    // the marks met so far are kept by column, and when other text comes they become the
    // column's identifiers, in the order of their rows, before that text.
    struct TPendingMarks {
      std::vector<std::pair<Integer, std::uint16_t>> Cells;  // row, index into Texts
      std::vector<String> Texts;                             // as written, each once
    };
    std::vector<TPendingMarks> pending;
    std::vector<char> texted;  // by column: other text met, the marks are identifiers
    auto hasText = [&texted](Integer c) {
      return static_cast<std::size_t>(c) <= texted.size() &&
             texted[static_cast<std::size_t>(c - 1)];
    };
    // A text that finds no identifier slot is a cell without a number (false); its column's
    // loss is counted.
    auto identify = [&](Integer c, Integer r, const String& Text) {
      const Integer k = addIdentifier(c, Text);  // cut to ten characters there
      if (k != 0) {
        store(c, r, k);
        return true;
      }
      if (c >= 1 && c <= width) ++lost[static_cast<std::size_t>(c)];
      result = -1;
      return false;
    };
    // The states and number marks of the record being read, by 0-based column, written to the
    // table when the record ends (a band widened once per record, not once per field).
    Byte* const rowStates = arrays->RowStates();
    Byte* const rowNumbers = arrays->RowNumbers();
    auto cellState = [&](Integer c, Byte State) {
      if (c >= 1 && c <= width) rowStates[static_cast<std::size_t>(c - 1)] = State;
    };
    // The column turns nominal: the numbers read so far are numbers beside its identifiers
    // (HoldsNumber), and so is every later one.
    auto markAsText = [&](Integer c, Integer r) {
      const std::size_t i = static_cast<std::size_t>(c - 1);
      if (texted.size() <= i) texted.resize(i + 1, 0);
      texted[i] = 1;
      for (Integer row = 1; row < r && InsideCell(c, row); ++row)
        if (FCState.Get(i, static_cast<std::size_t>(row - 1)) == 0) SetHoldsNumber(c, row, true);
      if (pending.size() <= i) return;
      TPendingMarks marks = std::move(pending[i]);
      for (const auto& [row, t] : marks.Cells) {
        const bool kept = identify(c, row, marks.Texts[t]);
        if (row == r)
          cellState(c, kept ? 0 : csNoNumber);
        else
          SetCellState(c, row, kept ? 0 : csNoNumber);
      }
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
    auto storeNumber = [&](Integer c, Integer r, double v) {
      store(c, r, v);
      if (hasText(c) && c >= 1 && c <= width) rowNumbers[static_cast<std::size_t>(c - 1)] = 1;
    };
    // Whether a number with that decimal separator is one in column c.
    auto separatorFits = [&](Integer c, char sep) {
      if (sep == 0) return true;
      if (!separators.empty())
        return c < 1 || c > width || separators[static_cast<std::size_t>(c)] == 0 ||
               separators[static_cast<std::size_t>(c)] == sep;
      if (delim == ',' && sep == ',' && systemSeparator != ',') return false;
      if (c >= 1 && c <= width) ++tally[static_cast<std::size_t>(c)][sep == '.' ? 0 : 1];
      return true;
    };
    TCSVRecords records(text, delim);
    Integer l = 0;
    String name;
    while (l < count && records.NextRecord()) {
      ++l;
      if (watched && l > FNrOfRows)
        Resize(FNrOfCols, std::max(FNrOfRows, std::min(FNrOfRows + 1000, rows)));
      if (l % step == 0 && lines > 0)
        PercDone(this, static_cast<Integer>(std::nearbyint(100.0 * l / lines)));
      const Integer r = l + rowOffset;
      const bool names = l == 1 && IncludeColHeaders;
      std::string_view field;
      Integer m = 0;
      while (records.NextField(field)) {
        ++m;
        const Integer c = m + colOffset;
        if (watched && FNrOfCols < c) Resize(FNrOfCols + 1, FNrOfRows);
        if (names) {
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
          cellState(c, csEmpty);
          continue;
        }
        double v;
        char sep;
        if (ReadNumberField(field, v, sep) && separatorFits(c, sep)) {
          storeNumber(c, r, v);
          continue;
        }
        const TFieldMark mark = MarkOfField(field, records.WasQuoted());
        if (mark == TFieldMark::NoNumber) {
          cellState(c, csNoNumber);
        } else if (mark == TFieldMark::PlusInfinity || mark == TFieldMark::MinusInfinity) {
          storeNumber(c, r, mark == TFieldMark::PlusInfinity ? HUGE_VAL : -HUGE_VAL);
        } else if (mark == TFieldMark::Missing && !hasText(c)) {
          cellState(c, csNoNumber);
          keepMark(c, r, field);
        } else {
          if (!hasText(c)) markAsText(c, r);
          name.assign(field);
          if (!identify(c, r, name)) cellState(c, csNoNumber);
        }
      }
      arrays->Reach(static_cast<std::size_t>(std::clamp<Integer>(m + colOffset, 0, width)));
      if (!names && r >= 1 && r <= FNrOfRows) {
        // A blank line read with row names has no field for a cell (m + colOffset is -1).
        const std::size_t n =
            static_cast<std::size_t>(std::clamp<Integer>(m + colOffset, 0, width));
        if (n > 0) {
          const std::size_t row = static_cast<std::size_t>(r - 1);
          const bool states = std::any_of(rowStates, rowStates + n, [](Byte b) { return b != 0; });
          try {
            if (states) FCState.SetRow(row, rowStates, n);
            FNumberCells.SetRow(row, rowNumbers, n);
          } catch (const std::bad_alloc&) {
            RaiseNoMemory();
          }
          std::fill_n(rowStates, n, Byte{0});
          std::fill_n(rowNumbers, n, Byte{0});
          if (states) ChangedCellStates();
        }
      }
      // The fields a short record (or a blank line) leaves out are cells without a number, as
      // its empty fields are.
      const Integer missingFrom = std::max<Integer>(m + colOffset, 0);  // 0-based column
      if (!names && r >= 1 && r <= FNrOfRows && missingFrom < width) {
        try {
          FCState.SetTail(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(missingFrom),
                          static_cast<std::size_t>(width), csEmpty);
        } catch (const std::bad_alloc&) {
          RaiseNoMemory();
        }
      }
    }
    // An empty file with a header line would leave -1 rows.
    Resize(FNrOfCols, std::max<Integer>(l + rowOffset, 0));
    return result;
  };

  Integer result = readRecords();
  // The columns the records reached; the arrays hold nothing beyond.
  const std::size_t reached = std::min(arrays->Reached(), static_cast<std::size_t>(width)) + 1;
  bool mixed = false;
  for (std::size_t c = 0; c < reached; ++c) mixed = mixed || (tally[c][0] > 0 && tally[c][1] > 0);
  if (mixed) {
    separators.assign(static_cast<std::size_t>(width) + 1, 0);
    for (std::size_t c = 0; c < reached; ++c) {
      const auto [dots, commas] = tally[c];
      if (dots > 0 && commas > 0)
        separators[c] = dots > commas ? '.' : commas > dots ? ',' : systemSeparator;
    }
    result = readRecords();
  }
  for (Integer c = 1; static_cast<std::size_t>(c) < reached && c <= FNrOfCols; ++c)
    if (const Integer n = lost[static_cast<std::size_t>(c)]; n > 0) {
      if (!FCSVImportReport.empty()) FCSVImportReport += "; ";
      FCSVImportReport += "column " + IntToStr(c) + " (\"" + GetColName(c) + "\"): " +
                          IntToStr(n) + (n == 1 ? " text" : " texts") + " beyond the " +
                          IntToStr(MaxNominalIDs) +
                          " identifiers a column holds read as cells without a number";
    }
  if (unclosedLine > 0) {
    if (!FCSVImportReport.empty()) FCSVImportReport += "; ";
    FCSVImportReport += "line " + IntToStr(unclosedLine) +
                        ": the quoted field that begins there is not closed before the end of "
                        "the file; the table ends before its record";
    return -2;
  }
  return result;
}

namespace {

// A name or a cell text as a CSV field: as it is where the import reads it back as itself, else
// in double quotes with each double quote doubled: where it holds the delimiter, a double quote
// (a field that begins with one is quoted text) or a line break (CR or LF), where it would read
// as the mark of a missing value, or where it begins with the byte-order mark (the first field
// of the file).
String QuoteField(const String& Text, char D) {
  if (Text.find_first_of(String{D, '"', '\r', '\n'}) == String::npos &&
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
  // What no field can hold is refused before the file is touched: character 26 in a text (the
  // import's text ends there), a value that is not finite in a number cell of a column that
  // holds numbers (the import reads no such field as a number), a line break in the comment,
  // which is no field. Line breaks in names and identifiers are quoted.
  auto breaks = [](const String& Text) { return Text.find('\x1A') != String::npos; };
  auto commentBreaks = [](const String& Text) {
    return Text.find_first_of(String("\r\n\x1A", 3)) != String::npos;
  };
  // A line holds at least one field, and only the names' line tells the columns of no row.
  if (FNrOfCols == 0) return "Cannot write a table without columns";
  if (FNrOfRows == 0 && !IncludeColHeaders)
    return "Cannot write a table without rows unless its column names are written";
  const String lineBreak = ": it holds character 26";
  auto notFinite = [](Integer c, Integer r) {
    return "Cannot write cell (column " + IntToStr(c) + ", row " + IntToStr(r) +
           "): its value is not a finite number";
  };
  if (IncludeComment && commentBreaks(FComment))
    return "Cannot write the comment: it holds a line break or character 26";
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
  // A line of one empty field is written as an empty quoted field, as Python's csv module
  // writes it: a blank line is a record without fields.
  const auto writeLn = [&out](const String& Line) {
    out += Line.empty() ? String("\"\"") : Line;
    out += "\r\n";
  };
  if (IncludeComment) out += FComment + "\r\n";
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

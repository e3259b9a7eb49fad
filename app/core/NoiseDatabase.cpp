#include "NoiseDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "DOV_utf8.h"
#include "InputNumbers.h"
#include "LineRecords.h"
#include "SysUtils.h"
#include "TextChars.h"
#include "TextFile.h"
#include "UserFiles.h"

namespace {

constexpr const char* kEol = "\r\n";
// Significant digits the grid shows: the gain and Tsys columns have room for 6 characters,
// the dB columns for 5.
constexpr int kGainDigits = 5;
constexpr int kNoiseDigits = 4;

std::function<bool(const String&)> FileFault;

// True when the step is to fail; errno then says why, as the system would.
bool Faulted(const String& Step) {
  if (FileFault && FileFault(Step)) {
    errno = EIO;
    return true;
  }
  return false;
}

String SystemReason() { return SystemReasonText(errno); }

// The file's bytes, read as every file of the program is. False when it is missing; a file
// that cannot be read, or one beyond the reader's bounds, raises EInOutError naming it.
// Text of two- or four-byte characters is refused by name: the records are written behind the
// bytes as they stand, where such text would take no line.
bool ReadBytes(const String& FileName, String& Bytes) {
  if (Faulted("read")) throw EInOutError("Cannot read " + FileName + ": " + SystemReason());
  if (ReadUserFile(FileName, Bytes)) {
    if (const String wide = WideTextText(UserTextFormOf(Bytes)); !wide.empty())
      throw EInOutError("Cannot read " + FileName + ": " + wide +
                        ", which the program does not read in its noise database. Please save "
                        "it as UTF-8 first.");
    return true;
  }
  errno = ENOENT;
  return false;
}

// Reads a number line: empty is 0; anything else must be a number a sample can hold.
bool LineValue(std::string_view Text, double& Value) {
  Value = 0;
  if (Text.empty()) return true;
  return TryStrToFloat(String(Text), Value) && std::fabs(Value) <= FLT_MAX;
}

// The lines of a text as the line reader takes them (LF, CR LF and a lone CR end a line; the
// first line without its byte-order mark), each with the bytes it takes in the text: where it
// starts, where its text ends, and where its line end ends. Every scan of the database's bytes goes
// through it, so that all count the lines as the reading does.
class TLineBytes {
public:
  explicit TLineBytes(std::string_view Text) : FText(Text), FWalk(Text) {}
  bool Next() {
    if (!FWalk.Next()) return false;
    // The line end as the line walk took it (a LF, a CR LF or a CR alone), and no byte more:
    // a CR after a CR alone ends the next line.
    const std::string_view bytes = FWalk.LineBytes();
    FStart = static_cast<size_t>(bytes.data() - FText.data());
    FEnd = FStart + bytes.size();
    FTextEnd = FEnd - FWalk.LineEnd().size();
    return true;
  }
  std::string_view Line() const { return FWalk.Line(); }
  bool HasLineEnd() const { return FWalk.HasLineEnd(); }
  size_t Start() const { return FStart; }
  size_t End() const { return FEnd; }  // past the line end
  // The line's bytes before its line end, and its line end, as they stand.
  std::string_view Raw() const { return FText.substr(FStart, FTextEnd - FStart); }
  std::string_view Ending() const { return FText.substr(FTextEnd, FEnd - FTextEnd); }

private:
  std::string_view FText;
  TUserTextLines FWalk;
  size_t FStart = 0, FEnd = 0, FTextEnd = 0;
};

// Byte length of the first Count lines of Bytes, line ends included.
size_t BytesOfLines(std::string_view Bytes, int Count) {
  size_t end = 0;
  TLineBytes walk(Bytes);
  for (int i = 0; i < Count && walk.Next(); ++i) end = walk.End();
  return end;
}

// The number of lines of Bytes.
size_t LinesOf(std::string_view Bytes) {
  size_t n = 0;
  for (TLineBytes walk(Bytes); walk.Next();) ++n;
  return n;
}

// Whether Bytes end with a line end (or are none): lines put behind them start a line.
bool EndsWithLineEnd(std::string_view Bytes) {
  return Bytes.empty() || Bytes.back() == '\n' || Bytes.back() == '\r';
}

String RecordPlace(int Position, size_t First, size_t End) {
  return "Record " + IntToStr(Position + 1) + " (lines " + IntToStr(static_cast<Int64>(First) + 1) +
         "-" + IntToStr(static_cast<Int64>(End)) + ")";
}

bool IsRecordNumber(std::string_view Line, int& Number) {
  return TryStrToInt(Trim(String(Line)), Number);
}

bool IsBlank(std::string_view Line) {
  return Line.find_first_not_of(" \t") == std::string_view::npos;
}

String LineName(size_t Index) { return "line " + IntToStr(static_cast<Int64>(Index) + 1); }

// The lines of a text in file order, as the line reader takes them (the first one without its
// byte-order mark), each kept only while a
// record near it may still be asked about: the readers below ask for lines in rising order,
// looking at most two records ahead, so the lines of a whole file never exist at once.
class TLineWindow {
public:
  explicit TLineWindow(std::string_view Text) : FWalk(Text) {}
  // Line Index (0-based); the caller knows that the text has that many lines. The view stays
  // good while the line is kept.
  std::string_view operator[](size_t Index) { return Slot(Index).Line; }
  // Whether the 11 lines from Index form a sound record, as worked out once: -1 not yet.
  signed char& Sound(size_t Index) { return Slot(Index).Sound; }

private:
  static constexpr size_t kKeptLines = 4 * kRecordLines;
  struct TSlot {
    std::string_view Line;  // in the text, or in Copy for a line with carriage returns
    String Copy;
    signed char Sound = -1;
  };
  TSlot& Slot(size_t Index) {
    for (; FRead <= Index; ++FRead) {
      TSlot& slot = FSlots[FRead % kKeptLines];
      slot.Line = std::string_view();
      if (FWalk.Next()) {
        slot.Line = FWalk.Line();
        if (FWalk.Line().size() != FWalk.RawLine().size())
          slot.Line = slot.Copy.assign(FWalk.Line());
      }
      slot.Sound = -1;
    }
    if (Index + kKeptLines < FRead) throw std::logic_error("a line no longer kept was asked for");
    return FSlots[Index % kKeptLines];
  }
  TUserTextLines FWalk;
  std::array<TSlot, kKeptLines> FSlots;
  size_t FRead = 0;  // lines taken from the text
};

// The first of the 11 lines from First that keeps them from being a sound record (line 1 not
// a record number, a value line not a number), or First + 11 when they are one.
size_t FirstBadLine(TLineWindow& Lines, size_t First) {
  int n = 0;
  if (!IsRecordNumber(Lines[First + nlNumber], n)) return First + nlNumber;
  for (size_t i = nlFrequency; i <= nlDelta; ++i) {
    double v = 0;
    if (!LineValue(Lines[First + i], v)) return First + i;
  }
  return First + kRecordLines;
}

// Why the 11 lines from First are no sound record, or "" when they are one.
String RecordProblem(TLineWindow& Lines, size_t First) {
  const size_t bad = FirstBadLine(Lines, First);
  if (bad == First + kRecordLines) return "";
  return LineName(bad) + " " + QuotedText(String(Lines[bad])) +
         (bad == First + nlNumber ? " is not a record number." : " is not a number.");
}

// Where a file's records and damaged records lie, and what the reading did not take.
struct TNoiseLayout {
  TNoiseDatabase Db;
  // Lines First .. End-1 of every record, sound or damaged, in file order (Position order).
  std::vector<std::pair<size_t, size_t>> Stored;
  // The text of the incomplete last record (Db.LastIncomplete), for a refused save.
  String LastIncompleteProblem;
  // Bytes of the lines the reader takes (up to a Ctrl-Z).
  std::string_view Text;
};

// The line (1-based) that holds byte Offset.
size_t LineOfByte(const String& Bytes, size_t Offset) {
  const std::string_view before(Bytes.data(), Offset);
  return 1 + LinesOf(before) - (EndsWithLineEnd(before) ? 0 : 1);
}

// The bytes the line reader does not take from a Ctrl-Z on (it ends the file for the reader),
// named when there are any behind it: a last byte 26 is a DOS end-of-file mark, which hides
// nothing.
void FindUnreadBytes(const String& Bytes, TNoiseDatabase& Db) {
  const size_t stop = ReadableTextLength(Bytes);
  if (stop + 1 >= Bytes.size()) return;
  Db.StopsEarly = true;
  Db.UnreadBytes = static_cast<Int64>(Bytes.size() - stop);
  Db.Problems.push_back("Line " + IntToStr(static_cast<Int64>(LineOfByte(Bytes, stop))) +
                        ": the reading stops at a Ctrl-Z character; the " +
                        IntToStr(Db.UnreadBytes) + " bytes from it to the end are not read.");
}

// One more than the stored records and than every sound record's number.
Int64 NextNumberAfter(const TNoiseRecords& Records, int StoredRecords) {
  Int64 last = StoredRecords;
  for (size_t i = 0; i < Records.size(); ++i) last = std::max<Int64>(last, Records.Number(i));
  return last + 1;
}

TNoiseLayout ReadNoiseLayout(const String& Bytes) {
  TNoiseLayout layout;
  TNoiseDatabase& db = layout.Db;
  db.Found = true;
  FindUnreadBytes(Bytes, db);
  layout.Text = std::string_view(Bytes.data(), ReadableTextLength(Bytes));
  // How many lines there are, and where the blank lines after the last record begin. A
  // record's own empty comment line is not among them: it lies inside the record, before the
  // last line with text.
  size_t lineCount = 0;
  size_t total = 0;
  for (TUserTextLines walk(layout.Text); walk.Next();)
    if (walk.Line().find_first_not_of(" \t") != std::string_view::npos)
      total = ++lineCount;
    else
      ++lineCount;

  // Where records start, found on one walk through the lines.
  TLineWindow lines(layout.Text);
  // Whether 11 lines from First form a sound record, worked out once per line.
  const auto isSound = [&](size_t First) {
    if (First + kRecordLines > lineCount) return false;
    signed char& sound = lines.Sound(First);
    if (sound < 0) sound = FirstBadLine(lines, First) == First + kRecordLines ? 1 : 0;
    return sound == 1;
  };
  // A record that lost a line runs into the next one: its last line is then that record's
  // number, one above its own, and the next record starts one line before this one would end.
  const auto startsAt = [&](size_t First) {
    if (!isSound(First)) return false;
    const size_t next = First + kRecordLines;
    if (next >= lineCount || isSound(next) || !isSound(next - 1)) return true;
    int number = 0;
    int following = 0;
    IsRecordNumber(lines[First], number);
    IsRecordNumber(lines[next - 1], following);
    return following != static_cast<Int64>(number) + 1;
  };
  const std::vector<TLineRun> runs = SplitLineRecords(lineCount, kRecordLines, startsAt);

  // The records and damaged records, on a second walk.
  size_t records = 0;
  for (const TLineRun& run : runs) records += run.Record ? 1 : 0;
  db.Records.Reserve(layout.Text.size(), records);
  TLineWindow again(layout.Text);
  int pos = 0;
  int damaged = 0;
  const auto named = [&](String Problem) {
    if (damaged++ < kListedNoiseProblems) db.Problems.push_back(std::move(Problem));
  };
  size_t recordLines = 0;
  for (const TLineRun& run : runs) {
    if (run.Record) {
      std::array<std::string_view, kRecordLines> r;
      for (size_t i = 0; i < kRecordLines; ++i) r[i] = again[run.First + i];
      db.Records.Add(r, pos++);
      layout.Stored.emplace_back(run.First, run.End);
      recordLines = run.End;
      continue;
    }
    // Lines that form no record: blank ones are passed over; the rest, up to the next record
    // (or the blank lines at the end), holds damaged records, one wherever a record number
    // stands where the one before would end.
    size_t first = run.First;
    while (first < run.End && IsBlank(again[first])) ++first;
    if (first == run.End) continue;
    const size_t end = std::min(run.End, total);
    while (first < end) {
      int n = 0;
      const size_t last =
          end - first > kRecordLines && IsRecordNumber(again[first + kRecordLines], n)
              ? first + kRecordLines
              : end;
      const size_t count = last - first;
      const String counted = IntToStr(static_cast<Int64>(count));
      String problem;
      if (count < kRecordLines) {
        problem = " is incomplete: " + counted + " of 11 lines.";
      } else {
        problem = RecordProblem(again, first);
        problem = ": " + (problem.empty() ? counted + " lines that form no record." : problem);
      }
      problem = RecordPlace(pos++, first, last) + problem;
      if (count < kRecordLines && last == total) {
        db.LastIncomplete = true;
        layout.LastIncompleteProblem = problem;
      }
      named(std::move(problem));
      layout.Stored.emplace_back(first, last);
      first = last;
    }
    recordLines = end;
  }
  if (damaged > kListedNoiseProblems)
    db.Problems.push_back(IntToStr(damaged - kListedNoiseProblems) +
                          " more damaged records are not listed.");
  db.StoredRecords = pos;
  db.NextNumber = NextNumberAfter(db.Records, pos);
  db.RecordLines = static_cast<int>(recordLines);
  db.TrailingBlankLines = static_cast<int>(lineCount - recordLines);
  return layout;
}

// A number as the user typed it: the shortest text that reads back as it ("1296.1",
// "10368.125", "1e+06").
String TypedNumberText(double Value) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, Value, std::chars_format::general);
  return String(text, r.ptr);
}

// Text as the screen shows it (ShownTextUnits: a byte that starts no UTF-8 sequence, an older
// version's 8-bit text, as its Windows-1252 character), in UTF-8.
String ShownUtf8(std::string_view Text) {
  const std::u16string units = ShownTextUnits(Text);
  return utf8::FromWideBytes(
      std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * 2), 2,
      std::endian::native == std::endian::big);
}

String CsvField(const String& Text) {
  if (Text.find_first_of(",\"\r\n") == String::npos) return Text;
  return "\"" + StringReplace(Text, "\"", "\"\"", rfReplaceAll) + "\"";
}

String CsvLine(const std::vector<String>& Fields) {
  String s;
  for (size_t i = 0; i < Fields.size(); ++i) s += (i ? "," : "") + CsvField(ShownUtf8(Fields[i]));
  return s + kEol;
}

// ---- what the last reading found, for the save that follows it ----------------------------

// The file as it was read: the same file (device and inode), size, modification and change
// times, and last bytes. An editor or another program that changes the file changes its
// times, and most changes its size or last bytes too; the last bytes cover a change within
// the times' resolution.
constexpr size_t kTailBytes = 4096;

struct TFileState {
  struct stat Stat {};
  String Tail;
};

bool SameTime(const timespec& A, const timespec& B) {
  return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

bool SameFile(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size &&
         SameTime(A.st_mtim, B.st_mtim) && SameTime(A.st_ctim, B.st_ctim);
}

// The last bytes of the open file of Size bytes; false when they cannot be read.
bool ReadTail(int Fd, off_t Size, String& Tail) {
  const off_t from =
      Size > static_cast<off_t>(kTailBytes) ? Size - static_cast<off_t>(kTailBytes) : 0;
  Tail.resize(static_cast<size_t>(Size - from));
  size_t done = 0;
  while (done < Tail.size()) {
    const ssize_t n =
        ::pread(Fd, Tail.data() + done, Tail.size() - done, from + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// What the last reading of a database found at its end, with the file it read.
struct TLastReading {
  String FileName;
  TFileState File;
  // A record can be put behind the file as it is: no Ctrl-Z, the last record complete, no
  // blank lines after it.
  bool PlainAppend = false;
  // The reading (TNoiseDatabase::Reading) that the file is, with the records appended since,
  // each read after the others as a sound record; 0 when none is.
  int Reading = 0;
  int StoredRecords = 0;  // what that reading and the appends since hold
  // The number the next record takes in the file as it is (PlainAppend).
  Int64 NextNumber = 1;
};
TLastReading LastReading;
int Readings = 0;  // readings numbered so far

// The state of the file at FileName; false when it cannot be told.
bool StateOfFile(const String& FileName, TFileState& State) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fstat(fd, &State.Stat) == 0 && S_ISREG(State.Stat.st_mode) &&
                  ReadTail(fd, State.Stat.st_size, State.Tail);
  ::close(fd);
  return ok;
}

bool PlainAppendAfter(const TNoiseDatabase& Db) {
  return !Db.StopsEarly && !Db.LastIncomplete && Db.TrailingBlankLines == 0;
}

// Reads the file and where its records lie; false when it is missing. A file that cannot be
// read raises ENoiseDatabase, Failed followed by the reason.
bool ReadLayout(const String& FileName, String& Bytes, TNoiseLayout& Layout, const String& Failed) {
  try {
    if (!ReadBytes(FileName, Bytes)) return false;
  } catch (const EInOutError& e) {
    throw ENoiseDatabase(Failed + e.Message);
  }
  Layout = ReadNoiseLayout(Bytes);
  return true;
}

// What a user does with a database that has reached the size the program reads.
constexpr const char* kArchiveAdvice =
    " Please export the measurements with \"Save Data as mmddyy.csv\" and move the file into "
    "an archive folder: the next measurement then starts a new database.";

String TooLargeText(const String& FileName) {
  return FileName + " would be larger than any file the program reads (more than " +
         IntToStr(MaxReadFileBytes >> 20) + " MB).";
}

// The last Count lines of the open file's first End bytes, which end with a line feed (or are
// none), read backwards no further than their start; false when they cannot be read.
bool ReadLastLines(int Fd, off_t End, size_t Count, String& Lines) {
  for (off_t room = 4096;; room *= 2) {
    const off_t from = std::max<off_t>(0, End - room);
    String bytes(static_cast<size_t>(End - from), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pread(Fd, bytes.data() + done, bytes.size() - done, from + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    // The first of the lines, where the bytes read hold one line before it at least (the
    // first they hold may be the end of a longer one).
    std::vector<size_t> starts;
    for (TLineBytes walk(bytes); walk.Next();) starts.push_back(walk.Start());
    if (starts.size() > Count) {
      Lines = bytes.substr(starts[starts.size() - Count]);
      return true;
    }
    if (from == 0) {
      Lines = std::move(bytes);
      return true;
    }
  }
}

// Whether the 11 lines of Bytes, put behind Before (the last lines of a file, each ended), are
// read apart from them: no 11 lines that start in Before's last 10 lines form a sound record
// (only those lines could be read otherwise with Bytes behind them; a reading never looks
// further back).
bool ReadApart(const String& Before, const String& Bytes, String* With = nullptr) {
  const size_t before = LinesOf(Before);
  String text(Before);
  text += Bytes;
  TLineWindow lines(text);
  for (size_t first = before > kRecordLines - 1 ? before - (kRecordLines - 1) : 0; first < before;
       ++first)
    if (FirstBadLine(lines, first) == first + kRecordLines) {
      if (With != nullptr) *With = String(lines[first]);
      return false;
    }
  return true;
}

// The record that the 11 lines of Bytes, just put behind the first End bytes of the open file
// with nothing between, are read as, when a reading of the file now finds the reading of
// those bytes with that record after it: Bytes read alone form one sound record without a
// problem, and they are read apart from the lines before them (ReadApart).
bool ReadAsLastRecord(int Fd, off_t End, const String& Bytes, TNoiseRecord& Record) {
  const TNoiseDatabase alone = ParseNoiseDatabase(Bytes);
  if (alone.Records.size() != 1 || !alone.Problems.empty() || alone.StoredRecords != 1)
    return false;
  String text;
  if (!ReadLastLines(Fd, End, kRecordLines - 1, text) || !ReadApart(text, Bytes)) return false;
  Record = alone.Records[0];
  return true;
}

// A text as an append leaves it before the new lines: a last byte 26 gone, a last line
// without its line end given one.
String EndedForAppend(std::string_view Text) {
  if (!Text.empty() && Text.back() == '\x1a') Text.remove_suffix(1);
  String ended(Text);
  if (!EndsWithLineEnd(ended)) ended += kEol;
  return ended;
}

// Refuses (ENoiseDatabase, Failed first) to put a record's lines Bytes behind a database whose
// last lines are End, where a reading would take them with lines before them as one record:
// the last lines of a damaged record that no other check names (a line of it lost, two of
// them run together) would take the new record's first lines, and its last ones would be
// lost. Where they could be, whether they are depends on the records before them: the whole
// text (Whole) is then read with and without the record.
void RefuseReadingTogether(std::string_view End, const std::function<String()>& Whole,
                           const String& Bytes, const String& Failed) {
  String with;
  if (ReadApart(EndedForAppend(End), Bytes, &with)) return;
  const String text = EndedForAppend(Whole());
  const TNoiseDatabase was = ParseNoiseDatabase(text);
  const TNoiseDatabase is = ParseNoiseDatabase(text + Bytes);
  bool apart = is.Records.size() == was.Records.size() + 1 &&
               ParseNoiseDatabase(Bytes).Records.size() == 1 &&
               is.Records[was.Records.size()].Lines == ParseNoiseDatabase(Bytes).Records[0].Lines;
  for (size_t i = 0; apart && i < was.Records.size(); ++i)
    apart = is.Records[i].Lines == was.Records[i].Lines;
  if (!apart)
    throw ENoiseDatabase(Failed + "the lines at its end from " + QuotedText(with) +
                         " on form no whole record, and the new record would be read with them "
                         "as one. Please repair the file first.");
}

}  // namespace

void SetNoiseFileFaultForTesting(std::function<bool(const String& Step)> Fault) {
  FileFault = std::move(Fault);
}

String NoiseNumberText(double Value) { return Format("%g", Value); }

String NoiseFluxText(double FluxJy) { return FormatFloat("0", FluxJy); }

// ---- packed records --------------------------------------------------------------------------

void TNoiseRecords::Reserve(size_t TextBytes, size_t Records) {
  FText.reserve(TextBytes);
  FStarts.reserve(Records);
  FPositions.reserve(Records);
}

void TNoiseRecords::Add(const std::array<std::string_view, kRecordLines>& Lines, int Position) {
  FStarts.push_back(FText.size());
  FPositions.push_back(Position);
  for (const std::string_view line : Lines) {
    FText += line;
    FText += '\n';
  }
}

TNoiseRecord TNoiseRecords::operator[](size_t Index) const {
  TNoiseRecord r;
  r.Position = FPositions[Index];
  size_t at = FStarts[Index];
  for (String& line : r.Lines) {
    const size_t end = FText.find('\n', at);
    line.assign(FText, at, end - at);
    at = end + 1;
  }
  IsRecordNumber(r.Lines[nlNumber], r.Number);
  double* values[] = {&r.Frequency, &r.Gain,     &r.Tsys, &r.FluxJy,
                      &r.Expected,  &r.Measured, &r.Delta};
  for (size_t i = nlFrequency; i <= nlDelta; ++i) LineValue(r.Lines[i], *values[i - nlFrequency]);
  return r;
}

TNoiseRecord TNoiseRecords::at(size_t Index) const {
  if (Index >= size())
    throw std::out_of_range("TNoiseRecords::at: no record " + std::to_string(Index));
  return (*this)[Index];
}

int TNoiseRecords::Number(size_t Index) const {
  const size_t at = FStarts[Index];
  int number = 0;
  IsRecordNumber(std::string_view(FText).substr(at, FText.find('\n', at) - at), number);
  return number;
}

// ---- reading ---------------------------------------------------------------------------------

TNoiseDatabase ParseNoiseDatabase(const String& Bytes) { return ReadNoiseLayout(Bytes).Db; }

int FindNoiseRecord(const TNoiseDatabase& Db, int Number) {
  int found = -1;
  for (size_t i = 0; i < Db.Records.size(); ++i) {
    if (Db.Records.Number(i) != Number) continue;
    if (found >= 0) return -2;
    found = static_cast<int>(i);
  }
  return found;
}

TNoiseDatabase ReadNoiseDatabase(const String& FileName) {
  LastReading = TLastReading();
  // The file's state on both sides of the reading: when they differ, it changed meanwhile and
  // what was read describes neither.
  TFileState before;
  const bool known = StateOfFile(FileName, before);
  String bytes;
  try {
    if (!ReadBytes(FileName, bytes)) return {};
  } catch (const EInOutError& e) {
    TNoiseDatabase refused;
    refused.Problems.push_back(e.Message);
    return refused;
  }
  TNoiseDatabase db = ParseNoiseDatabase(bytes);
  TFileState after;
  if (known && StateOfFile(FileName, after) && SameFile(before.Stat, after.Stat) &&
      before.Tail == after.Tail && bytes.size() == static_cast<size_t>(after.Stat.st_size)) {
    LastReading.FileName = FileName;
    LastReading.File = after;
    LastReading.PlainAppend = PlainAppendAfter(db);
    LastReading.Reading = db.Reading = ++Readings;
    LastReading.StoredRecords = db.StoredRecords;
    LastReading.NextNumber = db.NextNumber;
  }
  return db;
}

TNoiseLines NewNoiseRecord(int Number, const String& Date, const String& Time, double Frequency,
                           double Gain, double Tsys, double FluxJy, double Expected, float Measured,
                           const String& Comment) {
  const float delta = static_cast<float>(Expected - static_cast<double>(Measured));
  return {IntToStr(Number),           RecordLineText(Date),      RecordLineText(Time),
          TypedNumberText(Frequency), NoiseNumberText(Gain),     NoiseNumberText(Tsys),
          NoiseFluxText(FluxJy),      NoiseNumberText(Expected), NoiseNumberText(Measured),
          NoiseNumberText(delta),     RecordLineText(Comment)};
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

// Takes the database's lock, held from its reading to the write; another copy of the program
// writing it meanwhile is waited for, then told as the failure Failed begins.
void LockDatabase(std::optional<TFileLock>& Lock, const String& FileName, const String& Failed) {
  try {
    Lock.emplace(FileName);
  } catch (const EInOutError&) {
    throw ENoiseDatabase(Failed + LastWriteFailureText());
  }
}

// Why a replacing write failed: what refused, or the fault a test made.
String ReplaceFailureText(bool TestFault) {
  return TestFault ? SystemReason() : LastWriteFailureText();
}

// Writes Bytes over the database FileName; the backup beside it becomes a copy of its own of
// the database as it was (never a second name of it, which later appends would change), made
// once the new database is complete and just before it takes the old one's place: a write
// that is refused or fails leaves both as they were, and raises Failed with what refused.
// FaultStep is the step a test may make fail.
void ReplaceKeepingBackup(const String& FileName, const String& Bytes, const char* FaultStep,
                          const String& Failed) {
  const String backup = ExtractFilePath(FileName) + kNoiseBackupFile;
  String backupFailed;
  TReplaceOptions options;
  options.BeforeRename = [&] {
    const bool fault = Faulted(FaultStep);
    if (!fault && CopyFileBytes(FileName, backup)) return true;
    backupFailed = backup + ": " + ReplaceFailureText(fault);
    return false;
  };
  if (!WriteFileReplacing(FileName, Bytes, options))
    throw ENoiseDatabase(
        Failed + (!backupFailed.empty() ? backupFailed : FileName + ": " + LastWriteFailureText()));
}

}  // namespace

TNoiseSaved AppendNoiseRecord(const TNoiseLines& Record, const String& FileName) {
  const String failed = "ERROR : The measurement could not be saved in " + FileName + ": ";
  std::optional<TFileLock> lock;
  LockDatabase(lock, FileName, failed);
  for (size_t i = nlNumber + 1; i < kRecordLines; ++i) {
    // The reader counts a line's carriage return with it.
    if (Record[i].size() + 1 > MaxReadLineBytes)
      throw ENoiseDatabase(
          failed + (i == nlComment ? "the comment" : LineName(i) + " of the record") +
          " is longer than any line the program reads (more than " +
          IntToStr(static_cast<Int64>(MaxReadLineBytes >> 20)) + " MB). Nothing was written.");
  }
  // The record's lines once its number is known: the file's next number as it stands now.
  String bytes;
  Int64 number = 1;
  const auto numbered = [&](Int64 Next) {
    if (Next > std::numeric_limits<int>::max())
      throw ENoiseDatabase(failed +
                           "its records are numbered up to the largest number the "
                           "program reads. Nothing was written." +
                           kArchiveAdvice);
    number = Next;
    bytes = IntToStr(Next) + kEol;
    for (size_t i = nlNumber + 1; i < kRecordLines; ++i) bytes += Record[i] + kEol;
  };

  // What is known of the file's end: from the reading the window made of this very file, or
  // from reading it now.
  int fd = OpenUserFileToAppend(FileName, false);
  if (fd < 0 && errno != ENOENT) throw ENoiseDatabase(failed + WriteFailureText(FileName, errno));
  struct TCloser {
    int& Fd;
    ~TCloser() {
      if (Fd >= 0) ::close(Fd);
    }
  } closer{fd};
  TFileState now;
  const bool stated = fd >= 0 && ::fstat(fd, &now.Stat) == 0;
  // A database that is beyond the reader already (written by an earlier version) is kept as
  // it is.
  if (stated && now.Stat.st_size > MaxReadFileBytes)
    throw ENoiseDatabase(failed + FileName +
                         " is larger than any file the program reads (more than " +
                         IntToStr(MaxReadFileBytes >> 20) +
                         " MB). Please move it into an archive folder: the next measurement "
                         "then starts a new database.");
  const bool plain = stated && LastReading.FileName == FileName &&
                     ReadTail(fd, now.Stat.st_size, now.Tail) &&
                     SameFile(now.Stat, LastReading.File.Stat) &&
                     now.Tail == LastReading.File.Tail && LastReading.PlainAppend;
  int storedBefore = 0;  // the records of the file as it is now
  if (plain) {
    numbered(LastReading.NextNumber);
    storedBefore = LastReading.StoredRecords;
  } else {
    // The record goes behind what is read now.
    if (fd >= 0) ::close(fd);
    fd = -1;
    String old;
    TNoiseLayout layout;
    numbered(1);
    if (ReadLayout(FileName, old, layout, failed)) {
      const TNoiseDatabase& db = layout.Db;
      numbered(db.NextNumber);
      storedBefore = db.StoredRecords;
      if (db.StopsEarly)
        throw ENoiseDatabase(
            failed + ReadingStopsText(ReadingStopLine(old), "the new record would never be read"));
      if (db.LastIncomplete)
        throw ENoiseDatabase(failed + layout.LastIncompleteProblem +
                             " Please repair the file first.");
      if (db.TrailingBlankLines > 0) {
        // The new record must follow the last one directly: the file is written anew without
        // the blank lines, beside the old one, and takes its place whole.
        String kept(layout.Text.substr(0, BytesOfLines(layout.Text, db.RecordLines)));
        if (!EndsWithLineEnd(kept)) kept += kEol;
        RefuseReadingTogether(
            kept, [&kept] { return kept; }, bytes, failed);
        if (static_cast<Int64>(kept.size() + bytes.size()) > MaxReadFileBytes)
          throw ENoiseDatabase(failed + "with the new record " + TooLargeText(FileName) +
                               kArchiveAdvice);
        if (const bool fault = Faulted("write");
            fault || !WriteFileReplacing(FileName, kept + bytes))
          throw ENoiseDatabase(failed + ReplaceFailureText(fault) + ". Nothing was written.");
        LastReading = TLastReading();
        TNoiseSaved saved;
        saved.Number = number;
        return saved;
      }
    }
  }

  if (fd < 0) fd = OpenUserFileToAppend(FileName, true);
  if (fd < 0) throw ENoiseDatabase(failed + WriteFailureText(FileName, errno));
  struct stat before {};
  if (::fstat(fd, &before) != 0) throw ENoiseDatabase(failed + SystemReason());
  String end;  // the lines the record could be read with
  if (!ReadLastLines(fd, before.st_size, kRecordLines, end))
    throw ENoiseDatabase(failed + SystemReason());
  RefuseReadingTogether(
      end,
      [&] {
        String whole;
        try {
          ReadUserFile(FileName, whole);
        } catch (const EInOutError& e) {
          throw ENoiseDatabase(failed + e.Message);
        }
        return whole;
      },
      bytes, failed);
  switch (AppendUserFileLines(fd, bytes, kEol, [] { return Faulted("write"); })) {
    case TAppendOutcome::Appended: break;
    case TAppendOutcome::TooLarge:
      throw ENoiseDatabase(failed + "with the new record " + TooLargeText(FileName) +
                           kArchiveAdvice);
    case TAppendOutcome::LineTooLong:  // the lines of the record were checked above
      throw ENoiseDatabase(failed +
                           "a line of the record is longer than any line the program "
                           "reads. Nothing was written.");
    case TAppendOutcome::NotWritten:
      LastReading = TLastReading();
      throw ENoiseDatabase(failed + SystemReason() + ". Nothing was written.");
    case TAppendOutcome::MayBeCut:
      LastReading = TLastReading();
      throw ENoiseDatabase(failed + SystemReason() +
                           ". The file may end with an incomplete record.");
  }
  // The file is now the one read with a whole record behind it. Where a reading finds just
  // that, the next save appends too, and the window may show the record without reading the
  // database again.
  TFileState written;
  const bool known =
      ::fstat(fd, &written.Stat) == 0 && ReadTail(fd, written.Stat.st_size, written.Tail);
  TNoiseSaved saved;
  saved.Number = number;
  const bool last = known &&
                    written.Stat.st_size == before.st_size + static_cast<off_t>(bytes.size()) &&
                    ReadAsLastRecord(fd, before.st_size, bytes, saved.Record);
  const TLastReading was = LastReading;
  LastReading = TLastReading();
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0) throw ENoiseDatabase(failed + SystemReason());
  if (known) {
    LastReading.FileName = FileName;
    LastReading.File = written;
    LastReading.PlainAppend = last;
    LastReading.StoredRecords = storedBefore + 1;
    LastReading.NextNumber = number + 1;
  }
  if (last && plain && was.Reading != 0) {
    saved.Reading = LastReading.Reading = was.Reading;
    saved.Record.Position = was.StoredRecords;
  }
  return saved;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The database's record lines written anew (the blank lines after the last record go): the
// lines [SkipFirst, SkipEnd) left out, the lines Insert (each ended) put before line InsertAt,
// and the stored records from index Renumber on numbered Delta higher (a damaged record's
// first line only where it is a number). Every other line keeps its bytes and its line end
// as it stands, the byte-order mark stays first, and a renumbered line keeps its own line end.
String Rewritten(const TNoiseLayout& Layout, size_t SkipFirst, size_t SkipEnd, const String& Insert,
                 size_t InsertAt, size_t Renumber, int Delta) {
  const size_t lines = static_cast<size_t>(Layout.Db.RecordLines);
  String out;
  if (Layout.Text.substr(0, kByteOrderMark.size()) == kByteOrderMark) out += kByteOrderMark;
  size_t nextStored = Renumber;  // the next record whose first line is renumbered
  bool ended = true;             // the last line written has its line end
  TLineBytes walk(Layout.Text);
  for (size_t i = 0; i <= lines; ++i) {
    if (i == InsertAt && !Insert.empty()) {
      if (!ended) out += kEol;
      out += Insert;
      ended = true;
    }
    if (i == lines || !walk.Next()) break;
    const bool renumbered =
        nextStored < Layout.Stored.size() && Layout.Stored[nextStored].first == i;
    if (renumbered) ++nextStored;
    if (i >= SkipFirst && i < SkipEnd) continue;
    std::string_view raw = walk.Raw();
    if (i == 0 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      raw.remove_prefix(kByteOrderMark.size());
    int number = 0;
    if (renumbered && IsRecordNumber(walk.Line(), number))
      out += IntToStr(static_cast<Int64>(number) + Delta);
    else
      out += raw;
    out += walk.Ending();
    ended = walk.HasLineEnd();
  }
  return out;
}

// Refuses (ENoiseDatabase, Why) a new database Out whose records would not read as Expected,
// in that order: damaged records on both sides of a place could otherwise be read as one.
void RefuseOtherReading(const String& Out, const std::vector<TNoiseLines>& Expected,
                        const String& Why) {
  const TNoiseDatabase is = ParseNoiseDatabase(Out);
  bool same = is.Records.size() == Expected.size();
  for (size_t i = 0; same && i < Expected.size(); ++i) same = is.Records[i].Lines == Expected[i];
  if (!same) throw ENoiseDatabase(Why);
}

// The lock for taking a deletion back, and the step a test may make fail.
void LockForRestore(std::optional<TFileLock>& Lock, const String& FileName, const String& Failed) {
  LockDatabase(Lock, FileName, Failed);
  if (Faulted("restore")) throw ENoiseDatabase(Failed + SystemReason());
}

String DatabaseChanged(const String& FileName) {
  return FileName +
         " was changed meanwhile (by another copy of the program, or an editor). "
         "The window now shows it as it is.";
}

// Deletes the record Shown, only while the file holds it under its number.
TNoiseDeletion DeleteRecord(const TNoiseRecord& Shown, const String& FileName) {
  const int Number = Shown.Number;
  const String failed = "ERROR : The record could not be deleted: ";
  std::optional<TFileLock> lock;
  LockDatabase(lock, FileName, failed + FileName + ": ");
  String bytes;
  TNoiseLayout layout;
  const String row = "row " + IntToStr(Number);
  if (!ReadLayout(FileName, bytes, layout, failed))
    throw ENoiseDatabase(failed + "there is no " + row + " any more: " + DatabaseChanged(FileName));
  const TNoiseDatabase& db = layout.Db;
  // The new file is made of the lines read: bytes the reading did not take would be lost.
  if (db.StopsEarly)
    throw ENoiseDatabase(
        failed + FileName + ": " +
        ReadingStopsText(ReadingStopLine(bytes), "the records from there on would be lost"));
  const int found = FindNoiseRecord(db, Number);
  if (found == -1)
    throw ENoiseDatabase(failed + "there is no " + row + " any more: " + DatabaseChanged(FileName));
  if (found == -2)
    throw ENoiseDatabase(failed + "more than one record is numbered " + IntToStr(Number) +
                         ". Please correct the numbers in " + FileName + " first.");
  const TNoiseRecord target = db.Records[static_cast<size_t>(found)];
  if (target.Lines != Shown.Lines)
    throw ENoiseDatabase(
        failed + row + " is no longer the record shown (" +
        QuotedText(Shown.Lines[nlDate] + " " + Shown.Lines[nlTime] + " " + Shown.Lines[nlComment]) +
        "): " + DatabaseChanged(FileName));
  const size_t stored = static_cast<size_t>(target.Position);

  // Blank lines between records stay; those after the last record go. The records after the
  // deleted one are numbered one lower; damaged records keep their lines as they are, their
  // number following the others'.
  const auto [skipFirst, skipEnd] = layout.Stored[stored];
  String out = Rewritten(layout, skipFirst, skipEnd, "", 0, stored + 1, -1);
  // Without the record, the others must read as they did, renumbered.
  std::vector<TNoiseLines> expected;
  for (size_t i = 0; i < db.Records.size(); ++i) {
    if (i == static_cast<size_t>(found)) continue;
    TNoiseRecord was = db.Records[i];
    if (i > static_cast<size_t>(found)) was.Lines[nlNumber] = IntToStr(was.Number - 1);
    expected.push_back(was.Lines);
  }
  RefuseOtherReading(out, expected,
                     failed + "without " + row +
                         " the damaged lines on both sides of it would be read as a record. "
                         "Please repair " +
                         FileName + " first.");
  // Lines written with a carriage return the file did not have grow by a byte each.
  if (UserFileFit(out) != TUserFileFit::Fits)
    throw ENoiseDatabase(failed + "the new " + TooLargeText(FileName) + kArchiveAdvice);
  // The new database replaces the file a symbolic link points to, with its permissions: it is
  // the old or the new one, never neither.
  if (Faulted("write") || Faulted("replace"))
    throw ENoiseDatabase(failed + FileName + ": " + SystemReason());
  ReplaceKeepingBackup(FileName, out, "backup", failed);
  TNoiseDeletion done;
  done.FileName = FileName;
  done.Before = std::move(bytes);
  done.After = std::move(out);
  done.Record = target.Lines;
  done.Number = target.Number;
  return done;
}

}  // namespace

TNoiseDeletion DeleteNoiseRecord(const TNoiseRecord& Shown, const String& FileName) {
  return DeleteRecord(Shown, FileName);
}

void RestoreNoiseDatabase(const TNoiseDeletion& Deletion) {
  const String& fileName = Deletion.FileName;
  const String failed = "ERROR : The deleted record could not be put back into " + fileName + ": ";
  std::optional<TFileLock> lock;
  LockForRestore(lock, fileName, failed);
  String bytes;
  TNoiseLayout layout;
  const bool found = ReadLayout(fileName, bytes, layout, failed);
  // Written over the database as any rewrite of it is: through a symbolic link, keeping its
  // permissions.
  const auto write = [&](const String& Bytes) {
    if (!WriteFileReplacing(fileName, Bytes))
      throw ENoiseDatabase(failed + "Cannot write " + fileName + ": " + LastWriteFailureText());
  };
  if (found && bytes == Deletion.After) {
    // Nothing changed since the deletion: the database as it was before it, whole.
    write(Deletion.Before);
    const String backup = ExtractFilePath(fileName) + kNoiseBackupFile;
    String kept, why;
    if (ReadUserFile(backup, kept, why) && kept == Deletion.Before) ::unlink(backup.c_str());
    return;
  }
  // Another change followed: the record alone goes back, into the database as it is now.
  const TNoiseDatabase& db = layout.Db;
  if (db.StopsEarly)
    throw ENoiseDatabase(failed + ReadingStopsText(ReadingStopLine(bytes),
                                                   "the records from there on would be lost"));
  size_t at = db.Records.size();  // the sound record it goes before
  for (size_t i = 0; i < db.Records.size() && at == db.Records.size(); ++i)
    if (db.Records.Number(i) == Deletion.Number) at = i;
  TNoiseLines record = Deletion.Record;
  Int64 number = db.NextNumber;
  size_t stored = layout.Stored.size(), line = static_cast<size_t>(db.RecordLines);
  if (at < db.Records.size()) {
    number = Deletion.Number;
    stored = static_cast<size_t>(db.Records[at].Position);
    line = layout.Stored[stored].first;
  }
  if (number > std::numeric_limits<int>::max())
    throw ENoiseDatabase(failed +
                         "its records are numbered up to the largest number the "
                         "program reads." +
                         kArchiveAdvice);
  record[nlNumber] = IntToStr(number);
  String insert;
  for (const String& l : record) insert += l + kEol;
  const String out = Rewritten(layout, 0, 0, insert, line, stored, +1);
  std::vector<TNoiseLines> expected;
  for (size_t i = 0; i <= db.Records.size(); ++i) {
    if (i == at) expected.push_back(record);
    if (i == db.Records.size()) break;
    TNoiseRecord was = db.Records[i];
    if (static_cast<size_t>(was.Position) >= stored)
      was.Lines[nlNumber] = IntToStr(static_cast<Int64>(was.Number) + 1);
    expected.push_back(was.Lines);
  }
  RefuseOtherReading(out, expected,
                     failed +
                         "the damaged lines on both sides of its place would be read with "
                         "it as one record. Please repair " +
                         fileName + " first.");
  if (UserFileFit(out) != TUserFileFit::Fits)
    throw ENoiseDatabase(failed + "the new " + TooLargeText(fileName) + kArchiveAdvice);
  write(out);
}

void DeleteAllNoiseRecords(const String& FileName) {
  const String failed = "ERROR : The noise data base could not be deleted: ";
  std::optional<TFileLock> lock;
  LockDatabase(lock, FileName, failed + FileName + ": ");
  if (!FileExists(FileName)) return;
  const String backup = ExtractFilePath(FileName) + kNoiseBackupFile;
  // A database the user may not write (a read-only one, one in a folder that refuses) is
  // refused with both files as they were, as any write to it is.
  if (!MayReplaceFile(FileName))
    throw ENoiseDatabase(failed + FileName + ": " + LastWriteFailureText());
  struct stat st;
  if (::lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A database kept where a symbolic link leads stays there, emptied, as any rewrite of it
    // does.
    ReplaceKeepingBackup(FileName, "", "move", failed);
    return;
  }
  // The database itself becomes the backup, in one rename.
  if (Faulted("move") || ::rename(FileName.c_str(), backup.c_str()) != 0)
    throw ENoiseDatabase(failed + SystemReason());
}

String CarryOverMisspeltNoiseDatabase(const String& FileName) {
  const String misspelt = ExtractFilePath(FileName) + kMisspeltNoiseDatabaseFile;
  if (!FileExists(misspelt)) return "";
  const String notCopied =
      "; " + misspelt + ", the database under its former name, was not copied over it";
  struct stat st;
  if (::lstat(FileName.c_str(), &st) != 0 && errno == ENOENT) {
    // A reading that fails is told as such; the new database is a file as any new one is
    // (not read-only where the old file was), and never goes over a name that comes meanwhile.
    String bytes;
    String why;
    if (!ReadUserFile(misspelt, bytes, why))
      return why.empty() ? String() : why + "; it was not copied to " + FileName;
    TReplaceOptions fresh;
    fresh.NoReplace = true;
    if (WriteFileReplacing(FileName, bytes, fresh) || errno == EEXIST) return "";
    return "Cannot write " + FileName + ": " + LastWriteFailureText() + "; " + misspelt +
           ", the database under its former name, was not copied";
  }
  // The name exists: whatever it holds stays, and so does the old file.
  try {
    if (ReadUserFileBlocks(FileName, [](std::string_view) { return false; })) return "";
  } catch (const EInOutError& e) {
    return e.Message + notCopied;
  }
  // A symbolic link to a missing file.
  return "Cannot read " + FileName + ": " + SystemReasonText(ENOENT) + notCopied;
}

String NoiseShownText(double Value, int Digits) {
  // "%.*g" in the "C" locale, without the format's parsing: the grid shows five of these a row.
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, Value, std::chars_format::general,
                               std::clamp(Digits, 1, 17));
  return String(text, r.ptr);
}

std::array<String, kRecordLines> NoiseGridTexts(const TNoiseRecord& R) {
  std::array<String, kRecordLines> t = R.Lines;
  const auto rounded = [&](int Line, double Value, int Digits) {
    if (!R.Lines[static_cast<size_t>(Line)].empty())
      t[static_cast<size_t>(Line)] = NoiseShownText(Value, Digits);
  };
  rounded(nlGain, R.Gain, kGainDigits);
  rounded(nlTsys, R.Tsys, kGainDigits);
  if (!R.Lines[nlFlux].empty()) t[nlFlux] = NoiseFluxText(R.FluxJy);
  rounded(nlExpected, R.Expected, kNoiseDigits);
  rounded(nlMeasured, R.Measured, kNoiseDigits);
  rounded(nlDelta, R.Delta, kNoiseDigits);
  return t;
}

String NoiseCsv(const std::vector<std::array<String, kRecordLines>>& Rows) {
  String s = CsvLine({"#", "Date", "Hour", "Frequency", "Antenna Gain", "Tsys", "SFU",
                      "Expected Noise", "Measured Noise", "Delta", "Comments"});
  s += CsvLine(
      {"", "", "", "( Mhz )", "( dB )", "( K )", "( Jy )", "( dB )", "( dB )", "( dB )", ""});
  for (const auto& row : Rows) s += CsvLine({row.begin(), row.end()});
  return s;
}

String NoiseCsvName(int Year, int Month, int Day) {
  return FormatDateTime("mmddyy", EncodeDate(static_cast<Word>(Year), static_cast<Word>(Month),
                                             static_cast<Word>(Day))) +
         ".csv";
}

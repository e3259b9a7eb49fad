#pragma once
// The noise-measurement database NoiseMeasurements.txt, as plain functions on files.
//
// A record is 11 lines (number, date, time, frequency MHz, antenna gain dBi, Tsys K, expected
// sun flux Jy, expected sun noise dB, measured sun noise dB, delta dB, comment), with no
// separator between records. Numbers are written as C's "%g" in the "C" locale (6 significant
// digits, "." always; the frequency keeps the digits typed, the flux is whole Jy); lines end
// with CR LF; readers take LF, CR LF and a lone CR alike as a line end, and a byte-order mark
// before the first line as no part of it (TUserTextLines); a file saved as UTF-16 is refused by
// name.
//
// Every change is decided under the database's lock against the file as it is then: a saved
// record takes the file's next number at that moment, a row is deleted only while the file
// still holds it as the window showed it, and a deletion is taken back whole only while the
// database is still the one it wrote.
//
// Nothing a user keeps is lost:
//   - an append writes the whole record behind the old bytes, which stay as they are, or,
//     when the write fails (a full disk, a file-size limit, a refused write), cuts the file back
//     to what it was; a new database is created with mode 0666 less the umask, so that a
//     folder's default ACL decides who may write it;
//   - no writer makes a file the next reading refuses: a save or deletion that would make the
//     database larger than any file the program reads (MaxReadFileBytes), or a line longer
//     than any it reads, is refused with what to do, and the database stays as it was;
//   - a deletion keeps the old database as OLD_NoiseMeasurements.txt and writes the new one
//     completely beside the database before renaming it over it (WriteFileReplacing: through a
//     symbolic link, keeping the permissions), so at every moment NoiseMeasurements.txt is
//     either the old or the new database, complete; lines it does not change keep their bytes,
//     and every line its line end as it stood (a renumbered one included), the byte-order mark
//     too when the first record goes;
//   - "delete all" moves the database to OLD_NoiseMeasurements.txt instead of erasing it (a
//     database where a symbolic link leads is copied there and emptied where it is);
//   - a file holding bytes the line reader does not take (behind a Ctrl-Z, where it stops
//     reading) is never rewritten, and no record is appended behind a Ctrl-Z; a Ctrl-Z that is
//     the file's last byte is a DOS end-of-file mark, which hides nothing.
// A failed step raises ENoiseDatabase with a message for the user; the files are then as
// they were before the call.

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

#include "System.h"

constexpr int kRecordLines = 11;
// Line indexes (0-based) within a record.
enum TNoiseLine {
  nlNumber,
  nlDate,
  nlTime,
  nlFrequency,
  nlGain,
  nlTsys,
  nlFlux,
  nlExpected,
  nlMeasured,
  nlDelta,
  nlComment
};

inline constexpr const char* kNoiseDatabaseFile = "NoiseMeasurements.txt";
inline constexpr const char* kNoiseBackupFile = "OLD_NoiseMeasurements.txt";
// The database's name in early versions, misspelt.
inline constexpr const char* kMisspeltNoiseDatabaseFile = "NoiseMeasurents.txt";

class ENoiseDatabase : public Exception {
  using Exception::Exception;
};

using TNoiseLines = std::array<String, kRecordLines>;

struct TNoiseRecord {
  TNoiseLines Lines;  // as read, without line ends
  int Number = 0;     // line 1, the number the grid's "#" column shows
  // The values of lines 4..10; 0 where the line is empty.
  double Frequency = 0, Gain = 0, Tsys = 0, FluxJy = 0, Expected = 0, Measured = 0, Delta = 0;
  int Position = 0;  // 0-based index of the record among the file's records, damaged ones included
};

// The sound records of a database, kept packed: their lines in one text (about the size of the
// part of the file they come from) and a record made when it is asked for, so that a database
// of hundreds of thousands of records costs little more than its file. Reads like a
// std::vector<TNoiseRecord> that cannot be changed; a record is handed out as a value.
class TNoiseRecords {
public:
  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TNoiseRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TNoiseRecord;
    const_iterator() = default;
    const_iterator(const TNoiseRecords* Records, size_t Index) : FRecords(Records), FIndex(Index) {}
    TNoiseRecord operator*() const { return (*FRecords)[FIndex]; }
    const_iterator& operator++() {
      ++FIndex;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++FIndex;
      return was;
    }
    bool operator==(const const_iterator& Other) const { return FIndex == Other.FIndex; }

  private:
    const TNoiseRecords* FRecords = nullptr;
    size_t FIndex = 0;
  };

  size_t size() const { return FStarts.size(); }
  bool empty() const { return FStarts.empty(); }
  TNoiseRecord operator[](size_t Index) const;
  TNoiseRecord at(size_t Index) const;  // std::out_of_range past the end
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // The number of record Index (TNoiseRecord::Number), without making the record.
  int Number(size_t Index) const;
  // Adds a sound record of the 11 lines.
  void Add(const std::array<std::string_view, kRecordLines>& Lines, int Position);
  // Room for Records records of TextBytes bytes of lines (line ends included) in all.
  void Reserve(size_t TextBytes, size_t Records);

private:
  String FText;                 // the lines of every record, each ended by LF
  std::vector<size_t> FStarts;  // where each record starts in FText
  std::vector<int> FPositions;
};

// A record is read wherever 11 lines form one: a damaged record (a line missing, added or not
// a number) hides none of those after it, as the reader re-synchronises on the next line where
// a record starts. Lines that form no record are one damaged record up to that line; blank
// lines between records are passed over.
struct TNoiseDatabase {
  bool Found = false;                 // the file could be read
  TNoiseRecords Records;              // the sound records, in file order
  // One text per damaged record ("Record 3 (lines 23-33): line 27 'abc' is not a number.",
  // "Record 2 (lines 12-21) is incomplete: 10 of 11 lines."), after one for the bytes the
  // reading did not take ("Line 22: the reading stops at a Ctrl-Z character; ..."). Past
  // kListedNoiseProblems damaged records, one last text counts the others ("5000 more damaged
  // records are not listed.").
  std::vector<String> Problems;
  int StoredRecords = 0;  // records in the file, damaged ones and an incomplete last one included
  bool LastIncomplete = false;
  // Bytes the line reader did not take: all from a Ctrl-Z (byte 26) on, where the reading
  // stops (StopsEarly), when bytes follow it (a last byte 26 is a DOS end-of-file mark, which
  // hides nothing). A file with such bytes is never rewritten, since the new file would lose
  // them.
  Int64 UnreadBytes = 0;
  bool StopsEarly = false;
  // Lines that belong to records; blank lines after the last record (an editor may leave
  // them) are no record and are not counted.
  int RecordLines = 0;
  int TrailingBlankLines = 0;
  // Which reading of ReadNoiseDatabase this is (1, 2, ...), for what AppendNoiseRecord answers;
  // 0 for a reading that cannot be told from the file (it changed while it was read).
  int Reading = 0;
  // The number the next record takes: one more than the stored records and than every sound
  // record's number (so that a number edited by hand is never given twice).
  Int64 NextNumber = 1;
};

inline constexpr int kListedNoiseProblems = 100;

// Index into Db.Records of the sound record numbered Number: -1 when none is, -2 when more
// than one is (a file edited by hand).
int FindNoiseRecord(const TNoiseDatabase& Db, int Number);

// Reads the database. A missing file gives Found false and no records; one that cannot be
// read, or is beyond the bounds of every file the program reads, gives Found false and the
// reason as its one problem. The reading costs a small multiple of the file's size at most:
// the file's bytes, the packed records, and a few lines at a time while they are read.
TNoiseDatabase ReadNoiseDatabase(const String& FileName = kNoiseDatabaseFile);
// The same from the file's bytes.
TNoiseDatabase ParseNoiseDatabase(const String& Bytes);

// "%g" in the "C" locale: 1420, 12.3457, 2.34568e+06.
String NoiseNumberText(double Value);

// The 11 lines of a new record. The frequency keeps the digits typed (the shortest text that
// reads back as it), the flux is written as NoiseFluxText shows it, Measured is kept in
// single precision, the delta is Expected - Measured rounded to single precision. Control
// characters in the date, the time and the comment (a line break, a Ctrl-Z typed or pasted) become
// blanks.
TNoiseLines NewNoiseRecord(int Number, const String& Date, const String& Time, double Frequency,
                           double Gain, double Tsys, double FluxJy, double Expected, float Measured,
                           const String& Comment);

// Appends one record, numbered with the file's next number (TNoiseDatabase::NextNumber) as it
// stands under the lock, whatever number line Record holds. Refuses (ENoiseDatabase) a file whose
// last record is incomplete, where the new record would not start on a record boundary, and one
// whose reading stops at a Ctrl-Z, behind which the new record would not be read. Blank lines after
// the last record are dropped so that the new record follows it directly (the file is then written
// anew). Refuses a record that would make the file larger than any file the program reads, telling
// the user to export the measurements and archive the file, and a comment longer than any
// line it reads.
// An append that follows ReadNoiseDatabase of the same file, unchanged since (the same file,
// size, modification and change times, and last bytes), takes what that reading found at the
// file's end and does not read the database again; otherwise the database is read first.
// A last line without its line end gets one first, and a write that fails is cut back, as
// AppendUserFileLines does.
//
// Returns what a window that shows that reading needs to show the database as a reading would
// find it now, without reading it: Reading is the reading's number (TNoiseDatabase::Reading)
// when a reading now finds that reading, and the records saved after it by earlier appends,
// with Record (as read, Position its place among the stored records) after them; 0 when the
// database must be read to be shown (the file changed or was read here, or the new lines are
// read otherwise than as one more sound record).
// Number is the number the record was saved under.
struct TNoiseSaved {
  int Reading = 0;
  TNoiseRecord Record;
  Int64 Number = 0;
};
TNoiseSaved AppendNoiseRecord(const TNoiseLines& Record,
                              const String& FileName = kNoiseDatabaseFile);

// What a deletion did, for taking it back: the database before and after it, and the record
// deleted with the place it stood at.
struct TNoiseDeletion {
  String FileName;
  String Before, After;  // the database's bytes
  TNoiseLines Record;    // as read
  Int64 Number = 0;
};

// Deletes the sound record Shown (as a reading gave it: the number the grid's "#" column shows,
// whatever damaged records stand before it, and its lines); the records after it are
// renumbered one lower. The record is the one the file holds under that number when the lock
// is taken: where the file holds no record of that number, or another one, the deletion is
// refused naming the change. The database as it was stays as OLD_NoiseMeasurements.txt, a copy
// of its own made just before the new database takes its place (a refused deletion leaves the
// earlier backup). Refuses (ENoiseDatabase) a file with bytes the reading did not take.
TNoiseDeletion DeleteNoiseRecord(const TNoiseRecord& Shown,
                                 const String& FileName = kNoiseDatabaseFile);
// Takes a deletion back. While the database is still the one the deletion wrote, it is written
// back as it was before (OLD_NoiseMeasurements.txt, where it is still that database's copy,
// goes); once another change followed, the deleted record alone is put back where it stood,
// before the record that now bears its number (after the last one when none does), which it
// takes, the records after it renumbered one higher. Written over the database as a deletion
// writes it.
void RestoreNoiseDatabase(const TNoiseDeletion& Deletion);
// Moves the database to OLD_NoiseMeasurements.txt; a database the name is a symbolic link to
// is copied there (a file of its own) and emptied, so that the link stays and leads to it. A
// database the user may not write (read-only, or in a folder that refuses) is refused with
// both files as they were. No database is no error.
void DeleteAllNoiseRecords(const String& FileName = kNoiseDatabaseFile);

// At start-up: where no database exists (no name FileName at all), one under the misspelt name
// beside it is copied to FileName, and stays. An existing database is never replaced: where it
// cannot be read and one under the misspelt name exists, the answer is what to tell the user,
// naming the reason ("Cannot read NoiseMeasurements.txt: Permission denied; NoiseMeasurents.txt,
// the database under its former name, was not copied over it"), and both files stay as they
// are. Empty when there is nothing to tell.
String CarryOverMisspeltNoiseDatabase(const String& FileName = kNoiseDatabaseFile);

// A flux as the window, the grid and the record show it: whole Jy ("1282316").
String NoiseFluxText(double FluxJy);

// The texts a grid row shows for a record: the lines as read, the gain and Tsys rounded to 5
// significant digits, the flux rounded to whole Jy (NoiseFluxText), expected, measured and delta
// rounded to 4 significant digits (NoiseShownText). A number is never cut: what a cell shows is its
// line's value rounded to the places shown. An empty line shows empty.
std::array<String, kRecordLines> NoiseGridTexts(const TNoiseRecord& Record);
// A value rounded to Digits significant digits in the "%g" form, without blanks: 10.387 with 4
// digits is "10.39", 0.106677 "0.1067", 4.02289e-05 "4.023e-05", 1675.12 "1675".
String NoiseShownText(double Value, int Digits);

// The CSV export, in UTF-8: the header and units lines, then one line per row of cell texts (the
// grid's, NoiseGridTexts), each as the screen shows it (bytes of an older version's 8-bit text
// as their Windows-1252 characters). A field holding a comma, a quote or a line break is quoted
// (quotes doubled); others are as shown.
String NoiseCsv(const std::vector<std::array<String, kRecordLines>>& Rows);
// "mmddyy.csv" of a date.
String NoiseCsvName(int Year, int Month, int Day);

// For tests: called before each file step ("read" of the whole database, "write", "backup",
// "replace", "restore", "move") with the step's name; returning true makes that step fail as
// if the system had refused it.
void SetNoiseFileFaultForTesting(std::function<bool(const String& Step)> Fault);

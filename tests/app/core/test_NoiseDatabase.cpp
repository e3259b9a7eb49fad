#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <functional>

#include "NoiseDatabase.h"
#include "NoiseRows.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "UserFiles.h"

namespace fs = std::filesystem;

namespace {

// A record as the program saves it, number N, with the measured value M.
TNoiseLines Record(int N, float M = 10.2F, const String& Comment = "clear sky") {
  return NewNoiseRecord(N, "2026-12-08", "10:1" + std::to_string(N) + ":00", 1420, 34.5678, 120,
                        2345678, 12.345678, M, Comment);
}

String Text(const std::vector<TNoiseLines>& Records, const char* Eol = "\r\n") {
  String s;
  size_t size = 0;
  for (const auto& r : Records)
    for (const auto& l : r) size += l.size() + std::strlen(Eol);
  s.reserve(size);
  for (const auto& r : Records)
    for (const auto& l : r) {
      s += l;
      s += Eol;
    }
  return s;
}

std::vector<String> Numbers(const TNoiseDatabase& Db) {
  std::vector<String> n;
  for (const auto& r : Db.Records) n.push_back(r.Lines[nlNumber]);
  return n;
}

class NoiseDatabaseTest : public ::testing::Test {
protected:
  void TearDown() override { SetNoiseFileFaultForTesting(nullptr); }
  void SaveThree() {
    for (int n = 1; n <= 3; ++n) AppendNoiseRecord(Record(n, 10.0F + static_cast<float>(n)));
  }
  bool Exists(const char* Name) const { return fs::exists(dir.path() / Name); }
  testsupport::TempDir dir;
};

}  // namespace

TEST(NoiseNumbers, SixSignificantDigitsWithAPoint) {
  testsupport::UseCommaDecimalLocale();
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{1420, "1420"}, Case{12.345678, "12.3457"}, Case{2345678, "2.34568e+06"},
        Case{0.0001, "0.0001"}, Case{0.00001, "1e-05"}, Case{-0.5, "-0.5"}, Case{123456, "123456"},
        Case{1234567, "1.23457e+06"}})
    EXPECT_EQ(NoiseNumberText(c.value), c.text) << c.value;
  std::setlocale(LC_ALL, "C");
}

TEST(NoiseNumbers, ANewRecordKeepsMeasuredAndDeltaInSinglePrecision) {
  // Control characters typed or pasted into the comment would split the record or end the
  // file for the reader.
  const TNoiseLines r = NewNoiseRecord(7, "2026-12-08", "10:15:00", 1296, 20, 85.5, 1.5e6, 3.25F,
                                       3.2F, "line\r\nbreak\x1a\tend\x7f");
  const TNoiseLines expected = {"7",   "2026-12-08", "10:15:00",         "1296",
                                "20",  "85.5",       "1500000",          "3.25",
                                "3.2", "0.05",       "line  break  end "};
  EXPECT_EQ(r, expected);
  // The frequency keeps the digits typed, the flux is the whole Jy the window shows.
  const struct {
    double frequency, flux;
    const char* frequencyLine;
    const char* fluxLine;
  } kept[] = {{1296.1, 1282316.4, "1296.1", "1282316"},
              {10368.125, 3440175.5, "10368.125", "3440176"},
              {1e6, 0.4, "1e+06", "0"}};
  for (const auto& k : kept) {
    const TNoiseLines l = NewNoiseRecord(1, "", "", k.frequency, 0, 0, k.flux, 0, 0, "");
    EXPECT_EQ(l[nlFrequency], k.frequencyLine);
    EXPECT_EQ(l[nlFlux], k.fluxLine);
    EXPECT_EQ(l[nlFlux], NoiseFluxText(k.flux));
  }
  // 3.25 - 3.2F is 0.0500000476837158..., which single precision holds as 0.0500000477.
  EXPECT_EQ(NewNoiseRecord(1, "", "", 0, 0, 0, 0, 12.345678, 10.2F, "")[nlDelta], "2.14568");
}

TEST_F(NoiseDatabaseTest, SavesNumberedRecordsAndReadsThemBack) {
  EXPECT_FALSE(ReadNoiseDatabase().Found);
  SaveThree();
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), Text({Record(1, 11), Record(2, 12), Record(3, 13)}));
  const TNoiseDatabase db = ReadNoiseDatabase();
  EXPECT_TRUE(db.Found);
  EXPECT_TRUE(db.Problems.empty());
  EXPECT_EQ(Numbers(db), (std::vector<String>{"1", "2", "3"}));
  EXPECT_EQ(db.StoredRecords, 3);
  EXPECT_DOUBLE_EQ(db.Records[1].Frequency, 1420);
  EXPECT_DOUBLE_EQ(db.Records[1].FluxJy, 2345678);
  EXPECT_DOUBLE_EQ(db.Records[1].Measured, 12);
}

TEST_F(NoiseDatabaseTest, DeletingARowRenumbersTheRestAndKeepsTheOldDatabase) {
  SaveThree();
  const String three = dir.read("NoiseMeasurements.txt");
  const TNoiseDeletion deletion = testsupport::DeleteNoiseRow(2);
  TNoiseDatabase db = ReadNoiseDatabase();
  EXPECT_EQ(Numbers(db), (std::vector<String>{"1", "2"}));
  EXPECT_EQ(db.Records[1].Lines[nlTime], "10:13:00");  // the former record 3
  EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), three);
  EXPECT_FALSE(Exists("temp.txt"));

  RestoreNoiseDatabase(deletion);  // the user answers No
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), three);
  EXPECT_FALSE(Exists("OLD_NoiseMeasurements.txt"));

  testsupport::DeleteNoiseRow(1);
  db = ReadNoiseDatabase();
  EXPECT_EQ(Numbers(db), (std::vector<String>{"1", "2"}));
  EXPECT_EQ(db.Records[0].Lines[nlTime], "10:12:00");
  EXPECT_THROW(testsupport::DeleteNoiseRow(3), ENoiseDatabase);
  EXPECT_THROW(testsupport::DeleteNoiseRow(0), ENoiseDatabase);
}

// Every change is decided against the file as it is when the lock is taken, whatever the
// window read before: another copy of the program may have changed it since.
TEST_F(NoiseDatabaseTest, AChangeIsDecidedAgainstTheFileAsItIsThen) {
  // A record takes the file's next number, whatever number it was made with: one more than the
  // records stored (damaged ones too) and than any number edited in by hand.
  auto damaged = Record(2);
  damaged[nlMeasured] = "8,5";
  const struct {
    const char* what;
    std::vector<TNoiseLines> file;
    int number;  // once another copy saved one more
  } saves[] = {
      {"no database", {}, 1},
      {"three records", {Record(1), Record(2), Record(3)}, 5},
      {"a damaged record among them", {Record(1), damaged, Record(3)}, 5},
      {"a number edited in by hand", {Record(1), Record(7)}, 8},
  };
  for (const auto& c : saves) {
    SCOPED_TRACE(c.what);
    fs::remove(dir.path() / "NoiseMeasurements.txt");
    if (!c.file.empty()) {
      dir.write("NoiseMeasurements.txt", Text(c.file));
      ReadNoiseDatabase();  // the window's listing, then another copy saves one more
      auto more = c.file;
      more.push_back(Record(static_cast<int>(c.file.size()) + 1));
      dir.write("NoiseMeasurements.txt", Text(more));
    }
    const TNoiseSaved saved = AppendNoiseRecord(Record(1, 10.2F, "mine"));
    const TNoiseDatabase db = ReadNoiseDatabase();
    const TNoiseRecord last = db.Records.at(db.Records.size() - 1);
    EXPECT_EQ(last.Lines[nlComment], "mine");
    EXPECT_EQ(last.Lines[nlNumber], std::to_string(c.number));
    EXPECT_EQ(saved.Number, c.number);
  }

  // A row is deleted only while the file holds it as the window showed it.
  const auto four = [] {
    std::vector<TNoiseLines> r;
    for (int n = 1; n <= 4; ++n) r.push_back(Record(n, 10.0F, "c" + std::to_string(n)));
    return r;
  };
  const auto comments = [] {
    std::vector<String> c;
    for (const TNoiseRecord& r : ReadNoiseDatabase().Records)
      c.push_back(r.Lines[nlNumber] + " " + r.Lines[nlComment]);
    return c;
  };
  dir.write("NoiseMeasurements.txt", Text(four()));
  fs::remove(dir.path() / "OLD_NoiseMeasurements.txt");
  const TNoiseDatabase shown = ReadNoiseDatabase();
  testsupport::DeleteNoiseRow(2);  // by another copy
  const String afterOther = dir.read("NoiseMeasurements.txt");
  const String otherBackup = dir.read("OLD_NoiseMeasurements.txt");
  const struct {
    size_t row;
    const char* told;
  } refused[] = {
      {2,
       "ERROR : The record could not be deleted: row 3 is no longer the record shown "
       "('2026-12-08 10:13:00 c3'): NoiseMeasurements.txt was changed meanwhile (by another "
       "copy of the program, or an editor). The window now shows it as it is."},
      {3,
       "ERROR : The record could not be deleted: there is no row 4 any more: "
       "NoiseMeasurements.txt was changed meanwhile (by another copy of the program, or an "
       "editor). The window now shows it as it is."},
  };
  for (const auto& r : refused) {
    try {
      DeleteNoiseRecord(shown.Records[r.row]);
      ADD_FAILURE() << "deleted";
    } catch (const ENoiseDatabase& e) {
      EXPECT_EQ(e.Message, r.told);
    }
    EXPECT_EQ(dir.read("NoiseMeasurements.txt"), afterOther);
    EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), otherBackup);
  }

  // "No" after a deletion: the database as it was while nothing else changed it; else the
  // record alone, back where it stood, with what the others did kept.
  const struct {
    const char* what;
    std::function<void()> meanwhile;
    std::vector<String> after;
    bool backupKept;
  } takenBack[] = {
      {"nothing else changed", [] {}, {"1 c1", "2 c2", "3 c3", "4 c4"}, false},
      {"another copy saved",
       [] { AppendNoiseRecord(Record(1, 10.0F, "other")); },
       {"1 c1", "2 c2", "3 c3", "4 c4", "5 other"},
       true},
      {"another copy deleted the first row",
       [] { testsupport::DeleteNoiseRow(1); },
       {"1 c3", "2 c2", "3 c4"},
       true},
      {"another copy deleted the last row",
       [] { testsupport::DeleteNoiseRow(3); },
       {"1 c1", "2 c2", "3 c3"},
       true},
      {"another copy deleted all", [] { DeleteAllNoiseRecords(); }, {"1 c2"}, true},
  };
  for (const auto& c : takenBack) {
    SCOPED_TRACE(c.what);
    dir.write("NoiseMeasurements.txt", Text(four()));
    fs::remove(dir.path() / "OLD_NoiseMeasurements.txt");
    const TNoiseDeletion deletion = DeleteNoiseRecord(ReadNoiseDatabase().Records[1]);
    c.meanwhile();
    const String backup =
        Exists("OLD_NoiseMeasurements.txt") ? dir.read("OLD_NoiseMeasurements.txt") : String();
    RestoreNoiseDatabase(deletion);
    EXPECT_EQ(comments(), c.after);
    EXPECT_TRUE(ReadNoiseDatabase().Problems.empty());
    if (c.backupKept)
      EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), backup);
    else
      EXPECT_FALSE(Exists("OLD_NoiseMeasurements.txt"));
  }
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), Text({[] {
              auto r = Record(2, 10.0F, "c2");
              r[nlNumber] = "1";
              return r;
            }()}));
}

// A rewrite keeps every byte it does not change: the byte-order mark before the first record
// (when that record goes too), each line's own line end, a renumbered line's included, and a
// last line without one.
TEST_F(NoiseDatabaseTest, EveryRewriteKeepsEachLinesEndAndTheByteOrderMark) {
  const bool loneCr = SplitTextLines("a\rb").size() == 2;  // a lone CR ends a line
  const struct {
    const char* what;
    std::vector<const char*> ends;  // line ends, in turn
    bool mark;
    bool lastEnded;
  } cases[] = {
      {"LF", {"\n"}, false, true},
      {"CR LF with a byte-order mark", {"\r\n"}, true, true},
      {"LF and CR LF in turn, no last line end", {"\n", "\r\n", "\r\n"}, true, false},
      {"lone CRs", {"\r"}, true, true},
      {"lone CRs among the others", {"\r", "\n", "\r\n", "\r"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what).find("lone") != std::string::npos && !loneCr) continue;
    // Three records, line k ended by ends[k % size]; the text without record Skip (1-based)
    // and the ones after it numbered one lower.
    const auto text = [&](int Skip) {
      String t = c.mark ? "\xEF\xBB\xBF" : "";
      size_t k = 0;  // the line's index in the file
      for (int n = 1; n <= 3; ++n) {
        TNoiseLines r = Record(n, 10.0F, "c" + std::to_string(n));
        if (Skip > 0 && n > Skip) r[nlNumber] = std::to_string(n - 1);
        for (const String& line : r) {
          const bool last = k == 3 * kRecordLines - 1;
          const String end = last && !c.lastEnded ? "" : c.ends[k % c.ends.size()];
          ++k;
          if (n != Skip) t += line + end;
        }
      }
      return t;
    };
    const String whole = text(0);
    for (int skip : {1, 2, 3}) {
      SCOPED_TRACE(skip);
      dir.write("NoiseMeasurements.txt", whole);
      EXPECT_EQ(ReadNoiseDatabase().Records.size(), 3u);
      const TNoiseDeletion deletion = testsupport::DeleteNoiseRow(skip);
      EXPECT_EQ(dir.read("NoiseMeasurements.txt"), text(skip));
      EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), whole);
      // Taken back whole, and record by record once another change followed.
      RestoreNoiseDatabase(deletion);
      EXPECT_EQ(dir.read("NoiseMeasurements.txt"), whole);
    }
  }
}

// Files the database creates are made with 0666 less the umask, as every replacing writer
// makes them, so that a folder's default ACL gives its users the rights it names.
TEST_F(NoiseDatabaseTest, ANewDatabaseIsCreatedForTheFoldersRules) {
  const mode_t was = ::umask(0);
  const auto mode = [] {
    struct stat st {};
    ::stat(kNoiseDatabaseFile, &st);
    return st.st_mode & 0777;
  };
  AppendNoiseRecord(Record(1));
  EXPECT_EQ(mode(), 0666u);
  DeleteAllNoiseRecords();
  AppendNoiseRecord(Record(1));
  EXPECT_EQ(mode(), 0666u);
  ::umask(was);
}

TEST_F(NoiseDatabaseTest, DeleteAllKeepsTheDatabaseAsTheBackup) {
  SaveThree();
  const String three = dir.read("NoiseMeasurements.txt");
  DeleteAllNoiseRecords();
  EXPECT_FALSE(Exists("NoiseMeasurements.txt"));
  EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), three);
  EXPECT_NO_THROW(DeleteAllNoiseRecords());  // nothing left to delete
}

// A database kept where a symbolic link leads (a synced folder, say) stays there through every
// change: the link stays, the backup holds the records themselves.
TEST_F(NoiseDatabaseTest, ADatabaseKeptThroughASymbolicLinkStaysWhereItLeads) {
  fs::create_directory(dir.path() / "synced");
  fs::create_symlink("synced/measurements.txt", dir.path() / "NoiseMeasurements.txt");
  SaveThree();
  const String three = dir.read("synced/measurements.txt");
  const auto stillLinked = [this] {
    EXPECT_TRUE(fs::is_symlink(dir.path() / "NoiseMeasurements.txt"));
    EXPECT_FALSE(fs::is_symlink(dir.path() / "OLD_NoiseMeasurements.txt"));
  };
  const TNoiseDeletion deletion = testsupport::DeleteNoiseRow(2);
  stillLinked();
  EXPECT_EQ(Numbers(ParseNoiseDatabase(dir.read("synced/measurements.txt"))),
            (std::vector<String>{"1", "2"}));
  EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), three);

  RestoreNoiseDatabase(deletion);
  stillLinked();
  EXPECT_EQ(dir.read("synced/measurements.txt"), three);

  DeleteAllNoiseRecords();
  stillLinked();
  EXPECT_EQ(dir.read("synced/measurements.txt"), "");
  EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), three);
  AppendNoiseRecord(Record(1));
  EXPECT_EQ(Numbers(ParseNoiseDatabase(dir.read("synced/measurements.txt"))),
            std::vector<String>{"1"});
}

TEST_F(NoiseDatabaseTest, AHandWrittenDatabaseLoadsItsSoundRecords) {
  auto bad = Record(2);
  bad[nlFlux] = "lots";
  auto empty = Record(3);
  empty[nlGain] = "";
  auto cut = Record(4);
  String text = Text({Record(1), bad, empty}, "\n");  // LF only, as an editor may leave it
  for (int i = 0; i < 5; ++i) text += cut[static_cast<size_t>(i)] + "\n";
  dir.write("NoiseMeasurements.txt", text);

  const TNoiseDatabase db = ReadNoiseDatabase();
  EXPECT_EQ(Numbers(db), (std::vector<String>{"1", "3"}));
  EXPECT_EQ(db.Records[1].Gain, 0.0);  // an empty line reads as 0, never a stale value
  EXPECT_EQ(db.Problems,
            (std::vector<String>{"Record 2 (lines 12-22): line 18 'lots' is not a number.",
                                 "Record 4 (lines 34-38) is incomplete: 5 of 11 lines."}));
  EXPECT_EQ(db.StoredRecords, 4);

  // No new record is put behind the cut one, where it would be misread.
  EXPECT_THROW(AppendNoiseRecord(Record(5)), ENoiseDatabase);
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), text);

  // The number the grid shows selects the record: 3 is the second sound record, behind the
  // damaged record 2. The damaged ones are kept as they were.
  EXPECT_THROW(testsupport::DeleteNoiseRow(2), ENoiseDatabase);
  testsupport::DeleteNoiseRow(3);
  const TNoiseDatabase after = ReadNoiseDatabase();
  EXPECT_EQ(Numbers(after), (std::vector<String>{"1"}));
  EXPECT_EQ(after.Problems.size(), 2u);
  // The kept lines keep their bytes, line ends included: the file stays LF only.
  EXPECT_NE(dir.read("NoiseMeasurements.txt").find("lots\n"), String::npos);
  EXPECT_EQ(dir.read("NoiseMeasurements.txt").find('\r'), String::npos);
}

// Records #1, #2 damaged, #3, #4: deleting 3 removes the third record of the file, not the
// third one listed, and the record behind it becomes 3.
TEST_F(NoiseDatabaseTest, DeleteTakesTheRecordOfTheNumberShown) {
  auto bad = Record(2);
  bad[nlMeasured] = "8,5";
  dir.write("NoiseMeasurements.txt", Text({Record(1), bad, Record(3), Record(4)}));
  testsupport::DeleteNoiseRow(3);
  const TNoiseDatabase db = ReadNoiseDatabase();
  EXPECT_EQ(Numbers(db), (std::vector<String>{"1", "3"}));
  EXPECT_EQ(db.Records[1].Lines[nlTime], "10:14:00");  // the former record 4
  EXPECT_EQ(db.Problems.size(), 1u);

  // Two records carrying one number (edited by hand): which one is meant is unknown.
  const String twice = Text({Record(1), Record(1)});
  dir.write("NoiseMeasurements.txt", twice);
  EXPECT_THROW(testsupport::DeleteNoiseRow(1), ENoiseDatabase);
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), twice);
}

// What a file may look like after an editor, a crash or a foreign program, and what a read and
// the next save make of it.
TEST_F(NoiseDatabaseTest, FileShapesAndTheNextSave) {
  const String two = Text({Record(1), Record(2)});
  auto noComment = Record(2);
  noComment[nlComment] = "";
  auto latin1 = Record(2);
  latin1[nlComment] = "caf\xE9 \xFF\xFE";  // not UTF-8: kept byte for byte
  auto huge = Record(2);
  huge[nlComment] = String(2000000, 'x');
  String cut = two.substr(0, two.size() - 30);
  auto damaged = Record(2);
  damaged[nlGain] = "high";
  std::vector<TNoiseLines> manyDamaged(150, damaged);
  manyDamaged.insert(manyDamaged.begin(), Record(1));
  struct Case {
    const char* what;
    String text;
    std::vector<String> numbers;
    size_t problems;
    bool saves;  // a third record can be appended and reads back as number 3
  };
  const Case cases[] = {
      {"one blank line at the end", two + "\r\n", {"1", "2"}, 0, true},
      {"blank lines at the end, LF only",
       Text({Record(1), Record(2)}, "\n") + "\n \n\t\n",
       {"1", "2"},
       0,
       true},
      {"an empty comment last", Text({Record(1), noComment}), {"1", "2"}, 0, true},
      {"an empty comment last and a blank line",
       Text({Record(1), noComment}) + "\r\n",
       {"1", "2"},
       0,
       true},
      {"only blank lines", "\r\n\r\n", {}, 0, false},
      {"cut inside the last record", cut, {"1"}, 1, false},
      {"a comment that is no UTF-8", Text({Record(1), latin1}), {"1", "2"}, 0, true},
      {"a comment of 2 MB", Text({Record(1), huge}), {"1", "2"}, 0, true},
      // 100 named, then one text for the other 50.
      {"150 damaged records", Text(manyDamaged), {"1"}, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("NoiseMeasurements.txt", c.text);
    const TNoiseDatabase db = ReadNoiseDatabase();
    EXPECT_EQ(Numbers(db), c.numbers);
    EXPECT_EQ(db.Problems.size(), c.problems);
    if (c.problems > 100) {
      EXPECT_EQ(db.Problems[99], "Record 101 (lines 1101-1111): line 1105 'high' is not a number.");
      EXPECT_EQ(db.Problems.back(), "50 more damaged records are not listed.");
    }
    if (!c.saves) continue;
    AppendNoiseRecord(Record(3));
    const TNoiseDatabase after = ReadNoiseDatabase();
    EXPECT_EQ(Numbers(after), (std::vector<String>{"1", "2", "3"}));
    EXPECT_TRUE(after.Problems.empty());
    EXPECT_EQ(after.Records[1].Lines[nlComment], db.Records[1].Lines[nlComment]);
  }
  // Nothing written beside the database stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Records 1, 2, 3, 4 with one line of record 2 missing, whichever: record 2 is named as
// damaged and 3 and 4 are listed, also when the comments are empty or a number (where record
// 2 would read whole, taking 3's number as its comment). Deleting 3 keeps record 2's lines.
TEST_F(NoiseDatabaseTest, ARecordMissingALineHidesNoOther) {
  for (const char* comment : {"clear sky", "", "3"}) {
    for (size_t missing = 0; missing < kRecordLines; ++missing) {
      SCOPED_TRACE("comment '" + String(comment) + "', line " + std::to_string(missing + 1));
      const auto r = [&](int N) { return Record(N, 10.2F, comment); };
      TNoiseLines cut = r(2);
      String text = Text({r(1)});
      for (size_t i = 0; i < kRecordLines; ++i)
        if (i != missing) text += cut[i] + "\r\n";
      text += Text({r(3), r(4)});
      dir.write("NoiseMeasurements.txt", text);
      const TNoiseDatabase db = ReadNoiseDatabase();
      EXPECT_EQ(Numbers(db), (std::vector<String>{"1", "3", "4"}));
      EXPECT_EQ(db.Problems,
                std::vector<String>{"Record 2 (lines 12-21) is incomplete: 10 of 11 lines."});
      EXPECT_EQ(db.StoredRecords, 4);
      EXPECT_EQ(db.Records[1].Lines, r(3));

      testsupport::DeleteNoiseRow(3);
      const TNoiseDatabase after = ReadNoiseDatabase();
      EXPECT_EQ(Numbers(after), (std::vector<String>{"1", "3"}));
      EXPECT_EQ(after.Records[1].Lines[nlTime], "10:14:00");  // the former record 4
      EXPECT_EQ(after.Problems, db.Problems);
    }
  }
}

// Bytes the line reader does not take (from a Ctrl-Z on, where bytes follow it) make the file
// damaged: they are named, and no deletion writes the file without them. A save is refused
// where the reader would not reach the new record. A last Ctrl-Z is a DOS end-of-file mark that
// hides nothing: such files are saved to and deleted from, the mark kept.
TEST_F(NoiseDatabaseTest, BytesTheReaderDoesNotTakeAreNeverDropped) {
  const auto withComment = [](const String& Comment) {
    auto r = Record(2);
    r[nlComment] = Comment;
    return Text({Record(1), r, Record(3), Record(4)});
  };
  const struct {
    const char* what;
    String text;
    std::vector<String> numbers;
    std::vector<String> problems;
    String kept;  // bytes a deletion keeps; "": it is refused
  } cases[] = {
      {"a Ctrl-Z in a comment",
       withComment("cloudy\x1a then clear"),
       {"1", "2"},
       {"Line 22: the reading stops at a Ctrl-Z character; the 192 bytes from it to the end are "
        "not read."},
       ""},
      {"a Ctrl-Z at the end", Text({Record(1), Record(2)}) + "\x1a", {"1", "2"}, {}, "10:12:00"},
      {"a comment longer than any line the program reads",
       withComment(String(17 << 20, 'x')),
       {},
       {"Cannot read NoiseMeasurements.txt, line 22: it is longer than any line the program reads "
        "(more than 16 MB)"},
       ""},
  };
  // Where a lone CR ends a line, the comment with carriage returns is three lines.
  const bool loneCr = SplitTextLines("a\rb").size() == 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (loneCr && std::string(c.what) == "carriage returns that end no line") continue;
    fs::remove(dir.path() / "OLD_NoiseMeasurements.txt");
    dir.write("NoiseMeasurements.txt", c.text);
    const TNoiseDatabase db = ReadNoiseDatabase();
    EXPECT_EQ(Numbers(db), c.numbers);
    EXPECT_EQ(db.Problems, c.problems);
    if (c.kept.empty()) {
      EXPECT_THROW(testsupport::DeleteNoiseRow(1), ENoiseDatabase);
      EXPECT_EQ(dir.read("NoiseMeasurements.txt"), c.text);
      EXPECT_FALSE(Exists("OLD_NoiseMeasurements.txt"));
      EXPECT_THROW(AppendNoiseRecord(Record(5)), ENoiseDatabase);
      EXPECT_EQ(dir.read("NoiseMeasurements.txt"), c.text);
    } else {
      testsupport::DeleteNoiseRow(1);
      EXPECT_EQ(dir.read("OLD_NoiseMeasurements.txt"), c.text);
      EXPECT_NE(dir.read("NoiseMeasurements.txt").find(c.kept), String::npos);
      AppendNoiseRecord(Record(5));
      const TNoiseDatabase after = ReadNoiseDatabase();
      // The file's next number, whatever the record said.
      EXPECT_EQ(Numbers(after).back(), std::to_string(c.numbers.size()));
      EXPECT_EQ(after.Records.size(), c.numbers.size());
      EXPECT_TRUE(after.Problems.empty());
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              c.kept.empty() ? 1 : 2);
  }
}

// A line is quoted whole up to 40 characters, else its first 40 marked as cut.
TEST_F(NoiseDatabaseTest, BadRecordNumbersAndValuesAreNamed) {
  struct Case {
    int line;
    String text;
    String problem;
  };
  const String forty = String(39, '7') + "\xC3\xA9";  // its 40th character two bytes long
  const Case cases[] = {
      {nlNumber, "two", "Record 1 (lines 1-11): line 1 'two' is not a record number."},
      {nlFrequency, "1420,5", "Record 1 (lines 1-11): line 4 '1420,5' is not a number."},
      {nlMeasured, "nan", "Record 1 (lines 1-11): line 9 'nan' is not a number."},
      {nlDelta, "1e300", "Record 1 (lines 1-11): line 10 '1e300' is not a number."},
      {nlNumber, forty + String(20, '7'),
       "Record 1 (lines 1-11): line 1 '" + forty + "...' is not a record number."},
      {nlGain, forty + "dB", "Record 1 (lines 1-11): line 5 '" + forty + "...' is not a number."},
  };
  for (const Case& c : cases) {
    auto r = Record(1);
    r[static_cast<size_t>(c.line)] = c.text;
    const TNoiseDatabase db = ParseNoiseDatabase(Text({r}));
    EXPECT_TRUE(db.Records.empty()) << c.text.substr(0, 50);
    EXPECT_EQ(db.Problems, std::vector<String>{c.problem});
  }
}

TEST_F(NoiseDatabaseTest, AnAppendStartsOnALineOfItsOwn) {
  String text = Text({Record(1)});
  text.resize(text.size() - 2);  // the comment line lost its line end
  dir.write("NoiseMeasurements.txt", text);
  AppendNoiseRecord(Record(2));
  EXPECT_EQ(Numbers(ReadNoiseDatabase()), (std::vector<String>{"1", "2"}));
}

// Every file step of every operation failing in turn: the database is always complete,
// either as it was or as it should become, and no temporary file stays.
TEST_F(NoiseDatabaseTest, AFailingStepLosesNothing) {
  struct Case {
    const char* step;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"write", [] { AppendNoiseRecord(Record(4)); }},
      {"write", [] { testsupport::DeleteNoiseRow(2); }},
      {"backup", [] { testsupport::DeleteNoiseRow(2); }},
      {"replace", [] { testsupport::DeleteNoiseRow(2); }},
      {"move", [] { DeleteAllNoiseRecords(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    fs::remove(dir.path() / "NoiseMeasurements.txt");
    SaveThree();
    dir.write("OLD_NoiseMeasurements.txt", "an older backup");
    const String three = dir.read("NoiseMeasurements.txt");
    SetNoiseFileFaultForTesting([&](const String& Step) { return Step == c.step; });
    EXPECT_THROW(c.run(), ENoiseDatabase);
    SetNoiseFileFaultForTesting(nullptr);
    EXPECT_EQ(dir.read("NoiseMeasurements.txt"), three);
    EXPECT_FALSE(Exists("temp.txt"));
    EXPECT_FALSE(Exists("OLD_NoiseMeasurements.txt.new"));
    // The backup is the older one, or (after the backup step) the database itself.
    const String old = dir.read("OLD_NoiseMeasurements.txt");
    EXPECT_TRUE(old == "an older backup" || old == three);
  }

  // Answering No when the old database cannot be brought back keeps the new one.
  const TNoiseDeletion deletion = testsupport::DeleteNoiseRow(2);
  const String two = dir.read("NoiseMeasurements.txt");
  SetNoiseFileFaultForTesting([](const String& Step) { return Step == "restore"; });
  EXPECT_THROW(RestoreNoiseDatabase(deletion), ENoiseDatabase);
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), two);
  EXPECT_TRUE(Exists("OLD_NoiseMeasurements.txt"));
}

// A real short write: the file-size limit lets half the record through, then the system
// refuses the rest. The half is taken back, the line end put behind a last line without one
// too, whether the save follows a reading of the file or not.
TEST_F(NoiseDatabaseTest, AShortWriteIsTakenBack) {
  const String three = Text({Record(1), Record(2), Record(3)});
  const struct {
    const char* what;
    String text;
    bool read;  // the window read the file before the save
  } cases[] = {
      {"after a reading", three, true},
      {"without one", three, false},
      {"the last line without its line end, after a reading", three.substr(0, three.size() - 2),
       true},
      {"the last line without its line end, without a reading", three.substr(0, three.size() - 2),
       false},
      // The file is then written anew beside the old one, which stays.
      {"blank lines after the last record", three + "\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("NoiseMeasurements.txt", c.text);
    if (c.read) ReadNoiseDatabase();
    {
      // Refused with its cause, and nothing of the attempt left: no part of the record, no
      // file beside the database.
      const testsupport::FileSizeLimit disk(c.text.size() + 40);
      try {
        AppendNoiseRecord(Record(4));
        ADD_FAILURE() << "saved";
      } catch (const ENoiseDatabase& e) {
        EXPECT_NE(e.Message.find(std::strerror(EFBIG)), String::npos) << e.Message;
      }
    }
    EXPECT_EQ(dir.read("NoiseMeasurements.txt"), c.text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    AppendNoiseRecord(Record(4));
    EXPECT_EQ(Numbers(ReadNoiseDatabase()), (std::vector<String>{"1", "2", "3", "4"}));
  }
  // A deletion, whose new database and backup are written beside the database, the same.
  const String four = dir.read("NoiseMeasurements.txt");
  fs::remove(dir.path() / "OLD_NoiseMeasurements.txt");
  for (const size_t limit : {size_t{10}, four.size() - 10}) {
    SCOPED_TRACE(limit);
    const testsupport::FileSizeLimit disk(limit);
    try {
      testsupport::DeleteNoiseRow(2);
      ADD_FAILURE() << "deleted";
    } catch (const ENoiseDatabase& e) {
      EXPECT_NE(e.Message.find(std::strerror(EFBIG)), String::npos) << e.Message;
    }
    EXPECT_EQ(dir.read("NoiseMeasurements.txt"), four);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// A save after the window's reading of the file puts the record behind the old bytes without
// reading the database again, and so does the save after it; a file another program changed
// since is read again first.
TEST_F(NoiseDatabaseTest, ASaveAfterAReadingDoesNotReadTheDatabaseAgain) {
  SaveThree();
  const String three = dir.read("NoiseMeasurements.txt");
  ReadNoiseDatabase();
  SetNoiseFileFaultForTesting([](const String& Step) { return Step == "read"; });
  AppendNoiseRecord(Record(4));
  AppendNoiseRecord(Record(5));
  const String five = three + Text({Record(4), Record(5)});
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), five);

  // Changed by another program: the same size, other bytes.
  String edited = five;
  edited.replace(edited.find("clear sky"), 9, "CLEAR SKY");
  dir.write("NoiseMeasurements.txt", edited);
  EXPECT_THROW(AppendNoiseRecord(Record(6)), ENoiseDatabase);
  EXPECT_EQ(dir.read("NoiseMeasurements.txt"), edited);
  SetNoiseFileFaultForTesting(nullptr);
  AppendNoiseRecord(Record(6));
  EXPECT_EQ(Numbers(ReadNoiseDatabase()).back(), "6");
}

// No writer makes a file that the next reading refuses: a save or a deletion that would pass
// the size of the largest file the program reads, or a comment longer than its longest line,
// is refused with what to do, and the database stays as it was.
TEST_F(NoiseDatabaseTest, WhatTheNextReadingWouldRefuseIsNeverWritten) {
  // A record of 96 bytes, and databases of four records of Total bytes (their comments long).
  const TNoiseLines record = Record(5, 10.2F, "clear skies.....");
  ASSERT_EQ(Text({record}).size(), 96u);
  const auto database = [](size_t Total, const char* Eol, const std::vector<TNoiseLines>& Small) {
    std::vector<TNoiseLines> big = {Record(1), Record(2), Record(3), Record(4)};
    const size_t rest = Total - Text(big, Eol).size() - Text(Small, Eol).size();
    for (size_t i = 0; i < big.size(); ++i)
      big[i][nlComment] += String(rest / 4 + (i == 0 ? rest % 4 : 0), 'c');
    String text = Text(big, Eol);
    text += Text(Small, Eol);
    return text;
  };
  const size_t limit = static_cast<size_t>(MaxReadFileBytes);
  std::vector<TNoiseLines> small;
  for (int n = 5; n <= 204; ++n) small.push_back(Record(n));
  const String archive = "Please export the measurements with \"Save Data as mmddyy.csv\"";
  const struct {
    const char* what;
    std::function<String()> text;
    std::function<void()> run;
    String refusal;  // part of the message; empty: done
  } cases[] = {
      {"a database of 67,108,824 bytes and a record of 96",
       [&] { return database(67108824, "\n", {}); }, [&] { AppendNoiseRecord(record); },
       "with the new record NoiseMeasurements.txt would be larger than any file the program "
       "reads (more than 64 MB). " +
           archive},
      {"a record that makes the database exactly as large as any file read",
       [&] { return database(limit - 96, "\n", {}); }, [&] { AppendNoiseRecord(record); }, ""},
      {"a comment of 16 MB", [] { return Text({Record(1)}); },
       [] { AppendNoiseRecord(Record(2, 10.2F, String(16 << 20, 'c'))); },
       "the comment is longer than any line the program reads (more than 16 MB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const String text = c.text();
    dir.write("NoiseMeasurements.txt", text);
    EXPECT_TRUE(ReadNoiseDatabase().Problems.empty());  // as the window reads it
    if (c.refusal.empty()) {
      c.run();
      EXPECT_EQ(fs::file_size(dir.path() / "NoiseMeasurements.txt"), limit);
      EXPECT_EQ(Numbers(ReadNoiseDatabase()).back(), "5");
      continue;
    }
    try {
      c.run();
      ADD_FAILURE() << "written";
    } catch (const ENoiseDatabase& e) {
      EXPECT_NE(e.Message.find(c.refusal), String::npos) << e.Message;
    }
    EXPECT_EQ(dir.read("NoiseMeasurements.txt"), text);
    EXPECT_FALSE(Exists("temp.txt"));
    EXPECT_FALSE(Exists("OLD_NoiseMeasurements.txt"));
  }

  // A deletion keeps every line end as it stands: a database of LF line ends near the size
  // gains no carriage return and stays below it.
  {
    const String text = database(limit - 1000, "\n", small);
    dir.write("NoiseMeasurements.txt", text);
    testsupport::DeleteNoiseRow(5);
    const String left = dir.read("NoiseMeasurements.txt");
    EXPECT_EQ(left.find('\r'), String::npos);
    EXPECT_LT(left.size(), text.size());
  }

  // A database beyond the reader already (an earlier version wrote it) stays as it is.
  dir.write("NoiseMeasurements.txt", Text({Record(1)}));
  fs::resize_file(dir.path() / "NoiseMeasurements.txt", limit + 1);
  try {
    AppendNoiseRecord(record);
    ADD_FAILURE() << "written";
  } catch (const ENoiseDatabase& e) {
    EXPECT_NE(e.Message.find("NoiseMeasurements.txt is larger than any file the program reads "
                             "(more than 64 MB). Please move it into an archive folder"),
              String::npos)
        << e.Message;
  }
  EXPECT_EQ(fs::file_size(dir.path() / "NoiseMeasurements.txt"), limit + 1);
}

// Every number a cell shows is its line's value rounded to the places shown, with no blanks
// around it (the old cut showed 34.567, 12.34 and 10.2 with a blank).
TEST(NoiseGrid, CellTextsAreRoundedNeverCut) {
  auto older = Record(1);
  older[nlFlux] = "2.34568e+06";  // as earlier versions kept it
  TNoiseRecord r = ParseNoiseDatabase(Text({older})).Records.at(0);
  const auto t = NoiseGridTexts(r);
  EXPECT_EQ(t[nlGain], "34.568");  // line "34.5678"
  EXPECT_EQ(t[nlTsys], "120");
  EXPECT_EQ(t[nlFlux], "2345680");  // line "2.34568e+06"
  EXPECT_EQ(t[nlExpected], "12.35");  // line "12.3457"
  EXPECT_EQ(t[nlMeasured], "10.2");
  EXPECT_EQ(t[nlDelta], "2.146");  // line "2.14568"
  EXPECT_EQ(t[nlFrequency], "1420");
  auto zero = Record(2);
  zero[nlFlux] = "0";
  zero[nlGain] = "";
  zero[nlDelta] = "4.02289e-05";
  zero[nlExpected] = "10.387";
  zero[nlMeasured] = "1675.12";
  const auto z = NoiseGridTexts(ParseNoiseDatabase(Text({zero})).Records.at(0));
  EXPECT_EQ(z[nlFlux], "0");
  EXPECT_EQ(z[nlGain], "");  // an empty line stays empty
  EXPECT_EQ(z[nlDelta], "4.023e-05");
  EXPECT_EQ(z[nlExpected], "10.39");
  EXPECT_EQ(z[nlMeasured], "1675");
}

TEST(NoiseCsv, HeaderUnitsAndRowsAsShown) {
  const auto a = NoiseGridTexts(ParseNoiseDatabase(Text({Record(1)})).Records.at(0));
  const auto b =
      NoiseGridTexts(ParseNoiseDatabase(Text({Record(2, 9.5F, "rain, \"heavy\"")})).Records.at(0));
  EXPECT_EQ(
      NoiseCsv({a, b}),
      "#,Date,Hour,Frequency,Antenna Gain,Tsys,SFU,Expected Noise,Measured Noise,Delta,Comments\r\n"
      ",,,( Mhz ),( dB ),( K ),( Jy ),( dB ),( dB ),( dB ),\r\n"
      "1,2026-12-08,10:11:00,1420,34.568,120,2345678,12.35,10.2,2.146,clear sky\r\n"
      "2,2026-12-08,10:12:00,1420,34.568,120,2345678,12.35,9.5,2.846,\"rain, "
      "\"\"heavy\"\"\"\r\n");
  // An older version's 8-bit comment is written as the screen shows it: the export is UTF-8
  // whichever form each comment has in the database.
  const String shown =
      "20\xC2\xB0 K\xC3\xB6ln \xE2\x80\x9C"
      "clear\xE2\x80\x9D";
  const auto old8 = NoiseGridTexts(ParseNoiseDatabase(Text({Record(1, 9.5F,
                                                                   "20\xB0 K\xF6ln \x93"
                                                                   "clear\x94")}))
                                       .Records.at(0));
  const auto utf8 =
      NoiseGridTexts(ParseNoiseDatabase(Text({Record(2, 9.5F, shown)})).Records.at(0));
  const String csv = NoiseCsv({old8, utf8});
  const String row = ",2.846," + shown + "\r\n";
  EXPECT_NE(csv.find(row + "2,"), String::npos) << csv;
  EXPECT_EQ(csv.substr(csv.size() - row.size()), row);
  EXPECT_EQ(NoiseCsvName(2026, 12, 8), "120826.csv");
  EXPECT_EQ(NoiseCsvName(2027, 1, 1), "010127.csv");
}

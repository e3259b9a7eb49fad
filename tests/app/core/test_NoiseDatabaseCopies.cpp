// Copies of the program changing one noise database at once, each as its window does: it saves
// measurements, deletes a row it shows and sometimes takes the deletion back ("No"), reading
// the database again after each change. Every change is decided under the lock against the
// file as it then is, so each copy's account of what it saved, deleted and took back is what
// the file holds in the end.
#include <rapidcheck/gtest.h>

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "NoiseDatabase.h"
#include "ProcessCopies.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

TNoiseLines Measurement(const String& Comment) {
  return NewNoiseRecord(0, "2026-12-08", "10:00:00", 1420, 30, 100, 1e6, 10, 9.5F, Comment);
}

enum TOp { opSave, opDelete, opDeleteAndTakeBack };

// One copy's session: its changes one after another, each on the listing its window shows
// (Listed, read when the window opened, before any copy changed the file, then after each
// change it made, so that the others' changes make it stale). Its account, a line per change
// it was told was done: "S comment" saved, "D comment" deleted, "R comment" taken back.
std::string Session(int Copy, const std::vector<TOp>& Ops, const std::vector<size_t>& Picks,
                    TNoiseDatabase Listed) {
  std::string account;
  TNoiseDatabase listed = std::move(Listed);
  for (size_t i = 0; i < Ops.size(); ++i) {
    const std::string name = "c" + std::to_string(Copy) + "w" + std::to_string(i);
    try {
      if (Ops[i] == opSave) {
        AppendNoiseRecord(Measurement(name));
        account += "S " + name + "\n";
      } else if (!listed.Records.empty()) {
        const TNoiseRecord shown = listed.Records[Picks[i] % listed.Records.size()];
        const TNoiseDeletion deletion = DeleteNoiseRecord(shown);
        account += "D " + shown.Lines[nlComment] + "\n";
        if (Ops[i] == opDeleteAndTakeBack) {
          RestoreNoiseDatabase(deletion);
          account += "R " + shown.Lines[nlComment] + "\n";
        }
      }
    } catch (const ENoiseDatabase&) {
      // Told as refused: not in the account.
    }
    listed = ReadNoiseDatabase();
  }
  return account;
}

}  // namespace

// Two or three copies start at once on a database of a few records. In the end the file holds
// each measurement as often as the copies' accounts say (once saved, or there at the start,
// minus the deletions told done, plus the deletions told taken back), and its records are
// numbered 1, 2, 3, ... in file order.
RC_GTEST_PROP(NoiseDatabaseCopies, EachCopysAccountIsWhatTheFileHolds, ()) {
  const testsupport::TempDir dir;
  const int copies = *rc::gen::inRange(2, 4);
  const int initial = *rc::gen::inRange(1, 6);
  std::vector<std::vector<TOp>> ops;
  std::vector<std::vector<size_t>> picks;
  for (int c = 0; c < copies; ++c) {
    ops.push_back(*rc::gen::container<std::vector<TOp>>(
        *rc::gen::inRange<size_t>(1, 4), rc::gen::element(opSave, opDelete, opDeleteAndTakeBack)));
    picks.push_back(*rc::gen::container<std::vector<size_t>>(ops.back().size(),
                                                             rc::gen::inRange<size_t>(0, 1000)));
  }
  String text;
  std::map<std::string, int> expected;  // comment: how often the file holds it
  for (int n = 1; n <= initial; ++n) {
    const std::string name = "start" + std::to_string(n);
    TNoiseLines r = Measurement(name);
    r[nlNumber] = std::to_string(n);
    for (const String& l : r) text += l + "\r\n";
    expected[name] = 1;
  }
  dir.write(kNoiseDatabaseFile, text);

  // Every window opened on the database as it was at the start.
  const TNoiseDatabase opened = ReadNoiseDatabase();
  const testsupport::TCopiesAnswers run = testsupport::RunCopiesAtOnce(copies, [&](int Copy) {
    return Session(Copy, ops[static_cast<size_t>(Copy)], picks[static_cast<size_t>(Copy)],
                   opened);
  });
  RC_ASSERT(run.AllEnded);
  int deletions = 0;
  for (const std::string& account : run.Answers)
    for (const String& line : SplitTextLines(account)) {
      if (line.size() < 2) continue;
      const std::string comment = line.substr(2);
      switch (line[0]) {
        case 'S': ++expected[comment]; break;
        case 'D':
          --expected[comment];
          ++deletions;
          break;
        default: ++expected[comment];
      }
    }
  RC_TAG(deletions == 0 ? "no deletion" : "deletions");

  const TNoiseDatabase db = ReadNoiseDatabase();
  RC_ASSERT(db.Problems.empty());
  std::map<std::string, int> held;
  for (size_t i = 0; i < db.Records.size(); ++i) {
    const TNoiseRecord r = db.Records[i];
    ++held[r.Lines[nlComment]];
    RC_ASSERT(r.Number == static_cast<int>(i) + 1);
  }
  for (auto it = expected.begin(); it != expected.end();)
    it = it->second == 0 ? expected.erase(it) : std::next(it);
  RC_ASSERT(held == expected);
}

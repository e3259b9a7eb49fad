// Observation planning without windows: the radio horizon and its file, the visibility test,
// the planned day and its local hours (also on the days daylight time starts and ends), the
// PLAN rows, the notes file and the drift-scan table.
#include "Planning.h"

#include <rapidcheck/gtest.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <regex>

#include "PeakMemory.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "UserFiles.h"
#include "support_planning.h"

using planningtest::PlanningTest;
using planningtest::Unix;

namespace {

THorizonProfile ProfileWithMinimum(int MinEl) {
  THorizonProfile p = THorizonProfile::Defaults();
  p.MinEl.fill(MinEl);
  return p;
}

}  // namespace

TEST(Horizon, VisibilityRoundsToWholeDegreesAndTestsEverySectorHalfOpen) {
  THorizonProfile stepped = THorizonProfile::Defaults();
  stepped.MinEl[0] = 10;  // 0..30
  stepped.MinEl[11] = 5;  // 330..360
  THorizonProfile unordered = THorizonProfile::Defaults();
  unordered.Az[1] = 100;   // sector 1 is 0..100, sector 2 100..60 holds nothing
  unordered.Az[12] = 350;  // nothing beyond 350
  struct Case {
    const char* what;
    const THorizonProfile& profile;
    double az, el;
    bool visible;
  } cases[] = {
      {"default, on the horizon", THorizonProfile::Defaults(), 120, 0.0, true},
      {"-0.4 rounds to 0", THorizonProfile::Defaults(), 120, -0.4, true},
      {"-0.5 rounds away from zero to -1", THorizonProfile::Defaults(), 120, -0.5, false},
      {"359.6 rounds to 360, due north: sector 1", THorizonProfile::Defaults(), 359.6, 40, true},
      {"359.5 rounds to 360: sector 1's minimum holds", stepped, 359.5, 9.5, true},
      {"359.7 below sector 1's minimum (not sector 12's)", stepped, 359.7, 9.4, false},
      {"359.4 is in sector 12", THorizonProfile::Defaults(), 359.4, 40, true},
      {"0.4 rounds to 0: sector 1", stepped, 0.4, 10, true},
      {"9.5 rounds to 10: equal to the minimum", stepped, 15, 9.5, true},
      {"9.4 below the minimum", stepped, 15, 9.4, false},
      {"29.5 rounds to 30: sector 2 (minimum 0)", stepped, 29.5, 1, true},
      {"sector 12 minimum", stepped, 340, 4.4, false},
      {"limits taken as stored", unordered, 90, 0, true},
      {"no sector where limits fall", unordered, 355, 45, false},
      {"not a number", THorizonProfile::Defaults(), std::nan(""), 10, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.profile.Visible(c.az, c.el), c.visible) << c.what;
}

TEST(Horizon, FileRoundTripAndExactText) {
  testsupport::TempDir dir;
  THorizonProfile p = THorizonProfile::Defaults();
  p.MinEl = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -12};
  WriteHorizonFile(HorizonFileName, p);
  const std::string text = dir.read(HorizonFileName);
  EXPECT_EQ(text.substr(0, 8), "0\r\n30\r\n6");
  EXPECT_EQ(text.substr(text.size() - 9), "\r\n11\r\n-12");  // no line end after the last
  const THorizonRead back = ReadHorizonFile(HorizonFileName);
  EXPECT_TRUE(back.FromFile);
  EXPECT_TRUE(back.Problem.empty());
  EXPECT_EQ(back.Profile, p);

  // The lines after the 25 numbers stay byte for byte, a last one without its line end too;
  // a file saved as UTF-16 is read, and not written.
  const std::string rest = "measured in May\n7";
  dir.write(HorizonFileName, text + "\r\n" + rest);
  WriteHorizonFile(HorizonFileName, THorizonProfile::Defaults());
  EXPECT_EQ(dir.read(HorizonFileName), HorizonFileText(THorizonProfile::Defaults()) + "\r\n" + rest);
  std::string wide = "\xFF\xFE";
  for (const char c : text) wide += std::string{c, '\0'};
  dir.write(HorizonFileName, wide);
  EXPECT_EQ(ReadHorizonFile(HorizonFileName).Profile, p);
  try {
    WriteHorizonFile(HorizonFileName, THorizonProfile::Defaults());
    ADD_FAILURE() << "written";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message,
              "Cannot write Kestal_horizon.txt: it is saved as UTF-16, which the program reads but "
              "does not write; the radio horizon was not saved. Please save it as UTF-8 first.");
  }
  EXPECT_EQ(dir.read(HorizonFileName), wide);
}

// The range a message names for a line of the horizon file is the one the reading checks: a
// whole number is read exactly where it lies within the range named when a number beyond
// every range is refused in that line.
RC_GTEST_PROP(Horizon, TheRangeAMessageNamesIsTheRangeChecked, ()) {
  const testsupport::TempDir dir;
  const size_t line = *rc::gen::inRange<size_t>(0, HorizonFileLines);
  const long long value =
      *rc::gen::oneOf(rc::gen::inRange<long long>(-5000000000LL, 5000000000LL),
                      rc::gen::inRange<long long>(-100, 100),
                      rc::gen::element<long long>(-2147483649LL, -2147483648LL, 2147483647LL,
                                                  2147483648LL, 3000000000LL, -91, -90, 90, 91));
  const auto readWith = [&](const std::string& Text) {
    std::vector<std::string> lines;
    for (const String& l : SplitTextLines(HorizonFileText(THorizonProfile::Defaults())))
      lines.push_back(l);
    lines[line] = Text;
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    dir.write(HorizonFileName, bytes);
    return ReadHorizonFile(HorizonFileName);
  };
  // The range named for the line.
  const std::string named = readWith("1e300").Problem;
  RC_LOG() << "line " << line + 1 << ": " << named << "\n";
  const std::regex rule(R"(is out of range \(the value must be (>=?)(\S+)(?: and <=(\S+))?\))");
  std::smatch m;
  RC_ASSERT(std::regex_search(named, m, rule));
  const long double low = std::stold(m[2].str());
  const long double high =
      m[3].matched ? std::stold(m[3].str()) : std::numeric_limits<long double>::infinity();
  const bool within = (m[1].str() == ">=" ? value >= low : value > low) && value <= high;

  const THorizonRead read = readWith(std::to_string(value));
  RC_LOG() << value << ": " << read.Problem << "\n";
  RC_ASSERT(read.FromFile == within);
  if (within) {
    const int got = line <= HorizonSectors ? read.Profile.Az[line]
                                           : read.Profile.MinEl[line - HorizonSectors - 1];
    RC_ASSERT(got == value);
  } else {
    RC_ASSERT(read.Problem.find(named.substr(named.find(" is out of range"))) != std::string::npos);
  }
}

TEST(Horizon, MissingOrDamagedFilesGiveTheDefaults) {
  testsupport::TempDir dir;
  const THorizonRead missing = ReadHorizonFile(HorizonFileName);
  EXPECT_FALSE(missing.FromFile);
  EXPECT_EQ(missing.Problem, "");
  EXPECT_EQ(missing.Profile, THorizonProfile::Defaults());

  std::string good;
  for (int i = 0; i < 25; ++i) good += std::to_string(i < 13 ? i * 30 : 7) + "\n";
  // The 25 lines are read and nothing after them.
  const struct {
    const char* what;
    std::string bytes;
  } readable[] = {
      {"LF line ends", good},
      {"and then a line longer than any the program reads", good + std::string(17 << 20, 'x')},
  };
  for (const auto& c : readable) {
    dir.write("good.txt", c.bytes);
    const THorizonRead r = ReadHorizonFile("good.txt");
    EXPECT_TRUE(r.FromFile) << c.what << ": " << r.Problem;
    EXPECT_EQ(r.Profile.MinEl[11], 7) << c.what;
  }

  struct Case {
    const char* what;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"text in a number line", std::string(good).replace(good.find("60"), 2, "6x"),
       "bad.txt, line 3: '6x' is not a whole number"},
      {"24 lines", good.substr(0, good.rfind("7\n")), "bad.txt, line 25: missing"},
      {"empty file", "", "bad.txt, line 1: missing"},
      {"too large a number", "99999999999\n" + good, "bad.txt, line 1: '99999999999'"},
      {"a huge line", std::string(100000, '9') + "\n", "bad.txt, line 1: '9999"},
      {"a long line, its 40th character beyond ASCII",
       std::string(39, 'x') + "\xC3\xA9" + "tail\n" + good,
       "bad.txt, line 1: '" + std::string(39, 'x') + "\xC3\xA9...' is not a whole number"},
      {"a file larger than any the program reads", good + std::string(65 << 20, '\n'),
       "Cannot read bad.txt: it is larger than any file the program reads"},
  };
  for (const Case& c : cases) {
    dir.write("bad.txt", c.bytes);
    const THorizonRead r = ReadHorizonFile("bad.txt");
    EXPECT_FALSE(r.FromFile) << c.what;
    EXPECT_EQ(r.Profile, THorizonProfile::Defaults()) << c.what;
    EXPECT_EQ(r.Problem.rfind(c.problem, 0), 0u) << c.what << ": " << r.Problem;
    EXPECT_LT(r.Problem.size(), 200u) << c.what;
  }
  std::filesystem::create_directory("folder.txt");
  EXPECT_NE(ReadHorizonFile("folder.txt").Problem.find("folder"), String::npos);
  EXPECT_THROW(WriteHorizonFile("folder.txt", THorizonProfile::Defaults()), EInOutError);
}

TEST_F(PlanningTest, PlannedDateIsTheUtcDateMovedByTheOffset) {
  struct Case {
    crt::time_t now;
    int offset;
    const char* text;
  } cases[] = {
      {Unix(2026, 12, 8, 12), 0, "12/8/2026"},
      {Unix(2026, 12, 31, 12), 1, "1/1/2027"},
      {Unix(2026, 3, 1, 12), -1, "2/28/2026"},
      {Unix(2026, 12, 8, 23, 30), 0, "12/8/2026"},  // 00:30 on the 9th in the zone
      {Unix(2026, 12, 8, 12), -400, "11/3/2025"},
  };
  for (const Case& c : cases) {
    ClockAt(c.now);
    const TPlannedDay d = PlannedDayOf(c.now, c.offset);
    EXPECT_EQ(d.DateText, c.text);
    EXPECT_EQ(LocalWallTime(d.Midnight).tm_hour, 0);
    EXPECT_EQ(LocalWallTime(d.Midnight).tm_mday, d.Day);
  }
}

TEST_F(PlanningTest, HoursOfThePlannedDayFollowTheLocalDate) {
  struct Case {
    int month, day;
    size_t instants;
    int repeatedHour;  // -1: none
    int missingHour;
  } cases[] = {
      {12, 8, 24, -1, -1},
      {3, 29, 23, -1, 2},   // daylight time starts: 02:00 does not exist
      {10, 25, 25, 2, -1},  // daylight time ends: 02:00 comes twice
  };
  for (const Case& c : cases) {
    const crt::time_t now = Unix(2026, c.month, c.day, 12);
    ClockAt(now);
    const std::vector<TPlanHour> hours = PlanHoursOf(PlannedDayOf(now, 0));
    ASSERT_EQ(hours.size(), c.instants) << c.month;
    std::array<int, 24> seen{};
    for (const TPlanHour& h : hours) ++seen[static_cast<size_t>(h.LocalHour)];
    for (int h = 0; h < 24; ++h)
      EXPECT_EQ(seen[static_cast<size_t>(h)], h == c.repeatedHour ? 2 : h == c.missingHour ? 0 : 1);
    EXPECT_EQ(hours.back().LocalHour, 23);
  }
}

// Every hour goes to the engine as its own UTC, whatever offset is in force when the plan is
// made: a plan for 1 July made in January has each local hour two hours after its UTC hour. The
// text after the date says which offset the hour columns use.
TEST_F(PlanningTest, EveryHourOfThePlannedDayHasItsOwnUtc) {
  struct Case {
    const char* what;
    const char* zone;  // "" the injected Central European rule
    crt::time_t now;
    int dayOffset;
    const char* date;
    size_t instants;
    int firstHour;
    size_t changeAt;  // index of the first hour with the second offset (instants: none)
    int offsetBefore, offsetAfter;  // minutes
    const char* text;
  };
  const Case cases[] = {
      {"July planned in January", "Europe/Berlin", Unix(2026, 1, 15, 12), 167, "7/1/2026", 24, 0,
       24, 120, 120, "local time (UTC+02:00, DST)"},
      {"December, injected rule", "", Unix(2026, 12, 8, 12), 0, "12/8/2026", 24, 0, 24, 60, 60,
       "local time (UTC+01:00)"},
      {"the change back planned a week ahead", "Europe/Berlin", Unix(2026, 10, 18, 12), 7,
       "10/25/2026", 25, 0, 3, 120, 60,
       "local time: UTC+02:00 (DST) up to 01:00, UTC+01:00 from 02:00 on"},
      {"Santiago repeats 23:00", "America/Santiago", Unix(2026, 4, 1, 12), 3, "4/4/2026", 25, 0, 24,
       -180, -240, "local time: UTC-03:00 (DST) up to 22:00, UTC-04:00 from 23:00 on"},
      {"Santiago skips midnight", "America/Santiago", Unix(2026, 9, 1, 12), 5, "9/6/2026", 23, 1,
       23, -180, -180, "local time (UTC-03:00, DST)"},
      // Half-hour changes: 02:00 becomes 02:30, and 02:00 turns back to 01:30; the columns
      // after them still show their own full hours.
      {"Lord Howe moves on half an hour", "Australia/Lord_Howe", Unix(2026, 10, 1, 12), 3,
       "10/4/2026", 23, 0, 2, 630, 660,
       "local time: UTC+10:30 up to 01:00, UTC+11:00 (DST) from 03:00 on"},
      {"Lord Howe turns back half an hour", "Australia/Lord_Howe", Unix(2026, 4, 1, 12), 4,
       "4/5/2026", 24, 0, 2, 660, 630,
       "local time: UTC+11:00 (DST) up to 01:00, UTC+10:30 from 02:00 on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseZone(c.zone);
    ClockAt(c.now);
    const TPlannedDay day = PlannedDayOf(c.now, c.dayOffset);
    EXPECT_EQ(day.DateText, c.date);
    const std::vector<TPlanHour> hours = PlanHoursOf(day);
    ASSERT_EQ(hours.size(), c.instants);
    EXPECT_EQ(hours.front().LocalHour, c.firstHour);
    for (size_t i = 0; i < hours.size(); ++i) {
      const int offset = i < c.changeAt ? c.offsetBefore : c.offsetAfter;
      const int utcMinute = hours[i].Utc.tm_hour * 60 + hours[i].Utc.tm_min;
      EXPECT_EQ((hours[i].LocalHour * 60 - utcMinute + 1440) % 1440, (offset + 1440) % 1440) << i;
    }
    EXPECT_EQ(PlanLocalTimeText(hours), c.text);
  }
}

namespace {

// Three pulsars of the 1400 MHz table: a usable one, one whose width is not below its period,
// one with a name index out of range. System: B 1000 kHz, t 100 s, Ae 27.6 m2, Tsys 10 K, so
// S/N = sqrt(1e8) x S x 1e-26 x 1e24 / (10 x sqrt(w / (P - w))) = 10 for 1 Jy and w = P / 2.
std::unique_ptr<TKestalState> StateWithPulsars(double Frequency) {
  auto s = std::make_unique<TKestalState>();
  s->Location.Latitude = 52.1;
  s->Location.Longitude = 5.2;
  s->Receiver.Frequency = Frequency;
  s->Receiver.IntegrationBandwidth = 1000;
  s->Receiver.IntegrationTime = 100;
  s->Figures.EffectiveAperture = 27.6;
  s->Figures.Tsys = 10;
  s->Count1400 = 3;
  s->Count400 = 1;
  auto row = [&](int r, double raDeg, double dec, double w50, double s400, double s1400, double p0,
                 int name) {
    double* v = &s->PulsarTable[static_cast<size_t>(r * BandColumnCount)];
    v[bcRaj - 1] = raDeg;
    v[bcDecj - 1] = dec;
    v[bcW50 - 1] = w50;
    v[bcS400 - 1] = s400;
    v[bcS1400 - 1] = s1400;
    v[bcP0 - 1] = p0;
    v[bcNameIndex - 1] = name;
  };
  row(0, 15 * 2.52, 75, 500, 2000, 1000, 1.0, 1);  // circumpolar at 52 N
  row(1, 15 * 2.0, 75, 1000, 2000, 1000, 1.0, 2);
  row(2, 15 * 2.0, -80, 500, 2000, 1000, 1.0, 99999);  // never rises at 52 N
  s->PulsarNames[0] = "J0001+75";
  s->PulsarNames[1] = "J0002+75";
  return s;
}

}  // namespace

TEST_F(PlanningTest, PlanRowsForTheBandOfTheWorkingFrequency) {
  const crt::time_t now = Unix(2026, 12, 8, 12);
  ClockAt(now);
  const TPlanResult plan =
      ComputePlan(*StateWithPulsars(1400), THorizonProfile::Defaults(), now, 0);
  EXPECT_EQ(plan.Day.DateText, "12/8/2026");
  EXPECT_EQ(plan.LocalTimeText, "local time (UTC+01:00)");
  ASSERT_EQ(plan.Rows.size(), 14u);
  EXPECT_EQ(plan.Rows[0].Name, "Moon");
  EXPECT_EQ(plan.Rows[4].Name, "Cassiopeia");
  EXPECT_EQ(plan.Rows[10].Name, "SGR 1935+2154");
  EXPECT_EQ(plan.Rows[0].SignalToNoise, "");
  EXPECT_EQ(plan.Rows[11].Name, "J0001+75");
  EXPECT_EQ(plan.Rows[11].SignalToNoise, "10");
  EXPECT_EQ(plan.Rows[12].SignalToNoise, "");  // width equal to the period: undefined
  EXPECT_EQ(plan.Rows[13].Name, "");           // name index out of range
  EXPECT_EQ(plan.Rows[13].SignalToNoise, "10");

  const std::regex cell("[0-9]{1,3}:-?[0-9]{1,2}");
  for (const String& h : plan.Rows[4].Hours) EXPECT_TRUE(std::regex_match(h, cell)) << h;
  for (const String& h : plan.Rows[11].Hours) EXPECT_TRUE(std::regex_match(h, cell)) << h;
  // At 10:00 it passes north below the pole (azimuth 359.63): shown, and as 0.
  EXPECT_EQ(plan.Rows[11].Hours[10], "0:37");
  for (const String& h : plan.Rows[13].Hours) EXPECT_EQ(h, "");
  for (const String& h : plan.Rows[5].Hours) EXPECT_TRUE(h.empty() || std::regex_match(h, cell));

  // 400 MHz band: its count and its flux (2 Jy: S/N 20); neither band: the eleven objects only.
  const TPlanResult at400 =
      ComputePlan(*StateWithPulsars(410), THorizonProfile::Defaults(), now, 0);
  ASSERT_EQ(at400.Rows.size(), 12u);
  EXPECT_EQ(at400.Rows[11].SignalToNoise, "20");
  for (double f : {390.0, 500.0, 1000.0, 1500.0, 800.0})
    EXPECT_EQ(ComputePlan(*StateWithPulsars(f), THorizonProfile::Defaults(), now, 0).Rows.size(),
              11u)
        << f;
  // A horizon nothing clears empties every hour but keeps names and S/N.
  const TPlanResult hidden = ComputePlan(*StateWithPulsars(1400), ProfileWithMinimum(91), now, 0);
  EXPECT_EQ(hidden.Rows[11].SignalToNoise, "10");
  for (const TPlanRow& r : hidden.Rows)
    for (const String& h : r.Hours) EXPECT_EQ(h, "");
}

TEST(Notes, TheLastNoteOfANameWinsAndLinesOfAnyLengthAreRead) {
  testsupport::TempDir dir;
  EXPECT_TRUE(ReadNotes(NotesFileName).empty());
  const std::string longName(300, 'N');
  dir.write(NotesFileName, "Sun\r\nfirst\r\nMoon\r\nSun\nCygnus-A\n\nTaurus-A\r\n");
  const TNoteMap notes = ReadNotes(NotesFileName);
  EXPECT_EQ(notes.at("Sun"), "first");
  EXPECT_EQ(notes.at("Moon"), "Sun");  // a note equal to a name is never taken for a name
  EXPECT_EQ(notes.at("Cygnus-A"), "");
  EXPECT_EQ(notes.count("Taurus-A"), 0u);  // a name without its note line
  EXPECT_EQ(notes.size(), 3u);

  dir.write(NotesFileName, "Sun\r\nfirst\r\nSun\r\nsecond\r\n" + longName + "\r\nlong note\r\n");
  const TNoteMap again = ReadNotes(NotesFileName);
  EXPECT_EQ(again.at("Sun"), "second");
  EXPECT_EQ(again.at(longName), "long note");  // a hand-edited long line does not stop the reader
}

TEST(Notes, AppendingKeepsEveryPairAndRefusesNothingSilently) {
  testsupport::TempDir dir;
  AppendNote(NotesFileName, "Sun", "seen");
  AppendNote(NotesFileName, "Sun", "two\r\nlines");
  EXPECT_EQ(dir.read(NotesFileName), "Sun\r\nseen\r\nSun\r\ntwo  lines\r\n");
  dir.write(NotesFileName, "Moon\r\nno line end");
  AppendNote(NotesFileName, "Moon", "");
  EXPECT_EQ(dir.read(NotesFileName), "Moon\r\nno line end\r\nMoon\r\n\r\n");
  EXPECT_EQ(ReadNotes(NotesFileName).at("Moon"), "");

  // A name without its note would pair the new note with it: the note is refused, naming the
  // line, and the file stays as it was. A blank line where a name is due is none (an editor's
  // blank lines at the end, or between pairs).
  const struct {
    std::string Text;
    int Lone;  // the line of the name without its note; 0: the note is taken
  } shapes[] = {
      {"Vela\n", 1},
      {"Sun\r\nseen\r\n\r\nVela\r\n", 4},
      {"\r\n \r\nVela", 3},
      {"Sun\r\nseen\r\n\r\n", 0},
      {"Sun\r\nseen\n\t\n\n", 0},
      {"Sun\r\n\r\n\r\n", 0},  // an empty note, then a blank line
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.Text);
    dir.write(NotesFileName, shape.Text);
    try {
      AppendNote(NotesFileName, "Crab", "seen");
      EXPECT_EQ(shape.Lone, 0) << "recorded";
      EXPECT_EQ(dir.read(NotesFileName), shape.Text + "Crab\r\nseen\r\n");
      EXPECT_EQ(ReadNotes(NotesFileName).at("Crab"), "seen");
      EXPECT_EQ(ReadNotes(NotesFileName).at("Sun"), shape.Text.find("seen") != std::string::npos ? "seen" : "");
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message, "Cannot write Kestal_captured.txt: line " + std::to_string(shape.Lone) +
                               " is read as a name without its note, so the new note would be "
                               "read as the note of another name. Please repair the file first; "
                               "the note was not recorded");
      EXPECT_EQ(dir.read(NotesFileName), shape.Text);
    }
  }
  // A blank name would be passed over, and its note read as a name.
  dir.write(NotesFileName, "Sun\r\nseen\r\n");
  EXPECT_THROW(AppendNote(NotesFileName, " \t", "seen"), EInOutError);
  EXPECT_EQ(dir.read(NotesFileName), "Sun\r\nseen\r\n");
  // A last byte 26 is a DOS end-of-file mark: the note takes its place.
  dir.write(NotesFileName, "Sun\r\nseen\x1a");
  AppendNote(NotesFileName, "Crab", "seen");
  EXPECT_EQ(dir.read(NotesFileName), "Sun\r\nseen\r\nCrab\r\nseen\r\n");

  std::filesystem::create_directory("folder");
  EXPECT_THROW(AppendNote("folder", "Sun", "x"), EInOutError);
  EXPECT_THROW(ReadNotes("folder"), EInOutError);
}

// A note is put behind the notes kept, which stay as they are, and costs nothing of them;
// the file is read line by line. A note the next reading would refuse is not recorded, and
// neither is one the disk takes only in part: the file stays as it was.
TEST(Notes, ANoteIsAppendedAndNeverMakesAFileTheReadingRefuses) {
  testsupport::TempDir dir;
  const std::string notes = "Sun\r\nseen\r\n";
  const std::string cannot = "Cannot write Kestal_captured.txt: ";
  // Lines of 1000 bytes at most, Bytes in all.
  const auto lines = [](size_t Bytes) {
    std::string s;
    s.reserve(Bytes);
    while (s.size() < Bytes) {
      s.append(std::min<size_t>(1000, Bytes - s.size()) - 1, 'x');
      s += '\n';
    }
    return s;
  };
  const struct {
    const char* what;
    std::string file;
    std::string name, note;
    unsigned long long disk;  // bytes a file may have on the disk; 0: no bound
    std::string refusal;      // "": recorded
  } cases[] = {
      {"4 MB of line feeds", std::string(4 << 20, '\n'), "Moon", "seen", 0, ""},
      {"a note that makes the file larger than any the program reads",
       notes + "x\n" + lines(static_cast<size_t>(MaxReadFileBytes) - notes.size() - 13), "Moon",
       "seen", 0,
       cannot + "it would be larger than any file the program reads (more than 64 MB); the note "
                "was not recorded"},
      {"a note longer than any line the program reads", notes, "Moon",
       std::string((16 << 20) + 1, 'n'), 0,
       cannot + "the note would be longer than any line the program reads (more than 16 MB); "
                "the note was not recorded"},
      {"a disk that takes a part of it", notes, "Moon", "seen", notes.size() + 6,
       cannot + "File too large; the note was not recorded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir.write(NotesFileName, c.file);
    const auto inode = [&path] {
      struct stat st {};
      ::stat(path.c_str(), &st);
      return st.st_ino;
    };
    const auto before = inode();
    try {
      const std::unique_ptr<testsupport::FileSizeLimit> disk =
          c.disk ? std::make_unique<testsupport::FileSizeLimit>(c.disk) : nullptr;
      const peak_memory::TPeakAbove peak;
      AppendNote(NotesFileName, c.name, c.note);
      if (peak.Measured()) {
        EXPECT_LT(peak.Bytes(), c.note.size() + (size_t{1} << 20));
      }
      EXPECT_EQ(c.refusal, "");
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message, c.refusal);
    }
    EXPECT_EQ(inode(), before);  // the same file
    const peak_memory::TPeakAbove peak;
    const TNoteMap read = ReadNotes(NotesFileName);
    if (peak.Measured()) {
      EXPECT_LT(peak.Bytes(), size_t{1} << 20);
    }
    if (c.refusal.empty()) {
      EXPECT_EQ(dir.read(NotesFileName), c.file + c.name + "\r\n" + c.note + "\r\n");
      EXPECT_EQ(read.at(c.name), c.note);
    } else {
      EXPECT_TRUE(dir.read(NotesFileName) == c.file);
      EXPECT_EQ(read.count(c.name), 0u);
    }
  }
}

TEST_F(PlanningTest, DriftScanReadsTheClockForEveryCell) {
  crt::time_t t = Unix(2026, 12, 8, 13, 25, 12);
  ClockAt(t);
  int reads = 0;
  auto now = [&] {
    ++reads;
    return t++;
  };
  const TDriftTable table = ComputeDriftScan({52.1, 5.2}, THorizonProfile::Defaults(), now);
  EXPECT_EQ(reads, 66);
  EXPECT_EQ(table[0][0], "Object");
  EXPECT_EQ(table[5][0], "Cassiopeia");
  // Local time 14:25:12 + 10 minutes; the header shows the column's eleventh cell (+10 s).
  EXPECT_EQ(table[0][1], "+10min.(14:35:22)");
  EXPECT_EQ(table[0][6], "+120min.(16:26:17)");
  const std::regex cell("[0-9]{3}\\.[0-9]{2} : -?[0-9]{2}\\.[0-9]{2}");
  for (size_t j = 1; j <= 6; ++j) EXPECT_TRUE(std::regex_match(table[5][j], cell)) << table[5][j];
  // Ten minutes later Cassiopeia stands at azimuth 359.9957 below the pole: due north, shown.
  const crt::time_t north = Unix(2026, 12, 8, 5, 45, 44);
  EXPECT_EQ(ComputeDriftScan({52.1, 5.2}, THorizonProfile::Defaults(), [&] { return north; })[5][1],
            "000.00 : 21.08");
  const TDriftTable hidden =
      ComputeDriftScan({52.1, 5.2}, ProfileWithMinimum(91), [&] { return t; });
  EXPECT_EQ(hidden[1][0], "Moon");
  for (size_t c = 1; c <= 11; ++c)
    for (size_t j = 1; j <= 6; ++j) EXPECT_EQ(hidden[c][j], "");
}

TEST_F(PlanningTest, OnTheDayDaylightTimeEndsEveryLocalHourHasItsCell) {
  const crt::time_t now = Unix(2026, 10, 25, 12);
  ClockAt(now);                        // standard time in force since 01:00 UTC
  auto state = StateWithPulsars(800);  // no band: the eleven objects
  const TPlanResult plan = ComputePlan(*state, THorizonProfile::Defaults(), now, 0);
  const TSkyObject& cassiopeia = PlanObjects()[4];
  // The hours before the change are daylight time, two hours ahead of UTC; 02:00 comes twice
  // and its column shows the second one, in standard time like the hours after it.
  auto cellAtWallHour = [&](int Hour) {
    const crt::time_t utc = Unix(2026, 10, 25, Hour) - (Hour < 2 ? 7200 : 3600);
    const TSkyPosition p =
        PositionOf(cassiopeia, {52.1, 5.2}, Astral::UtcTimeFrom(*crt::gmtime(&utc)));
    return IntToStr(WholeAzimuth(p.Azimuth)) + ":" + IntToStr(WholeDegrees(p.Elevation));
  };
  for (int h = 0; h < 24; ++h)
    EXPECT_EQ(plan.Rows[4].Hours[static_cast<size_t>(h)], cellAtWallHour(h)) << h;
}

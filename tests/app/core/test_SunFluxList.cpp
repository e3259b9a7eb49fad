#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <rapidcheck/gtest.h>

#include "PeakMemory.h"
#include "SunFluxList.h"
#include "TestSupport.h"

namespace {

// The real list in the layout of the FTP file: day 2025 Feb 20 on lines 15-24, Feb 21 (the
// day read) on lines 27-36.
std::string RealList() {
  return testsupport::ReadFileBytes(testsupport::TestDataDir() / "noaa_rstn" /
                                    "rad_txt_layout_assembled_2025-02-20_21.txt");
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = Text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(Text.substr(start, nl - start));
  if (start < Text.size()) out.push_back(Text.substr(start));
  return out;
}

std::string Join(const std::vector<std::string>& L, const char* Eol = "\n") {
  std::string s;
  for (const auto& l : L) s += l + Eol;
  return s;
}

// The real list with each data line (28-36) passed through Edit.
template <class F>
std::string EditedData(F Edit) {
  auto L = Lines(RealList());
  for (int r = 0; r < kFluxRows; ++r) Edit(L[static_cast<size_t>(27 + r)], r);
  return Join(L);
}

// Observatory k's 10-character field of a data line.
void SetField(std::string& Line, int k, const std::string& Text) {
  std::string f = Text;
  f.resize(10, ' ');
  Line.replace(static_cast<size_t>(8 + 10 * k), 10, f);
}

// A receiving system of that aperture (m2) and Tsys (K) whose beam was never worked out: the
// Sun is then taken as a point source.
TAntennaBeam Point(double Aperture, double Tsys) { return {Aperture, 0, 0, Tsys}; }

}  // namespace

TEST(SunFluxList, ReadsTheRealList) {
  const TSunFluxList L = ParseSunFluxList(RealList());
  EXPECT_EQ(L.Date, "2025 Feb 21");
  EXPECT_EQ(L.Header1[0], "Learmonth  ");
  EXPECT_EQ(L.Header1[3], "Penticton  ");  // the shifted fourth field
  EXPECT_EQ(L.Header1[6], " Pentict");     // the line ends inside it
  EXPECT_EQ(L.Header1[9], "");
  EXPECT_EQ(L.Header2[1], " 1200 UTC  ");
  EXPECT_EQ(L.Labels[0], "  245     ");
  EXPECT_EQ(L.Fields[0][0], "     30   ");
  EXPECT_EQ(L.Fields[0][6], "       -1");
  // Observatories 0, 1, 2 and 5 miss only 2800 MHz; Learmonth, the first, is chosen.
  EXPECT_EQ(L.BestSet, 0);
  const std::array<float, kFluxRows> learmonth = {30, 46, 77, 132, 181, -1, 206, 287, 571};
  for (size_t r = 0; r < kFluxRows; ++r) EXPECT_EQ(L.Table[r][0], learmonth[r]) << r;
  EXPECT_EQ(L.Table[5][3], 199.0F);
  const std::array<String, kFluxRows> column = {"30", "46",  "77",  "132", "181",
                                                "-1", "206", "287", "571"};
  EXPECT_EQ(L.BestColumn, column);
  EXPECT_EQ(L.PointMHz, (std::vector<double>{245, 410, 610, 1415, 2695, 4995, 8800, 15400}));
  EXPECT_EQ(L.PointSfu, (std::vector<double>{30, 46, 77, 132, 181, 206, 287, 571}));
  EXPECT_FALSE(L.AllMissing());
}

TEST(SunFluxList, CrLfLineEndsReadTheSame) {
  const std::string crlf = Join(Lines(RealList()), "\r\n");
  const TSunFluxList a = ParseSunFluxList(RealList()), b = ParseSunFluxList(crlf);
  EXPECT_EQ(a.Fields, b.Fields);
  EXPECT_EQ(a.Header1, b.Header1);
  EXPECT_EQ(a.Date, b.Date);
  EXPECT_EQ(a.PointSfu, b.PointSfu);
}

// The real day on which no observatory had reported: every reading is the list's mark -1.
TEST(SunFluxList, ADayWithNoReportsIsAllMissing) {
  const auto week =
      Lines(testsupport::ReadFileBytes(testsupport::TestDataDir() / "noaa_rstn" /
                                       "swpc_7day_solar_radio_flux_2025-02-22_excerpt.txt"));
  auto L = Lines(RealList());
  size_t day = 0;
  while (week[day] != "2025 Feb 22") ++day;
  for (size_t i = 0; i <= kFluxRows; ++i) L[26 + i] = week[day + i];
  const TSunFluxList list = ParseSunFluxList(Join(L));
  EXPECT_EQ(list.Date, "2025 Feb 22");
  EXPECT_EQ(list.BestSet, 0);
  EXPECT_TRUE(list.AllMissing());
  EXPECT_EQ(list.UsableReadings(), 0);
  // The week's list as it is, its days apart by blank lines, reads as its last day too.
  const TSunFluxList whole = ParseSunFluxList(Join(week));
  EXPECT_EQ(whole.Date, "2025 Feb 22");
  EXPECT_EQ(whole.Table, list.Table);
}

TEST(SunFluxList, AMissingObservatoryIsPassedOver) {
  // Learmonth's column blank on every line: it misses all nine, San Vito (one missing) wins.
  const TSunFluxList L =
      ParseSunFluxList(EditedData([](std::string& l, int) { SetField(l, 0, ""); }));
  EXPECT_EQ(L.Table[0][0], -1.0F);
  EXPECT_EQ(L.Fields[0][0], std::string(10, ' '));
  EXPECT_EQ(L.BestSet, 1);
  EXPECT_EQ(L.BestColumn[0], "20");
}

TEST(SunFluxList, FieldsPastTheEndOfAShortLineAreBlankNeverStale) {
  // Lines cut after the third observatory: the last four read as missing, not as the values
  // of an earlier, longer line.
  const TSunFluxList L = ParseSunFluxList(EditedData([](std::string& l, int) { l.resize(38); }));
  for (size_t r = 0; r < kFluxRows; ++r)
    for (size_t k = 3; k < kObservatories; ++k) {
      EXPECT_EQ(L.Table[r][k], -1.0F) << r << "," << k;
      EXPECT_EQ(L.Fields[r][k], "") << r << "," << k;
    }
  EXPECT_EQ(L.BestSet, 0);
  EXPECT_EQ(L.UsableReadings(), 8);
}

TEST(SunFluxList, AnOverlongLineDisturbsNothingAfterIt) {
  auto L = Lines(RealList());
  L[4] += std::string(500, 'x');   // a comment of the head
  L[27] += std::string(300, ' ');  // the first data line, blanks after its fields
  const TSunFluxList list = ParseSunFluxList(Join(L));
  EXPECT_EQ(list.PointSfu, ParseSunFluxList(RealList()).PointSfu);
}

// What follows the last day is read as it comes, line by line: blank lines are passed over, a
// line that belongs to no day is refused by its number, and neither costs more than a line.
TEST(SunFluxList, WhatFollowsTheLastDayIsReadAtTheCostOfALine) {
  const TSunFluxList real = ParseSunFluxList(RealList());
  const struct {
    const char* what;
    std::string after;
    const char* refused;  // nullptr: read as the real list
  } cases[] = {
      {"4 MB of line feeds", std::string(4 << 20, '\n'), nullptr},
      {"a line of 17 MB", std::string(17 << 20, 'x'),
       "Line 37: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' stands where a date line "
       "(\"2025 Feb 21\") is expected, after the 15400 MHz row of 2025 Feb 21."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = RealList() + c.after;
    const peak_memory::TPeakAbove peak;
    try {
      const TSunFluxList list = ParseSunFluxList(text);
      EXPECT_EQ(c.refused, nullptr);
      EXPECT_EQ(list.Fields, real.Fields);
      EXPECT_EQ(list.PointSfu, real.PointSfu);
    } catch (const ESunFluxFormat& e) {
      ASSERT_NE(c.refused, nullptr);
      EXPECT_EQ(e.Message, std::string(SunNoiseTexts::BadFormat) + "\n" + c.refused);
    }
    if (peak.Measured()) {
      EXPECT_LT(peak.Bytes(), size_t{1} << 20);
    }
  }
}

TEST(SunFluxList, TiesGoToTheEarlierObservatory) {
  // Observatories 2 and 5 miss one reading each, all others more.
  const TSunFluxList L = ParseSunFluxList(EditedData([](std::string& l, int r) {
    for (int k : {0, 1, 3, 4, 6}) SetField(l, k, r < 4 ? "  -1" : "  100");
    SetField(l, 2, r == 7 ? "  -1" : "  100");
    SetField(l, 5, r == 1 ? "  -1" : "  200");
  }));
  EXPECT_EQ(L.BestSet, 2);
}

TEST(SunFluxList, TruncatesReadingsTowardZero) {
  const TSunFluxList L = ParseSunFluxList(EditedData([](std::string& l, int r) {
    if (r == 0) SetField(l, 0, "    0.6");  // neither usable nor missing
    if (r == 1) SetField(l, 0, "  123.9");  // enters as 123
  }));
  EXPECT_EQ(L.BestSet, 0);
  EXPECT_EQ(L.BestColumn[0], "0");
  EXPECT_EQ(L.BestColumn[1], "123");
  EXPECT_EQ(L.PointMHz.front(), 410);
  EXPECT_EQ(L.PointSfu.front(), 123);
  EXPECT_EQ(L.UsableReadings(), 7);
}

TEST(SunFluxList, RefusesWhatIsNotAList) {
  struct Case {
    const char* what;
    std::string text;
    const char* detail;
  };
  auto L = Lines(RealList());
  // The real list with line At (from 0) replaced.
  const auto with = [&L](size_t At, const std::string& Text) {
    auto H = L;
    H[At] = Text;
    return Join(H);
  };
  const Case cases[] = {
      {"empty file", "", "It has no column header line (\"Freq ...\")."},
      {"cut within the second day", Join({L.begin(), L.begin() + 30}),
       "It ends after line 30, within the rows of 2025 Feb 21: the row of 1415 MHz and those "
       "after it are missing."},
      {"cut after the header", Join({L.begin(), L.begin() + 11}),
       "It ends after the column header line 11."},
      {"no day", Join({L.begin(), L.begin() + 14}),
       "It holds no day's readings (a date line and its rows)."},
      {"a header without the observatories in their columns",
       with(10, "  Freq  Learmonth San Vito  Sag Hill  Penticton  Penticton  Palehua  Pentict"),
       "Line 11: the column headers do not name the 7 observatories in their columns."},
      {"no units line under the header", with(11, "# units"),
       "Line 12: '# units' is no column header line ('MHz' is expected first)."},
      {"a date line that is no date", with(26, "Sunday"),
       "Line 27: 'Sunday' stands where a date line (\"2025 Feb 21\") is expected, after the "
       "15400 MHz row of 2025 Feb 20."},
      {"a blank line before the day's date line, its rows moved down",
       [&] {
         auto H = L;
         H.insert(H.begin() + 26, "");
         H.pop_back();
         return Join(H);
       }(),
       "It ends after line 36, within the rows of 2025 Feb 21: the row of 15400 MHz and those "
       "after it are missing."},
      {"a row's frequency that is not the one of its place", EditedData([](std::string& l, int r) {
         if (r == 3) l.replace(2, 4, "1416");
       }),
       "Line 31: the row of 1415 MHz of 2025 Feb 21 is expected here, not '  1416      132       "
       "138       127     ...'."},
      {"a word for a value", EditedData([](std::string& l, int r) {
         if (r == 3) SetField(l, 2, "  n/a");
       }),
       "Line 31, observatory 3: 'n/a' is not a flux value."},
      {"a decimal comma", EditedData([](std::string& l, int r) {
         if (r == 0) SetField(l, 0, "  30,5");
       }),
       "Line 28, observatory 1: '30,5' is not a flux value."},
      {"an absurd value", EditedData([](std::string& l, int r) {
         if (r == 8) SetField(l, 6, " 1e300");
       }),
       "Line 36, observatory 7: '1e300' is not a flux value."},
      {"a web page", "<html><body>Not found</body></html>\n",
       "It has no column header line (\"Freq ...\")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseSunFluxList(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ESunFluxFormat& e) {
      EXPECT_EQ(e.Message, std::string(SunNoiseTexts::BadFormat) + "\n" + c.detail);
    }
  }
}

// A flat 100 sfu at every frequency: 1e6 Jy; Ae 2.76 m2 gives Ta = 1000 K; with Tsys 100 K
// the Y-factor is 10 log10(11).
TEST(SunNoise, FromAFlatSpectrumByHand) {
  const TSunNoise n = ComputeSunNoise({245, 410, 610}, {100, 100, 100}, 1296, Point(2.76, 100));
  EXPECT_DOUBLE_EQ(n.SunFlux, 1e6);
  EXPECT_DOUBLE_EQ(n.SunAntennaTemp, 1000);
  EXPECT_NEAR(n.SunYFactor, 10.413926851582250, 1e-12);
}

// On a reading's own frequency the spline gives the reading: 132 sfu at 1415 MHz.
TEST(SunNoise, OnTheRealListAtAReadingsFrequency) {
  const TSunFluxList L = ParseSunFluxList(RealList());
  const TSunNoise n = ComputeSunNoise(L.PointMHz, L.PointSfu, 1415, Point(10, 100));
  EXPECT_DOUBLE_EQ(n.SunFlux, 1.32e6);
  EXPECT_NEAR(n.SunAntennaTemp, 4782.608695652174, 1e-9);
  EXPECT_NEAR(n.SunYFactor, 16.88651920243865, 1e-12);
  // Between readings it lies between its neighbours.
  const double at1296 = ComputeSunNoise(L.PointMHz, L.PointSfu, 1296, Point(10, 100)).SunFlux;
  EXPECT_GT(at1296, 0.77e6);
  EXPECT_LT(at1296, 1.32e6);
}

TEST(SunNoise, RefusesWhatHasNoValidResult) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
    double f, tsys;
    const char* message;
  };
  const Case cases[] = {
      {"no readings", {}, {}, 1296, 100, SunNoiseTexts::TooFewReadings},
      {"two readings", {245, 410}, {30, 46}, 1296, 100, SunNoiseTexts::TooFewReadings},
      // Falling steeply: the straight continuation goes below zero far above the readings.
      {"extrapolated below zero",
       {245, 410, 610},
       {300, 200, 100},
       2000,
       100,
       SunNoiseTexts::NoValidFlux},
      {"no system temperature",
       {245, 410, 610},
       {30, 46, 77},
       300,
       0,
       SunNoiseTexts::NoValidYFactor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ComputeSunNoise(c.x, c.y, c.f, Point(2.76, c.tsys));
      ADD_FAILURE() << "computed";
    } catch (const ESunNoise& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

// Outside the usable rows (245 MHz missing) the value follows the spline's straight end.
TEST(SunNoise, ExtrapolatesBelowTheFirstUsableReading) {
  const TSunNoise n = ComputeSunNoise({410, 610, 1415}, {46, 77, 132}, 300, Point(2.76, 100));
  const TSunNoise m = ComputeSunNoise({410, 610, 1415}, {46, 77, 132}, 355, Point(2.76, 100));
  // Equal steps in frequency, equal steps in flux: a line.
  EXPECT_NEAR(n.SunFlux - m.SunFlux, m.SunFlux - 460000, 1e-6);
  EXPECT_LT(n.SunFlux, 460000);
}

// ---- columns that do not line up -------------------------------------------------------------

namespace {

// The days of the real week list, each as its date line and nine data lines, put into the
// layout of the FTP file in place of the day read.
std::vector<std::vector<std::string>> RealDays() {
  const auto week =
      Lines(testsupport::ReadFileBytes(testsupport::TestDataDir() / "noaa_rstn" /
                                       "swpc_7day_solar_radio_flux_2025-02-22_excerpt.txt"));
  std::vector<std::vector<std::string>> days;
  for (size_t i = 0; i + kFluxRows < week.size(); ++i)
    if (week[i].rfind("2025 ", 0) == 0) days.emplace_back(week.begin() + i, week.begin() + i + 10);
  return days;
}

std::string WithDay(const std::vector<std::string>& Day) {
  auto L = Lines(RealList());
  for (size_t i = 0; i <= kFluxRows; ++i) L[26 + i] = Day[i];
  return Join(L);
}

// The runs of characters other than blanks of a line: where each starts and its text.
std::vector<std::pair<size_t, std::string>> Words(const std::string& Line) {
  std::vector<std::pair<size_t, std::string>> w;
  for (size_t at = 0; (at = Line.find_first_not_of(' ', at)) != std::string::npos;) {
    const size_t end = std::min(Line.find(' ', at), Line.size());
    w.emplace_back(at, Line.substr(at, end - at));
    at = end;
  }
  return w;
}

}  // namespace

TEST(SunFluxList, RefusesColumnsThatDoNotLineUpNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* detail;  // nullptr: read as the real list
  };
  const Case cases[] = {
      // 12-character columns, Learmonth's missing: the lines of two-digit numbers happen to
      // fall inside the fields, but "127" of Sag Hill at 1415 MHz lies across the edge of
      // observatories 2 and 3.
      {"12-character columns",
       EditedData([](std::string& l, int) {
         const auto w = Words(l);
         std::string n(90, ' ');
         n.replace(6 - w[0].second.size(), w[0].second.size(), w[0].second);
         for (size_t k = 2; k < w.size(); ++k)
           n.replace(18 + 12 * (k - 2) - w[k].second.size(), w[k].second.size(), w[k].second);
         l = n;
       }),
       "Line 31: the columns do not line up: '127' crosses the edge between observatories 2 and "
       "3."},
      {"tabs between the columns",
       EditedData([](std::string& l, int r) {
         if (r == 4) l = "  2695\t181\t182\t213\t-1\t-1\t200\t-1";
       }),
       "Line 32 holds a tab or another control character: its columns cannot be told apart."},
      {"the label across the first edge",
       EditedData([](std::string& l, int r) {
         if (r == 8) l = "    15400" + l.substr(9);
       }),
       "Line 36: the columns do not line up: '15400' crosses the edge between the frequency "
       "label and observatory 1."},
      {"a last reading wider than its field", EditedData([](std::string& l, int r) {
         if (r == 0) l = l.substr(0, 74) + " 23456";
       }),
       "Line 28: the columns do not line up: '23456' crosses the edge between observatory 7 and "
       "what follows it."},
      // The message quotes a page-long text as every message does: its start, marked cut.
      {"a page of digits", EditedData([](std::string& l, int r) {
         if (r == 0) l = "   245 " + std::string(5000, '7');
       }),
       "Line 28: the columns do not line up: '7777777777777777777777777777777777777777...' "
       "crosses the edge between the frequency label and observatory 1."},
      // Shifted within the fields, the numbers still lie in them.
      {"shifted one to the right", EditedData([](std::string& l, int) { l = " " + l; }),
       nullptr},
      {"shifted four to the left",
       EditedData([](std::string& l, int) {
         const auto w = Words(l);
         std::string n(80, ' ');
         n.replace(1, w[0].second.size(), w[0].second);
         for (size_t k = 1; k < w.size(); ++k) n.replace(8 + 10 * (k - 1), w[k].second.size(), w[k].second);
         l = n;
       }),
       nullptr},
  };
  const TSunFluxList real = ParseSunFluxList(RealList());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.detail == nullptr) {
      EXPECT_EQ(ParseSunFluxList(c.text).Table, real.Table);
      continue;
    }
    try {
      ParseSunFluxList(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ESunFluxFormat& e) {
      EXPECT_EQ(e.Message, std::string(SunNoiseTexts::BadFormat) + "\n" + c.detail);
    }
  }
}

// Every day of the real lists laid out again: columns of other widths and places, left or right
// aligned, observatories left out, or tabs between the columns. The list is read as the numbers
// its columns show (a field holding one whole number reads it, an empty one is missing), or, where
// a number lies across a field's edge, two lie in one field, or a tab leaves the places unknown,
// it is refused.
RC_GTEST_PROP(SunFluxList, ReadsTheNumbersTheColumnsShowOrRefuses, ()) {
  static const auto days = RealDays();
  const auto& day = *rc::gen::elementOf(days);
  const bool tabs = *rc::gen::weightedElement<bool>({{1, true}, {5, false}});
  // Mostly near the real layout (label ending at 6, numbers ending at 15 + 10 k), so that
  // layouts that line up and layouts that do not both come often.
  const int labelEnd = *rc::gen::weightedOneOf<int>({{3, rc::gen::inRange(4, 9)}, {1, rc::gen::inRange(3, 13)}});
  const int firstEnd = *rc::gen::weightedOneOf<int>({{3, rc::gen::inRange(12, 19)}, {1, rc::gen::inRange(9, 24)}});
  const int width = *rc::gen::weightedOneOf<int>({{2, rc::gen::just(10)}, {1, rc::gen::inRange(3, 15)}});
  const bool right = *rc::gen::weightedElement<bool>({{3, true}, {1, false}});
  const auto kept = *rc::gen::container<std::vector<bool>>(
      kObservatories, rc::gen::weightedElement<bool>({{5, true}, {1, false}}));
  // A missing observatory's column is left out, or stays as blanks.
  const bool leftOut = *rc::gen::arbitrary<bool>();
  std::vector<std::string> data(kFluxRows);
  for (int r = 0; r < kFluxRows; ++r) {
    const auto w = Words(day[static_cast<size_t>(r) + 1]);
    RC_ASSERT(w.size() == 1 + kObservatories);
    std::string line;
    if (tabs) {
      line = w[0].second;
      for (int k = 0; k < kObservatories; ++k)
        if (kept[static_cast<size_t>(k)]) line += "\t" + w[static_cast<size_t>(k) + 1].second;
    } else {
      line.assign(200, ' ');
      const int labelStart = std::max(0, labelEnd - static_cast<int>(w[0].second.size()));
      line.replace(static_cast<size_t>(labelStart), w[0].second.size(), w[0].second);
      int column = 0;
      for (int k = 0; k < kObservatories; ++k) {
        const int end = firstEnd + width * column;
        if (!leftOut || kept[static_cast<size_t>(k)]) ++column;
        if (!kept[static_cast<size_t>(k)]) continue;
        const std::string& t = w[static_cast<size_t>(k) + 1].second;
        const int start = right ? end - static_cast<int>(t.size()) : end - width + 1;
        line.replace(static_cast<size_t>(std::max(start, labelStart + 6)), t.size(), t);
      }
      line.erase(line.find_last_not_of(' ') + 1);
    }
    data[static_cast<size_t>(r)] = line;
  }
  auto L = Lines(WithDay(day));
  for (int r = 0; r < kFluxRows; ++r) L[27 + static_cast<size_t>(r)] = data[static_cast<size_t>(r)];
  const std::string text = Join(L);

  // What the columns show: each field [8 + 10 k, 18 + 10 k) holds whole words or none.
  bool linesUp = !tabs;
  std::array<std::array<float, kObservatories>, kFluxRows> shown{};
  for (int r = 0; r < kFluxRows && linesUp; ++r) {
    // The frequency label stands first, before the first field.
    if (Words(data[static_cast<size_t>(r)]).front().first >= 8) linesUp = false;
    std::array<int, kObservatories> words{};
    shown[static_cast<size_t>(r)].fill(-1.0F);
    for (const auto& [at, word] : Words(data[static_cast<size_t>(r)])) {
      const size_t end = at + word.size();
      for (size_t edge = 8; edge <= 78; edge += 10)
        if (at < edge && edge < end) linesUp = false;
      if (at < 8 || at >= 78) continue;
      const size_t k = (at - 8) / 10;
      char* stop = nullptr;
      const double v = std::strtod(word.c_str(), &stop);
      if (++words[k] > 1 || *stop != '\0') linesUp = false;
      shown[static_cast<size_t>(r)][k] = static_cast<float>(v);
    }
  }
  RC_TAG(tabs ? "tabs" : linesUp ? "lines up" : "does not line up");
  try {
    const TSunFluxList list = ParseSunFluxList(text);
    RC_ASSERT(linesUp);
    RC_ASSERT(list.Table == shown);
  } catch (const ESunFluxFormat&) {
    RC_ASSERT(!linesUp);
  }
}

// ---- lines found by what they say -------------------------------------------------------------

// The real list laid out again: its head and column headers, then real days in an order of
// their own (the same day twice, too), blank lines anywhere and comments added to the head, so
// that every day's block stands at another line; and at most one line out of its place: two
// rows of a day swapped, a row or a date line left out, or a line of text among the days. A
// list whose lines all stand where they should is read as the day laid out last; any other is
// refused naming the line out of its place, or its end where the last day is cut short.
RC_GTEST_PROP(SunFluxList, ReadsTheDayLaidOutLastOrNamesTheLineOutOfPlace, ()) {
  static const auto days = RealDays();
  static const auto real = Lines(RealList());
  constexpr int kHeadId = -1, kHeaderId = -2, kBlankId = -3, kStrayId = -4;
  struct TLine {
    std::string Text;
    int Id;  // day d's date line d * 100, its row r d * 100 + 1 + r
  };
  std::vector<TLine> lines;
  for (size_t i = 0; i < 10; ++i) lines.push_back({real[i], kHeadId});
  lines.push_back({real[10], kHeaderId});
  lines.push_back({real[11], kHeaderId});
  const auto order = *rc::gen::container<std::vector<size_t>>(
      *rc::gen::inRange<size_t>(1, 5), rc::gen::inRange<size_t>(0, days.size()));
  for (size_t d = 0; d < order.size(); ++d)
    for (size_t i = 0; i <= kFluxRows; ++i)
      lines.push_back({days[order[d]][i], static_cast<int>(d * 100 + i)});
  const auto at = [&](int Id) {
    return static_cast<size_t>(
        std::find_if(lines.begin(), lines.end(), [Id](const TLine& l) { return l.Id == Id; }) -
        lines.begin());
  };

  enum TFault { None, Swap, DropRow, DropDate, Stray };
  const TFault fault = *rc::gen::weightedElement<TFault>(
      {{4, None}, {1, Swap}, {1, DropRow}, {1, DropDate}, {1, Stray}});
  const int day = static_cast<int>(*rc::gen::inRange<size_t>(0, order.size()));
  int named = 0;          // the id of the line named
  bool cutShort = false;  // the list ends within its last day
  switch (fault) {
    case None: break;
    case Swap: {
      const int r1 = *rc::gen::inRange(0, kFluxRows - 1);
      const int r2 = *rc::gen::inRange(r1 + 1, kFluxRows);
      std::swap(lines[at(day * 100 + 1 + r1)], lines[at(day * 100 + 1 + r2)]);
      named = day * 100 + 1 + r2;
      break;
    }
    case DropRow: {
      const int r = *rc::gen::inRange(0, kFluxRows);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at(day * 100 + 1 + r)));
      if (r + 1 < kFluxRows)
        named = day * 100 + 2 + r;
      else if (static_cast<size_t>(day) + 1 < order.size())
        named = (day + 1) * 100;
      else
        cutShort = true;
      break;
    }
    case DropDate:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at(day * 100)));
      named = day * 100 + 1;
      break;
    case Stray: {
      const size_t place = *rc::gen::inRange(at(kHeaderId) + 2, lines.size() + 1);
      const std::string text =
          *rc::gen::element<std::string>("Data are preliminary", "  1000       10        20");
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place), {text, kStrayId});
      named = kStrayId;
      break;
    }
  }
  // Comments in the head, blank lines anywhere.
  for (int n = *rc::gen::inRange(0, 4); n > 0; --n)
    lines.insert(
        lines.begin() + static_cast<std::ptrdiff_t>(*rc::gen::inRange<size_t>(0, 11)),
        {"# " + *rc::gen::element<std::string>("note", "Freq of the day", "2025 Feb 21"), kHeadId});
  for (int n = *rc::gen::inRange(0, 6); n > 0; --n)
    lines.insert(
        lines.begin() + static_cast<std::ptrdiff_t>(*rc::gen::inRange<size_t>(0, lines.size() + 1)),
        {*rc::gen::element<std::string>("", "   "), kBlankId});
  std::string text;
  for (const TLine& l : lines) text += l.Text + *rc::gen::element<std::string>("\n", "\r\n");
  RC_TAG(fault);

  try {
    const TSunFluxList list = ParseSunFluxList(text);
    RC_ASSERT(fault == None);
    const auto& last = days[order.back()];
    RC_ASSERT(list.Date == last[0].substr(0, 20));
    for (size_t r = 0; r < kFluxRows; ++r) {
      const auto w = Words(last[r + 1]);
      for (size_t k = 0; k < kObservatories; ++k)
        RC_ASSERT(list.Table[r][k] ==
                  static_cast<float>(std::strtod(w[k + 1].second.c_str(), nullptr)));
    }
  } catch (const ESunFluxFormat& e) {
    RC_ASSERT(fault != None);
    const std::string expected = cutShort
                                     ? "\nIt ends after line " + std::to_string(lines.size()) + ","
                                     : "\nLine " + std::to_string(at(named) + 1) + ":";
    RC_ASSERT(e.Message.find(expected) != std::string::npos);
  }
}

// ---- the list's day --------------------------------------------------------------------------

TEST(SunFluxList, TheDateLineGivesTheListsDay) {
  const struct {
    const char* text;
    std::optional<Int64> day;  // days since 1970-01-01
  } cases[] = {
      {"2025 Feb 21", 20140},
      {"  2025  feb 21   ", 20140},
      {"2024 Feb 29", 19782},
      {"1970 JAN 1", 0},
      {"2025 Feb 29", std::nullopt},
      {"2025 Fev 21", std::nullopt},
      {"2025-02-21", std::nullopt},
      {"21 Feb 2025", std::nullopt},
      {"2025 Feb 21 extra", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SunFluxListDay(c.text), c.day) << c.text;
}

TEST(SunFluxList, AListIsRecentOnItsDayAndTheNext) {
  const double day20140 = 20140.0 * 86400;  // 2025-02-21 00:00 UTC
  const struct {
    double now;
    bool recent;
  } cases[] = {
      {day20140, true},
      {day20140 + 86399.9, true},
      {day20140 + 86400, true},           // the next day
      {day20140 + 2 * 86400 - 0.5, true},
      {day20140 + 2 * 86400, false},      // two days later
      {day20140 - 1, false},              // a list dated after today
      {day20140 + 650.0 * 86400, false},  // 21 months
  };
  for (const auto& c : cases) EXPECT_EQ(IsRecentSunFluxList(20140, c.now), c.recent) << c.now;
}

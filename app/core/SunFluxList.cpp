#include "SunFluxList.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "InputNumbers.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "spline.h"

namespace {

constexpr int kHeader1Line = 11;  // line numbers count from 1
constexpr int kHeader2Line = 12;
constexpr int kDateLine = 27;
constexpr int kFirstDataLine = 28;
constexpr int kLinesNeeded = kFirstDataLine + kFluxRows - 1;

constexpr int kHeaderWidth = 11;
// Every 10 characters from 8, but the fourth field starts one later and the rest follow it.
constexpr std::array<int, kFluxHeaderFields> kHeaderOffsets = {8,  18, 28, 39, 49,
                                                               59, 69, 79, 89, 99};
constexpr int kLabelOffset = 1;
constexpr int kLabelWidth = 10;
constexpr int kValueOffset = 8;
constexpr int kValueWidth = 10;
constexpr int kDateWidth = 20;
// A reading beyond this is no flux any observatory reports; it would not fit the integer
// the grid shows.
constexpr double kLargestReading = 1e7;
constexpr double kJyPerSfu = 10000;
// Day 0 of the date-time values is 30 December 1899, 25569 days before 1 January 1970.
constexpr Int64 kUnixDayOfDateZero = 25569;
constexpr double kSecondsPerDay = 86400;

String Field(const String& Line, int Offset, int Width) {
  if (Offset >= static_cast<int>(Line.size())) return "";
  return Line.substr(static_cast<size_t>(Offset), static_cast<size_t>(Width));
}

[[noreturn]] void Refuse(const String& Detail) {
  throw ESunFluxFormat(String(SunNoiseTexts::BadFormat) + "\n" + Detail);
}

// A data line's columns line up when no field's edge cuts through a text: at each edge (the
// label's end at the first field, between two fields, after the last) at least one of the two
// characters beside it is a blank or lies beyond the line. A list laid out with other widths
// would otherwise give parts of numbers to the wrong observatories ("138" read as 1 and 38).
// A tab or another control character leaves the columns unknown.
void CheckColumns(const String& Line, int LineNo) {
  for (const char c : Line)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
      Refuse("Line " + IntToStr(LineNo) +
             " holds a tab or another control character: its columns cannot be told apart.");
  const auto filled = [&](int At) {
    return At >= 0 && At < static_cast<int>(Line.size()) && Line[static_cast<size_t>(At)] != ' ';
  };
  for (int k = 0; k <= kObservatories; ++k) {
    const int edge = kValueOffset + kValueWidth * k;
    if (!filled(edge - 1) || !filled(edge)) continue;
    size_t first = static_cast<size_t>(edge), last = static_cast<size_t>(edge);
    while (first > 0 && Line[first - 1] != ' ') --first;
    while (last < Line.size() && Line[last] != ' ') ++last;
    const String where = k == 0 ? "the frequency label and observatory 1"
                         : k == kObservatories
                             ? "observatory " + IntToStr(kObservatories) + " and what follows it"
                             : "observatories " + IntToStr(k) + " and " + IntToStr(k + 1);
    Refuse("Line " + IntToStr(LineNo) + ": the columns do not line up: " +
           QuotedText(Line.substr(first, last - first)) + " crosses the edge between " + where +
           ".");
  }
}

float Reading(const String& Text, int LineNo, int Observatory) {
  if (Trim(Text).empty()) return -1.0F;
  double v = 0;
  if (!TryStrToFloat(Text, v) || !(std::fabs(v) < kLargestReading))
    Refuse("Line " + IntToStr(LineNo) + ", observatory " + IntToStr(Observatory + 1) + ": '" +
           Trim(Text) + "' is not a flux value.");
  return static_cast<float>(v);
}

int BestSetOf(const TSunFluxList& L) {
  int best = 0, bestMissing = kFluxRows;
  for (int k = 0; k < kObservatories; ++k) {
    int missing = 0;
    for (int r = 0; r < kFluxRows; ++r)
      if (L.Table[static_cast<size_t>(r)][static_cast<size_t>(k)] < 0) ++missing;
    if (missing < bestMissing) {
      best = k;
      bestMissing = missing;
    }
  }
  return best;
}

}  // namespace

bool TSunFluxList::AllMissing() const {
  for (const String& s : BestColumn)
    if (s != "-1") return false;
  return true;
}

TSunFluxList ParseSunFluxList(const String& Text) {
  // The lines the layout uses, and none after them.
  std::vector<String> lines;
  lines.reserve(kLinesNeeded);
  for (TTextLines walk(std::string_view(Text.data(), ReadableTextLength(Text)));
       static_cast<int>(lines.size()) < kLinesNeeded && walk.Next();)
    lines.emplace_back(walk.Line());
  if (static_cast<int>(lines.size()) < kLinesNeeded)
    Refuse("It has " + IntToStr(static_cast<Int64>(lines.size())) + " lines, " +
           IntToStr(kLinesNeeded) + " are needed.");
  const auto line = [&](int No) -> const String& { return lines[static_cast<size_t>(No) - 1]; };

  TSunFluxList L;
  for (size_t f = 0; f < kHeaderOffsets.size(); ++f) {
    L.Header1[f] = Field(line(kHeader1Line), kHeaderOffsets[f], kHeaderWidth);
    L.Header2[f] = Field(line(kHeader2Line), kHeaderOffsets[f], kHeaderWidth);
  }
  L.Date = Field(line(kDateLine), 0, kDateWidth);
  for (int r = 0; r < kFluxRows; ++r) {
    const int no = kFirstDataLine + r;
    const size_t sr = static_cast<size_t>(r);
    CheckColumns(line(no), no);
    L.Labels[sr] = Field(line(no), kLabelOffset, kLabelWidth);
    for (int k = 0; k < kObservatories; ++k) {
      const String text = Field(line(no), kValueOffset + kValueWidth * k, kValueWidth);
      L.Fields[sr][static_cast<size_t>(k)] = text;
      L.Table[sr][static_cast<size_t>(k)] = Reading(text, no, k);
    }
  }

  L.BestSet = BestSetOf(L);
  for (int r = 0; r < kFluxRows; ++r) {
    const size_t sr = static_cast<size_t>(r);
    const double whole =
        std::trunc(static_cast<double>(L.Table[sr][static_cast<size_t>(L.BestSet)]));
    L.BestColumn[sr] = IntToStr(static_cast<Int64>(whole));
    if (whole > 0) {  // 0 <= v < 1 is neither usable nor missing
      L.PointMHz.push_back(kFluxRowMHz[sr]);
      L.PointSfu.push_back(whole);
    }
  }
  return L;
}

std::optional<Int64> SunFluxListDay(const String& DateText) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  std::vector<String> words;
  for (size_t at = 0; at < DateText.size();) {
    const size_t start = DateText.find_first_not_of(' ', at);
    if (start == String::npos) break;
    const size_t end = std::min(DateText.find(' ', start), DateText.size());
    words.push_back(DateText.substr(start, end - start));
    at = end;
  }
  if (words.size() != 3 || words[1].size() != 3) return std::nullopt;
  // Digits only: no sign, no blank.
  const auto whole = [](const String& w, size_t MaxDigits, int& v) {
    return !w.empty() && w.size() <= MaxDigits &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           TryStrToInt(w, v);
  };
  int year = 0, day = 0, month = 0;
  for (int m = 0; m < 12; ++m)
    if (SameText(words[1], kMonths[m])) month = m + 1;
  TDateTime date = 0;
  if (month == 0 || !whole(words[0], 4, year) || !whole(words[2], 2, day) ||
      !TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day),
                     date))
    return std::nullopt;
  return static_cast<Int64>(std::floor(static_cast<double>(date))) - kUnixDayOfDateZero;
}

bool IsRecentSunFluxList(Int64 ListDay, double NowUnixSeconds) {
  const double today = std::floor(NowUnixSeconds / kSecondsPerDay);
  return static_cast<double>(ListDay) == today || static_cast<double>(ListDay) == today - 1;
}

void CheckReceivedSunFluxList(const String& Text) {
  ParseSunFluxList(Text);
  // Counted as the reader reads: up to a byte 26, if any.
  const auto readable = Text.begin() + static_cast<std::ptrdiff_t>(ReadableTextLength(Text));
  const auto lineEnds = std::count(Text.begin(), readable, '\n');
  if (lineEnds < kLinesNeeded)
    Refuse("Its line " + IntToStr(kLinesNeeded) + " ends without a line end: the list was cut.");
}

TSunNoise ComputeSunNoise(const std::vector<double>& PointMHz, const std::vector<double>& PointSfu,
                          double FrequencyMHz, const TAntennaBeam& Beam) {
  if (static_cast<int>(PointMHz.size()) < kMinimumReadings)
    throw ESunNoise(SunNoiseTexts::TooFewReadings);
  spline s;
  s.fit(PointMHz, PointSfu);
  TSunNoise r;
  r.SunFlux = s.value_at(FrequencyMHz) * kJyPerSfu;
  if (!(r.SunFlux > 0) || !std::isfinite(r.SunFlux)) throw ESunNoise(SunNoiseTexts::NoValidFlux);
  const TNoiseYFactor y = DiscNoiseYFactor(r.SunFlux, DiscSolidAngle(SunDiameterDeg), Beam);
  r.SunAntennaTemp = y.AntennaTemp;
  r.SunYFactor = y.YFactorDb;
  if (!(Beam.TsysK > 0) || !std::isfinite(r.SunYFactor))
    throw ESunNoise(SunNoiseTexts::NoValidYFactor);
  return r;
}

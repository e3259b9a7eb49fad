#include "SunFluxList.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "InputNumbers.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "spline.h"

namespace {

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

String Field(std::string_view Line, int Offset, int Width) {
  if (Offset >= static_cast<int>(Line.size())) return "";
  return String(Line.substr(static_cast<size_t>(Offset), static_cast<size_t>(Width)));
}

// A text of the list as a message quotes it (QuotedText), without copying more of a long line
// than the quote shows.
String Quoted(std::string_view Text) {
  constexpr size_t kShownBytes = 4 * QuotedTextChars + 4;
  return QuotedText(String(Text.substr(0, kShownBytes)));
}

[[noreturn]] void Refuse(const String& Detail) {
  throw ESunFluxFormat(String(SunNoiseTexts::BadFormat) + "\n" + Detail);
}

// A data line's columns line up when no field's edge cuts through a text: at each edge (the
// label's end at the first field, between two fields, after the last) at least one of the two
// characters beside it is a blank or lies beyond the line. A list laid out with other widths
// would otherwise give parts of numbers to the wrong observatories ("138" read as 1 and 38).
// A tab or another control character leaves the columns unknown.
void CheckColumns(std::string_view Line, int LineNo) {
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
           Quoted(Line.substr(first, last - first)) + " crosses the edge between " + where + ".");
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

namespace {

// The first run of characters other than blanks in a line, and where it starts (npos: none).
std::string_view FirstWord(std::string_view Line, size_t& At) {
  At = Line.find_first_not_of(' ');
  if (At == std::string_view::npos) return {};
  const size_t end = Line.find(' ', At);
  return Line.substr(At, (end == std::string_view::npos ? Line.size() : end) - At);
}

bool IsBlankLine(std::string_view Line) {
  return Line.find_first_not_of(' ') == std::string_view::npos;
}

// A comment of the list's head (":Product: ...", "# Units: ..."), passed over wherever it stands
// outside a day's rows.
bool IsCommentLine(std::string_view Line) {
  const size_t at = Line.find_first_not_of(' ');
  return at != std::string_view::npos && (Line[at] == '#' || Line[at] == ':');
}

String LineText(int LineNo) { return "Line " + IntToStr(LineNo); }

// A date line: a date as SunFluxListDay reads it, blanks around it (a longer line is none).
bool IsDateLine(std::string_view Line) {
  constexpr size_t kLongestDate = 80;
  const size_t first = Line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view date = Line.substr(first, Line.find_last_not_of(' ') + 1 - first);
  return date.size() <= kLongestDate && SunFluxListDay(String(date)).has_value();
}

// A header line: its first word (Title, any case), then the seven observatories' texts, each
// inside its header field, apart from the next by two blanks at least. The fields the grid
// shows are then those the observatories' names and times stand in.
void CheckHeader(std::string_view Line, int LineNo, const char* Title) {
  size_t at = 0;
  const std::string_view first = FirstWord(Line, at);
  if (!SameText(String(first), Title))
    Refuse(LineText(LineNo) + ": " + Quoted(Line) + " is no column header line (" +
           QuotedText(Title) + " is expected first).");
  std::vector<std::pair<size_t, size_t>> texts;  // [first, end) of each observatory's text
  for (size_t i = at + first.size();
       (i = Line.find_first_not_of(' ', i)) != std::string_view::npos;) {
    size_t end = i;
    while (end < Line.size() &&
           !(Line[end] == ' ' && (end + 1 >= Line.size() || Line[end + 1] == ' ')))
      ++end;
    texts.emplace_back(i, end);
    i = end;
  }
  bool inPlace = texts.size() == static_cast<size_t>(kObservatories);
  for (size_t k = 0; inPlace && k < texts.size(); ++k)
    inPlace = texts[k].first >= static_cast<size_t>(kHeaderOffsets[k]) &&
              texts[k].second <= static_cast<size_t>(kHeaderOffsets[k] + kHeaderWidth);
  if (!inPlace)
    Refuse(LineText(LineNo) + ": the column headers do not name the " + IntToStr(kObservatories) +
           " observatories in their columns.");
}

// One day of the list: its date line and its nine rows, checked and read.
struct TFluxDay {
  String Date;
  std::array<String, kFluxRows> Labels;
  std::array<std::array<String, kObservatories>, kFluxRows> Fields;
  std::array<std::array<float, kObservatories>, kFluxRows> Table{};
};

// Row Row of the day of Date: its frequency label first, before the readings, then the
// readings in their columns.
void ReadRow(std::string_view Line, int LineNo, int Row, const String& Date, TFluxDay& Day) {
  const size_t r = static_cast<size_t>(Row);
  CheckColumns(Line, LineNo);
  size_t at = 0;
  const std::string_view label = FirstWord(Line, at);
  double mhz = 0;
  if (at >= static_cast<size_t>(kValueOffset) ||
      CheckNumberText(String(label), mhz) != TNumberCheck::Valid || mhz != kFluxRowMHz[r])
    Refuse(LineText(LineNo) + ": the row of " + IntToStr(static_cast<Int64>(kFluxRowMHz[r])) +
           " MHz of " + Trim(Date) + " is expected here, not " + Quoted(Line) + ".");
  Day.Labels[r] = Field(Line, kLabelOffset, kLabelWidth);
  for (int k = 0; k < kObservatories; ++k) {
    const String text = Field(Line, kValueOffset + kValueWidth * k, kValueWidth);
    Day.Fields[r][static_cast<size_t>(k)] = text;
    Day.Table[r][static_cast<size_t>(k)] = Reading(text, LineNo, k);
  }
}

// The list's lines are found by what they say: the head (any lines) up to the column header
// lines "Freq ..." and "MHz ...", then days, each a date line and the nine rows in the order
// of kFluxRowMHz. Blank lines may stand anywhere, comments anywhere outside a day's rows; any
// other line stands where it should not and is refused, named. The last day is the one read.
// LastRowEnded tells whether its last row ends with a line end.
TSunFluxList ReadList(const String& Text, bool& LastRowEnded) {
  TSunFluxList L;
  enum { Head, SecondHeader, Days } part = Head;
  int lineNo = 0;
  std::optional<TFluxDay> last;
  TFluxDay day;
  int row = -1;  // the next row of the day being read; -1 outside a day
  int headerLine = 0;
  bool ended = false;
  for (TTextLines walk(std::string_view(Text.data(), ReadableTextLength(Text))); walk.Next();) {
    ++lineNo;
    const std::string_view line = walk.Line();
    if (IsBlankLine(line)) continue;
    if (part == Head) {
      size_t at = 0;
      if (!SameText(String(FirstWord(line, at)), "Freq")) continue;
      CheckHeader(line, lineNo, "Freq");
      for (size_t f = 0; f < kHeaderOffsets.size(); ++f)
        L.Header1[f] = Field(line, kHeaderOffsets[f], kHeaderWidth);
      part = SecondHeader;
      headerLine = lineNo;
      continue;
    }
    if (part == SecondHeader) {
      CheckHeader(line, lineNo, "MHz");
      for (size_t f = 0; f < kHeaderOffsets.size(); ++f)
        L.Header2[f] = Field(line, kHeaderOffsets[f], kHeaderWidth);
      part = Days;
      continue;
    }
    if (row >= 0) {
      ReadRow(line, lineNo, row, day.Date, day);
      if (++row == kFluxRows) {
        last = day;
        row = -1;
        ended = walk.HasLineEnd();
      }
      continue;
    }
    if (IsCommentLine(line)) continue;
    if (!IsDateLine(line))
      Refuse(LineText(lineNo) + ": " + Quoted(line) + " stands where a date line (\"2025 " +
             "Feb 21\") is expected" +
             (last ? ", after the " + IntToStr(static_cast<Int64>(kFluxRowMHz.back())) +
                         " MHz row of " + Trim(last->Date) + "."
                   : "."));
    day = TFluxDay();
    day.Date = Field(line, 0, kDateWidth);
    row = 0;
  }
  if (part == Head) Refuse("It has no column header line (\"Freq ...\").");
  if (part == SecondHeader)
    Refuse("It ends after the column header line " + IntToStr(headerLine) + ".");
  if (row >= 0)
    Refuse("It ends after line " + IntToStr(lineNo) + ", within the rows of " + Trim(day.Date) +
           ": the row of " + IntToStr(static_cast<Int64>(kFluxRowMHz[static_cast<size_t>(row)])) +
           " MHz and those after it are missing.");
  if (!last) Refuse("It holds no day's readings (a date line and its rows).");
  L.Date = last->Date;
  L.Labels = last->Labels;
  L.Fields = last->Fields;
  L.Table = last->Table;
  LastRowEnded = ended;
  return L;
}

}  // namespace

TSunFluxList ParseSunFluxList(const String& Text) {
  bool ended = false;
  TSunFluxList L = ReadList(Text, ended);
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
  bool ended = false;
  ReadList(Text, ended);
  if (!ended) Refuse("Its last row ends without a line end: the list was cut.");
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

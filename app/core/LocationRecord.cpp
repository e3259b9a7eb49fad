#include "LocationRecord.h"

#include <charconv>

#include "DOV_utf8.h"
#include "InputNumbers.h"
#include "LineRecords.h"

namespace {

// Fixed notation with a given number of decimals, "." whatever the locale, rounded as the C
// library's printf rounds (to nearest, on the exact binary value).
String Fixed(double Value, int Decimals) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
  return String(buf, res.ptr);
}

String RightAligned(const String& Text, size_t Width) {
  return Text.size() >= Width ? Text : String(Width - Text.size(), ' ') + Text;
}

// Count characters of Text from character First (0-based); fewer at its end.
String Chars(const String& Text, size_t First, size_t Count) {
  size_t i = 0;
  for (size_t n = 0; n < First && i < Text.size(); ++n) utf8::NextChar(Text, i);
  const size_t from = i;
  for (size_t n = 0; n < Count && i < Text.size(); ++n) utf8::NextChar(Text, i);
  return Text.substr(from, i - from);
}

// The program's one conversion of kept numbers: blanks around allowed, finite only.
bool NumberIn(const String& Text, double& Value) {
  return CheckNumberText(Text, Value) == TNumberCheck::Valid;
}

}  // namespace

String PaddedLocationName(const String& Name) {
  String name = RecordLineText(Name);
  const size_t length = LocationNameLength(name);
  if (length < LocationNameWidth) name.append(LocationNameWidth - length, ' ');
  return name;
}

bool LocationNameFits(const String& Name) { return LocationNameLength(Name) <= LocationNameWidth; }

bool LocationNameAllowed(const String& Name) {
  return LocationNameLength(Name) <= LocationNameLimit;
}

size_t LocationNameLength(const String& Name) { return utf8::CharCount(Name); }

std::vector<String> ComposeLocationRecord(const TLocationRecord& Record) {
  return {PaddedLocationName(Record.Name) + RightAligned(Fixed(Record.Latitude, 4), 12) +
              RightAligned(Fixed(Record.Longitude, 4), 12),
          Fixed(Record.LatitudeDeg, 0),
          Fixed(Record.LatitudeMin, 0),
          Fixed(Record.LatitudeSec, 0),
          RecordLineText(Record.NorthSouth),
          Fixed(Record.LongitudeDeg, 0),
          Fixed(Record.LongitudeMin, 0),
          Fixed(Record.LongitudeSec, 0),
          RecordLineText(Record.EastWest),
          RecordLineText(Record.Locator)};
}

bool ReadLocationHeadLine(const String& Line, String& Name, double& Latitude, double& Longitude) {
  // The two number windows overlap in characters 29 and 30 (blanks for any longitude of at
  // most ten characters); this is how the records have always been read.
  double lat = 0;
  double lon = 0;
  if (!NumberIn(Chars(Line, 18, 12), lat) || !NumberIn(Chars(Line, 28, 12), lon)) return false;
  Name = Chars(Line, 0, LocationNameWidth);
  Latitude = lat;
  Longitude = lon;
  return true;
}

namespace {

// The record of the ten lines, when they form one.
bool RecordAt(const std::array<const String*, LocationRecordLines>& Lines,
              TLocationRecord& Record) {
  auto line = [&](int n) -> const String& { return *Lines[static_cast<size_t>(n) - 1]; };
  TLocationRecord r;
  if (!ReadLocationHeadLine(line(1), r.Name, r.Latitude, r.Longitude)) return false;
  if (!NumberIn(line(2), r.LatitudeDeg) || !NumberIn(line(3), r.LatitudeMin) ||
      !NumberIn(line(4), r.LatitudeSec) || !NumberIn(line(6), r.LongitudeDeg) ||
      !NumberIn(line(7), r.LongitudeMin) || !NumberIn(line(8), r.LongitudeSec))
    return false;
  // A record cut short runs into the next one: its text lines would then hold that record's
  // first line.
  String name;
  double lat = 0;
  double lon = 0;
  for (int n : {5, 9, 10})
    if (ReadLocationHeadLine(line(n), name, lat, lon)) return false;
  r.NorthSouth = line(5);
  r.EastWest = line(9);
  r.Locator = line(10);
  Record = r;
  return true;
}

}  // namespace

// A record starts wherever ten lines form one, and is taken whole; the lines before it that
// start none form a run, which ends where the next record starts (or at the end).
void TSavedLocationReader::Add(std::string_view Line) {
  FWindow[(FStart + FHeld) % LocationRecordLines].assign(Line);
  if (++FHeld < LocationRecordLines) return;
  std::array<const String*, LocationRecordLines> lines;
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = &FWindow[(FStart + i) % LocationRecordLines];
  TLocationRecord r;
  if (RecordAt(lines, r)) {
    EndRun();
    FSaved.Records.push_back(std::move(r));
    FSaved.HeadLines.push_back(*lines[0]);
    FTaken += LocationRecordLines;
    FHeld = 0;
    return;
  }
  TakeIntoRun();  // the first line starts no record
}

void TSavedLocationReader::TakeIntoRun() {
  const String& line = FWindow[FStart];
  if (FRunFirst < 0) FRunFirst = FTaken;
  if (FRunQuoted.empty() && !IsBlankLine(line)) FRunQuoted = QuotedText(line);
  ++FTaken;
  FStart = (FStart + 1) % LocationRecordLines;
  --FHeld;
}

// The run ends before the lines not yet taken; it is named by its first line that is not
// blank, and runs of blank lines are passed over silently.
void TSavedLocationReader::EndRun() {
  if (FRunFirst >= 0 && !FRunQuoted.empty()) {
    const auto number = [&](Int64 k) { return std::to_string(FFirstLine + k); };
    FSaved.Problems.push_back((FTaken - FRunFirst == 1
                                   ? "Line " + number(FRunFirst)
                                   : "Lines " + number(FRunFirst) + "-" + number(FTaken - 1)) +
                              ": " + FRunQuoted);
  }
  FRunFirst = -1;
  FRunQuoted.clear();
}

TSavedLocations TSavedLocationReader::Finish() {
  while (FHeld > 0) TakeIntoRun();  // fewer than ten lines are left: they start no record
  EndRun();
  return std::move(FSaved);
}

TSavedLocations ReadSavedLocations(const std::vector<String>& SavedLines, int FirstLine) {
  TSavedLocationReader reader(FirstLine);
  for (const String& line : SavedLines) reader.Add(line);
  return reader.Finish();
}

std::vector<String> LocationListEntries(const TSavedLocations& Saved) {
  std::vector<String> entries;
  entries.reserve(Saved.HeadLines.size() + 1);
  for (const String& line : Saved.HeadLines) entries.push_back(ShownText(line));
  entries.emplace_back();
  return entries;
}

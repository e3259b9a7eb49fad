#include "Unit1Config.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InputNumbers.h"
#include "LineRecords.h"
#include "SysUtils.h"
#include "TextFile.h"

namespace {

// The first Count lines of the file (fewer when it ends before), read no further.
bool ReadFirstLines(const String& FileName, size_t Count, std::vector<String>& Lines) {
  std::vector<String> lines;
  if (!ReadUserFileLines(FileName, [&lines, Count](std::string_view Line) {
        lines.emplace_back(Line);
        return lines.size() < Count;
      }))
    return false;
  Lines = std::move(lines);
  return true;
}

// Line n (1-based) of the file, empty past its end.
String LineAt(const std::vector<String>& Lines, size_t n) {
  return n >= 1 && n <= Lines.size() ? Lines[n - 1] : String();
}

double PositionNumber(const String& FileName, const std::vector<String>& Lines, size_t n) {
  return NumberFromText(LineAt(Lines, n), FileName + ", line " + std::to_string(n));
}

// Whether line Number (1-based) of a configuration, which reads as Line, is the locations
// heading: the first such line where the heading stands, after the parameter section's lines
// 1 to 28 (an older file has it in line 29). Among those lines, the location's name in line 2
// among them, text that reads like it is a setting.
bool IsLocationsHeadingAt(Int64 Number, std::string_view Line) {
  return Number >= static_cast<Int64>(ConfigSectionLines) && IsHeadingLine(Line, LocationsHeading);
}

// Hands every line after the locations heading to Consume, after telling Heading the file's
// line number of the first of them.
TSavedLocationsRead EachSavedLocationLine(const String& FileName,
                                          const std::function<void(Int64 FirstLine)>& Heading,
                                          const std::function<void(std::string_view Line)>& Consume,
                                          Int64* StopLine = nullptr) {
  bool heading = false;
  Int64 line = 0;
  if (!ReadUserFileLines(
          FileName,
          [&](std::string_view Line) {
            ++line;
            if (heading) {
              Consume(Line);
            } else if (IsLocationsHeadingAt(line, Line)) {
              heading = true;
              Heading(line + 1);
            }
            return true;
          },
          StopLine))
    return TSavedLocationsRead::Missing;
  return heading ? TSavedLocationsRead::Read : TSavedLocationsRead::NoHeading;
}

}  // namespace

TConfigReadResult ReadConfigFile(const String& FileName, TKestalConfig& Config) {
  // The parameter section is lines 1 to 29; the saved locations after it are not read here.
  std::vector<String> lines;
  if (!ReadFirstLines(FileName, ConfigSectionLines, lines)) return TConfigReadResult::Missing;
  // An editor may have trimmed the header, padded it or changed its case.
  if (!IsHeadingLine(LineAt(lines, 1), ConfigHeader)) return TConfigReadResult::WrongHeader;

  TKestalConfig c;
  TLocationRecord& at = c.Location;
  at.Name = LineAt(lines, 2);
  at.Latitude = PositionNumber(FileName, lines, 3);
  at.Longitude = PositionNumber(FileName, lines, 4);
  at.LatitudeDeg = PositionNumber(FileName, lines, 5);
  at.LatitudeMin = PositionNumber(FileName, lines, 6);
  at.LatitudeSec = PositionNumber(FileName, lines, 7);
  at.NorthSouth = LineAt(lines, 8);
  at.LongitudeDeg = PositionNumber(FileName, lines, 9);
  at.LongitudeMin = PositionNumber(FileName, lines, 10);
  at.LongitudeSec = PositionNumber(FileName, lines, 11);
  at.EastWest = LineAt(lines, 12);
  at.Locator = LineAt(lines, 13);
  c.ModeCode = LineAt(lines, 14);
  for (size_t i = 0; i < cfFieldCount; ++i) c.Fields[i] = LineAt(lines, 15 + i);
  // Line 29 came later than the rest: older files go straight to the locations heading.
  // A file that simply ends there means the same, and so does one that ends in blank lines.
  if (lines.size() < ConfigSectionLines || IsHeadingLine(lines[28], LocationsHeading) ||
      IsBlankLine(lines[28]))
    c.ReceiverBandwidth = "3000";
  else
    c.ReceiverBandwidth = lines[28];
  Config = std::move(c);
  return TConfigReadResult::Read;
}

String WrongHeaderText(const String& FileName) {
  std::vector<String> first;
  ReadFirstLines(FileName, 1, first);
  TSavedLocations saved;
  ReadSavedLocationFile(FileName, saved);
  const size_t kept = saved.Records.size();
  return FileName + ", line 1: " + QuotedText(LineAt(first, 1)) +
         " is not the first line of a configuration this version reads (" +
         QuotedText(ConfigHeader) + "), so its settings cannot be read.\n\nThe file is kept as " +
         "it is" +
         (kept == 0 ? String()
                    : ", with its " + IntToStr(static_cast<Int64>(kept)) + " saved location" +
                          (kept == 1 ? "" : "s")) +
         ". Please repair its first line, or move the file to another folder to start with the "
         "default settings.";
}

TReceiverInputs ReceiverInputsOf(const std::array<double, cfFieldCount>& Values, bool DishAntenna) {
  TReceiverInputs in;
  in.DishAntenna = DishAntenna;
  if (DishAntenna) {
    in.DishDiameter = Values[cfFirstInput];
    in.DishEfficiency = Values[cfEfficiency] / 100;
    in.SensitivityKs = Values[cfKs];
  } else {
    in.AntennaGain = Values[cfFirstInput];
    in.SensitivityKs = 1;
  }
  in.Frequency = Values[cfFrequency];
  in.LnaNoiseFigure = Values[cfLnaNoiseFigure];
  in.LnaGain = Values[cfLnaGain];
  in.LossBeforeLna = Values[cfLossBeforeLna];
  in.LossAfterLna = Values[cfLossAfterLna];
  in.ReceiverNoiseFigure = Values[cfReceiverNoiseFigure];
  in.IntegrationTime = Values[cfIntegrationTime];
  in.IntegrationBandwidth = Values[cfIntegrationBandwidth];
  in.SkyTemperature = Values[cfSkyTemperature];
  in.SpilloverTemperature = Values[cfSpilloverTemperature];
  in.AtmosphereTemperature = Values[cfAtmosphereTemperature];
  return in;
}

String ModeCodeOf(bool DishAntenna, bool PulsarMode) {
  return String(DishAntenna ? "D" : "O") + (PulsarMode ? "P" : "E");
}

bool ModeCodeIsDish(const String& Code) { return Code == "D" || Code == "DP" || Code == "DE"; }

bool ModeCodeIsPulsarMode(const String& Code) {
  return Code == "D" || Code == "DP" || Code == "O" || Code == "OP";
}

String ConfigNumberText(double Value) {
  // "inf" or "nan" in the file would stop the next start.
  if (!std::isfinite(Value))
    throw EConvertError("A value that is not a finite number cannot be saved");
  // Seventeen significant digits read back as any double.
  constexpr int SixDigits = 6, AllDigits = 17;
  String text;
  for (int digits = SixDigits; digits <= AllDigits; ++digits) {
    text = Format("%.*g", digits, Value);
    double back = 0;
    if (CheckNumberText(text, back) == TNumberCheck::Valid && back == Value &&
        std::signbit(back) == std::signbit(Value))
      break;
  }
  return text;
}

TSavedLocationsRead ReadSavedLocationFile(const String& FileName, TSavedLocations& Saved) {
  std::optional<TSavedLocationReader> reader;
  const TSavedLocationsRead read = EachSavedLocationLine(
      FileName, [&reader](Int64 FirstLine) { reader.emplace(FirstLine); },
      [&reader](std::string_view Line) { reader->Add(Line); });
  Saved = reader ? reader->Finish() : TSavedLocations();
  return read;
}

TConfigKept ReadConfigKept(const String& FileName) {
  TConfigKept kept;
  Int64 line = 0;
  bool heading = false;
  const auto keep = [](String& Into, std::string_view Raw) { Into += Raw; };
  ReadUserFileLineBytes(
      FileName,
      [&](std::string_view Line, std::string_view Raw) {
        ++line;
        if (heading)
          keep(kept.Locations, Raw);
        else if (IsLocationsHeadingAt(line, Line))
          heading = true;
        else if (line > static_cast<Int64>(ConfigSectionLines))
          keep(kept.Between, Raw);
        return true;
      },
      &kept.StopLine);
  return kept;
}

String ConfigSectionText(const TKestalConfig& Config,
                         const std::array<double, cfFieldCount>& Numbers,
                         double ReceiverBandwidthHz) {
  String out;
  auto line = [&out](const String& s) {
    out += s;
    out += '\n';
  };
  auto number = [&line](double v) { line(ConfigNumberText(v)); };
  auto text = [&line](const String& s) { line(RecordLineText(s)); };
  const TLocationRecord& at = Config.Location;
  line(ConfigHeader);
  text(at.Name);
  number(at.Latitude);
  number(at.Longitude);
  number(at.LatitudeDeg);
  number(at.LatitudeMin);
  number(at.LatitudeSec);
  text(at.NorthSouth);
  number(at.LongitudeDeg);
  number(at.LongitudeMin);
  number(at.LongitudeSec);
  text(at.EastWest);
  text(at.Locator);
  text(Config.ModeCode);
  for (size_t i = 0; i < cfFieldCount; ++i) number(i == cfAtmosphereTemperature ? 0.0 : Numbers[i]);
  number(ReceiverBandwidthHz);
  return out;
}

String ComposeConfigText(const TKestalConfig& Config,
                         const std::array<double, cfFieldCount>& Numbers,
                         double ReceiverBandwidthHz, const TConfigKept& Kept) {
  String text = ConfigSectionText(Config, Numbers, ReceiverBandwidthHz) + Kept.Between;
  // A kept last line without its line end gets one where the heading follows it.
  if (text.back() != '\n' && text.back() != '\r') text += '\n';
  return text + LocationsHeading + '\n' + Kept.Locations;
}

void SaveConfigFile(const String& FileName, const TKestalConfig& Config,
                    const std::array<double, cfFieldCount>& Numbers, double ReceiverBandwidthHz,
                    bool KeepSavedLocations) {
  // Held from the reading to the rename: what another copy of the program writes meanwhile
  // waits, and is then kept.
  const TFileLock lock(FileName);
  RefuseWriteOfWideTextFile(FileName, ", so the settings were not saved");
  TConfigKept kept = ReadConfigKept(FileName);
  // What is kept is written back as read: a reading that stopped early would drop the rest.
  RefuseWriteWhereReadingStops(FileName, kept.StopLine,
                               "the lines from there on, saved locations among them, would be "
                               "lost");
  if (!KeepSavedLocations) kept.Locations.clear();
  const String text = ComposeConfigText(Config, Numbers, ReceiverBandwidthHz, kept);
  // Nothing the next start would refuse: a file beyond the reader's bounds stays as it was.
  CheckUserFileText(FileName, text);
  if (const String failed = ReplaceUserFile(FileName, text); !failed.empty())
    throw EInOutError(failed);
}

void AddSavedLocation(const String& FileName, String Bytes, const TLocationRecord& Record) {
  // Held from the reading to the rename; the file is read again under it, so that what
  // another copy of the program wrote since the caller's reading stays.
  const TFileLock lock(FileName);
  if (String now; ReadUserFile(FileName, now)) Bytes = std::move(now);
  RefuseWriteOfWideText(FileName, Bytes, ", so the new location was not saved");
  // The record goes behind the bytes read: where the reading stops early, it would never be
  // read. A last byte 26 hides nothing and makes way for it.
  RefuseWriteWhereReadingStops(FileName, ReadingStopLine(Bytes),
                               "the new location would never be read");
  Bytes.resize(ReadableTextLength(Bytes));
  size_t lines = 0;
  bool heading = false;
  for (TUserTextLines walk(Bytes); walk.Next();)
    heading = heading || IsLocationsHeadingAt(static_cast<Int64>(++lines), walk.Line());
  // A last line keeps its line end (a CR alone too); one without gets a LF.
  if (!Bytes.empty() && Bytes.back() != '\n' && Bytes.back() != '\r') Bytes += '\n';
  // What the reader needs before the record: a file without the heading (an older one, or
  // one edited by hand) gets it after its lines, and not before line 29, so that every line
  // the parameter section is read from stays as it is read (no line 29, or the heading there,
  // reads as the default receiver bandwidth).
  if (!heading) {
    // An empty line after a CR alone is a CR LF: a LF alone would make one line end of the two.
    for (; lines + 1 < ConfigSectionLines; ++lines)
      Bytes += !Bytes.empty() && Bytes.back() == '\r' ? "\r\n" : "\n";
    Bytes += LocationsHeading;
    Bytes += '\n';
  }
  for (const String& line : ComposeLocationRecord(Record)) Bytes += line + '\n';
  // Nothing the next start would refuse.
  CheckUserFileText(FileName, Bytes);
  // Written beside the old file and swapped in whole: a failed write leaves it as it was.
  if (const String failed = ReplaceUserFile(FileName, Bytes); !failed.empty())
    throw EInOutError(failed);
}

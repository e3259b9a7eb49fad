// The files the user keeps, as a user, an editor or an older version may leave them, through
// every reader and writer of them: every reader gives what the file holds, in whatever form an
// editor saved it; after a write, the file holds what it held plus the change, the lines the
// writer does not own kept byte for byte, or the write is refused with the reason and the file
// (its bytes, its permissions, its link) stays as it was.
#include <rapidcheck/gtest.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "LineRecords.h"
#include "LocationRecord.h"
#include "NoiseDatabase.h"
#include "NoiseRows.h"
#include "Planning.h"
#include "DOV_utf8.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextChars.h"
#include "TextFile.h"
#include "Unit1Config.h"
#include "UserFiles.h"

namespace fs = std::filesystem;

namespace {

// ---- the writers and the change each makes -------------------------------------------------

enum TWriter { wSave, wSaveLocation, wHorizon, wNote, wNoiseAppend, wNoiseDelete, WriterCount };

const char* FileOf(int Writer) {
  switch (Writer) {
    case wSave:
    case wSaveLocation: return ConfigFileName;
    case wHorizon: return HorizonFileName;
    case wNote: return NotesFileName;
    default: return kNoiseDatabaseFile;
  }
}

TLocationRecord Place(const String& Name, double Latitude, double Longitude) {
  TLocationRecord r;
  r.Name = PaddedLocationName(Name);
  r.Latitude = Latitude;
  r.Longitude = Longitude;
  r.LatitudeDeg = std::abs(static_cast<int>(Latitude));
  r.LatitudeMin = 15;
  r.NorthSouth = Latitude < 0 ? "S" : "N";
  r.LongitudeDeg = std::abs(static_cast<int>(Longitude));
  r.LongitudeSec = 30;
  r.EastWest = Longitude < 0 ? "W" : "E";
  r.Locator = "JO22MC";
  return r;
}

TKestalConfig Configuration(const String& Name) {
  TKestalConfig c;
  c.Location = Place(Name, 52.1, 5.2);
  c.ModeCode = "DP";
  return c;
}

std::array<double, cfFieldCount> FieldNumbers(double Frequency) {
  std::array<double, cfFieldCount> n{5, 55, 1.2, Frequency, 0.4, 30, 0.1, 0.2, 2, 60, 1000, 5,
                                     10, 0};
  return n;
}

THorizonProfile RandomProfile() {
  THorizonProfile p = THorizonProfile::Defaults();
  for (int& e : p.MinEl) e = *rc::gen::inRange(0, 30);
  return p;
}

TNoiseLines NoiseRecord(int Number, const String& Comment) {
  return NewNoiseRecord(Number, "2026-12-08", "10:00:00", 1420, 30, 100, 1e6, 10, 9.5F, Comment);
}

// ---- files as they are left ----------------------------------------------------------------

// The lines of a file as the writer of kind Writer makes it, with a few records.
std::vector<std::string> SoundLines(int Writer, int MinRecords = 0) {
  std::vector<std::string> lines;
  const auto add = [&lines](const String& Text) {
    for (const String& l : SplitTextLines(Text)) lines.push_back(l);
  };
  const int records = *rc::gen::inRange(MinRecords, 5);
  switch (Writer) {
    case wSave:
    case wSaveLocation:
      add(ConfigSectionText(Configuration("Home"), FieldNumbers(1303), 3000));
      lines.push_back(LocationsHeading);
      for (int i = 0; i < records; ++i)
        for (const String& l :
             ComposeLocationRecord(Place(*rc::gen::element<std::string>("Backyard", "Hill top", "Field"),
                                         *rc::gen::inRange(-80, 80) + 0.25,
                                         *rc::gen::inRange(-170, 170) + 0.5)))
          lines.push_back(l);
      break;
    case wHorizon: add(HorizonFileText(RandomProfile())); break;
    case wNote:
      for (int i = 0; i < records; ++i) {
        lines.push_back(*rc::gen::element<std::string>("Sun", "Crab", "J0437-4715"));
        lines.push_back(*rc::gen::element<std::string>("seen", "", "faint at 10:15", "Moon"));
      }
      break;
    default:
      for (int i = 0; i < records; ++i)
        for (const String& l :
             NoiseRecord(i + 1, *rc::gen::element<std::string>("clear sky", "", "3")))
          lines.push_back(l);
  }
  return lines;
}

// The bytes of Lines as a user, an editor or an older version may leave them: lines dropped,
// blank and extra lines (long ones, changed headings among them), carriage returns and NULs
// within lines, line ends of every kind, a last line without one, a byte-order mark, a byte 26
// as the DOS end-of-file mark or within the text.
std::string LeftAsUsersLeaveIt(std::vector<std::string> Lines, int Writer) {
  const bool config = Writer == wSave || Writer == wSaveLocation;
  const int changes = *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, 5));
  for (int k = 0; k < changes; ++k) {
    // A configuration whose position lines (up to 11) are no numbers stops the program; the
    // lines after its parameter section are those the writers keep.
    const size_t from =
        config ? std::min<size_t>(*rc::gen::element<size_t>(11, 29), Lines.size()) : 0;
    const size_t at = *rc::gen::inRange<size_t>(from, Lines.size() + 1);
    const bool onLine = at < Lines.size();
    const int change = *rc::gen::inRange(0, 10);
    switch (change) {
      case 0:
        if (onLine) Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 1: Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(at), ""); break;
      case 2:
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(at),
                     *rc::gen::element<std::string>("a remark", "KESTAL LOCATIONS : ", "  ",
                                                    std::string(3000, 'x')));
        break;
      case 3:
      case 4:
      case 8:
        if (onLine && !Lines[at].empty()) {
          const size_t in = *rc::gen::inRange<size_t>(0, Lines[at].size());
          Lines[at].insert(in, 1, change == 4 ? '\0' : '\r');
        }
        break;
      case 5:
        // An older configuration: no receiver bandwidth, or no locations heading.
        if (Writer == wSave || Writer == wSaveLocation) {
          const auto heading = std::find(Lines.begin(), Lines.end(), LocationsHeading);
          if (heading != Lines.end()) {
            if (*rc::gen::arbitrary<bool>())
              Lines.erase(heading);
            else
              *heading += " ";
          }
        }
        break;
      case 6:
        if ((Writer == wSave || Writer == wSaveLocation) && Lines.size() > 28)
          Lines.erase(Lines.begin() + 28);
        break;
      case 7:
        // A carriage return alone where a line end was.
        if (at + 1 < Lines.size()) {
          Lines[at] += "\r" + Lines[at + 1];
          Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        }
        break;
      default: break;
    }
  }
  std::string bytes;
  if (*rc::gen::weightedElement<bool>({{1, true}, {config ? 15 : 5, false}}))
    bytes = "\xEF\xBB\xBF";
  const bool lastEnded = *rc::gen::weightedElement<bool>({{3, true}, {1, false}});
  // One kind of line end, or all kinds mixed (a CR alone among them).
  const int ends = *rc::gen::inRange(0, 5);
  for (size_t i = 0; i < Lines.size(); ++i) {
    bytes += Lines[i];
    if (i + 1 < Lines.size() || lastEnded)
      bytes += ends == 0   ? "\r\n"
               : ends == 1 ? "\n"
               : ends == 2 ? "\r\r\n"
               : ends == 3 ? "\r"
                           : *rc::gen::element<std::string>("\r\n", "\n", "\r\r\n", "\r");
  }
  switch (*rc::gen::weightedElement<int>({{6, 0}, {2, 1}, {1, 2}})) {
    case 1: bytes += '\x1a'; break;  // a DOS end-of-file mark
    case 2:
      if (!bytes.empty()) bytes.insert(*rc::gen::inRange<size_t>(0, bytes.size()), 1, '\x1a');
      break;
    default: break;
  }
  return bytes;
}

// Whether a byte 26 hides bytes behind it: the one thing all writers refuse alike.
bool Hides(const std::string& Bytes) {
  const size_t at = Bytes.find('\x1a');
  return at != std::string::npos && at + 1 < Bytes.size();
}

// The lines a reading takes, each without its line end.
std::vector<std::string> KeptLines(const std::string& Bytes) {
  std::vector<std::string> lines;
  for (TTextLines walk(std::string_view(Bytes.data(), ReadableTextLength(Bytes))); walk.Next();)
    lines.emplace_back(walk.Line());
  return lines;
}

std::string WithoutCarriageReturns(std::string Text) {
  std::erase(Text, '\r');
  return Text;
}

// The lines of a configuration that are no part of its parameter section: those before the
// locations heading and those after it.
struct TConfigRest {
  std::vector<std::string> Between, Locations;
};
TConfigRest RestOfConfig(const std::string& Bytes) {
  const std::vector<std::string> lines = KeptLines(Bytes);
  TConfigRest rest;
  bool heading = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The heading stands after the parameter section's first 28 lines.
    if (heading)
      rest.Locations.push_back(lines[i]);
    else if (i + 1 >= ConfigSectionLines && IsHeadingLine(lines[i], LocationsHeading))
      heading = true;
    else if (i >= ConfigSectionLines)
      rest.Between.push_back(lines[i]);
  }
  return rest;
}

void ExpectSameConfig(const TKestalConfig& A, const TKestalConfig& B) {
  RC_ASSERT(A.Location.Name == B.Location.Name);
  RC_ASSERT(A.Location.Latitude == B.Location.Latitude);
  RC_ASSERT(A.Location.Longitude == B.Location.Longitude);
  RC_ASSERT(A.Location.Locator == B.Location.Locator);
  RC_ASSERT(A.ModeCode == B.ModeCode);
  RC_ASSERT(A.Fields == B.Fields);
  RC_ASSERT(A.ReceiverBandwidth == B.ReceiverBandwidth);
}

// What the list shows of the saved locations, and what it names as no record (without the
// line numbers, which move when the parameter section gains its line 29).
struct TListed {
  std::vector<String> HeadLines, Problems;
  bool operator==(const TListed&) const = default;
};
TListed Listed(const String& FileName) {
  TSavedLocations saved;
  ReadSavedLocationFile(FileName, saved);
  TListed listed{saved.HeadLines, {}};
  for (const String& p : saved.Problems) listed.Problems.push_back(p.substr(p.find(": ")));
  return listed;
}

std::vector<TNoiseLines> NoiseRecords(const TNoiseDatabase& Db) {
  std::vector<TNoiseLines> records;
  for (const TNoiseRecord& r : Db.Records) records.push_back(r.Lines);
  return records;
}

// The change each writer makes.
struct TChange {
  TKestalConfig Config = Configuration("Observatory");
  bool KeepLocations = true;
  TLocationRecord Place = ::Place("Ridge", 48.5, 9.25);
  THorizonProfile Profile;
  TNoiseLines Measured = NoiseRecord(99, "after rain");
  int Deleted = 1;  // a record the database holds, where it holds one
};
TChange AChange(const TNoiseDatabase& Noise) {
  TChange c;
  c.KeepLocations = *rc::gen::arbitrary<bool>();
  c.Profile = RandomProfile();
  if (!Noise.Records.empty())
    c.Deleted = Noise.Records.Number(*rc::gen::inRange<size_t>(0, Noise.Records.size()));
  c.Measured[nlNumber] = IntToStr(Noise.NextNumber);  // a saved record takes the file's next number
  return c;
}

// Runs the writer as the program does; what it refuses the write with, "" when it wrote.
String Write(int Writer, const String& File, const TChange& Change) {
  try {
    switch (Writer) {
      case wSave:
        SaveConfigFile(File, Change.Config, FieldNumbers(1420.4058), 2500, Change.KeepLocations);
        break;
      case wSaveLocation: {
        String read;
        ReadUserFile(File, read);
        AddSavedLocation(File, read, Change.Place);
        break;
      }
      case wHorizon: WriteHorizonFile(File, Change.Profile); break;
      case wNote: AppendNote(File, "Vela", "seen at 10:15"); break;
      case wNoiseAppend: AppendNoiseRecord(Change.Measured, File); break;
      default: testsupport::DeleteNoiseRow(Change.Deleted, File);
    }
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

// A file as it stands on the disk, through its name: the links on the way, and the file they
// lead to (its identity, size, times, permissions and bytes, where they can be read).
struct TOnDisk {
  std::vector<std::string> Links;
  bool Found = false;
  struct stat Stat {};
  std::string Bytes;
  bool operator==(const TOnDisk& O) const {
    return Links == O.Links && Found == O.Found &&
           (!Found || (Stat.st_ino == O.Stat.st_ino && Stat.st_size == O.Stat.st_size &&
                       Stat.st_mode == O.Stat.st_mode &&
                       Stat.st_mtim.tv_nsec == O.Stat.st_mtim.tv_nsec &&
                       Stat.st_mtim.tv_sec == O.Stat.st_mtim.tv_sec && Bytes == O.Bytes));
  }
};
TOnDisk OnDisk(const String& Name) {
  TOnDisk d;
  fs::path at = Name.c_str();
  for (int hop = 0; hop < 8 && fs::is_symlink(at); ++hop) {
    const fs::path to = fs::read_symlink(at);
    d.Links.push_back(to.string());
    at = at.parent_path() / to;
  }
  d.Found = ::stat(at.c_str(), &d.Stat) == 0;
  if (d.Found && ::access(at.c_str(), R_OK) == 0) d.Bytes = testsupport::ReadFileBytes(at);
  return d;
}


// ---- what a file holds, in the forms editors leave it -------------------------------------

// A text as the user typed it (UTF-8) and as an 8-bit editor or an older version wrote it
// (Windows-1252).
struct TTypedText {
  std::string Utf8, Ansi;
};
const std::vector<TTypedText>& TypedTexts() {
  static const std::vector<TTypedText> texts = {
      {"Backyard", "Backyard"},
      {"KestalLocations:", "KestalLocations:"},  // a name that reads as the locations heading
      {"Z\xC3\xBCrich", "Z\xFCrich"},
      {"G\xC3\xA4rtchen", "G\xE4rtchen"},
      {"\xE2\x80\x9Cstrong\xE2\x80\x9D", "\x93strong\x94"},
      {"20\xC2\xB0 \xE2\x80\x93 fine", "20\xB0 \x96 fine"},
      {"", ""},
  };
  return texts;
}

// The forms a user's editor leaves a file in.
enum TEncoding { eUtf8, eUtf8Mark, eUtf16LE, eUtf16BE, eAnsi, EncodingCount };
bool Wide(int Encoding) { return Encoding == eUtf16LE || Encoding == eUtf16BE; }

// A text drawn from TypedTexts in the file's form, with the UTF-8 the screen must show for it.
struct TDrawnText {
  std::string Bytes, Shown;
};
TDrawnText DrawText(int Encoding, bool MayBeEmpty = true) {
  const size_t count = TypedTexts().size() - (MayBeEmpty ? 0 : 1);
  const TTypedText& t = TypedTexts()[*rc::gen::inRange<size_t>(0, count)];
  return {Encoding == eAnsi ? t.Ansi : t.Utf8, t.Utf8};
}

// What the generator put into a file of one writer's kind.
struct TContent {
  TKestalConfig Config;
  std::vector<TLocationRecord> Places;
  THorizonProfile Profile;
  std::vector<std::string> AfterProfile;  // lines after the 25 numbers, no reading's
  struct TNote {
    std::string Name;
    TDrawnText Note;
  };
  std::vector<TNote> Notes;
  std::vector<TNoiseLines> Noise;
  std::vector<std::string> Shown;  // the UTF-8 of every drawn text, in the order drawn
  String FrequencyText = "1303", BandwidthText = "3000";  // as the configuration holds them
  std::vector<std::string> Lines;  // the file's lines, headings as an editor left them
};

// A heading as an editor or a hand leaves it: trimmed, padded with blanks or a tab, another
// case, no blank before the colon.
std::string AsLeft(std::string Heading) {
  switch (*rc::gen::inRange(0, 7)) {
    case 1:
      while (!Heading.empty() && Heading.back() == ' ') Heading.pop_back();
      break;
    case 2: Heading += *rc::gen::element<std::string>(" ", "\t", "  ", " \t"); break;
    case 3:
      std::transform(Heading.begin(), Heading.end(), Heading.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      break;
    case 4: Heading.erase(Heading.rfind(" :"), 1); break;
    case 5: Heading = " " + Heading; break;
    default: break;
  }
  return Heading;
}

TContent DrawContent(int Writer, int Encoding) {
  TContent c;
  const auto text = [&](bool MayBeEmpty = true) {
    TDrawnText t = DrawText(Encoding, MayBeEmpty);
    c.Shown.push_back(t.Shown);
    return t;
  };
  const auto add = [&c](const String& Text) {
    for (const String& l : SplitTextLines(Text)) c.Lines.push_back(l);
  };
  const int records = *rc::gen::inRange(0, 4);
  switch (Writer) {
    case wSave:
    case wSaveLocation:
      c.Config = Configuration(text(false).Bytes);
      add(ConfigSectionText(c.Config, FieldNumbers(1303), 3000));
      c.Lines[0] = AsLeft(ConfigHeader);
      c.Lines.push_back(AsLeft(LocationsHeading));
      for (int i = 0; i < records; ++i) {
        c.Places.push_back(Place(text(false).Bytes, *rc::gen::inRange(-80, 80) + 0.25,
                                 *rc::gen::inRange(-170, 170) + 0.5));
        for (const String& l : ComposeLocationRecord(c.Places.back())) c.Lines.push_back(l);
      }
      break;
    case wHorizon:
      c.Profile = RandomProfile();
      add(HorizonFileText(c.Profile));
      c.AfterProfile = *rc::gen::container<std::vector<std::string>>(
          rc::gen::element<std::string>("7", "measured in May", " "));
      c.Lines.insert(c.Lines.end(), c.AfterProfile.begin(), c.AfterProfile.end());
      break;
    case wNote:
      for (int i = 0; i < records; ++i) {
        c.Notes.push_back({*rc::gen::element<std::string>("Sun", "Crab", "J0437-4715"), text()});
        c.Lines.push_back(c.Notes.back().Name);
        c.Lines.push_back(c.Notes.back().Note.Bytes);
      }
      break;
    default:
      for (int i = 0; i < records; ++i) {
        c.Noise.push_back(NoiseRecord(i + 1, text().Bytes));
        c.Lines.insert(c.Lines.end(), c.Noise.back().begin(), c.Noise.back().end());
      }
  }
  return c;
}

// The bytes of Lines in the form Encoding, with one kind of line end or all kinds mixed, a last
// line with or without its line end, and Trailing blank lines after it.
std::string InForm(std::vector<std::string> Lines, int Encoding, int Trailing, bool CrAlone) {
  for (int i = 0; i < Trailing; ++i) Lines.push_back(*rc::gen::element<std::string>("", " ", "\t"));
  // CR LF, LF, a CR alone (an older Macintosh editor), or all mixed.
  const std::vector<std::string> kinds = CrAlone ? std::vector<std::string>{"\r\n", "\n", "\r"}
                                                 : std::vector<std::string>{"\r\n", "\n"};
  const size_t ends = *rc::gen::inRange<size_t>(0, kinds.size() + 1);
  // An empty last line is a line only with its line end.
  const bool lastEnded = *rc::gen::weightedElement<bool>({{3, true}, {1, false}}) ||
                         (!Lines.empty() && Lines.back().empty());
  std::vector<std::string> lineEnds(Lines.size());
  for (size_t i = 0; i < Lines.size(); ++i)
    if (i + 1 < Lines.size() || lastEnded)
      lineEnds[i] = ends < kinds.size() ? kinds[ends] : *rc::gen::elementOf(kinds);
  // A CR alone and an empty line ended by a LF would make one CR LF: no editor writes that.
  for (size_t i = Lines.size(); i-- > 1;)
    if (lineEnds[i - 1] == "\r" && Lines[i].empty() && lineEnds[i] == "\n")
      lineEnds[i - 1] = "\r\n";
  std::string text = Encoding == eUtf8Mark ? "\xEF\xBB\xBF" : "";
  for (size_t i = 0; i < Lines.size(); ++i) text += Lines[i] + lineEnds[i];
  if (!Wide(Encoding)) return text;
  // Two bytes a character, behind the mark of their order.
  std::string bytes;
  for (const char16_t unit : u"\uFEFF" + utf8::ToUtf16(text)) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += Encoding == eUtf16BE ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The lines of Bytes, each with its line end as it stands.
std::vector<std::string> RawLines(const std::string& Bytes) {
  std::vector<std::string> lines;
  for (TTextLines walk(Bytes); walk.Next();) lines.emplace_back(walk.LineBytes());
  return lines;
}

std::string Joined(const std::vector<std::string>& Lines, size_t From = 0,
                   size_t To = std::string::npos) {
  std::string bytes;
  for (size_t i = From; i < std::min(To, Lines.size()); ++i) bytes += Lines[i];
  return bytes;
}

// Whether a raw line is blank: blanks, tabs, its line end, a byte-order mark before it.
bool BlankRaw(std::string Line) {
  if (Line.rfind("\xEF\xBB\xBF", 0) == 0) Line.erase(0, 3);
  return Line.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string LineEndOf(const std::string& Raw) {
  const size_t keep = Raw.find_last_not_of("\r\n");
  return keep == std::string::npos ? Raw : Raw.substr(keep + 1);
}

// What the screen shows of a text a reader gave is what the user typed.
void ExpectShownAsTyped(const std::string& Read, const std::string& Typed) {
  RC_ASSERT(ShownTextUnits(Read) == utf8::ToUtf16(Typed));
}

// Every reader of the file gives what Content holds; the noise database refuses one saved as
// UTF-16 by name.
void ExpectReadings(int Writer, const String& File, int Encoding, const TContent& Content) {
  switch (Writer) {
    case wSave:
    case wSaveLocation: {
      TKestalConfig read;
      RC_ASSERT(ReadConfigFile(File, read) == TConfigReadResult::Read);
      const TKestalConfig& c = Content.Config;
      RC_ASSERT(read.Location.Name == c.Location.Name);
      ExpectShownAsTyped(read.Location.Name, PaddedLocationName(Content.Shown[0]));
      RC_ASSERT(read.Location.Latitude == c.Location.Latitude);
      RC_ASSERT(read.Location.Longitude == c.Location.Longitude);
      RC_ASSERT(read.Location.Locator == c.Location.Locator);
      RC_ASSERT(read.ModeCode == c.ModeCode);
      RC_ASSERT(read.Fields[cfFrequency] == Content.FrequencyText);
      RC_ASSERT(read.ReceiverBandwidth == Content.BandwidthText);
      TSavedLocations saved;
      RC_ASSERT(ReadSavedLocationFile(File, saved) == TSavedLocationsRead::Read);
      RC_ASSERT(saved.Problems.empty());
      RC_ASSERT(saved.Records.size() == Content.Places.size());
      for (size_t i = 0; i < saved.Records.size(); ++i) {
        RC_ASSERT(saved.Records[i].Name == Content.Places[i].Name);
        ExpectShownAsTyped(saved.Records[i].Name, PaddedLocationName(Content.Shown[i + 1]));
        RC_ASSERT(saved.Records[i].Latitude == Content.Places[i].Latitude);
        RC_ASSERT(saved.Records[i].Longitude == Content.Places[i].Longitude);
      }
      break;
    }
    case wHorizon: {
      const THorizonRead read = ReadHorizonFile(File);
      RC_ASSERT(read.Problem.empty());
      RC_ASSERT(read.FromFile);
      RC_ASSERT(read.Profile == Content.Profile);
      break;
    }
    case wNote: {
      TNoteMap expected;
      for (const TContent::TNote& n : Content.Notes) expected[n.Name] = n.Note.Bytes;
      const TNoteMap read = ReadNotes(File);
      RC_ASSERT(read == expected);
      for (const TContent::TNote& n : Content.Notes)
        if (expected[n.Name] == n.Note.Bytes) ExpectShownAsTyped(read.at(n.Name), n.Note.Shown);
      break;
    }
    default: {
      const TNoiseDatabase read = ReadNoiseDatabase(File);
      if (Wide(Encoding)) {
        RC_ASSERT(read.Problems.size() == 1u);
        RC_ASSERT(read.Problems[0].find("it is saved as UTF-16") != String::npos);
        break;
      }
      RC_ASSERT(read.Problems.empty());
      RC_ASSERT(NoiseRecords(read) == Content.Noise);
      for (size_t i = 0; i < Content.Noise.size(); ++i)
        ExpectShownAsTyped(read.Records[i].Lines[nlComment], Content.Shown[i]);
    }
  }
}

}  // namespace

namespace {

// A file damaged as a hand or a cut copy leaves it (lines dropped or broken, carriage returns
// and NULs within lines, long lines, a byte 26): what it holds is what its reading takes, so the
// reading after the write is the reading before with the change, the lines the writer does not
// own kept as they stand; or the write is refused, with its reason, only where a byte 26 hides
// bytes behind it or where the file cannot take the change as it stands (a name without its
// note, an incomplete last measurement, no record of the number), and the file stays as it was.
void CheckDamagedFile(const testsupport::TempDir& dir, int writer) {
  const String file = FileOf(writer);
  const std::string bytes = LeftAsUsersLeaveIt(SoundLines(writer), writer);
  dir.write(file, bytes);
  RC_LOG() << "writer " << writer << ", " << file << ": " << ::testing::PrintToString(bytes)
           << "\n";

  // The reading before, as the program has it when the writer runs.
  std::optional<TKestalConfig> config;
  TListed listed;
  if (writer == wSave || writer == wSaveLocation) {
    TKestalConfig c;
    try {
      if (ReadConfigFile(file, c) != TConfigReadResult::Read) return;  // the start stops
    } catch (const Exception&) {
      return;  // so it does on a position that is no number
    }
    config = c;
    listed = Listed(file);
  }
  const THorizonRead horizon = ReadHorizonFile(file);
  const TNoteMap notes = writer == wNote ? ReadNotes(file) : TNoteMap();
  const bool windowRead = *rc::gen::arbitrary<bool>();
  const TNoiseDatabase noise =
      windowRead ? ReadNoiseDatabase(file) : ParseNoiseDatabase(bytes);
  const std::vector<std::string> lines = KeptLines(bytes);

  const TChange change = AChange(noise);
  const TNoiseLines& measured = change.Measured;
  const THorizonProfile& profile = change.Profile;
  const TLocationRecord& place = change.Place;
  const bool keepLocations = change.KeepLocations;
  const int deleted = change.Deleted;
  const TKestalConfig newConfig = change.Config;
  bool mayRefuse = Hides(bytes);
  if (writer == wNote) {
    // A name is never blank: where one is due, a blank line is passed over.
    bool named = false;
    for (const std::string& l : lines)
      if (named)
        named = false;
      else if (!BlankRaw(l))
        named = true;
    mayRefuse = mayRefuse || named;
  }
  if (writer == wNoiseAppend) {
    // Where no file ends with the record so that it is read on its own, after the records as
    // they were (the blank lines at the end left out), the database cannot take it as it is.
    std::vector<std::string> kept = lines;
    while (!kept.empty() && IsBlankLine(WithoutCarriageReturns(kept.back()))) kept.pop_back();
    std::string joined;
    for (const std::string& l : kept) joined += l + "\r\n";
    for (const String& l : measured) joined += l + "\r\n";
    std::vector<TNoiseLines> expected = NoiseRecords(noise);
    expected.push_back(measured);
    mayRefuse = mayRefuse || noise.LastIncomplete ||
                NoiseRecords(ParseNoiseDatabase(joined)) != expected;
  }
  // A deletion renumbers the records after it, and a reading tells where a record starts in
  // damaged lines by the numbers too: where some are damaged, the rest may read otherwise
  // without the record, and the database cannot lose it as it is.
  if (writer == wNoiseDelete)
    mayRefuse = mayRefuse || FindNoiseRecord(noise, deleted) < 0 || !noise.Problems.empty();

  const String refusal = Write(writer, file, change);
  const std::string after = dir.read(file);
  if (!refusal.empty()) {
    RC_LOG() << "refused: " << refusal << "\n";
    RC_ASSERT(mayRefuse);
    RC_ASSERT(after == bytes);
    return;
  }

  const std::vector<std::string> linesAfter = KeptLines(after);
  switch (writer) {
    case wSave: {
      TKestalConfig read, expected;
      RC_ASSERT(ReadConfigFile(file, read) == TConfigReadResult::Read);
      dir.write("expected.txt", ConfigSectionText(newConfig, FieldNumbers(1420.4058), 2500));
      ReadConfigFile("expected.txt", expected);
      ExpectSameConfig(read, expected);
      const TConfigRest was = RestOfConfig(bytes), is = RestOfConfig(after);
      RC_ASSERT(is.Between == was.Between);
      RC_ASSERT(is.Locations == (keepLocations ? was.Locations : std::vector<std::string>()));
      if (keepLocations) RC_ASSERT(Listed(file) == listed);
      break;
    }
    case wSaveLocation: {
      TKestalConfig read;
      RC_ASSERT(ReadConfigFile(file, read) == TConfigReadResult::Read);
      ExpectSameConfig(read, *config);
      TListed expected = listed;
      expected.HeadLines.push_back(ComposeLocationRecord(place)[0]);
      RC_ASSERT(Listed(file) == expected);
      RC_ASSERT(linesAfter.size() > lines.size());
      RC_ASSERT(std::equal(lines.begin(), lines.end(), linesAfter.begin()));
      break;
    }
    case wHorizon: {
      const THorizonRead read = ReadHorizonFile(file);
      RC_ASSERT(read.FromFile);
      RC_ASSERT(read.Profile == profile);
      const auto rest = [](const std::vector<std::string>& L) {
        return L.size() > HorizonFileLines
                   ? std::vector<std::string>(L.begin() + HorizonFileLines, L.end())
                   : std::vector<std::string>();
      };
      RC_ASSERT(rest(linesAfter) == rest(lines));
      break;
    }
    case wNote: {
      TNoteMap expected = notes;
      expected["Vela"] = "seen at 10:15";
      RC_ASSERT(ReadNotes(file) == expected);
      std::vector<std::string> expectedLines = lines;
      expectedLines.insert(expectedLines.end(), {"Vela", "seen at 10:15"});
      RC_ASSERT(linesAfter == expectedLines);
      break;
    }
    case wNoiseAppend: {
      std::vector<TNoiseLines> expected = NoiseRecords(noise);
      expected.push_back(measured);
      RC_ASSERT(NoiseRecords(ReadNoiseDatabase(file)) == expected);
      break;
    }
    default: {
      // The records after the one deleted are numbered one lower.
      std::vector<TNoiseLines> expected;
      const int found = FindNoiseRecord(noise, deleted);
      for (size_t i = 0; i < noise.Records.size(); ++i) {
        if (static_cast<int>(i) == found) continue;
        TNoiseLines l = noise.Records[i].Lines;
        if (static_cast<int>(i) > found) l[nlNumber] = IntToStr(noise.Records.Number(i) - 1);
        expected.push_back(l);
      }
      RC_ASSERT(NoiseRecords(ReadNoiseDatabase(file)) == expected);
      RC_ASSERT(dir.read(kNoiseBackupFile) == bytes);
    }
  }
}

}  // namespace

// Every reader and writer of a file the user keeps, on files as editors and older versions leave
// them: generated content (settings and saved locations, notes, a radio horizon, measurements,
// their texts typed in UTF-8 or written as Windows-1252) in every form an editor saves (UTF-8
// with and without its byte-order mark, UTF-16 in both byte orders, 8-bit text), its headings
// trimmed, padded or in another case, every kind of line end, a last line with or without its
// own, blank lines after the last. Every reader gives what the generator put in, and the screen
// shows each text as it was typed; every write leaves the content with its change, the bytes of
// the lines the writer does not own as they were; a file saved as UTF-16 is read, and every
// write to it refused by name, the file left as it was. Damaged files are drawn as well
// (CheckDamagedFile).
RC_GTEST_PROP(UserFileWriters, EveryReaderGivesWhatTheFileHoldsAndAWriteKeepsTheRest, ()) {
  const testsupport::TempDir dir;
  // Every writer alike from the first case on (a draw in a range grows with the case's size).
  const int writer =
      *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, static_cast<int>(WriterCount)));
  if (*rc::gen::weightedElement<bool>({{1, true}, {2, false}})) return CheckDamagedFile(dir, writer);
  const String file = FileOf(writer);
  const int encoding =
      *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, static_cast<int>(EncodingCount)));
  const TContent content = DrawContent(writer, encoding);
  const std::string bytes = InForm(content.Lines, encoding, *rc::gen::inRange(0, 3), true);
  dir.write(file, bytes);
  RC_LOG() << "writer " << writer << ", form " << encoding << ", " << file << ": "
           << ::testing::PrintToString(bytes) << "\n";
  ExpectReadings(writer, file, encoding, content);

  TChange change;
  change.KeepLocations = *rc::gen::arbitrary<bool>();
  change.Profile = RandomProfile();
  const size_t deleted =
      content.Noise.empty() ? 0 : *rc::gen::inRange<size_t>(0, content.Noise.size());
  change.Deleted = static_cast<int>(deleted) + 1;
  // A saved record takes the file's next number: the generator numbers its records 1, 2, ...
  change.Measured[nlNumber] = IntToStr(static_cast<Int64>(content.Noise.size()) + 1);
  const String refusal = Write(writer, file, change);
  const std::string after = dir.read(file);
  RC_LOG() << "refused: " << refusal << "\n";
  if (Wide(encoding) || (writer == wNoiseDelete && content.Noise.empty())) {
    RC_ASSERT(refusal.find(Wide(encoding) ? "it is saved as UTF-16" : "there is no row 1") !=
              String::npos);
    RC_ASSERT(after == bytes);
    return;
  }
  RC_ASSERT(refusal.empty());

  // The file the change makes: the lines the writer owns anew, the others as they stood.
  const std::vector<std::string> raw = RawLines(bytes);
  const auto lineEndedBefore = [&bytes](const char* LineEnd) {
    return bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r' ? std::string()
                                                                         : std::string(LineEnd);
  };
  const auto asLines = [](const auto& Lines, const char* LineEnd) {
    std::string text;
    for (const String& l : Lines) text += l + LineEnd;
    return text;
  };
  TContent expected = content;
  std::string expectedBytes;
  switch (writer) {
    case wSave:
      expected.Config = change.Config;
      expected.Shown[0] = "Observatory";
      expected.FrequencyText = "1420.4058";
      expected.BandwidthText = "2500";
      if (!change.KeepLocations) {
        expected.Places.clear();
        expected.Shown.resize(1);
      }
      expectedBytes = ConfigSectionText(change.Config, FieldNumbers(1420.4058), 2500) +
                      LocationsHeading + "\n" +
                      (change.KeepLocations ? Joined(raw, ConfigSectionLines + 1) : "");
      break;
    case wSaveLocation:
      expected.Places.push_back(change.Place);
      expected.Shown.push_back("Ridge");
      expectedBytes = bytes + lineEndedBefore("\n") + asLines(ComposeLocationRecord(change.Place), "\n");
      break;
    case wHorizon:
      expected.Profile = change.Profile;
      expectedBytes = HorizonFileText(change.Profile) +
                      (raw.size() > HorizonFileLines ? "\r\n" + Joined(raw, HorizonFileLines) : "");
      break;
    case wNote:
      expected.Notes.push_back({"Vela", {"seen at 10:15", "seen at 10:15"}});
      expectedBytes = bytes + lineEndedBefore("\r\n") + "Vela\r\nseen at 10:15\r\n";
      break;
    case wNoiseAppend: {
      expected.Noise.push_back(change.Measured);
      expected.Shown.push_back("after rain");
      // The blank lines after the last record go: the new one follows it directly.
      const std::string kept = Joined(raw, 0, content.Noise.size() * kRecordLines);
      expectedBytes = kept +
                      (kept.empty() || kept.back() == '\n' || kept.back() == '\r' ? "" : "\r\n") +
                      asLines(change.Measured, "\r\n");
      break;
    }
    default: {
      // The records after the one deleted are numbered one lower, each line end kept.
      expected.Noise.erase(expected.Noise.begin() + static_cast<std::ptrdiff_t>(deleted));
      expected.Shown.erase(expected.Shown.begin() + static_cast<std::ptrdiff_t>(deleted));
      for (size_t i = deleted; i < expected.Noise.size(); ++i)
        expected.Noise[i][nlNumber] = IntToStr(static_cast<Int64>(i) + 1);
      // The byte-order mark stays first when the first record goes.
      if (deleted == 0 && bytes.rfind("\xEF\xBB\xBF", 0) == 0) expectedBytes = "\xEF\xBB\xBF";
      for (size_t line = 0; line < content.Noise.size() * kRecordLines; ++line) {
        const size_t record = line / kRecordLines;
        if (record == deleted) continue;
        expectedBytes += record > deleted && line % kRecordLines == nlNumber
                             ? IntToStr(static_cast<Int64>(record)) + LineEndOf(raw[line])
                             : raw[line];
      }
      RC_ASSERT(dir.read(kNoiseBackupFile) == bytes);
    }
  }
  RC_ASSERT(::testing::PrintToString(after) == ::testing::PrintToString(expectedBytes));
  ExpectReadings(writer, file, encoding, expected);
}

// Every writer of a file the user keeps, and the start-up that carries the noise database over
// from its former name, on a file as the user keeps it: its name a symbolic link (or a chain of
// them) into another folder or not, its permissions whatever the user gave it. A write goes to
// the file the links lead to and keeps its permissions and the links; a file its owner made
// read-only is refused by every writer alike, naming the system's reason, and a loop of links
// is named as such; a refused write, and the start-up, leave the file as it was.
RC_GTEST_PROP(UserFileWriters, AWriteKeepsTheFilesPermissionsAndLinksOrIsRefusedAlike, ()) {
  // The system lets its administrator read and write any file.
  const bool administrator = ::geteuid() == 0;
  const testsupport::TempDir dir;
  // The writers, the start-up, and the routine by which the others (the exports, the
  // downloads) replace a whole file.
  const int writer =
      *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, static_cast<int>(WriterCount) + 2));
  const bool startUp = writer == WriterCount;
  const bool replacing = writer == WriterCount + 1;
  const String file = startUp ? kNoiseDatabaseFile : replacing ? "SunFlowNoaa.txt" : FileOf(writer);
  std::string bytes;
  if (replacing) bytes = "a list downloaded before\r\n";
  else
    for (const std::string& l : SoundLines(startUp ? wNoiseAppend : writer, 1)) bytes += l + "\r\n";

  enum { Plain, Link, Chain, Loop, Dangling, Missing };
  const int shape = *rc::gen::element<int>(Plain, Link, Chain, Loop, Dangling, Missing);
  std::vector<mode_t> modes = {0600, 0640, 0644, 0664, 0444, 0400};
  if (startUp) modes.insert(modes.end(), {0000, 0200});
  const mode_t mode = *rc::gen::elementOf(modes);
  fs::create_directory("store");
  fs::path target = file.c_str();
  switch (shape) {
    case Link:
    case Dangling:
      fs::create_symlink(fs::path("store") / file, file);
      target = fs::path("store") / file;
      break;
    case Chain:
      fs::create_symlink("store/hop", file);
      fs::create_symlink(file, "store/hop");
      target = fs::path("store") / file;
      break;
    case Loop:
      fs::create_symlink("store/hop", file);
      fs::create_symlink(String("../") + file, "store/hop");
      break;
    default: break;
  }
  if (shape != Loop && shape != Dangling && shape != Missing) {
    dir.write(target.string(), bytes);
    ::chmod(target.c_str(), mode);
  }
  const std::string former = "the database under its former name\r\n";
  if (startUp) dir.write(kMisspeltNoiseDatabaseFile, former);
  const TOnDisk before = OnDisk(file);
  RC_LOG() << "writer " << writer << ", shape " << shape << ", mode " << std::oct << mode
           << std::dec << "\n";

  if (startUp) {
    const String told = CarryOverMisspeltNoiseDatabase();
    RC_LOG() << "told: " << told << "\n";
    RC_ASSERT(dir.read(kMisspeltNoiseDatabaseFile) == former);
    if (shape == Missing) {
      RC_ASSERT(told.empty());
      RC_ASSERT(dir.read(file) == former);
      return;
    }
    RC_ASSERT(OnDisk(file) == before);
    const bool readable =
        shape != Loop && shape != Dangling && ((mode & S_IRUSR) != 0 || administrator);
    RC_ASSERT(told.empty() == readable);
    if (!readable) RC_ASSERT(told.find("Cannot read " + file + ": ") == 0);
    return;
  }

  if (shape == Missing) return;  // a file the writer makes anew: nothing to keep
  const TNoiseDatabase noise = ParseNoiseDatabase(bytes);
  const String refusal = replacing ? ReplaceUserFile(file, "the list downloaded now\r\n")
                                   : Write(writer, file, AChange(noise));
  RC_LOG() << "refused: " << refusal << "\n";
  const TOnDisk after = OnDisk(file);
  RC_ASSERT(after.Links == before.Links);
  if (shape == Loop) {
    RC_ASSERT(refusal.find("its symbolic links form a loop") != String::npos);
    return;
  }
  if (shape == Dangling) return;  // no file yet: one made anew goes where the links lead
  if ((mode & S_IWUSR) == 0 && !administrator) {
    RC_ASSERT(refusal.find(": Permission denied") != String::npos);
    RC_ASSERT(after == before);
    RC_ASSERT(!fs::exists(kNoiseBackupFile));  // nor a backup made for nothing
    return;
  }
  RC_ASSERT(refusal.empty());
  RC_ASSERT(after.Found);
  RC_ASSERT(after.Stat.st_mode == before.Stat.st_mode);
  RC_ASSERT(after.Bytes != before.Bytes);
}

// The one line reader of every user file, on the forms an editor saves text in: what it hands
// over is the lines as the editor showed them.
TEST(UserFileLines, EveryFormAnEditorSavesReadsAsItsLines) {
  const testsupport::TempDir dir;
  const struct {
    const char* What;
    std::string Bytes;
    std::vector<std::string> Lines;  // empty with Refused
    const char* Refused = nullptr;   // part of the reason
  } cases[] = {
      {"a UTF-8 mark", "\xEF\xBB\xBFSun\r\nseen\r\n", {"Sun", "seen"}},
      {"only a UTF-8 mark", "\xEF\xBB\xBF", {""}},
      {"a mark behind the first line is text", "Sun\n\xEF\xBB\xBFseen", {"Sun", "\xEF\xBB\xBFseen"}},
      {"UTF-16 LE, a pair of units and a cut last byte",
       std::string("\xFF\xFEZ\0\xFC\0\r\0\n\0\x3D\xD8\x00\xDE\n", 15),
       {"Z\xC3\xBC", "\xF0\x9F\x98\x80\xEF\xBF\xBD"}},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
      {"UTF-16 with a byte 26 inside a character is no end",
       std::string("\xFF\xFE\x1A\x01\n\0", 6), {"\xC4\x9A"}},
      {"UTF-32", std::string("\xFF\xFE\0\0a\0\0\0", 8), {}, "it is saved as UTF-32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    dir.write("notes.txt", c.Bytes);
    std::vector<std::string> lines;
    try {
      EXPECT_TRUE(ReadUserFileLines("notes.txt", [&lines](std::string_view Line) {
        lines.emplace_back(Line);
        return true;
      }));
      EXPECT_EQ(c.Refused, nullptr);
      EXPECT_EQ(lines, c.Lines);
    } catch (const EInOutError& e) {
      ASSERT_NE(c.Refused, nullptr) << e.Message;
      EXPECT_NE(e.Message.find(c.Refused), String::npos) << e.Message;
    }
  }
}

TEST(UserFileLines, AHeadingIsReadWhateverItsWhiteSpaceAndCase) {
  for (const char* line : {"KESTAL LOCATIONS :", "KESTAL LOCATIONS : ", "KESTAL LOCATIONS :\t",
                           "kestal locations :", "KESTAL LOCATIONS:", " KESTAL  LOCATIONS :",
                           "\xEF\xBB\xBFKESTAL LOCATIONS :", "KESTAL\xC2\xA0LOCATIONS :"})
    EXPECT_TRUE(IsHeadingLine(line, LocationsHeading)) << line;
  for (const char* line : {"", "KESTAL LOCATION :", "KESTAL LOCATIONS", "KESTAL LOCATIONS :x",
                           "KESTAL LOCATIONS ::", "K\xC3\x89STAL LOCATIONS :"})
    EXPECT_FALSE(IsHeadingLine(line, LocationsHeading)) << line;
}

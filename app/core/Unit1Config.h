#pragma once
// The configuration file KestalDB.txt as plain data: reading the parameter section, and
// writing it anew while keeping the saved locations that follow it.
//
// The main window takes the location as it stands and puts the field texts into its input
// fields; keeping the file format here lets it be tested without a window.

#include <array>
#include <vector>

#include "LocationRecord.h"
#include "ReceiverFigures.h"
#include "System.h"
#include "UserFiles.h"

inline constexpr const char* ConfigFileName = "KestalDB.txt";
// The first line as the program writes it, trailing blank included, and the heading of the
// saved locations. Each is read as such however an editor left its white space and the case of
// its letters (IsHeadingLine); a file that starts with another line is refused.
inline constexpr const char* ConfigHeader = "KESTAL DEFAULTS 7 : ";
inline constexpr const char* LocationsHeading = "KESTAL LOCATIONS :";
// The parameter section's lines: the header, the location (2 to 13), the mode (14), the fields
// (15 to 28) and the receiver bandwidth (29, which older files lack).
inline constexpr size_t ConfigSectionLines = 29;

// Field texts of lines 15 to 28, in file order.
enum TConfigField {
  cfFirstInput,  // dish diameter (dish) or antenna gain (other antenna)
  cfEfficiency,
  cfKs,
  cfFrequency,
  cfLnaNoiseFigure,
  cfLnaGain,
  cfLossBeforeLna,
  cfLossAfterLna,
  cfReceiverNoiseFigure,
  cfIntegrationTime,
  cfIntegrationBandwidth,
  cfSkyTemperature,
  cfSpilloverTemperature,
  cfAtmosphereTemperature,
  cfFieldCount
};

// The receiving system of field values in TConfigField order: the first is the dish diameter
// (dish) or the antenna gain, the efficiency is a percentage; an other antenna takes no
// efficiency and a Ks of 1. The receiver bandwidth and the noise-floor choice keep their
// defaults.
TReceiverInputs ReceiverInputsOf(const std::array<double, cfFieldCount>& Values, bool DishAntenna);

struct TKestalConfig {
  TLocationRecord Location;  // lines 2 to 13 (Name on line 2)
  String ModeCode;           // "DP", "OP", "DE", "OE" (the reader also meets "D" and "O")
  std::array<String, cfFieldCount> Fields;
  String ReceiverBandwidth;  // line 29 as text ("3000" when the file has no line 29)
};

// The outcome of reading the file.
enum class TConfigReadResult { Missing, WrongHeader, Read };

// Reads FileName as every user file is read (ReadUserFileLines: a byte-order mark, UTF-16).
// Missing: the file cannot be opened. WrongHeader: its first line is not ConfigHeader, white
// space and letter case apart. Read: Config holds the parameter section. Lines end at LF, CR
// LF or a CR alone. A blank line 29 (an older file that ends in blank lines) is no receiver
// bandwidth. The reading stops after line 29: the saved locations are not read. A position line (3
// to 7, 9 to 11) that is not a finite number raises EConvertError naming the file and the line
// ("KestalDB.txt, line 3: '1e400' is too large a number"); a file that exists but cannot be read
// raises as ReadUserFile does.
TConfigReadResult ReadConfigFile(const String& FileName, TKestalConfig& Config);

// What the start-up tells about FileName when ReadConfigFile finds its first line is not the
// header: the file and its first line named, that the file is kept as it is, with the saved
// locations it holds, and how to go on. It never advises deleting the file. Raises as
// ReadUserFileLines.
String WrongHeaderText(const String& FileName);

// Code of line 14: "D"/"O" for the antenna, "P"/"E" for the mode.
String ModeCodeOf(bool DishAntenna, bool PulsarMode);
// The reader's interpretation of a stored code.
bool ModeCodeIsDish(const String& Code);        // "D", "DP", "DE"
bool ModeCodeIsPulsarMode(const String& Code);  // "D", "DP", "O", "OP"

// A number as the configuration writes it, so that a field reads back as it was typed: C's
// "%g" (six significant digits, the form the configuration has always had: "100000",
// "0.0001", "1e+06", "-0") where that reads back as the same value, bit for bit, else "%.Ng"
// with the fewest digits N that do ("1420.4058", "123456.7", "0.30000000000000004"); "." as
// decimal separator, at most 24 characters. A value that is not finite raises EConvertError:
// the reader would refuse it and the program would not start.
String ConfigNumberText(double Value);

// How ReadSavedLocationFile found the file.
enum class TSavedLocationsRead { Missing, NoHeading, Read };
// The locations heading stands after the parameter section: the first line from line 29 on
// that reads as "KESTAL LOCATIONS :" (IsHeadingLine) is the heading; a line among lines 1 to 28
// that reads like it (a location named so, in line 2) is a setting like any other.
//
// The saved locations after the heading "KESTAL LOCATIONS :" of FileName, as
// ReadSavedLocations reads them, the problems naming the file's lines. The file is read line
// by line and the lines of one record at a time are kept, so the reading costs what it finds,
// whatever the file holds besides. Missing: no file; NoHeading: no locations heading, so no
// saved location at all. Raises as ReadUserFileLines.
TSavedLocationsRead ReadSavedLocationFile(const String& FileName, TSavedLocations& Saved);
// What a save keeps of the configuration besides its parameter section, every line as its
// bytes stand (its line end included, ReadUserFileLineBytes): Between, the lines after the
// section (line 29 on, or the heading if it comes first) and before the locations heading,
// which the reading takes as neither, all of them after the section when there is no heading;
// Locations, the saved-location lines after the heading. StopLine: the line of a byte 26 where
// the reading stopped before the file's end with bytes behind it (ReadUserFileLines), 0 when it
// read the whole file. Read line by line, at the cost of the file's size. Raises as
// ReadUserFileLines. The heading is found where it stands, as ReadSavedLocationFile finds it.
struct TConfigKept {
  String Between;
  String Locations;
  Int64 StopLine = 0;
};
TConfigKept ReadConfigKept(const String& FileName);

// The parameter section, lines 1 to 29, each ended by LF. The field texts are written as
// numbers (Numbers, in TConfigField order, already converted by the caller so that a field that
// does not convert stops the save before anything is written); line 28 is always 0. Control
// characters in the texts of lines 2, 8, 12, 13 and 14 (a line break would move every line
// after it) are written as blanks.
String ConfigSectionText(const TKestalConfig& Config,
                         const std::array<double, cfFieldCount>& Numbers,
                         double ReceiverBandwidthHz);
// The whole file: ConfigSectionText, the kept lines between it and the heading (the last of
// them given a line feed when it has no line end), the heading as the program writes it, then
// the kept saved locations as they stand (the last one without a line end when it had none).
// Every kept line keeps its own line end (LF, CR LF or CR).
String ComposeConfigText(const TKestalConfig& Config,
                         const std::array<double, cfFieldCount>& Numbers,
                         double ReceiverBandwidthHz, const TConfigKept& Kept);

// SAVE: the file anew with the parameter section of Config and Numbers, keeping every line it
// does not read as its own (ReadConfigKept), the saved locations only when KeepSavedLocations.
// Raises EInOutError naming the file, leaving it as it was: where it is saved as UTF-16
// (RefuseWriteOfWideText), where the reading stops at a byte
// 26 with bytes behind it (RefuseWriteWhereReadingStops), where the next reading would refuse
// the new file (CheckUserFileText), and where the write fails (ReplaceUserFile's reason).
void SaveConfigFile(const String& FileName, const TKestalConfig& Config,
                    const std::array<double, cfFieldCount>& Numbers, double ReceiverBandwidthHz,
                    bool KeepSavedLocations);

// The location dialog's save: Record put behind the saved locations of the file FileName,
// whose bytes, as just read, are Bytes. A file without the locations heading gets it first,
// after line 28 at the earliest, so that the parameter section reads as before and the record
// is read as a saved location (a heading among lines 1 to 28 is none). Raises as
// SaveConfigFile, the file left as it was; "the new location would never be read" where its
// reading stops early.
void AddSavedLocation(const String& FileName, String Bytes, const TLocationRecord& Record);

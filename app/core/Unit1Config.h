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
// The first line, trailing blank included; a file that starts otherwise is refused.
inline constexpr const char* ConfigHeader = "KESTAL DEFAULTS 7 : ";
inline constexpr const char* LocationsHeading = "KESTAL LOCATIONS :";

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

// Reads FileName. Missing: the file cannot be opened. WrongHeader: its first line differs
// from ConfigHeader (exactly, case included). Read: Config holds the parameter section.
// CR LF line ends read as LF. The reading stops after line 29: the saved locations are not
// read. A position line (3 to 7, 9 to 11) that is not a finite number
// raises EConvertError naming the file and the line ("KestalDB.txt, line 3: '1e400' is too
// large a number"); a file that exists but cannot be read raises as ReadUserFile does.
TConfigReadResult ReadConfigFile(const String& FileName, TKestalConfig& Config);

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
// The saved locations after the heading "KESTAL LOCATIONS :" of FileName, as
// ReadSavedLocations reads them, the problems naming the file's lines. The file is read line
// by line and the lines of one record at a time are kept, so the reading costs what it finds,
// whatever the file holds besides. Missing: no file; NoHeading: no locations heading, so no
// saved location at all. Raises as ReadUserFileLines.
TSavedLocationsRead ReadSavedLocationFile(const String& FileName, TSavedLocations& Saved);
// The saved-location lines after the heading, every one of them, unchanged, as one text, each
// ended by LF (none when the file or the heading is missing): what a save writes after
// ConfigSectionText, at the cost of the file's size. StopLine, when given, gets the line of a
// byte 26 where the reading stopped before the file's end (ReadUserFileLines), 0 when it read
// the whole file: a save that keeps the saved locations refuses then.
String ReadSavedLocationText(const String& FileName, Int64* StopLine = nullptr);

// The file up to its saved locations: the parameter section and the heading, each line ended
// by LF. The field texts are written as numbers (Numbers, in TConfigField order, already
// converted by the caller so that a field that does not convert stops the save before
// anything is written); line 28 is always 0. Control characters in the texts of lines 2, 8,
// 12, 13 and 14 (a line break would move every line after it) are written as blanks.
String ConfigSectionText(const TKestalConfig& Config,
                         const std::array<double, cfFieldCount>& Numbers,
                         double ReceiverBandwidthHz);
// The whole file: ConfigSectionText, then Locations, each line ended by LF.
String ComposeConfigText(const TKestalConfig& Config,
                         const std::array<double, cfFieldCount>& Numbers,
                         double ReceiverBandwidthHz, const std::vector<String>& Locations);

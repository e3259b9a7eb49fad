#pragma once
// The configuration file KestalDB.txt as plain data: reading the parameter section, and
// writing it anew while keeping the saved locations that follow it.
//
// The main window takes the location as it stands and puts the field texts into its input
// fields; keeping the file format here lets it be tested without a window.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "LocationRecord.h"
#include "ReceiverFigures.h"
#include "System.h"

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

// The bounds of every file the program reads, all through ReadUserFileBlocks: its
// configuration, the catalogue, the noise database, the flux list, the planners' horizon and
// notes files, and the transfer files of the update checks. The largest genuine ones are far
// below them: the catalogue of 5000 pulsars is under 1 MB with lines of about 100 bytes, a
// catalogue reply is capped at 32 MB, and the lines the program and the servers write are
// short (a comment the user types into the noise database is the longest, and is one line).
// A file beyond them is refused at once (a larger plain file before a byte is read, a longer
// line as soon as it has been read), with the file named, and the line.
inline constexpr Int64 MaxReadFileBytes = Int64{64} << 20;
inline constexpr size_t MaxReadLineBytes = size_t{16} << 20;

// Reads a file the user keeps block by block, handing each block to Consume until it returns
// false or the file ends. False when the file does not exist; any other failure raises as
// ReadUserFile does, and so does a file beyond the bounds above: "Cannot read ATNF.csv: it is
// larger than any file the program reads (more than 64 MB)", "Cannot read KestalDB.txt, line
// 3: it is longer than any line the program reads (more than 16 MB)".
bool ReadUserFileBlocks(const String& FileName,
                        const std::function<bool(std::string_view)>& Consume);

// The lines of a file the user keeps, one by one as SplitTextLines would give them, handed to
// Consume until it returns false or the file ends; the reading stops there. Only the line
// being handed over is kept, so a file costs the memory of its longest line. False when the
// file does not exist; any other failure raises as ReadUserFileBlocks does.
bool ReadUserFileLines(const String& FileName,
                       const std::function<bool(std::string_view Line)>& Consume);

// Whether the next reading takes Text as a file's whole content: Fits; TooLarge, more than
// MaxReadFileBytes; LineTooLong, a line longer than MaxReadLineBytes (its carriage returns
// counted, as the reader counts them). Every writer of a file the program reads checks what it
// writes with it, so that no file it writes is refused by the next reading.
enum class TUserFileFit { Fits, TooLarge, LineTooLong };
TUserFileFit UserFileFit(std::string_view Text);
// Raises EInOutError naming the file unless Text fits: "Cannot write KestalDB.txt: it would be
// larger than any file the program reads (more than 64 MB)", "Cannot write KestalDB.txt: a
// line of it would be longer than any line the program reads (more than 16 MB)".
void CheckUserFileText(const String& FileName, std::string_view Text);

// What an append to a file the user keeps did.
enum class TAppendOutcome {
  Appended,
  TooLarge,     // nothing written: the file would be larger than MaxReadFileBytes
  LineTooLong,  // nothing written: a line would be longer than MaxReadLineBytes
  NotWritten,   // the write failed (errno tells why); the file was cut back to its old size
  MayBeCut,     // the write failed, and so did the cut back: the file may end with a part of Lines
};
// Puts Lines (whole lines, each ended) behind the old bytes of the file open as Fd (for reading
// and appending); the old bytes stay as they are, and of them only the last byte is read, and
// the last line when it lacks its line end. Such a line first gets LineEnd (which ends with a
// line feed), or a line feed alone where a carriage return would make it longer than any line
// the program reads, so that Lines start on a line of their own. Refuses (TooLarge, LineTooLong)
// what the next reading would refuse. The bytes are written whole and synced to the disk; a write
// that fails is cut back to the old size. Refused, when given, is asked just before the bytes are
// written: true makes the write fail as if the system had refused it (EIO), for tests. Fd stays
// open.
TAppendOutcome AppendUserFileLines(int Fd, const String& Lines, const char* LineEnd,
                                   const std::function<bool()>& Refused = {});
// The same for the file FileName, created when missing.
TAppendOutcome AppendUserFileLines(const String& FileName, const String& Lines,
                                   const char* LineEnd);

// The whole content of a file the user keeps. False when it does not exist; any other failure
// raises EInOutError saying which file and why, in the user's terms ("Cannot read
// KestalDB.txt: it is a folder, not a file").
bool ReadUserFile(const String& FileName, String& Bytes);
// The same for callers that go on without the file: false when it is missing (Why empty) or
// cannot be used (Why the reason ReadUserFile would raise).
bool ReadUserFile(const String& FileName, String& Bytes, String& Why);

// Code of line 14: "D"/"O" for the antenna, "P"/"E" for the mode.
String ModeCodeOf(bool DishAntenna, bool PulsarMode);
// The reader's interpretation of a stored code.
bool ModeCodeIsDish(const String& Code);        // "D", "DP", "DE"
bool ModeCodeIsPulsarMode(const String& Code);  // "D", "DP", "O", "OP"

// A number as the configuration writes it: the shortest text that reads back as the same
// value (RoundTripFloatText: "1420.4058", "123456.7", "1e+300", "-0"), "." as decimal
// separator, at most 24 characters; files written with fewer digits read as before. A value
// that is not finite raises EConvertError: the reader would refuse it and the program would
// not start.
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
// ConfigSectionText, at the cost of the file's size.
String ReadSavedLocationText(const String& FileName);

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

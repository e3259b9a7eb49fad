#pragma once
// The files the user keeps and the program reads back: its configuration, the catalogue, the
// noise database, the flux list, the planners' horizon and notes files, and the transfer files
// of the update checks. The program reads them through this unit, and writes them through it
// or under its rules.
//
// What it promises:
//   - One bounded reader. A file is read block by block (ReadUserFileBlocks); a file larger
//     than MaxReadFileBytes or with a line longer than MaxReadLineBytes is refused at once,
//     naming the file and the line, so no file costs more than a small multiple of its size.
//     The line readers end a line at LF, CR LF or a CR alone, and a byte 26 ends the text, as
//     every line reader of the program does (TTextLines); they take the text in every form an
//     editor saves it (a byte-order mark, UTF-16: TUserTextForm), and headings however an editor
//     left their white space and case (IsHeadingLine).
//   - No writer writes what the next reading refuses: UserFileFit and CheckUserFileText tell
//     whether a text stays within the bounds, and AppendUserFileLines refuses lines that would
//     pass them.
//   - An append leaves the old bytes as they were: the lines go behind them, on a line of their
//     own, synced to the disk; a write that fails is cut back to the old size. A whole new
//     content is written beside the file and renamed over it (ReplaceUserFile), so a failure
//     leaves the old file whole.
//   - After any write, a reading of the file gives what it gave before plus the change, or the
//     write is refused with the reason and the file (its bytes, its permissions, its link)
//     stays as it was. A writer that keeps lines it does not change keeps their bytes as they
//     stand (ReadUserFileLineBytes), each with its own line end (LF, CR LF or CR): a kept last
//     line without a line end gains none.
//   - No writer writes fewer lines than it read without telling. Where the reading of a file
//     stops before its end (at a byte 26 with bytes behind it), a rewrite made of what was read
//     would lose what follows and lines put behind it would never be read: every writer that
//     rewrites a file from its reading, or appends to it, refuses then, naming the line, and
//     leaves the file as it was (ReadingStopLine, RefuseWriteWhereReadingStops). A byte 26
//     that is the file's last byte is a DOS end-of-file mark and hides nothing: the writers
//     take such a file, and the lines they add go before the mark's place.
//   - A whole new content replaces the file through one routine (ReplaceUserFile over
//     WriteFileReplacing): it follows symbolic links, keeps the file's permissions, and
//     refuses a file its owner made read-only, as an append does.
//   - Every failure names the file and the reason, in the user's terms; a failed write carries
//     the system's reason, worded by one routine for every writer (CannotWriteText).

#include <functional>
#include <string_view>

#include "System.h"
#include "TextFile.h"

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

// ---- the text of a file the user keeps ----
// Editors leave text in more forms than one: UTF-8 (or 8-bit text) with or without a UTF-8
// byte-order mark before it, and UTF-16 or UTF-32 behind their marks. Every reader of a file the
// user keeps takes its text the same way: the lines of UTF-16 are read as their characters
// (written as UTF-8), a byte-order mark is no part of the first line, and UTF-32, which no
// editor leaves unasked, is refused by name. No writer writes a file in another form than it
// has: one saved as UTF-16 is refused by name (RefuseWriteOfWideText) and left as it is.
enum class TUserTextForm { Plain, Utf8Marked, Utf16LE, Utf16BE, Utf32 };
// The form a file's first bytes (at least four, or all it has) tell.
TUserTextForm UserTextFormOf(std::string_view FirstBytes);
// The first line of a text without the UTF-8 byte-order mark before it, if any.
std::string_view WithoutByteOrderMark(std::string_view FirstLine);
// "it is saved as UTF-16" (or UTF-32), how every refusal names a file of two- or four-byte
// characters; empty for the other forms.
String WideTextText(TUserTextForm Form);
// Raises EInOutError "Cannot write Kestal_captured.txt: it is saved as UTF-16, which the
// program reads but does not write" Loss ". Please save it as UTF-8 first." when FirstBytes
// (the first bytes of the file, or all of them) start with a UTF-16 or UTF-32 mark. Every
// writer asks it before it writes: a UTF-8 line put into UTF-16 text would be read by no one.
void RefuseWriteOfWideText(const String& FileName, std::string_view FirstBytes,
                           const String& Loss = String());
// The same for the file FileName, its first bytes read (nothing when it is missing).
void RefuseWriteOfWideTextFile(const String& FileName, const String& Loss = String());

// Whether Line is the heading Heading as an editor or a hand may leave it: white space (blanks,
// tabs, any Unicode space, a byte-order mark) anywhere in it and the case of its letters do not
// count ("kestal locations:\t" is "KESTAL LOCATIONS :").
bool IsHeadingLine(std::string_view Line, std::string_view Heading);

// The lines of a file the user keeps, one by one as SplitTextLines would give them, handed to
// Consume until it returns false or the file ends; the reading stops there, or at a byte 26
// (what comes before it on its line is a last line). The text is taken as above: the first
// line without its byte-order mark, UTF-16 as its characters, UTF-32 refused ("Cannot read
// x.txt: it is saved as UTF-32, which the program does not read. Please save it as UTF-8
// first."). Only the line being handed over is kept, so a file costs the memory of its longest
// line. StopLine, when given, gets the line that holds the byte 26 the reading stopped at when
// bytes follow it, 0 when it stopped anywhere else or at a last byte 26 (which hides nothing).
// False when the file does not exist; any other failure raises as ReadUserFileBlocks does.
bool ReadUserFileLines(const String& FileName,
                       const std::function<bool(std::string_view Line)>& Consume,
                       Int64* StopLine = nullptr);
// The same, each line handed over also as its bytes stand (Raw: the first line's byte-order
// mark and the line end included, LF, CR LF or CR as it stands; a last line without a line end
// has none), for a writer that keeps the lines it does not change byte for byte. (The
// lines of UTF-16 text come as UTF-8; a writer refuses such a file before it writes.)
bool ReadUserFileLineBytes(
    const String& FileName,
    const std::function<bool(std::string_view Line, std::string_view Raw)>& Consume,
    Int64* StopLine = nullptr);

// The lines of a text the caller holds whole (the part a reading takes, ReadableTextLength),
// as ReadUserFileLines takes the lines of a file: the first one without its byte-order mark
// (RawLine and LineBytes keep it, as TTextLines gives them).
class TUserTextLines {
public:
  explicit TUserTextLines(std::string_view Text) : FWalk(Text) {}
  bool Next();
  std::string_view Line() const { return FLine; }
  std::string_view RawLine() const { return FWalk.RawLine(); }
  std::string_view LineEnd() const { return FWalk.LineEnd(); }
  std::string_view LineBytes() const { return FWalk.LineBytes(); }
  bool HasLineEnd() const { return FWalk.HasLineEnd(); }

private:
  TTextLines FWalk;
  std::string_view FLine;
  bool FFirst = true;
};

// The line (1-based) that holds the first byte 26 (Ctrl-Z) of Bytes, where every line reader
// of the program stops, when bytes follow it; 0 when they hold none, or only as their last
// byte (a DOS end-of-file mark), so that a reading takes all they hold.
Int64 ReadingStopLine(std::string_view Bytes);
// The same for the file FileName, read block by block without keeping its lines; 0 when it is
// missing. Raises as ReadUserFileBlocks does.
Int64 ReadingStopLineOfFile(const String& FileName);
// Why a writer leaves a file alone whose reading stops at the byte 26 in line StopLine: "its
// reading stops at a Ctrl-Z character (byte 26) in line 23, so " Loss ". Please repair the file
// first."
String ReadingStopsText(Int64 StopLine, const String& Loss);
// Raises EInOutError "Cannot write " FileName ": " and ReadingStopsText, unless StopLine is 0.
// Every writer that rewrites a file from what its reading took, or puts lines behind it, calls
// it before it writes anything, Loss saying what the write would lose ("the saved locations
// from there on would be lost", "the note would never be read").
void RefuseWriteWhereReadingStops(const String& FileName, Int64 StopLine, const String& Loss);

// The size of the file when it is a plain file the reader takes, else 0: room to make for its
// content at once.
size_t RoomForUserFile(const String& FileName);

// Whether the next reading takes Text as a file's whole content: Fits; TooLarge, more than
// MaxReadFileBytes; LineTooLong, a line longer than MaxReadLineBytes (without its line end, as
// the reader counts it). Every writer of a file the program reads checks what it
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
// and appending); the old bytes stay as they are, and of them only the last byte is read. A
// last byte 26, a DOS end-of-file mark, makes way for Lines (a caller first refuses a file with
// a byte 26 that hides bytes behind it). A last line without its line end first gets LineEnd,
// so that Lines start on a line of their own; one ended by a CR alone keeps it, a CR put before
// Lines that start with an empty line keeping the two line ends apart. Refuses (TooLarge,
// LineTooLong) what the next reading would refuse. The bytes are written whole and synced to the
// disk; a write that fails is cut back to the old bytes. Refused, when given, is asked just before
// the bytes are written: true makes the write fail as if the system had refused it (EIO), for
// tests. Fd stays open.
TAppendOutcome AppendUserFileLines(int Fd, const String& Lines, const char* LineEnd,
                                   const std::function<bool()>& Refused = {});
// Opens FileName to append to it (O_RDWR | O_APPEND), its symbolic links followed only as the
// kernel follows them for this user (FollowSymbolicLinks: another user's link in a sticky
// folder everyone may write gives EACCES). With Create a missing file is made with 0666 less
// the umask, as every writer makes a file, so that a folder's default ACL decides who may
// write it. -1 with errno set where it cannot be opened.
int OpenUserFileToAppend(const String& FileName, bool Create);
// The same for the file FileName, opened by OpenUserFileToAppend (created when missing).
TAppendOutcome AppendUserFileLines(const String& FileName, const String& Lines,
                                   const char* LineEnd);

// The whole content of a file the user keeps. False when it does not exist; any other failure
// raises EInOutError saying which file and why, in the user's terms ("Cannot read
// KestalDB.txt: it is a folder, not a file").
bool ReadUserFile(const String& FileName, String& Bytes);
// The same for callers that go on without the file: false when it is missing (Why empty) or
// cannot be used (Why the reason ReadUserFile would raise).
bool ReadUserFile(const String& FileName, String& Bytes, String& Why);

// The system's reason for a failed file operation, from its error number (errno): "No space
// left on device", "File too large", "Permission denied"; "its symbolic links form a loop" for
// a loop of links (ELOOP); "the system gave no reason" for 0.
String SystemReasonText(int Error);
// Why a write of FileName failed with Error: what refused it where that was the file or its
// folder (LastWriteFailureText, "Permission denied (the file is read-only)"), else the
// system's reason (SystemReasonText).
String WriteFailureText(const String& FileName, int Error);
// A failed write as every writer words it: "Cannot write KestalDB.txt: No space left on
// device".
String CannotWriteText(const String& FileName, int Error);
// Writes Bytes as the whole new content of FileName, beside it first and renamed over it
// (WriteFileReplacing), so that a failure leaves the file as it was. Empty when written, else
// "Cannot write " FileName ": " and the system's reason with what refused
// (LastWriteFailureText).
String ReplaceUserFile(const String& FileName, const String& Bytes);

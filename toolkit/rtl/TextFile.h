#pragma once
// The run-time's text-file variable and untyped (block) files.
//
// Reading rules, shared by every line reader of the toolkit (TTextFile, TStrings, SplitTextLines,
// TTextLines), so that a text reads as the editor that saved it showed it:
//   - a line ends at LF, at CR LF (one line end) or at a CR alone (older Macintosh editors);
//     CR CR LF is thus a CR alone and a CR LF: an empty line between;
//   - byte 26 (Ctrl-Z) ends the file;
//   - text after the last line end is a last line.
// So a file written with CR LF or CR line ends reads exactly as one written with LF, and a line
// never holds a CR or LF.
// Writing uses CR LF line ends unless LineBreak is changed.
// Every failure raises EInOutError with the file name in the message.

#include <cstdio>
#include <string_view>
#include <vector>

#include "System.h"

// How many of the bytes the line readers take: up to the first byte 26, or all of them.
size_t ReadableTextLength(const String& Bytes);
// Splits bytes into lines by the reading rules above.
std::vector<String> SplitTextLines(const String& Bytes);

// The line ends of Text by the reading rules, for a text taken in pieces: AfterCR tells that
// the piece before ended with a CR (a LF that starts Text then belongs to its line end and is
// not counted again), and is set for the piece after.
size_t CountLineEnds(std::string_view Text, bool& AfterCR);
// The length of Text's part that ends with its last line end which the bytes after Text cannot
// change: a CR at its very end may be the start of a CR LF, so the line it ends is left out.
// 0 when Text holds no such line end.
size_t WholeLinesLength(std::string_view Text);

// The lines of a text one at a time, by the reading rules above, without copying the text.
// Text is what the reader takes: pass ReadableTextLength's part for the byte-26 rule.
class TTextLines {
public:
  explicit TTextLines(std::string_view Text) : FText(Text) {}
  // Moves to the next line; false when the text has no more.
  bool Next();
  std::string_view Line() const { return FLine; }  // without its line end
  // The line end as it stands: "\n", "\r\n", "\r", or "" for a last line without one.
  std::string_view LineEnd() const { return FLineEnd; }
  bool HasLineEnd() const { return !FLineEnd.empty(); }
  // The line with its line end, byte for byte as the text holds it.
  std::string_view LineBytes() const {
    return std::string_view(FLine.data(), FLine.size() + FLineEnd.size());
  }
  // The line's bytes up to its line feed: the line and the CR of a CR LF or of a CR alone.
  // Adding a LF where HasLineEnd gives the bytes back except for a line ended by a CR alone,
  // which LineBytes keeps as it stands.
  std::string_view RawLine() const {
    return std::string_view(FLine.data(),
                            FLine.size() + (FLineEnd.empty() || FLineEnd[0] != '\r' ? 0 : 1));
  }

private:
  std::string_view FText;
  std::string_view FLine;
  std::string_view FLineEnd;
  size_t FNext = 0;
  size_t FNextCR = 0;  // where the next CR and LF lie from FNext on (npos: none); found once
  size_t FNextLF = 0;
  bool FFound = false;  // whether the two above are known
};

class TTextFile {
public:
  TTextFile() = default;
  explicit TTextFile(const String& FileName) { AssignFile(FileName); }
  ~TTextFile();  // closes (flushing written text; errors there are lost: call CloseFile)
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  void AssignFile(const String& FileName);  // closes an open file first
  const String& FileName() const { return FName; }
  void Reset();      // open for reading at the start (again, if already open)
  void Rewrite();    // create or empty, for writing
  // For writing into the open file Fd (a copy of it is taken: Fd stays the caller's), from
  // its position on; the name stays the one assigned, for messages. CloseFile flushes.
  void RewriteOpen(int Fd);
  // Open for writing at the end; fails when the file is missing. A write, flush or close that
  // fails cuts the file back to the length it had here and closes it, so that a failed append
  // leaves nothing of itself (a write past a file-size limit, a full disk).
  void Append();
  void CloseFile();  // no effect when not open
  bool IsOpen() const { return FFile != nullptr; }

  // ---- reading ----
  // The rest of the current line (without its line end), then moves past the line end (a LF,
  // a CR LF or a CR alone). At the end of the file gives "".
  void ReadLn(String& Line);
  String ReadLine();
  void ReadLn();  // skips the rest of the line
  // The rest of the current line without moving past its line end.
  void Read(String& Text);
  // One byte as it is (CR and LF are returned too); at the end of the file, byte 26.
  char ReadChar();
  // Blanks, tabs and line ends are skipped; the token runs to the next byte <= ' ';
  // an optional sign, "$" for hexadecimal. At the end of the file: 0. A token that is not an
  // integer raises EInOutError (code 106) after it has been consumed.
  Integer ReadInteger();
  // As ReadInteger for a real with "." as decimal separator and an optional exponent.
  // A token that does not convert is consumed and raises EInOutError (code 106), so a caller
  // that catches it goes on with the next token.
  Extended ReadReal();
  // As ReadReal, false instead of the exception (the token is consumed as well).
  bool TryReadReal(Extended& Value);
  // As TryReadReal for a caller that keeps a double: the token read to the nearest double
  // (never through the extended value rounded again); beyond the double range +-infinity.
  bool TryReadDouble(double& Value);
  // End of file: no byte left (or byte 26 next).
  bool Eof();
  // At a line end (CR or LF next) or the end of the file.
  bool Eoln();
  // Skips blanks, tabs and line ends, then tells Eof / Eoln.
  bool SeekEof();
  bool SeekEoln();

  // ---- writing ----
  void Write(const String& S);
  void Write(char C);
  void WriteLn(const String& S);
  void WriteLn();
  String LineBreak = "\r\n";
  void Flush();

  // Byte position and size of the file (opened for reading).
  Int64 FilePos();
  Int64 FileSize();

private:
  enum class Mode { Closed, Input, Output };
  [[noreturn]] void Fail(const String& What, int Code = 0);
  [[noreturn]] void FailWriting();  // a write failed (errno): closes, an append cut back
  void NeedInput();
  void NeedOutput();
  int Peek();  // next byte or -1 at the end (byte 26 counts as the end)
  int Next();
  String ReadToken();
  String FName;
  std::FILE* FFile = nullptr;
  Mode FMode = Mode::Closed;
  long FAppendedFrom = -1;  // the length an append found, while appending
};

// An untyped file of fixed-size records (1 byte by default; 4096 for block files).
class TBinaryFile {
public:
  TBinaryFile() = default;
  explicit TBinaryFile(const String& FileName) { AssignFile(FileName); }
  ~TBinaryFile();
  TBinaryFile(const TBinaryFile&) = delete;
  TBinaryFile& operator=(const TBinaryFile&) = delete;

  void AssignFile(const String& FileName);
  // Opens an existing file: ReadOnly for reading only, else for reading and writing.
  void Reset(int RecSize = 1, bool ReadOnly = true);
  void Rewrite(int RecSize = 1);  // create or empty, for reading and writing
  void CloseFile();
  bool IsOpen() const { return FFile != nullptr; }

  // Reads up to Count records; returns the number of whole records read (short at the end).
  Int64 BlockRead(void* Buffer, Int64 Count);
  // Writes Count records; EInOutError when not all were written.
  void BlockWrite(const void* Buffer, Int64 Count);
  void Seek(Int64 RecNo);  // record number from 0
  Int64 FilePos();         // in records
  Int64 FileSize();        // in whole records
  bool Eof();
  void Truncate();  // cuts the file at the position

private:
  [[noreturn]] void Fail(const String& What);
  void NeedOpen();
  String FName;
  std::FILE* FFile = nullptr;
  int FRecSize = 1;
};

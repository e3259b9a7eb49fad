// Text files and untyped files of the run-time.

#include "TextFile.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SysUtils.h"

// A line ends at its first CR or LF (a LF after that CR is part of its line end). Lines are
// found with memchr, the next CR and LF each looked for once.
size_t ReadableTextLength(const String& Bytes) {
  // Returns the offset of the first byte 26, or the full size when there is none; "ab" followed by
  // byte 26 and more text gives 2.
  const void* ctrlZ = std::memchr(Bytes.data(), 26, Bytes.size());
  return ctrlZ != nullptr ? static_cast<size_t>(static_cast<const char*>(ctrlZ) - Bytes.data())
                          : Bytes.size();
}

namespace {

// Where byte C next lies in Text from From on; npos when nowhere.
size_t FindByte(std::string_view Text, char C, size_t From) {
  // Guards From at or past the end, so memchr is never called with a wrapped-around length.
  if (From >= Text.size()) return std::string_view::npos;
  const void* at = std::memchr(Text.data() + From, C, Text.size() - From);
  return at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - Text.data())
                       : std::string_view::npos;
}

}  // namespace

// FNextCR and FNextLF cache the next CR and LF, so each byte is searched for only once. For
// "a\r\nb\nc", the first call finds CR at 1 and LF at 2 and takes the CR LF, so FNext becomes 3.
// The second call rescans both because they lie before 3, finding no CR and a LF at 4. The third
// call finds no CR or LF, so it returns "c" without a line end.
bool TTextLines::Next() {
  if (FNext >= FText.size()) return false;
  const size_t begin = FNext;
  constexpr size_t none = std::string_view::npos;
  // A cached position at or after begin is still the next one. npos stays npos, since no later
  // byte of that kind exists.
  if (!FFound || (FNextCR != none && FNextCR < begin)) FNextCR = FindByte(FText, '\r', begin);
  if (!FFound || (FNextLF != none && FNextLF < begin)) FNextLF = FindByte(FText, '\n', begin);
  FFound = true;
  const size_t stop = std::min(FNextCR, FNextLF);
  if (stop == none) {
    FLine = FText.substr(begin);
    FLineEnd = std::string_view();
    FNext = FText.size();
    return true;
  }
  // A CR followed by a LF is a two-byte line end; a CR alone or a LF is one byte. The bounds check
  // keeps a CR at the very end from reading past the text.
  const size_t endLength =
      FText[stop] == '\r' && stop + 1 < FText.size() && FText[stop + 1] == '\n' ? 2 : 1;
  FLine = FText.substr(begin, stop - begin);
  FLineEnd = FText.substr(stop, endLength);
  FNext = stop + endLength;
  return true;
}

// For the pieces "a\r" and "\nb", the first call counts the lone-looking CR (1) and sets AfterCR.
// The second counts its LF (1), then subtracts it because it completes that CR LF, so the total is
// 1. An empty piece returns early and leaves AfterCR as it was.
size_t CountLineEnds(std::string_view Text, bool& AfterCR) {
  if (Text.empty()) return 0;
  // Every LF, and every CR but one before a LF; a LF after the CR that ended the piece before
  // was counted with it.
  size_t ends = static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n'));
  for (size_t at = FindByte(Text, '\r', 0); at != std::string_view::npos;
       at = FindByte(Text, '\r', at + 1))
    if (at + 1 >= Text.size() || Text[at + 1] != '\n') ++ends;
  if (AfterCR && Text.front() == '\n') --ends;
  AfterCR = Text.back() == '\r';
  return ends;
}

// "a\nb\r" gives 2, "a\r\n" gives 3, and "a\r" gives 0.
size_t WholeLinesLength(std::string_view Text) {
  // A CR at the end ends its line, but a LF after it would belong to it.
  if (!Text.empty() && Text.back() == '\r') Text.remove_suffix(1);
  const size_t last = Text.find_last_of("\r\n");
  return last == std::string_view::npos ? 0 : last + 1;
}

// A final line end adds no empty line, because Next stops once FNext reaches the end; empty input
// gives no lines.
std::vector<String> SplitTextLines(const String& Bytes) {
  std::vector<String> lines;
  TTextLines walk(std::string_view(Bytes.data(), ReadableTextLength(Bytes)));
  while (walk.Next()) lines.emplace_back(walk.Line());
  return lines;
}

// ---- TTextFile -------------------------------------------------------------------------------
namespace {
// Size of the stdio buffer each opened text file is given.
constexpr size_t kBufSize = 1 << 16;
}

TTextFile::~TTextFile() {
  // Closes without checking for errors, so a failed flush of written text goes unreported here.
  if (FFile != nullptr) std::fclose(FFile);
}

void TTextFile::Fail(const String& What, int Code) {
  // Saves errno before the message strings are built, since building them may change it. A nonzero
  // Code is reported without strerror text; otherwise the saved errno is both the text and the
  // code.
  int err = errno;
  String msg = What + " \"" + FName + "\"";
  if (Code == 0 && err != 0) msg += ": " + String(std::strerror(err));
  throw EInOutError(msg, Code != 0 ? Code : err);
}

void TTextFile::AssignFile(const String& FileName) {
  CloseFile();
  FName = FileName;
}

void TTextFile::Reset() {
  // Closes directly rather than through CloseFile, so no flush error is raised here.
  if (FFile != nullptr) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  FMode = Mode::Closed;
  // Clears errno so that Fail never reports a value left over from an earlier call.
  errno = 0;
  FFile = std::fopen(FName.c_str(), "rb");
  if (FFile == nullptr) Fail("Cannot open file");
  struct stat st;
  // fopen for reading can succeed on a directory, so the directory is rejected here with EISDIR.
  // If fstat itself fails, the open goes ahead.
  if (::fstat(fileno(FFile), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(FFile);
    FFile = nullptr;
    errno = EISDIR;
    Fail("Cannot open file");
  }
  std::setvbuf(FFile, nullptr, _IOFBF, kBufSize);
  FMode = Mode::Input;
}

void TTextFile::Rewrite() {
  CloseFile();
  errno = 0;
  FFile = std::fopen(FName.c_str(), "wb");
  if (FFile == nullptr) Fail("Cannot create file");
  std::setvbuf(FFile, nullptr, _IOFBF, kBufSize);
  FMode = Mode::Output;
}

void TTextFile::RewriteOpen(int Fd) {
  CloseFile();
  errno = 0;
  // Works on a duplicate, so the later fclose closes only the copy and the caller's Fd stays open;
  // the duplicate is also close-on-exec. If fcntl fails, FFile stays null and its errno is
  // reported.
  const int own = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  if (own >= 0) FFile = ::fdopen(own, "wb");
  if (FFile == nullptr) {
    // Saves errno across close so that the failure of fdopen is the one reported.
    const int why = errno;
    if (own >= 0) ::close(own);
    errno = why;
    Fail("Cannot create file");
  }
  std::setvbuf(FFile, nullptr, _IOFBF, kBufSize);
  FMode = Mode::Output;
}

void TTextFile::Append() {
  CloseFile();
  errno = 0;
  // "r+" fails on a missing file, which is what Append must do.
  FFile = std::fopen(FName.c_str(), "r+b");
  if (FFile == nullptr) Fail("Cannot open file for appending");
  if (std::fseek(FFile, 0, SEEK_END) != 0) {
    std::fclose(FFile);
    FFile = nullptr;
    Fail("Cannot open file for appending");
  }
  // The length before any appended byte; FailWriting truncates back to it.
  FAppendedFrom = std::ftell(FFile);
  std::setvbuf(FFile, nullptr, _IOFBF, kBufSize);
  FMode = Mode::Output;
}

void TTextFile::CloseFile() {
  if (FFile == nullptr) return;
  const bool wasOutput = FMode == Mode::Output;
  errno = 0;
  // Flushes while FFile is still open, so FailWriting can still discard the buffer and truncate an
  // append.
  bool bad = wasOutput && (std::fflush(FFile) != 0 || std::ferror(FFile) != 0);
  if (bad) FailWriting();
  std::FILE* f = FFile;
  // FFile is cleared before fclose, so a throw leaves the object closed and the destructor never
  // closes the stream a second time.
  FFile = nullptr;
  FMode = Mode::Closed;
  FAppendedFrom = -1;
  if (std::fclose(f) != 0 && wasOutput) bad = true;
  if (bad) Fail("Cannot write file");
}

void TTextFile::FailWriting() {
  // Saves errno first, since __fpurge, ftruncate and fclose may change it.
  const int why = errno;
  // An append that fails leaves the file as it was: what was written of it goes again, and
  // the bytes still buffered are dropped, never written behind the cut.
  if (FAppendedFrom >= 0) {
    // Discards the bytes still in the buffer so that fclose does not write them after the
    // truncation; ftruncate is retried while interrupted by a signal.
    __fpurge(FFile);
    while (::ftruncate(fileno(FFile), static_cast<off_t>(FAppendedFrom)) != 0 && errno == EINTR) {}
  }
  std::fclose(FFile);
  FFile = nullptr;
  FMode = Mode::Closed;
  FAppendedFrom = -1;
  errno = why;
  Fail("Cannot write file");
}

void TTextFile::NeedInput() {
  if (FMode != Mode::Input) {
    errno = 0;
    // Codes 104 and 105 are passed explicitly, so the message carries no strerror text.
    Fail("File not open for input", 104);
  }
}

void TTextFile::NeedOutput() {
  if (FMode != Mode::Output) {
    errno = 0;
    Fail("File not open for output", 105);
  }
}

int TTextFile::Peek() {
  int c = getc_unlocked(FFile);
  if (c == EOF) {
    if (std::ferror(FFile)) Fail("Cannot read file");
    return -1;
  }
  // The byte is pushed back, so Peek consumes nothing. Byte 26 is reported as -1 but stays in the
  // stream, so every later read also sees the end there.
  ungetc(c, FFile);
  return c == 26 ? -1 : c;
}

int TTextFile::Next() {
  int c = getc_unlocked(FFile);
  if (c == EOF) {
    if (std::ferror(FFile)) Fail("Cannot read file");
    return -1;
  }
  // Byte 26 is put back instead of being consumed, so the file keeps ending there.
  if (c == 26) {
    ungetc(c, FFile);
    return -1;
  }
  return c;
}

void TTextFile::ReadLn(String& Line) {
  NeedInput();
  Line.clear();
  while (true) {
    int c = Next();
    if (c < 0 || c == '\n') break;
    if (c == '\r') {
      // For "ab\r\r\n", the first call returns "ab" and consumes only the first CR, because the
      // byte after it is another CR. The next call returns "" and consumes the CR LF.
      if (Peek() == '\n') Next();
      break;  // CR LF, or a CR alone
    }
    Line += static_cast<char>(c);
  }
}

void TTextFile::Read(String& Text) {
  NeedInput();
  Text.clear();
  while (true) {
    const int c = Peek();
    // Because the line end is left in place, repeated calls return "" until ReadLn moves past it.
    if (c < 0 || c == '\n' || c == '\r') break;  // the line end stays for ReadLn
    Next();
    Text += static_cast<char>(c);
  }
}

String TTextFile::ReadLine() {
  String s;
  ReadLn(s);
  return s;
}

void TTextFile::ReadLn() {
  String dummy;
  ReadLn(dummy);
}

char TTextFile::ReadChar() {
  NeedInput();
  int c = Next();
  // Peek and Next give -1 at the end, and that is turned into byte 26.
  return c < 0 ? static_cast<char>(26) : static_cast<char>(c);
}

String TTextFile::ReadToken() {
  NeedInput();
  int c;
  while ((c = Peek()) >= 0 && c <= ' ') Next();
  String tok;
  while ((c = Peek()) > ' ') tok += static_cast<char>(Next());
  return tok;
}

Integer TTextFile::ReadInteger() {
  String tok = ReadToken();
  if (tok.empty()) return 0;  // end of file
  Integer v;
  // The token has already been consumed, so the exception leaves the reader at the next token.
  if (!TryStrToInt(tok, v)) {
    errno = 0;
    Fail("Invalid numeric input '" + tok + "' in file", 106);
  }
  return v;
}

bool TTextFile::TryReadReal(Extended& Value) {
  String tok = ReadToken();
  // An empty token means the end of the file and reads as 0 without failing.
  if (tok.empty()) {
    Value = 0;
    return true;
  }
  long double v;
  if (!TryStrToFloat(tok, v)) return false;
  Value = v;
  return true;
}

bool TTextFile::TryReadDouble(double& Value) {
  String tok = ReadToken();
  if (tok.empty()) {
    Value = 0;
    return true;
  }
  return TryStrToDouble(tok, Value);
}

Extended TTextFile::ReadReal() {
  Extended v = 0;
  if (!TryReadReal(v)) {
    errno = 0;
    Fail("Invalid numeric input in file", 106);
  }
  return v;
}

bool TTextFile::Eof() {
  // In output mode this returns true without reading; when closed, NeedInput raises code 104.
  if (FMode == Mode::Output) return true;
  NeedInput();
  return Peek() < 0;
}

bool TTextFile::Eoln() {
  NeedInput();
  int c = Peek();
  return c < 0 || c == '\r' || c == '\n';
}

bool TTextFile::SeekEof() {
  NeedInput();
  int c;
  while ((c = Peek()) >= 0 && c <= ' ') Next();
  return c < 0;
}

bool TTextFile::SeekEoln() {
  NeedInput();
  int c;
  while ((c = Peek()) == ' ' || c == '\t') Next();
  return c < 0 || c == '\r' || c == '\n';
}

void TTextFile::Write(const String& S) {
  NeedOutput();
  errno = 0;
  // Empty text skips fwrite. A short write goes to FailWriting, which closes the file and
  // truncates an append.
  if (!S.empty() && std::fwrite(S.data(), 1, S.size(), FFile) != S.size()) FailWriting();
}

void TTextFile::Write(char C) { Write(String(1, C)); }

void TTextFile::WriteLn(const String& S) {
  Write(S);
  Write(LineBreak);
}

void TTextFile::WriteLn() { Write(LineBreak); }

void TTextFile::Flush() {
  NeedOutput();
  errno = 0;
  if (std::fflush(FFile) != 0) FailWriting();
}

Int64 TTextFile::FilePos() {
  if (FFile == nullptr) Fail("File not open", 103);
  return static_cast<Int64>(std::ftell(FFile));
}

Int64 TTextFile::FileSize() {
  if (FFile == nullptr) Fail("File not open", 103);
  // Flushes so that fstat counts the buffered bytes; an error from that flush is ignored.
  if (FMode == Mode::Output) std::fflush(FFile);
  struct stat st;
  if (::fstat(fileno(FFile), &st) != 0) Fail("Cannot read file size of");
  return static_cast<Int64>(st.st_size);
}

// ---- TBinaryFile -----------------------------------------------------------------------------
TBinaryFile::~TBinaryFile() {
  // Closes without checking for errors.
  if (FFile != nullptr) std::fclose(FFile);
}

void TBinaryFile::Fail(const String& What) {
  int err = errno;
  String msg = What + " \"" + FName + "\"";
  if (err != 0) msg += ": " + String(std::strerror(err));
  throw EInOutError(msg, err);
}

void TBinaryFile::AssignFile(const String& FileName) {
  // Closes without CloseFile's error check.
  if (FFile != nullptr) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  FName = FileName;
}

void TBinaryFile::Reset(int RecSize, bool ReadOnly) {
  // Closes any open file and keeps the name. RecSize is clamped to at least 1, so FilePos and
  // FileSize never divide by zero.
  AssignFile(FName);
  FRecSize = RecSize < 1 ? 1 : RecSize;
  errno = 0;
  FFile = std::fopen(FName.c_str(), ReadOnly ? "rb" : "r+b");
  if (FFile == nullptr) Fail("Cannot open file");
}

void TBinaryFile::Rewrite(int RecSize) {
  AssignFile(FName);
  FRecSize = RecSize < 1 ? 1 : RecSize;
  errno = 0;
  FFile = std::fopen(FName.c_str(), "w+b");
  if (FFile == nullptr) Fail("Cannot create file");
}

void TBinaryFile::CloseFile() {
  if (FFile == nullptr) return;
  std::FILE* f = FFile;
  // FFile is cleared first, so a failing close still leaves the object closed.
  FFile = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) Fail("Cannot close file");
}

void TBinaryFile::NeedOpen() {
  if (FFile == nullptr) {
    errno = 0;
    throw EInOutError("File not open \"" + FName + "\"", 103);
  }
}

Int64 TBinaryFile::BlockRead(void* Buffer, Int64 Count) {
  NeedOpen();
  if (Count <= 0) return 0;
  errno = 0;
  // fread counts only whole records: with 4096-byte records, a 10000-byte file and Count 3, it
  // returns 2. ferror tells a read error apart from the end of the file.
  size_t got = std::fread(Buffer, static_cast<size_t>(FRecSize), static_cast<size_t>(Count), FFile);
  if (got < static_cast<size_t>(Count) && std::ferror(FFile)) Fail("Cannot read file");
  return static_cast<Int64>(got);
}

void TBinaryFile::BlockWrite(const void* Buffer, Int64 Count) {
  NeedOpen();
  if (Count <= 0) return;
  errno = 0;
  size_t put =
      std::fwrite(Buffer, static_cast<size_t>(FRecSize), static_cast<size_t>(Count), FFile);
  // Flushing after every block makes a failed write surface here rather than at close.
  if (put != static_cast<size_t>(Count) || std::fflush(FFile) != 0) Fail("Cannot write file");
}

void TBinaryFile::Seek(Int64 RecNo) {
  NeedOpen();
  errno = 0;
  // The byte offset is RecNo times FRecSize, passed to fseek as long.
  if (RecNo < 0 || std::fseek(FFile, static_cast<long>(RecNo * FRecSize), SEEK_SET) != 0)
    Fail("Cannot seek in file");
}

Int64 TBinaryFile::FilePos() {
  NeedOpen();
  // Integer division, so a position inside a record rounds down to that record.
  return static_cast<Int64>(std::ftell(FFile)) / FRecSize;
}

Int64 TBinaryFile::FileSize() {
  NeedOpen();
  // Flushes so that buffered writes are counted; a trailing partial record is not counted, so
  // 10000 bytes in 4096-byte records gives 2.
  std::fflush(FFile);
  struct stat st;
  errno = 0;
  if (::fstat(fileno(FFile), &st) != 0) Fail("Cannot read file size of");
  return static_cast<Int64>(st.st_size) / FRecSize;
}

// Compared in whole records, so a file whose last partial record remains unread already reports
// the end.
bool TBinaryFile::Eof() { return FilePos() >= FileSize(); }

void TBinaryFile::Truncate() {
  NeedOpen();
  // Flushes first so that buffered writes reach the file before it is cut at the current position.
  std::fflush(FFile);
  errno = 0;
  if (::ftruncate(fileno(FFile), std::ftell(FFile)) != 0) Fail("Cannot truncate file");
}

#include "UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DOV_filesys.h"
#include "DOV_utf8.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "WhiteSpace.h"

namespace {

bool WriteAll(int Fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The part of Block that the line readers take: the bytes before its first byte 26, all of
// them when it holds none. LineEnds counts the line ends of the text before Block and gets
// those of the part (AfterCR carries a CR that ended the block before, whose LF may open this
// one); Mark gets the line (1-based) that holds the byte 26, when there is one, and Hides
// whether bytes follow it in Block. A byte 26 that is the file's last byte is a DOS
// end-of-file mark: it hides nothing, so only one with bytes behind it stops a reading short.
std::string_view ReadablePart(std::string_view Block, Int64& LineEnds, bool& AfterCR, Int64& Mark,
                              bool& Hides) {
  const size_t ctrlZ = Block.find('\x1a');
  const std::string_view part = Block.substr(0, ctrlZ);
  LineEnds += static_cast<Int64>(CountLineEnds(part, AfterCR));
  if (ctrlZ != std::string_view::npos) {
    Mark = LineEnds + 1;
    Hides = ctrlZ + 1 < Block.size();
  }
  return part;
}

}  // namespace

bool ReadUserFileBlocks(const String& FileName,
                        const std::function<bool(std::string_view)>& Consume) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw EInOutError("Cannot read " + FileName + ": " + SystemReasonText(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const auto tooLarge = [&FileName] {
    return EInOutError("Cannot read " + FileName +
                       ": it is larger than any file the program reads (more than " +
                       IntToStr(MaxReadFileBytes >> 20) + " MB)");
  };
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode))
      throw EInOutError("Cannot read " + FileName + ": it is a folder, not a file");
    // Refused before a byte is read; a file that grows, or no plain file, is held to the same
    // bound as it is read.
    if (S_ISREG(st.st_mode) && st.st_size > MaxReadFileBytes) throw tooLarge();
  }
  std::vector<char> block(1 << 16);
  Int64 total = 0;
  Int64 line = 1;
  size_t lineLength = 0;  // bytes of the current line so far
  bool afterCR = false;   // the block before ended with a CR, whose LF may open this one
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EInOutError("Cannot read " + FileName + ": " + SystemReasonText(errno));
    if (n == 0) break;
    total += n;
    if (total > MaxReadFileBytes) throw tooLarge();
    const std::string_view bytes(block.data(), static_cast<size_t>(n));
    // Lines as the line readers take them (TTextLines), counted without their line ends.
    std::string_view rest = bytes;
    if (afterCR && rest.front() == '\n') rest.remove_prefix(1);
    for (TTextLines walk(rest); walk.Next();) {
      lineLength += walk.Line().size();
      if (lineLength > MaxReadLineBytes)
        throw EInOutError("Cannot read " + FileName + ", line " + IntToStr(line) +
                          ": it is longer than any line the program reads (more than " +
                          IntToStr(static_cast<Int64>(MaxReadLineBytes >> 20)) + " MB)");
      if (walk.HasLineEnd()) {
        ++line;
        lineLength = 0;
      }
    }
    afterCR = bytes.back() == '\r';
    if (!Consume(bytes)) break;
  }
  return true;
}

TUserFileFit UserFileFit(std::string_view Text) {
  if (static_cast<Int64>(Text.size()) > MaxReadFileBytes) return TUserFileFit::TooLarge;
  // The reader counts the bytes of each line without its line end.
  for (TTextLines walk(Text); walk.Next();)
    if (walk.Line().size() > MaxReadLineBytes) return TUserFileFit::LineTooLong;
  return TUserFileFit::Fits;
}

void CheckUserFileText(const String& FileName, std::string_view Text) {
  switch (UserFileFit(Text)) {
    case TUserFileFit::Fits: return;
    case TUserFileFit::TooLarge:
      throw EInOutError("Cannot write " + FileName +
                        ": it would be larger than any file the program reads (more than " +
                        IntToStr(MaxReadFileBytes >> 20) + " MB)");
    case TUserFileFit::LineTooLong:
      throw EInOutError("Cannot write " + FileName +
                        ": a line of it would be longer than any line the program reads (more "
                        "than " +
                        IntToStr(static_cast<Int64>(MaxReadLineBytes >> 20)) + " MB)");
  }
}

TAppendOutcome AppendUserFileLines(int Fd, const String& Lines, const char* LineEnd,
                                   const std::function<bool()>& Refused) {
  switch (UserFileFit(Lines)) {
    case TUserFileFit::Fits: break;
    case TUserFileFit::TooLarge: return TAppendOutcome::TooLarge;
    case TUserFileFit::LineTooLong: return TAppendOutcome::LineTooLong;
  }
  struct stat st {};
  if (::fstat(Fd, &st) != 0) return TAppendOutcome::NotWritten;
  const auto byteAt = [Fd](off_t At, char& Byte) {
    ssize_t got = 0;
    while ((got = ::pread(Fd, &Byte, 1, At)) < 0 && errno == EINTR) {}
    return got == 1;
  };
  // A last byte 26 is a DOS end-of-file mark: the lines take its place, where a reading
  // reaches them (the callers refuse a byte 26 with bytes behind it).
  off_t keep = st.st_size;
  char last = '\n';
  if (keep > 0 && !byteAt(keep - 1, last)) return TAppendOutcome::NotWritten;
  if (last == '\x1a') {
    --keep;
    last = '\n';
    if (keep > 0 && !byteAt(keep - 1, last)) return TAppendOutcome::NotWritten;
  }
  const bool markTaken = keep < st.st_size;
  // A last line without its line end gets one, so that Lines start on a line of their own; a
  // line ended by a CR alone keeps it, and where Lines start with an empty line (a LF), a CR
  // before that LF keeps the two apart (a CR LF would be one line end).
  String bytes;
  if (keep > 0 && last != '\n' && last != '\r') bytes = LineEnd;
  if (keep > 0 && last == '\r' && !Lines.empty() && Lines.front() == '\n') bytes = "\r";
  bytes += Lines;
  if (keep + static_cast<Int64>(bytes.size()) > MaxReadFileBytes) return TAppendOutcome::TooLarge;
  bool written = false;
  if (Refused && Refused())
    errno = EIO;
  else
    written = (!markTaken || ::ftruncate(Fd, keep) == 0) && WriteAll(Fd, bytes) &&
              ::fsync(Fd) == 0;
  if (!written) {
    const int why = errno;
    // Whatever part of the lines reached the file goes again, and the mark comes back.
    const bool undone = ::ftruncate(Fd, keep) == 0 && (!markTaken || WriteAll(Fd, "\x1a")) &&
                        ::fsync(Fd) == 0;
    errno = why;
    return undone ? TAppendOutcome::NotWritten : TAppendOutcome::MayBeCut;
  }
  return TAppendOutcome::Appended;
}

int OpenUserFileToAppend(const String& FileName, bool Create) {
  // Links are followed as the kernel follows them for this user; the file they lead to is
  // opened as no link, so none put there meanwhile is followed. A new file gets what every
  // writer gives one: 0666 less the umask, or what the folder's default ACL lets its users do.
  String target;
  if (!FollowSymbolicLinks(FileName, target)) return -1;
  return ::open(target.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (Create ? O_CREAT : 0),
                0666);
}

TAppendOutcome AppendUserFileLines(const String& FileName, const String& Lines,
                                   const char* LineEnd) {
  const int fd = OpenUserFileToAppend(FileName, true);
  if (fd < 0) return TAppendOutcome::NotWritten;
  const TAppendOutcome outcome = AppendUserFileLines(fd, Lines, LineEnd);
  const int why = errno;
  // The bytes were synced: a close that fails after that loses none of them.
  ::close(fd);
  errno = why;
  return outcome;
}

bool ReadUserFile(const String& FileName, String& Bytes) {
  String bytes;
  bytes.reserve(RoomForUserFile(FileName));
  if (!ReadUserFileBlocks(FileName, [&bytes](std::string_view Block) {
        bytes.append(Block);
        return true;
      }))
    return false;
  Bytes = std::move(bytes);
  return true;
}

bool ReadUserFile(const String& FileName, String& Bytes, String& Why) {
  Why.clear();
  try {
    return ReadUserFile(FileName, Bytes);
  } catch (const EInOutError& e) {
    Why = e.Message;
    return false;
  }
}

TUserTextForm UserTextFormOf(std::string_view FirstBytes) {
  switch (TextFileTypeOfBytes(FirstBytes)) {
    case tftUTF8: return TUserTextForm::Utf8Marked;
    case tftUnicode_le: return TUserTextForm::Utf16LE;
    case tftUnicode_be: return TUserTextForm::Utf16BE;
    case tftUnicode4_le:
    case tftUnicode4_be: return TUserTextForm::Utf32;
    default: return TUserTextForm::Plain;
  }
}

std::string_view WithoutByteOrderMark(std::string_view FirstLine) {
  constexpr std::string_view Mark = "\xEF\xBB\xBF";
  if (FirstLine.substr(0, Mark.size()) == Mark) FirstLine.remove_prefix(Mark.size());
  return FirstLine;
}

String WideTextText(TUserTextForm Form) {
  switch (Form) {
    case TUserTextForm::Utf16LE:
    case TUserTextForm::Utf16BE: return "it is saved as UTF-16";
    case TUserTextForm::Utf32: return "it is saved as UTF-32";
    default: return String();
  }
}

void RefuseWriteOfWideText(const String& FileName, std::string_view FirstBytes,
                           const String& Loss) {
  const String wide = WideTextText(UserTextFormOf(FirstBytes));
  if (!wide.empty())
    throw EInOutError("Cannot write " + FileName + ": " + wide +
                      ", which the program reads but does not write" + Loss +
                      ". Please save it as UTF-8 first.");
}

void RefuseWriteOfWideTextFile(const String& FileName, const String& Loss) {
  String first;
  ReadUserFileBlocks(FileName, [&first](std::string_view Block) {
    first.append(Block.substr(0, 4 - first.size()));
    return first.size() < 4;
  });
  RefuseWriteOfWideText(FileName, first, Loss);
}

bool IsHeadingLine(std::string_view Line, std::string_view Heading) {
  // Both compared character by character, white space passed over, letters A-Z in one case.
  const auto next = [](std::string_view Text, size_t& At) -> char32_t {
    while (At < Text.size()) {
      const char32_t c = utf8::NextChar(Text, At);
      if (!IsWhiteSpaceChar(c)) return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    }
    return 0;
  };
  size_t a = 0, b = 0;
  for (;;) {
    const char32_t x = next(Line, a), y = next(Heading, b);
    if (x != y) return false;
    if (x == 0) return a >= Line.size() && b >= Heading.size();
  }
}

bool TUserTextLines::Next() {
  if (!FWalk.Next()) return false;
  FLine = FFirst ? WithoutByteOrderMark(FWalk.Line()) : FWalk.Line();
  FFirst = false;
  return true;
}

bool ReadUserFileLineBytes(
    const String& FileName,
    const std::function<bool(std::string_view Line, std::string_view Raw)>& Consume,
    Int64* StopLine) {
  String carry;  // the start of a line that goes on in the next block
  bool going = true;
  bool first = true;  // the first line is still to come
  Int64 lineEnds = 0;
  bool afterCR = false;
  Int64 mark = 0;      // the line of a byte 26, where the lines end
  bool hides = false;  // and bytes follow it
  // The lines of Text handed over one by one, as the line reader takes them, each raw line
  // with its line end as it stands.
  const auto lines = [&](std::string_view Text) {
    TTextLines walk(Text);
    while (going && walk.Next()) {
      going = Consume(first ? WithoutByteOrderMark(walk.Line()) : walk.Line(), walk.LineBytes());
      first = false;
    }
  };
  // The UTF-8 text of every block, in order.
  const auto text = [&](std::string_view Block) {
    // A byte 26 ends the text; what comes before it on its line is a last line. A block
    // after it tells that it hid bytes.
    if (mark != 0) {
      hides = true;
      return false;
    }
    Block = ReadablePart(Block, lineEnds, afterCR, mark, hides);
    // The lines whose ends the next block cannot change go now; the rest waits for it.
    const size_t whole = WholeLinesLength(Block);
    if (whole == 0) {
      carry.append(Block);
      return !hides;
    }
    if (carry.empty()) {
      lines(Block.substr(0, whole));
    } else {
      carry.append(Block.substr(0, whole));
      lines(carry);
    }
    carry.assign(Block.substr(whole));
    return going && !hides;
  };
  // The file's form, told by its first four bytes (held in start until they have come).
  String start;
  std::optional<TUserTextForm> form;
  String wide;     // UTF-16 bytes not yet decoded: an odd byte, the first unit of a pair
  String decoded;  // their text
  const auto decode = [&](bool Last) {
    size_t whole = Last ? wide.size() : wide.size() & ~size_t{1};
    const auto unitAt = [&](size_t At) {
      const auto b = [&](size_t i) { return static_cast<unsigned char>(wide[i]); };
      return form == TUserTextForm::Utf16BE ? (b(At) << 8) | b(At + 1) : (b(At + 1) << 8) | b(At);
    };
    // A pair's first unit waits for its second.
    if (!Last && whole >= 2 && (unitAt(whole - 2) & 0xFC00) == 0xD800) whole -= 2;
    decoded = utf8::FromWideBytes(std::string_view(wide).substr(0, whole), 2,
                                  form == TUserTextForm::Utf16BE);
    wide.erase(0, whole);
    return text(decoded);
  };
  const auto take = [&](std::string_view Block, bool Last) {
    if (!form) {
      start.append(Block);
      if (start.size() < 4 && !Last) return true;
      form = UserTextFormOf(start);
      if (form == TUserTextForm::Utf32)
        throw EInOutError("Cannot read " + FileName + ": " + WideTextText(*form) +
                          ", which the program does not read. Please save it as UTF-8 first.");
      Block = start;
    }
    if (form != TUserTextForm::Utf16LE && form != TUserTextForm::Utf16BE) return text(Block);
    wide.append(Block);
    return decode(Last);
  };
  const bool found = ReadUserFileBlocks(FileName, [&](std::string_view Block) {
    return take(Block, false);
  });
  // The end of the file: bytes still held are the last ones.
  if (found && going && !hides && (!form || !wide.empty())) take(std::string_view(), true);
  if (going) lines(carry);
  if (StopLine != nullptr) *StopLine = hides ? mark : 0;
  return found;
}

bool ReadUserFileLines(const String& FileName,
                       const std::function<bool(std::string_view Line)>& Consume, Int64* StopLine) {
  return ReadUserFileLineBytes(
      FileName, [&Consume](std::string_view Line, std::string_view) { return Consume(Line); },
      StopLine);
}

Int64 ReadingStopLine(std::string_view Bytes) {
  Int64 lineEnds = 0;
  bool afterCR = false;
  Int64 mark = 0;
  bool hides = false;
  ReadablePart(Bytes, lineEnds, afterCR, mark, hides);
  return hides ? mark : 0;
}

Int64 ReadingStopLineOfFile(const String& FileName) {
  Int64 lineEnds = 0;
  bool afterCR = false;
  Int64 mark = 0;
  bool hides = false;
  ReadUserFileBlocks(FileName, [&](std::string_view Block) {
    if (mark != 0) {
      hides = true;
      return false;
    }
    ReadablePart(Block, lineEnds, afterCR, mark, hides);
    return !hides;
  });
  return hides ? mark : 0;
}

String ReadingStopsText(Int64 StopLine, const String& Loss) {
  return "its reading stops at a Ctrl-Z character (byte 26) in line " + IntToStr(StopLine) +
         ", so " + Loss + ". Please repair the file first.";
}

void RefuseWriteWhereReadingStops(const String& FileName, Int64 StopLine, const String& Loss) {
  if (StopLine != 0)
    throw EInOutError("Cannot write " + FileName + ": " + ReadingStopsText(StopLine, Loss));
}

String SystemReasonText(int Error) {
  if (Error == ELOOP) return "its symbolic links form a loop";
  return Error != 0 ? String(std::strerror(Error)) : String("the system gave no reason");
}

String WriteFailureText(const String& FileName, int Error) {
  // A refusal names what refused: the file, or its folder.
  if ((Error == EACCES || Error == EPERM) && !MayReplaceFile(FileName) &&
      LastWriteFailure().Error == Error)
    return LastWriteFailureText();
  return SystemReasonText(Error);
}

String CannotWriteText(const String& FileName, int Error) {
  return "Cannot write " + FileName + ": " + WriteFailureText(FileName, Error);
}

String ReplaceUserFile(const String& FileName, const String& Bytes) {
  // Every failure of the writer sets errno; 0 is left only where none did.
  errno = 0;
  return WriteFileReplacing(FileName, Bytes)
             ? String()
             : "Cannot write " + FileName + ": " + LastWriteFailureText();
}

size_t RoomForUserFile(const String& FileName) {
  struct stat st;
  if (::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxReadFileBytes)
    return static_cast<size_t>(st.st_size);
  return 0;
}

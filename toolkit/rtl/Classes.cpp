// Streams and string lists.

#include "Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SysUtils.h"
#include "TextFile.h"

// ---- TStream ---------------------------------------------------------------------------------
Int64 TStream::Size() {
  // Gets the length by seeking to the end and back: with the position at 10 in a 100-byte stream,
  // the end seek returns 100 and the position is restored to 10.
  Int64 pos = Seek(0, soFromCurrent);
  Int64 end = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return end;
}

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  // A short read becomes an exception here, so callers never get partial data; a Count of 0 never
  // calls Read.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// A Count of 0 means the whole source from its start, not from its current position. The copy goes
// in 64 KiB chunks through ReadBuffer and WriteBuffer, so a short read or write throws partway.
// For example, 150000 bytes go as 65536, 65536 and 18928.
Int64 TStream::CopyFrom(TStream& Source, Int64 Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  Int64 done = 0;
  std::vector<char> buf(65536);
  while (done < Count) {
    Int64 n = std::min<Int64>(Count - done, static_cast<Int64>(buf.size()));
    Source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

String TStream::ReadString(Int64 Count) {
  String s;
  // Zero or negative counts give an empty string; the result is shrunk to the bytes actually read,
  // so at end of stream it may be shorter than Count.
  if (Count <= 0) return s;
  s.resize(static_cast<size_t>(Count));
  Int64 n = Read(s.data(), Count);
  s.resize(static_cast<size_t>(n));
  return s;
}

// ---- TFileStream -----------------------------------------------------------------------------
namespace {
constexpr size_t kFileBuf = 1 << 16;
}

TFileStream::TFileStream(const String& FileName, Word Mode) : FFileName(FileName) {
  int flags = O_CLOEXEC;
  // The high byte is compared with fmCreate, so fmCreate combined with flags in the low byte still
  // creates. The file is truncated and opened for both reading and writing.
  if (Mode == fmCreate || (Mode & 0xFF00) == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
    FCanRead = FCanWrite = true;
  } else {
    // Only the low two bits choose access; any value other than fmOpenWrite or fmOpenReadWrite
    // opens read-only.
    switch (Mode & 0x3) {
      case fmOpenWrite:
        flags |= O_WRONLY;
        FCanWrite = true;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        FCanRead = FCanWrite = true;
        break;
      default:
        flags |= O_RDONLY;
        FCanRead = true;
        break;
    }
  }
  FHandle = ::open(FileName.c_str(), flags, 0666);
  if (FHandle >= 0) {
    struct stat st;
    // Opening a directory read-only succeeds on POSIX, so it is rejected here with errno set to
    // EISDIR, which gives the exception message that reason.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      errno = EISDIR;
    }
  }
  if (FHandle < 0) {
    String reason = std::strerror(errno);
    // The create or open exception is chosen by whether O_CREAT was asked for, not by which call
    // failed.
    if (flags & O_CREAT) throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
  }
  FBuf.resize(kFileBuf);
}

// Destructors must not throw, so a failed final flush is swallowed and the pending bytes are lost
// without notice.
TFileStream::~TFileStream() {
  if (FHandle >= 0) {
    try {
      FlushWrite();
    } catch (...) {}
    ::close(FHandle);
  }
}

// Buffer model: FBufStart is the file offset of FBuf[0]. When reading, FBufLen bytes are valid and
// FBufPos of them are consumed; when writing, FBufLen bytes are pending. FFilePos tracks the
// descriptor's own offset. For example, with FBufStart 100 and FBufLen 50, the flush ends with
// FFilePos and FBufStart both at 150 and the buffer empty.
void TFileStream::FlushWrite() {
  if (!FWriting) return;
  size_t off = 0;
  // The descriptor offset may differ from FBufStart after buffered reads or a Seek, so it is
  // positioned explicitly before writing.
  if (::lseek(FHandle, FBufStart, SEEK_SET) < 0) throw EWriteError("Stream write error");
  while (off < FBufLen) {
    // write may accept fewer bytes than asked or be interrupted; the loop retries until every
    // pending byte is out.
    ssize_t w = ::write(FHandle, FBuf.data() + off, FBufLen - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      FWriting = false;
      FBufLen = 0;
      throw EWriteError("Stream write error");
    }
    off += static_cast<size_t>(w);
  }
  FFilePos = FBufStart + static_cast<Int64>(FBufLen);
  FBufStart = FFilePos;
  FBufLen = 0;
  FBufPos = 0;
  FWriting = false;
}

// Discards unread buffered bytes and moves FBufStart to the logical position. With FBufStart 0,
// FBufPos 10 and FBufLen 4096, it becomes FBufStart 10 with an empty buffer. It does nothing while
// writing, because the buffer then holds unsaved data.
void TFileStream::DropRead() {
  if (FWriting) return;
  FBufStart += static_cast<Int64>(FBufPos);
  FBufLen = 0;
  FBufPos = 0;
}

void TFileStream::Flush() { FlushWrite(); }

// Pending writes are flushed first, so a read sees them. The result is short only at end of file
// or on a failed read or seek; ReadBuffer turns that into an exception.
Int64 TFileStream::Read(void* Buffer, Int64 Count) {
  if (Count <= 0 || !FCanRead) return 0;
  FlushWrite();
  char* out = static_cast<char*>(Buffer);
  Int64 done = 0;
  while (done < Count) {
    if (FBufPos < FBufLen) {
      size_t n = std::min<size_t>(FBufLen - FBufPos, static_cast<size_t>(Count - done));
      std::memcpy(out + done, FBuf.data() + FBufPos, n);
      FBufPos += n;
      done += static_cast<Int64>(n);
      continue;
    }
    // Buffer empty: refill from the current position.
    FBufStart += static_cast<Int64>(FBufPos);
    FBufPos = FBufLen = 0;
    // lseek is skipped while the descriptor is already where the buffer resumes, as in plain
    // sequential reading.
    if (FFilePos != FBufStart) {
      if (::lseek(FHandle, FBufStart, SEEK_SET) < 0) break;
      FFilePos = FBufStart;
    }
    // Requests of at least a full buffer bypass it: 200000 bytes asked on an empty buffer go
    // straight into the caller's memory. FBufStart follows FFilePos so the empty buffer stays
    // aligned.
    if (Count - done >= static_cast<Int64>(FBuf.size())) {
      ssize_t r = ::read(FHandle, out + done, static_cast<size_t>(Count - done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += r;
      FFilePos += r;
      FBufStart = FFilePos;
      continue;
    }
    // Otherwise a whole buffer is read, even for a small request, so the next small reads need no
    // system call.
    ssize_t r = ::read(FHandle, FBuf.data(), FBuf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    FFilePos += r;
    FBufLen = static_cast<size_t>(r);
  }
  return done;
}

// Entering write mode drops any read buffer, so FBufStart equals the logical position and the
// pending bytes are written there. While writable it always reports Count; failures surface from
// FlushWrite as exceptions.
Int64 TFileStream::Write(const void* Buffer, Int64 Count) {
  if (Count <= 0 || !FCanWrite) return 0;
  if (!FWriting) {
    DropRead();
    FWriting = true;
    FBufLen = 0;
  }
  const char* in = static_cast<const char*>(Buffer);
  Int64 done = 0;
  while (done < Count) {
    // FlushWrite leaves write mode, so the comma expression turns it back on: the next chunk is
    // pending data at the new FBufStart.
    if (FBufLen == FBuf.size()) FlushWrite(), FWriting = true;
    size_t n = std::min<size_t>(FBuf.size() - FBufLen, static_cast<size_t>(Count - done));
    std::memcpy(FBuf.data() + FBufLen, in + done, n);
    FBufLen += n;
    done += static_cast<Int64>(n);
  }
  return done;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // The logical position comes from the buffer state, so asking for it needs no system call.
  Int64 cur =
      FWriting ? FBufStart + static_cast<Int64>(FBufLen) : FBufStart + static_cast<Int64>(FBufPos);
  // A zero move from the current position only reports it and leaves the buffers untouched, so
  // asking for the position never costs a flush.
  if (Origin == soFromCurrent && Offset == 0) return cur;
  FlushWrite();
  DropRead();
  Int64 target;
  switch (Origin) {
    case soFromBeginning: target = Offset; break;
    case soFromCurrent: target = cur + Offset; break;
    // soFromEnd takes the size from fstat; it runs after FlushWrite, so pending bytes are counted.
    default: {
      struct stat st;
      if (::fstat(FHandle, &st) != 0) throw EReadError("Stream seek error");
      target = static_cast<Int64>(st.st_size) + Offset;
      break;
    }
  }
  // Negative targets throw, while targets past the end are allowed. Only FBufStart moves; the real
  // lseek waits for the next read or flush.
  if (target < 0) throw EReadError("Stream seek error");
  FBufStart = target;
  FBufLen = FBufPos = 0;
  return target;
}

Int64 TFileStream::Size() {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) return 0;
  Int64 size = static_cast<Int64>(st.st_size);
  // Pending bytes may reach past the file's current end, so the larger of the two is reported. A
  // failed fstat gives 0.
  if (FWriting) size = std::max(size, FBufStart + static_cast<Int64>(FBufLen));
  return size;
}

void TFileStream::SetSize(Int64 NewSize) {
  // The position is taken before flushing and then clamped: at 500, a NewSize of 200 leaves it at
  // 200. ftruncate also extends the file when NewSize is larger.
  Int64 pos = Position();
  FlushWrite();
  DropRead();
  if (::ftruncate(FHandle, NewSize) != 0) throw EWriteError("Stream write error");
  FBufStart = std::min(pos, NewSize);
  FBufLen = FBufPos = 0;
}

// ---- TMemoryStream ---------------------------------------------------------------------------
Int64 TMemoryStream::Read(void* Buffer, Int64 Count) {
  // avail is negative when a Seek went past the end; such reads return 0.
  Int64 avail = static_cast<Int64>(FData.size()) - FPosition;
  if (Count <= 0 || avail <= 0) return 0;
  Int64 n = std::min(Count, avail);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
  if (Count <= 0) return 0;
  // Writing past the end grows the data, and resize zero-fills any gap. With a size of 10, the
  // position at 20 and 5 bytes written, the size becomes 25 and bytes 10 to 19 are zero.
  if (FPosition + Count > static_cast<Int64>(FData.size()))
    FData.resize(static_cast<size_t>(FPosition + Count));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // Any origin other than from-beginning or from-current counts from the end.
  Int64 target = Origin == soFromBeginning ? Offset
                 : Origin == soFromCurrent ? FPosition + Offset
                                           : static_cast<Int64>(FData.size()) + Offset;
  if (target < 0) throw EReadError("Stream seek error");
  FPosition = target;
  return target;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  // Negative sizes clamp to 0, and the position never stays past the new end.
  if (NewSize < 0) NewSize = 0;
  FData.resize(static_cast<size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  // Loads the whole source from its start, whatever its position, and rewinds this stream to 0.
  Stream.SetPosition(0);
  Int64 n = Stream.Size();
  FData.resize(static_cast<size_t>(n));
  if (n > 0) Stream.ReadBuffer(FData.data(), n);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& Stream) {
  // Writes all data from its start, whatever FPosition is, and leaves FPosition unchanged.
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<Int64>(FData.size()));
}

void TMemoryStream::SaveToFile(const String& FileName) {
  // Replaced whole, never written in place: a failed write leaves the old file.
  if (!WriteFileReplacing(FileName, String(FData.begin(), FData.end())))
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + LastWriteFailureText());
}

TStringStream::TStringStream(const String& AString) {
  FData.assign(AString.begin(), AString.end());
}

// ---- TStrings --------------------------------------------------------------------------------
void TStrings::IndexError(int Index) const {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// The base version keeps the line's object by deleting the line and inserting it again.
// TStringList overrides it with an in-place store.
void TStrings::Put(int Index, const String& S) {
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

int TStrings::Add(const String& S) {
  int i = Count();
  Insert(i, S);
  return i;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  int i = Add(S);
  PutObject(i, AObject);
  return i;
}

// Each exchange step runs inside one update, and every throwing path also calls EndUpdate, so the
// update count stays balanced.
void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  try {
    String s1 = Get(Index1), s2 = Get(Index2);
    TObject* o1 = GetObject(Index1);
    TObject* o2 = GetObject(Index2);
    Put(Index1, s2);
    PutObject(Index1, o2);
    Put(Index2, s1);
    PutObject(Index2, o1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// NewIndex applies to the list after the removal: Move(0, 2) on A B C gives B C A.
void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    String s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& Strings) {
  BeginUpdate();
  try {
    // Object pointers are copied, not the objects. Count() is read anew on each pass.
    for (int i = 0; i < Strings.Count(); ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(const String& S) const {
  // Linear and case-insensitive through SameText; the first match wins.
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), S)) return i;
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Each line, the last included, is followed by LineBreak: A and B with "\n" give "A\nB\n", and an
// empty list gives an empty string.
String TStrings::Text() const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    r += Get(i);
    r += LineBreak;
  }
  return r;
}

void TStrings::SetText(const String& Value) {
  BeginUpdate();
  try {
    // Clearing and refilling happen in one update, so listeners see the replacement as a single
    // change.
    Clear();
    for (auto& line : SplitTextLines(Value)) Add(line);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

namespace {
// Empty items are never quoted here. Non-strict mode also quotes spaces and control bytes, because
// the parser would split on them; strict mode quotes only control bytes below space. Bytes of 0x80
// and above never force quoting.
bool NeedsQuote(const String& s, char delim, char quote, bool strict) {
  if (s.empty()) return false;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == delim || c == quote || (!strict && u <= ' ') || (strict && u < ' ')) return true;
  }
  return false;
}
}  // namespace

String TStrings::DelimitedText() const {
  // A lone empty line is written as two quote characters, because an empty string would read back
  // as an empty list.
  if (Count() == 1 && Get(0).empty()) return String(2, QuoteChar);
  String r;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) r += Delimiter;
    String s = Get(i);
    if (NeedsQuote(s, Delimiter, QuoteChar, StrictDelimiter)) {
      String q(1, QuoteChar);
      for (char c : s) {
        // Quote characters inside an item are doubled: a"b becomes "a""b".
        if (c == QuoteChar) q += QuoteChar;
        q += c;
      }
      q += QuoteChar;
      r += q;
    } else {
      r += s;
    }
  }
  return r;
}

// Without StrictDelimiter, bytes up to space are trimmed around items and also end an unquoted
// item. For example, a b,"c,d" gives a, b and c,d, and ",," gives three empty items. A doubled
// quote inside quotes reads as one quote, and an unclosed quote runs to the end.
void TStrings::SetDelimitedText(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0, n = Value.size();
    auto isSpace = [&](char c) { return !StrictDelimiter && static_cast<unsigned char>(c) <= ' '; };
    while (i < n && isSpace(Value[i])) ++i;
    while (i < n) {
      String item;
      if (Value[i] == QuoteChar) {
        ++i;
        while (i < n) {
          if (Value[i] == QuoteChar) {
            if (i + 1 < n && Value[i + 1] == QuoteChar) {
              item += QuoteChar;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += Value[i++];
        }
      } else {
        while (i < n && Value[i] != Delimiter && !isSpace(Value[i])) item += Value[i++];
      }
      Add(item);
      while (i < n && isSpace(Value[i])) ++i;
      if (i < n && Value[i] == Delimiter) {
        ++i;
        while (i < n && isSpace(Value[i])) ++i;
        if (i >= n) Add(String());  // a trailing delimiter ends with an empty item
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

String TStrings::CommaText() const {
  // The Saver's destructor restores the caller's settings once DelimitedText has built its result,
  // even if it throws. const_cast is needed because the settings are changed inside a const
  // method.
  struct Saver {
    TStrings* s;
    char d, q;
    bool strict;
    ~Saver() {
      s->Delimiter = d;
      s->QuoteChar = q;
      s->StrictDelimiter = strict;
    }
  };
  auto* self = const_cast<TStrings*>(this);
  Saver sv{self, Delimiter, QuoteChar, StrictDelimiter};
  self->Delimiter = ',';
  self->QuoteChar = '"';
  self->StrictDelimiter = false;
  return DelimitedText();
}

void TStrings::SetCommaText(const String& Value) {
  char d = Delimiter, q = QuoteChar;
  bool strict = StrictDelimiter;
  Delimiter = ',';
  QuoteChar = '"';
  StrictDelimiter = false;
  // Both exits restore the caller's delimiter, quote and strictness, so a parse failure leaves the
  // settings unchanged.
  try {
    SetDelimitedText(Value);
  } catch (...) {
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
    throw;
  }
  Delimiter = d;
  QuoteChar = q;
  StrictDelimiter = strict;
}

String TStrings::Names(int Index) const {
  String s = Get(Index);
  // Only the first '=' splits a line: for "a=b=c" the name is "a" and the value is "b=c". Lines
  // without '=' have an empty name and value.
  size_t p = s.find('=');
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::ValueFromIndex(int Index) const {
  String s = Get(Index);
  size_t p = s.find('=');
  return p == String::npos ? String() : s.substr(p + 1);
}

int TStrings::IndexOfName(const String& Name) const {
  for (int i = 0; i < Count(); ++i) {
    String s = Get(i);
    size_t p = s.find('=');
    // Lines without '=' are skipped, and names compare case-insensitively.
    if (p != String::npos && SameText(s.substr(0, p), Name)) return i;
  }
  return -1;
}

String TStrings::Values(const String& Name) const {
  int i = IndexOfName(Name);
  return i < 0 ? String() : ValueFromIndex(i);
}

void TStrings::SetValue(const String& Name, const String& Value) {
  int i = IndexOfName(Name);
  // An empty value removes the pair instead of storing "Name=". The rewritten line takes Name's
  // casing as passed.
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0)
    Add(Name + "=" + Value);
  else
    Put(i, Name + "=" + Value);
}

void TStrings::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TStrings::SaveToFile(const String& FileName) {
  TMemoryStream text;
  // Writing through a memory stream means the file is replaced whole, through
  // TMemoryStream::SaveToFile.
  SaveToStream(text);
  text.SaveToFile(FileName);
}

void TStrings::LoadFromStream(TStream& Stream) {
  // Reads from the current position to the end, unlike TMemoryStream::LoadFromStream, which
  // rewinds first.
  Int64 size = Stream.Size() - Stream.Position();
  String bytes = Stream.ReadString(size);
  SetText(bytes);
}

void TStrings::SaveToStream(TStream& Stream) { Stream.WriteString(Text()); }

void TStrings::Assign(TPersistent* Source) {
  // Line break, delimiter, quote and strictness are copied along with the items. Objects are
  // shared, not duplicated, and self-assignment does nothing.
  if (auto* src = dynamic_cast<TStrings*>(Source)) {
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      LineBreak = src->LineBreak;
      Delimiter = src->Delimiter;
      QuoteChar = src->QuoteChar;
      StrictDelimiter = src->StrictDelimiter;
      AddStrings(*src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
  // Nested updates notify only on the outermost transitions; an unmatched EndUpdate is ignored.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

std::vector<String> TStrings::ToVector() const {
  std::vector<String> v;
  v.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) v.push_back(Get(i));
  return v;
}

// ---- TStringList -----------------------------------------------------------------------------
TStringList::~TStringList() {
  // The handlers are cleared first, so nothing is notified while owned objects are deleted.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (OwnsObjects)
    for (auto& it : FItems) delete it.Obj;
}

void TStringList::Changing() {
  // Changing and Changed notify only outside an update. Inside one, SetUpdateState sends a single
  // OnChanging at the start and a single OnChange at the end.
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

int TStringList::CompareStrings(const String& A, const String& B) const {
  return FCaseSensitive ? CompareStr(A, B) : CompareText(A, B);
}

String TStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

// The reference bypasses Changing, Changed and the sorted check, so edits made through it notify
// no one.
String& TStringList::Ref(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::Put(int Index, const String& S) {
  // Sorted lists refuse in-place replacement, because the position depends on the text.
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index < 0 || Index >= Count()) IndexError(Index);
  Changing();
  FItems[static_cast<size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return FItems[static_cast<size_t>(Index)].Obj;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  Changing();
  FItems[static_cast<size_t>(Index)].Obj = AObject;
  Changed();
}

// No range or sorted checks: callers do them.
void TStringList::InsertItem(int Index, const String& S, TObject* AObject) {
  Changing();
  FItems.insert(FItems.begin() + Index, Item{S, AObject});
  Changed();
}

int TStringList::Add(const String& S) {
  if (!FSorted) {
    int i = Count();
    InsertItem(i, S, nullptr);
    return i;
  }
  int idx;
  // Find gives the first equal index or the insertion point. Adding "b" to a, b, b, c under
  // dupAccept finds 1, steps past the equal ones to 3, and inserts there. Unsorted lists ignore
  // Duplicates.
  if (Find(S, idx)) {
    if (Duplicates == dupIgnore) return idx;
    if (Duplicates == dupError) throw EListError("String list does not allow duplicates");
    // dupAccept: after the equal ones, so equal texts keep their order of arrival.
    while (idx < Count() && CompareStrings(FItems[static_cast<size_t>(idx)].S, S) == 0) ++idx;
  }
  InsertItem(idx, S, nullptr);
  return idx;
}

void TStringList::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count()) IndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  Changing();
  TObject* o = FItems[static_cast<size_t>(Index)].Obj;
  FItems.erase(FItems.begin() + Index);
  // An owned object is deleted only after its item is out of the list.
  if (OwnsObjects) delete o;
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list sends no notifications.
  if (FItems.empty()) return;
  Changing();
  if (OwnsObjects)
    for (auto& it : FItems) delete it.Obj;
  FItems.clear();
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) IndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) IndexError(Index2);
  Changing();
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  Changed();
}

int TStringList::IndexOf(const String& S) const {
  // Uses CompareStrings, so it honours case sensitivity, unlike the base version's SameText; a
  // sorted list uses the binary search.
  if (FSorted) {
    int i;
    return Find(S, i) ? i : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[static_cast<size_t>(i)].S, S) == 0) return i;
  return -1;
}

void TStringList::SetText(const String& Value) { TStrings::SetText(Value); }

void TStringList::LoadFromStream(TStream& Stream) {
  BeginUpdate();
  try {
    TStrings::LoadFromStream(Stream);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::SetSorted(bool Value) {
  // Only turning sorting on reorders the list; turning it off keeps the current order.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The order depends on case sensitivity, so a sorted list is re-sorted. Items that now compare
  // equal are kept.
  if (FSorted) Sort();
}

void TStringList::Sort() {
  Changing();
  // The stable sort keeps equal texts in their order of arrival.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.S, b.S) < 0; });
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (!Compare || Count() < 2) return;
  Changing();
  // Compare by index on a snapshot, then rearrange.
  std::vector<int> order(static_cast<size_t>(Count()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return Compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FItems.size());
  for (int i : order) sorted.push_back(FItems[static_cast<size_t>(i)]);
  FItems = std::move(sorted);
  Changed();
}

bool TStringList::Find(const String& S, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  // The binary search assumes an order by CompareStrings. On a miss, Index is the insertion point:
  // looking for "d" in a, c, e ends with lo 2, so Index is 2 and the result is false. In b, b, b a
  // search for "b" gives 0.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(FItems[static_cast<size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;  // keep going left: the first equal one
    }
  }
  Index = lo;
  return found;
}

// Integers, text helpers and files.

#include "SysUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

TFormatSettings FormatSettings;

// ---- integers --------------------------------------------------------------------------------
String IntToStr(Int64 Value) { return std::to_string(Value); }

String IntToHexBits(std::uint64_t Value, int Digits) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, 16);
  String s(buf, r.ptr);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (Digits > 32) Digits = 32;
  if (static_cast<int>(s.size()) < Digits) s.insert(0, static_cast<size_t>(Digits) - s.size(), '0');
  return s;
}

namespace {

// Decimal or hexadecimal ("$", "0x") integer text within [lo, hi]. Hexadecimal digits may fill
// the whole unsigned width of the type, as the platform allows ("$FFFFFFFF" is -1 as Integer).
bool ParseInt(const String& S, Int64 lo, Int64 hi, unsigned bits, Int64& out) {
  size_t i = 0, n = S.size();
  while (i < n && (S[i] == ' ' || S[i] == '\t')) ++i;
  bool neg = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) {
    neg = S[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return false;
  std::uint64_t mag = 0;
  auto r = std::from_chars(S.data() + i, S.data() + n, mag, base);
  if (r.ec != std::errc() || r.ptr != S.data() + n) return false;
  if (base == 16) {
    if (bits < 64 && mag > ((std::uint64_t{1} << bits) - 1)) return false;
    Int64 v;
    if (bits == 32)
      v = static_cast<Int64>(static_cast<std::int32_t>(static_cast<std::uint32_t>(mag)));
    else
      v = static_cast<Int64>(mag);
    // Negated in unsigned arithmetic: "-$8000000000000000" must not overflow.
    out = neg ? static_cast<Int64>(std::uint64_t{0} - static_cast<std::uint64_t>(v)) : v;
    return true;
  }
  if (neg) {
    if (mag > static_cast<std::uint64_t>(hi) + 1 || (lo == 0 && mag > 0)) return false;
    out = mag == static_cast<std::uint64_t>(hi) + 1 ? lo : -static_cast<Int64>(mag);
    return true;
  }
  if (mag > static_cast<std::uint64_t>(hi)) return false;
  out = static_cast<Int64>(mag);
  return true;
}

[[noreturn]] void IntError(const String& S) {
  throw EConvertError("'" + S + "' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(const String& S, Integer& Value) {
  Int64 v;
  if (!ParseInt(S, INT32_MIN, INT32_MAX, 32, v)) return false;
  Value = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) {
  return ParseInt(S, INT64_MIN, INT64_MAX, 64, Value);
}

Integer StrToInt(const String& S) {
  Integer v;
  if (!TryStrToInt(S, v)) IntError(S);
  return v;
}

Int64 StrToInt64(const String& S) {
  Int64 v;
  if (!TryStrToInt64(S, v)) IntError(S);
  return v;
}

Integer StrToIntDef(const String& S, Integer Default) {
  Integer v;
  return TryStrToInt(S, v) ? v : Default;
}

Int64 StrToInt64Def(const String& S, Int64 Default) {
  Int64 v;
  return TryStrToInt64(S, v) ? v : Default;
}

// ---- rounding --------------------------------------------------------------------------------
namespace {
Int64 ToInt64(long double v, const char* what) {
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L))
    throw EInvalidOp(String("Invalid floating point operation (") + what + ")");
  return static_cast<Int64>(v);
}
}  // namespace

Int64 Round(Extended X) { return ToInt64(std::nearbyint(X), "Round"); }
Int64 Trunc(Extended X) { return ToInt64(std::trunc(X), "Trunc"); }
Extended Frac(Extended X) { return X - std::trunc(X); }
Extended Int(Extended X) { return std::trunc(X); }

// ---- text helpers ----------------------------------------------------------------------------
String TrimLeft(const String& S) {
  size_t i = 0;
  while (i < S.size() && static_cast<unsigned char>(S[i]) <= ' ') ++i;
  return S.substr(i);
}

String TrimRight(const String& S) {
  size_t n = S.size();
  while (n > 0 && static_cast<unsigned char>(S[n - 1]) <= ' ') --n;
  return S.substr(0, n);
}

String Trim(const String& S) { return TrimRight(TrimLeft(S)); }

String UpperCase(const String& S) {
  String r = S;
  for (auto& c : r) c = UpperCaseChar(c);
  return r;
}

String LowerCase(const String& S) {
  String r = S;
  for (auto& c : r) c = LowerCaseChar(c);
  return r;
}

int CompareText(const String& A, const String& B) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(UpperCaseChar(A[i]));
    const auto b = static_cast<unsigned char>(UpperCaseChar(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameText(const String& A, const String& B) {
  return A.size() == B.size() && CompareText(A, B) == 0;
}

int CompareStr(const String& A, const String& B) {
  int c = A.compare(B);  // std::string compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int Pos(const String& SubStr, const String& S) { return PosEx(SubStr, S, 1); }

int PosEx(const String& SubStr, const String& S, int Offset) {
  if (SubStr.empty() || Offset < 1 || Offset > static_cast<int>(S.size())) return 0;
  size_t p = S.find(SubStr, static_cast<size_t>(Offset - 1));
  return p == String::npos ? 0 : static_cast<int>(p) + 1;
}

String Copy(const String& S, int Index, int Count) {
  if (Index < 1) Index = 1;
  if (Count <= 0 || Index > static_cast<int>(S.size())) return String();
  return S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Delete(String& S, int Index, int Count) {
  if (Index < 1 || Index > static_cast<int>(S.size()) || Count <= 0) return;
  S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Insert(const String& Source, String& S, int Index) {
  if (Index < 1) Index = 1;
  if (Index > static_cast<int>(S.size()) + 1) Index = static_cast<int>(S.size()) + 1;
  S.insert(static_cast<size_t>(Index - 1), Source);
}

String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags) {
  if (OldPattern.empty()) return S;
  const bool all = (Flags & rfReplaceAll) != 0;
  const bool icase = (Flags & rfIgnoreCase) != 0;
  const String hay = icase ? UpperCase(S) : S;
  const String needle = icase ? UpperCase(OldPattern) : OldPattern;
  String out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(needle, from);
    if (p == String::npos) break;
    out.append(S, from, p - from);
    out += NewPattern;
    from = p + needle.size();
    if (!all) break;
  }
  out.append(S, from, String::npos);
  return out;
}

String StringOfChar(char Ch, int Count) {
  return Count > 0 ? String(static_cast<size_t>(Count), Ch) : String();
}

String QuotedStr(const String& S) {
  String r = "'";
  for (char c : S) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

// ---- files -----------------------------------------------------------------------------------
namespace fs = std::filesystem;

bool FileExists(const String& FileName) {
  struct stat st;
  return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const String& Dir) {
  struct stat st;
  return !Dir.empty() && ::stat(Dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const String& FileName) {
  struct stat st;
  if (FileName.empty() || ::lstat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const String& OldName, const String& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
#ifdef SYS_renameat2
  // The platform's rename refuses an existing target; POSIX rename would replace it.
  long r = ::syscall(SYS_renameat2, AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(),
                     1u /*RENAME_NOREPLACE*/);
  if (r == 0) return true;
  if (errno != ENOSYS && errno != EINVAL) return false;
#endif
  // File systems without renameat2: link + unlink refuses an existing target too (files only).
  struct stat st;
  if (::lstat(OldName.c_str(), &st) != 0) return false;
  if (::lstat(NewName.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  if (::link(OldName.c_str(), NewName.c_str()) == 0) {
    ::unlink(OldName.c_str());
    return true;
  }
  if (::lstat(NewName.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

namespace {

// Writes all Size bytes, resuming after interruptions and short writes.
bool WriteAll(int Fd, const char* Data, size_t Size) {
  size_t off = 0;
  while (off < Size) {
    const ssize_t w = ::write(Fd, Data + off, Size - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool FollowSymbolicLinks(const String& FileName, String& Target) {
  String path = FileName;
  // The kernel's own limit on links followed in one lookup.
  for (int hop = 0; hop < 40; ++hop) {
    Target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    const size_t slash = path.rfind('/');
    // In a folder anyone may make names in, which keeps them for their makers (/tmp), a link
    // is followed only when it is the follower's own or the folder owner's, as the kernel
    // follows links there (its protected_symlinks rule): another user's link could lead a
    // write to any file the follower may write.
    struct stat folder;
    const String folderName = slash == String::npos ? String(".")
                              : slash == 0          ? String("/")
                                                    : path.substr(0, slash);
    if (st.st_uid != ::geteuid() && ::stat(folderName.c_str(), &folder) == 0 &&
        (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
        folder.st_uid != st.st_uid) {
      errno = EACCES;
      return false;
    }
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return true;
    const String target(buf.data(), static_cast<size_t>(n));
    path = target.empty() || target[0] == '/' || slash == String::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  Target = FileName;
  errno = ELOOP;
  return false;
}

String SymbolicLinkTarget(const String& FileName) {
  String target;
  return FollowSymbolicLinks(FileName, target) || errno != ELOOP ? target : FileName;
}

String TemporaryNameBeside(const String& FileName, const String& Suffix) {
  const size_t slash = FileName.rfind('/');
  const size_t start = slash == String::npos ? 0 : slash + 1;
  const size_t nameLength = FileName.size() - start;
  constexpr size_t kNameMax = 255;  // the file-name limit of the usual file systems
  if (nameLength + Suffix.size() <= kNameMax) return FileName + Suffix;
  // Too long with the suffix: the name's start (whole characters), then a digest of the whole
  // name, so that two long names sharing their start still get different temporaries.
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
  for (const char c : FileName) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char tag[18];
  std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(digest));
  const size_t room = kNameMax - std::min(kNameMax, Suffix.size() + 17);
  size_t keep = std::min(room, nameLength);
  while (keep > 0 && (static_cast<unsigned char>(FileName[start + keep]) & 0xC0) == 0x80) --keep;
  return FileName.substr(0, start + keep) + tag + Suffix;
}

namespace {

thread_local TWriteFailure LastFailure;

// Records why a write failed and leaves the error in errno; false, for the caller to return.
bool Refuse(TWriteRefusal Refusal, const String& Object, int Error, uid_t Owner = 0) {
  LastFailure = {Refusal, Object, Error, Owner};
  errno = Error;
  return false;
}

// Characters no one can guess beforehand, for the name of a file made beside another.
String RandomTag() {
  unsigned char bytes[12] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof bytes) {
    // No random source: the clock and the process still make an unlikely name, and an
    // existing name is never used (the file is made exclusively).
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t v = static_cast<std::uint64_t>(ts.tv_nsec) ^
                      (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40);
    for (unsigned char& b : bytes) {
      v = v * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<unsigned char>(v >> 56);
    }
  }
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  String tag;
  for (const unsigned char b : bytes) tag += kDigits[b % 36];
  return tag;
}

String FolderOf(const String& Path) {
  const String dir = ExtractFileDir(Path);
  return dir.empty() ? GetCurrentDir() : dir;
}

// The names of the extended attributes (ACLs among them) of Path, or of the open file Fd
// when Path is empty. False (errno set) when they cannot be listed; none where the file
// system keeps none.
bool AttributeNames(const String& Path, int Fd, std::vector<String>& Names) {
  Names.clear();
  for (int attempt = 0; attempt < 8; ++attempt) {
    ssize_t size =
        Path.empty() ? ::flistxattr(Fd, nullptr, 0) : ::llistxattr(Path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    std::vector<char> list(static_cast<size_t>(size));
    size = Path.empty() ? ::flistxattr(Fd, list.data(), list.size())
                        : ::llistxattr(Path.c_str(), list.data(), list.size());
    if (size < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (size < 0) return false;
    for (size_t at = 0; at < static_cast<size_t>(size);) {
      const String name(list.data() + at);
      at += name.size() + 1;
      if (!name.empty()) Names.push_back(name);
    }
    return true;
  }
  errno = ERANGE;
  return false;
}

bool AttributeValue(const String& Path, int Fd, const String& Name, String& Value) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    ssize_t size = Path.empty() ? ::fgetxattr(Fd, Name.c_str(), nullptr, 0)
                                : ::lgetxattr(Path.c_str(), Name.c_str(), nullptr, 0);
    if (size < 0) return false;
    Value.assign(static_cast<size_t>(size), '\0');
    if (size == 0) return true;
    size = Path.empty() ? ::fgetxattr(Fd, Name.c_str(), Value.data(), Value.size())
                        : ::lgetxattr(Path.c_str(), Name.c_str(), Value.data(), Value.size());
    if (size < 0 && errno == ERANGE) continue;
    if (size < 0) return false;
    Value.resize(static_cast<size_t>(size));
    return true;
  }
  errno = ERANGE;
  return false;
}

// Gives the new file Fd exactly the extended attributes (its ACL among them) of the file Old:
// those it was made with that Old lacks (a folder's default ACL, say) go. False with the
// attribute refused in Name.
bool KeepAttributes(const String& Old, int Fd, String& Name) {
  std::vector<String> had;
  std::vector<String> has;
  Name.clear();
  if (!AttributeNames(Old, -1, had) || !AttributeNames(String(), Fd, has)) return false;
  for (const String& n : has) {
    if (std::find(had.begin(), had.end(), n) != had.end()) continue;
    if (::fremovexattr(Fd, n.c_str()) != 0 && errno != ENODATA) {
      Name = n;
      return false;
    }
  }
  for (const String& n : had) {
    String value;
    String now;
    if (!AttributeValue(Old, -1, n, value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      Name = n;
      return false;
    }
    // An attribute the new file already has as it should (a security label) is left alone.
    if (AttributeValue(String(), Fd, n, now) && now == value) continue;
    if (::fsetxattr(Fd, n.c_str(), value.data(), value.size(), 0) != 0) {
      Name = n;
      return false;
    }
  }
  return true;
}

String OwnerName(uid_t Uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(Uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr)
    return found->pw_name;
  return "user " + std::to_string(Uid);
}

// The file a chain of links FileName ends at (Target, its state in St where it Exists), when a
// write may go there: no loop of links, no folder, a file the user may write (one its owner
// made read-only is refused, as a write into it would be).
bool MayWriteTarget(const String& FileName, String& Target, struct stat& St, bool& Exists) {
  if (!FollowSymbolicLinks(FileName, Target)) {
    if (errno == ELOOP) return Refuse(TWriteRefusal::Loop, Target, ELOOP);
    struct stat link {};
    ::lstat(Target.c_str(), &link);
    return Refuse(TWriteRefusal::Link, Target, EACCES, link.st_uid);
  }
  Exists = ::lstat(Target.c_str(), &St) == 0;
  if (Exists && S_ISLNK(St.st_mode)) return Refuse(TWriteRefusal::Loop, Target, ELOOP);
  if (Exists && S_ISDIR(St.st_mode)) return Refuse(TWriteRefusal::File, Target, EISDIR, St.st_uid);
  if (Exists && ::faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0)
    return Refuse(TWriteRefusal::File, Target, errno, St.st_uid);
  return true;
}

}  // namespace

const TWriteFailure& LastWriteFailure() { return LastFailure; }

String LastWriteFailureText() {
  // The system's reason first, as every failed write states it, then what refused.
  const TWriteFailure& f = LastFailure;
  const String reason =
      f.Error != 0 ? String(std::strerror(f.Error)) : String("the system gave no reason");
  const bool denied = f.Error == EACCES || f.Error == EPERM;
  switch (f.Refusal) {
    case TWriteRefusal::None:
    case TWriteRefusal::Content: return reason;
    case TWriteRefusal::Loop: return "its symbolic links form a loop";
    case TWriteRefusal::File:
      if (f.Error == EISDIR) return "it is a folder, not a file";
      if (f.Error == EEXIST) return reason + " (a file of that name came meanwhile)";
      if (!denied) return reason;
      return reason + (f.Owner == ::geteuid() ? String(" (the file is read-only)")
                                              : " (the file belongs to " + OwnerName(f.Owner) +
                                                    " and may not be written by you)");
    case TWriteRefusal::Folder:
      // A missing folder or a read-only file system says what it is.
      return denied ? reason + " (its folder " + f.Object +
                          " does not let you make a file in it, which the write needs)"
                    : reason;
    case TWriteRefusal::Owner:
      return reason + " (the file belongs to " + OwnerName(f.Owner) +
             " or to a group of theirs, and a file you write would not: only they or an "
             "administrator may rewrite it)";
    case TWriteRefusal::Attributes:
      return reason + " (" +
             (f.Object == "system.posix_acl_access" ? String("its access control list")
                                                    : "its extended attribute " + f.Object) +
             " could not be kept)";
    case TWriteRefusal::Source: return reason + " (reading " + f.Object + ")";
    case TWriteRefusal::Locked:
      return "another copy of the program is writing it (it holds " + f.Object +
             "); please try again in a moment";
    case TWriteRefusal::LockFile:
      return reason + " (its lock file " + f.Object +
             (f.Owner == ::geteuid()
                  ? String(", which is yours, may not be opened by its permissions")
                  : " belongs to " + OwnerName(f.Owner) + " and may not be opened by you") +
             "; if no copy of the program is writing the file, the lock file is left over and may "
             "be removed)";
    case TWriteRefusal::Link:
      return reason + " (its symbolic link " + f.Object + " belongs to " + OwnerName(f.Owner) +
             " and lies in a folder shared by all, where only your own links and the folder "
             "owner's are followed)";
  }
  return reason;
}

bool ReplaceFileWith(const String& FileName, const std::function<bool(int Fd)>& Fill,
                     const TReplaceOptions& Options) {
  LastFailure = TWriteFailure();
  struct stat named {};
  if (Options.NoReplace && ::lstat(FileName.c_str(), &named) == 0)
    return Refuse(TWriteRefusal::File, FileName, EEXIST);
  String target;
  struct stat st {};
  bool exists = false;
  if (!MayWriteTarget(FileName, target, st, exists)) return false;
  const bool replaced = exists && S_ISREG(st.st_mode);
  const String folder = FolderOf(target);

  // Made exclusively under a name no one knows beforehand: a name someone placed there (a
  // symbolic link, say) is never written through, only passed by.
  String tmp;
  int fd = -1;
  const bool fresh = !replaced && Options.Mode < 0;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    tmp = TemporaryNameBeside(target, ".kestal-" + RandomTag());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                fresh ? 0666 : 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int why = errno;
    if (why == ENOSPC || why == EDQUOT) return Refuse(TWriteRefusal::Content, target, why);
    return Refuse(TWriteRefusal::Folder, folder, why);
  }
  bool ok = true;
  const auto fail = [&](TWriteRefusal Refusal, const String& Object, int Error, uid_t Owner = 0) {
    ok = false;
    Refuse(Refusal, Object, Error, Owner);
  };
  if (replaced) {
    // The owner and group of the file it replaces, where this user may give them; else the
    // write is refused, rather than change whose file it is.
    struct stat now {};
    if (::fstat(fd, &now) != 0)
      fail(TWriteRefusal::Content, target, errno);
    else if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
             ::fchown(fd, now.st_uid != st.st_uid ? st.st_uid : static_cast<uid_t>(-1),
                      now.st_gid != st.st_gid ? st.st_gid : static_cast<gid_t>(-1)) != 0)
      fail(TWriteRefusal::Owner, target, errno, st.st_uid);
    String name;
    if (ok && !KeepAttributes(target, fd, name)) fail(TWriteRefusal::Attributes, name, errno);
  } else if (::geteuid() == 0) {
    // A new file an administrator makes in someone's folder is that one's, so that a later
    // write by its owner is not refused.
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0 && dir.st_uid != 0 &&
        ::fchown(fd, dir.st_uid, dir.st_gid) != 0) {}
  }
  if (ok && !fresh) {
    const mode_t mode = static_cast<mode_t>(Options.Mode >= 0 ? Options.Mode : st.st_mode) & 07777;
    if (::fchmod(fd, mode) != 0) fail(TWriteRefusal::Owner, target, errno, st.st_uid);
  }
  if (ok) {
    LastFailure = TWriteFailure();
    try {
      ok = Fill(fd);
    } catch (...) {
      ::close(fd);
      ::unlink(tmp.c_str());
      throw;
    }
    if (!ok && LastFailure.Refusal == TWriteRefusal::None)
      Refuse(TWriteRefusal::Content, target, errno);
  }
  if (ok && ::fsync(fd) != 0) fail(TWriteRefusal::Content, target, errno);
  if (::close(fd) != 0 && ok) fail(TWriteRefusal::Content, target, errno);
  if (ok && Options.BeforeRename) {
    LastFailure = TWriteFailure();
    ok = Options.BeforeRename();
    if (!ok && LastFailure.Refusal == TWriteRefusal::None)
      Refuse(TWriteRefusal::Content, target, errno);
  }
  // With NoReplace, never over a name that exists.
  if (ok && !(Options.NoReplace ? RenameFile(tmp, FileName)
                                : ::rename(tmp.c_str(), target.c_str()) == 0)) {
    const int why = errno;
    if (why == EEXIST)
      fail(TWriteRefusal::File, FileName, why);
    else
      fail(TWriteRefusal::Folder, folder, why);
  }
  if (!ok) {
    const int why = errno;
    ::unlink(tmp.c_str());
    errno = why;
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  LastFailure = TWriteFailure();
  return true;
}

bool MayReplaceFile(const String& FileName) {
  LastFailure = TWriteFailure();
  String target;
  struct stat st {};
  bool exists = false;
  if (!MayWriteTarget(FileName, target, st, exists)) return false;
  const String folder = FolderOf(target);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return Refuse(TWriteRefusal::Folder, folder, errno);
  return true;
}

bool WriteFileReplacing(const String& FileName, const String& Bytes,
                        const TReplaceOptions& Options) {
  return ReplaceFileWith(
      FileName, [&Bytes](int Fd) { return WriteAll(Fd, Bytes.data(), Bytes.size()); }, Options);
}

bool CopyFileBytes(const String& Source, const String& Dest, bool FailIfExists) {
  LastFailure = TWriteFailure();
  const int in = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Refuse(TWriteRefusal::Source, Source, errno);
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) return Refuse(TWriteRefusal::Source, Source, errno);
  if (!S_ISREG(st.st_mode))
    return Refuse(TWriteRefusal::Source, Source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  TReplaceOptions options;
  options.NoReplace = FailIfExists;
  options.Mode = static_cast<int>(st.st_mode & 0777);
  return ReplaceFileWith(
      Dest,
      [in, &Source](int Out) {
        char buf[65536];
        for (;;) {
          const ssize_t n = ::read(in, buf, sizeof buf);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return Refuse(TWriteRefusal::Source, Source, errno);
          if (n == 0) return true;
          if (!WriteAll(Out, buf, static_cast<size_t>(n))) return false;
        }
      },
      options);
}

namespace {
std::mutex HeldLocksMutex;
struct THeldLock {
  int Fd = -1;
  int Count = 0;
  pid_t Holder = 0;  // a child made by fork holds none of its parent's locks
};
std::map<String, THeldLock>& HeldLocks() {
  static std::map<String, THeldLock> locks;
  return locks;
}
}  // namespace

TFileLock::TFileLock(const String& FileName, double WaitSeconds) {
  String target;
  FollowSymbolicLinks(FileName, target);
  const String path = TemporaryNameBeside(target, ".lock");
  {
    std::lock_guard<std::mutex> guard(HeldLocksMutex);
    auto held = HeldLocks().find(path);
    if (held != HeldLocks().end() && held->second.Holder == ::getpid()) {
      ++held->second.Count;
      FPath = path;
      return;
    }
    if (held != HeldLocks().end()) {
      ::close(held->second.Fd);  // the parent's lock stays the parent's
      HeldLocks().erase(held);
    }
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, WaitSeconds));
  int fd = -1;
  for (;;) {
    // The holder removes the file before it lets the lock go: a lock taken on a file that is
    // no longer the one of that name is no lock, and is taken again.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      struct stat there {};
      // One made by another user may be read-only to this one: a lock needs no more. A
      // folder that lets no file be made lets none be renamed either: no lock is needed.
      if (::lstat(path.c_str(), &there) != 0) return;
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // A lock file this user may not open at all (left by a copy run by another user, under
        // a strict umask) tells nothing of a copy writing. Where the folder lets no file be
        // made, the write that goes on there (an append) needs no lock; elsewhere it is told.
        const int why = errno;
        if (::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return;
        Refuse(TWriteRefusal::LockFile, path, why, there.st_uid);
        throw EInOutError("Cannot write " + FileName + ": " + LastWriteFailureText());
      }
    }
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return;  // no folder: nothing to hold
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        break;
      ::close(fd);
      continue;
    }
    const int why = errno;
    if (fd >= 0) ::close(fd);
    if ((why != EWOULDBLOCK && why != EINTR && why != ENOENT) ||
        std::chrono::steady_clock::now() >= deadline) {
      Refuse(why == EWOULDBLOCK ? TWriteRefusal::Locked : TWriteRefusal::File, path, why);
      throw EInOutError("Cannot write " + FileName + ": " + LastWriteFailureText());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard<std::mutex> guard(HeldLocksMutex);
  HeldLocks()[path] = {fd, 1, ::getpid()};
  FPath = path;
}

TFileLock::~TFileLock() {
  if (FPath.empty()) return;
  std::lock_guard<std::mutex> guard(HeldLocksMutex);
  auto held = HeldLocks().find(FPath);
  if (held == HeldLocks().end() || held->second.Holder != ::getpid() || --held->second.Count > 0)
    return;
  // Removed while held, then let go (with the last descriptor): whoever waits on it takes a
  // new one.
  ::unlink(FPath.c_str());
  ::close(held->second.Fd);
  HeldLocks().erase(held);
}

bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(Dir), ec);
  return DirectoryExists(Dir);
}

bool CreateDir(const String& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }
bool RemoveDir(const String& Dir) { return !Dir.empty() && ::rmdir(Dir.c_str()) == 0; }

String ExtractFileName(const String& FileName) {
  size_t p = FileName.rfind(PathDelim);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFilePath(const String& FileName) {
  size_t p = FileName.rfind(PathDelim);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

String ExtractFileDir(const String& FileName) {
  size_t p = FileName.rfind(PathDelim);
  if (p == String::npos) return String();
  if (p == 0) return "/";
  return FileName.substr(0, p);
}

String ExtractFileExt(const String& FileName) {
  String name = ExtractFileName(FileName);
  size_t p = name.rfind('.');
  return p == String::npos ? String() : name.substr(p);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  size_t slash = FileName.rfind(PathDelim);
  size_t dot = FileName.rfind('.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && S.back() == PathDelim) return S;
  return S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
  if (S.size() > 1 && S.back() == PathDelim) return S.substr(0, S.size() - 1);
  return S;
}

String ExpandFileName(const String& FileName) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(FileName), ec);
  if (ec) return FileName;
  return p.lexically_normal().string();
}

String GetCurrentDir() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? String() : p.string();
}

bool SetCurrentDir(const String& Dir) { return !Dir.empty() && ::chdir(Dir.c_str()) == 0; }

Int64 FileSizeOf(const String& FileName) {
  struct stat st;
  if (FileName.empty() || ::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<Int64>(st.st_size);
}

// ---- memory ----------------------------------------------------------------------------------

std::uint64_t ObtainableMemoryBytes() {
  std::uint64_t limit = UINT64_MAX;
  struct sysinfo info;
  if (::sysinfo(&info) == 0) {
    const std::uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    limit = (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * unit;
  }
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl;
    if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
      limit = std::min<std::uint64_t>(limit, rl.rlim_cur);
  }
  // A control group's limit ("max" when there is none) ends the process just as surely.
  std::ifstream cgroup("/sys/fs/cgroup/memory.max");
  std::uint64_t groupLimit = 0;
  if (cgroup >> groupLimit && groupLimit > 0) limit = std::min(limit, groupLimit);
  return limit;
}

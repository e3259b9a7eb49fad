// What every writer of the program and the library leaves behind when it cannot write as it
// wants: a file it may not replace, a folder that refuses, an ACL or attribute to keep, a hard
// link, a full disk, a link someone placed beside the file, another copy of the program
// writing the same file at the same time.
#include <rapidcheck/gtest.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "Classes.h"
#include "DOV_datatable.h"
#include "DOV_textsave.h"
#include "LocationRecord.h"
#include "NoiseDatabase.h"
#include "NoiseRows.h"
#include "Planning.h"
#include "ProcessCopies.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "Unit1Config.h"
#include "UserFiles.h"

namespace fs = std::filesystem;

namespace {

// ---- what the folder holds ---------------------------------------------------------------------

struct TEntry {
  char Kind = '?';  // f file, d folder, l link
  std::string Link, Bytes;
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::map<std::string, std::string> Attributes;  // the ACL among them
  bool operator==(const TEntry&) const = default;
};
using TTree = std::map<std::string, TEntry>;

std::map<std::string, std::string> AttributesOf(const fs::path& P) {
  std::map<std::string, std::string> a;
  char names[4096];
  const ssize_t n = ::llistxattr(P.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t v = ::lgetxattr(P.c_str(), names + at, value, sizeof value);
    a[names + at] = v >= 0 ? std::string(value, static_cast<size_t>(v)) : "?";
  }
  return a;
}

// Every name under Root as it stands: kind, link, bytes, permissions, owner, attributes.
TTree Tree(const fs::path& Root) {
  TTree t;
  for (const auto& e : fs::recursive_directory_iterator(Root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    TEntry x;
    x.Mode = st.st_mode & 07777;
    x.Uid = st.st_uid;
    x.Gid = st.st_gid;
    if (S_ISLNK(st.st_mode)) {
      x.Kind = 'l';
      x.Link = fs::read_symlink(e.path()).string();
    } else {
      x.Kind = S_ISDIR(st.st_mode) ? 'd' : 'f';
      if (x.Kind == 'f') x.Bytes = testsupport::ReadFileBytes(e.path());
      x.Attributes = AttributesOf(e.path());
    }
    t[e.path().lexically_relative(Root).string()] = x;
  }
  return t;
}

// An access control list that lets user 4242 read and write, its mask the group's bits of
// Mode, as a tool that sets ACLs stores it.
std::string AccessList(mode_t Mode) {
  std::string a;
  const auto put32 = [&a](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) a += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto entry = [&](std::uint16_t Tag, std::uint16_t Perm, std::uint32_t Id) {
    a += static_cast<char>(Tag & 0xFF);
    a += static_cast<char>(Tag >> 8);
    a += static_cast<char>(Perm & 0xFF);
    a += static_cast<char>(Perm >> 8);
    put32(Id);
  };
  put32(2);
  entry(0x01, (Mode >> 6) & 7, 0xFFFFFFFF);  // the owner
  entry(0x02, 6, 4242);                      // user 4242
  entry(0x04, (Mode >> 3) & 7, 0xFFFFFFFF);  // the group
  entry(0x10, (Mode >> 3) & 7, 0xFFFFFFFF);  // the mask
  entry(0x20, Mode & 7, 0xFFFFFFFF);         // others
  return a;
}

// A folder's default access control list: its new files let user 4242 and the group read and
// write them, and others read them, as far as the mode they are made with allows.
std::string DefaultList() { return AccessList(0664); }

// Whether the writers take the file's lock (every one of the program's; the plain replacing
// routines leave it to their callers).
bool TakesTheLock(int Writer);

// ---- running as a normal user --------------------------------------------------------------

// The user the writers run as: the one running the tests, or, for an administrator (whom the
// system lets write anything), the unprivileged "nobody".
constexpr uid_t kNobody = 65534;
bool Administrator() { return ::geteuid() == 0; }
uid_t Runner() { return Administrator() ? kNobody : ::geteuid(); }
gid_t RunnerGroup() { return Administrator() ? kNobody : ::getegid(); }

// Runs Work in a child process as the runner, within a bound of time; its answer, or
// "crashed"/"hung".
std::string InChild(const std::function<std::string()>& Work, int Seconds = 20) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::alarm(static_cast<unsigned>(Seconds));
    if (Administrator() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(3);
    std::string answer;
    try {
      answer = Work();
    } catch (const std::exception& e) {
      answer = std::string("threw ") + e.what();
    }
    for (size_t at = 0; at < answer.size();) {
      const ssize_t n = ::write(out[1], answer.data() + at, answer.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  int status = 0;
  const std::string answer = testsupport::ReadAnswerAndWait(out[0], pid, status);
  if (status == -1 || !WIFEXITED(status)) return "hung or crashed";
  if (WEXITSTATUS(status) == 3) return "could not become the runner";
  return answer;
}

// Gives the runner a name made by the tests (an administrator's files are the runner's).
void Own(const fs::path& P) {
  if (Administrator()) ::lchown(P.c_str(), Runner(), RunnerGroup());
}

// ---- the writers -----------------------------------------------------------------------------

TLocationRecord Place(const String& Name) {
  TLocationRecord r;
  r.Name = PaddedLocationName(Name);
  r.Latitude = 48.5;
  r.Longitude = 9.25;
  r.LatitudeDeg = 48;
  r.LatitudeMin = 30;
  r.NorthSouth = "N";
  r.LongitudeDeg = 9;
  r.LongitudeMin = 15;
  r.EastWest = "E";
  r.Locator = "JN48OM";
  return r;
}

TKestalConfig Configuration() {
  TKestalConfig c;
  c.Location = Place("Home");
  c.ModeCode = "DP";
  return c;
}

std::array<double, cfFieldCount> FieldNumbers() {
  return {5, 55, 1.2, 1420.4, 0.4, 30, 0.1, 0.2, 2, 60, 1000, 5, 10, 0};
}

String ConfigText(const std::vector<String>& Places) {
  String text = ConfigSectionText(Configuration(), FieldNumbers(), 3000) + LocationsHeading + "\n";
  for (const String& p : Places)
    for (const String& l : ComposeLocationRecord(Place(p))) text += l + "\n";
  return text;
}

TNoiseLines NoiseRecord(int Number, const String& Comment) {
  return NewNoiseRecord(Number, "2026-12-08", "10:00:00", 1420, 30, 100, 1e6, 10, 9.5F, Comment);
}

String NoiseText(int Records) {
  String text;
  for (int i = 1; i <= Records; ++i)
    for (const String& l : NoiseRecord(i, "record " + std::to_string(i))) text += l + "\r\n";
  return text;
}

enum TWriter {
  wReplace,       // the downloads and exports: ReplaceUserFile
  wTextSave,      // the library's text files
  wSave,          // SAVE
  wSaveLocation,  // Save location
  wHorizon,       // Save Horizon
  wNoiseDelete,   // Delete row
  wNoiseDeleteAll,
  wNoiseRestore,
  wNote,         // a note, appended
  wNoiseAppend,  // a measurement, appended
  WriterCount
};

const char* FileOf(int Writer) {
  switch (Writer) {
    case wReplace: return "SunFlowNoaa.txt";
    case wTextSave: return "chart.txt";
    case wSave:
    case wSaveLocation: return ConfigFileName;
    case wHorizon: return HorizonFileName;
    case wNote: return NotesFileName;
    default: return kNoiseDatabaseFile;
  }
}

String OldContent(int Writer) {
  switch (Writer) {
    case wSave:
    case wSaveLocation: return ConfigText({"Backyard"});
    case wHorizon: return HorizonFileText(THorizonProfile::Defaults());
    case wNote: return "Sun\r\nseen\r\n";
    case wNoiseDelete:
    case wNoiseDeleteAll:
    case wNoiseRestore:
    case wNoiseAppend: return NoiseText(3);
    default: return "the content before\r\n";
  }
}

// Runs the writer; "" when it wrote, else what it told.
bool TakesTheLock(int Writer) { return Writer != wReplace && Writer != wTextSave; }

std::string Write(int Writer, const String& File) {
  try {
    switch (Writer) {
      case wReplace: return ReplaceUserFile(File, "the content now\r\n");
      case wTextSave:
        SaveTextFileReplacing(File, [](TTextFile& f) { f.WriteLn("the content now"); });
        return "";
      case wSave: SaveConfigFile(File, Configuration(), FieldNumbers(), 2500, true); return "";
      case wSaveLocation: {
        String bytes;
        ReadUserFile(File, bytes);
        AddSavedLocation(File, bytes, Place("Ridge"));
        return "";
      }
      case wHorizon: {
        THorizonProfile p = THorizonProfile::Defaults();
        p.MinEl[3] = 12;
        WriteHorizonFile(File, p);
        return "";
      }
      case wNoiseDelete: testsupport::DeleteNoiseRow(2, File); return "";
      case wNoiseDeleteAll: DeleteAllNoiseRecords(File); return "";
      case wNote: AppendNote(File, "Vela", "seen at 10:15"); return "";
      case wNoiseAppend: AppendNoiseRecord(NoiseRecord(4, "after rain"), File); return "";
      default: {
        // Taking back the deletion of record 4 of five, which wrote the database as it is now
        // (the backup, the five, the copy that deletion made); with no database, the record
        // alone goes back.
        TNoiseDeletion deletion;
        deletion.FileName = File;
        deletion.Before = NoiseText(5);
        String why;
        ReadUserFile(File, deletion.After, why);
        deletion.Number = 4;
        deletion.Record = NoiseRecord(4, "record 4");
        RestoreNoiseDatabase(deletion);
        return "";
      }
    }
  } catch (const Exception& e) {
    return e.Message.empty() ? "told nothing" : e.Message;
  }
}

}  // namespace

// Every writer on a file as users leave it: its name a link into another folder (the link in a
// folder shared by all, as /tmp, made by the runner, the folder's owner or another user), or one
// of two hard links; any permissions, an ACL, extended attributes; its folder writable or not,
// with a default ACL or not; the file the runner's or another user's; a lock file left beside it
// that the runner may not open (another user's, or one without permissions). The writer runs as
// a normal user (an administrator's run drops to one, so the refusals are reached). The result
// is the change with everything else kept (the permissions, owner, ACL and attributes of the
// file, the link, the other hard link with the old content, the backup a copy of its own of the
// old database), a new file made with the permissions the folder's default ACL gives (0666
// before it), or a refusal that names what refused (the file, its folder, its owner, the lock
// file and its owner, the link that is not followed) with every file as it was (the previous
// backup included).
RC_GTEST_PROP(UserFileSafety, EveryWriteIsTheChangeWithAllElseKeptOrARefusalNamingWhatRefused, ()) {
  const testsupport::TempDir dir;
  // Every writer alike from the first case on (a draw in a range grows with the case's size).
  const int writer =
      *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, static_cast<int>(WriterCount)));
  enum { Plain, Link, HardLink, Dangling, Loop };
  // A link that leads nowhere yet is where a writer makes a file anew.
  const int shape = *rc::gen::weightedElement<int>(
      {{2, Plain}, {2, Link}, {1, HardLink}, {3, Dangling}, {1, Loop}});
  const bool noFile = shape == Dangling || shape == Loop;
  const mode_t mode = *rc::gen::element<mode_t>(0600, 0640, 0644, 0664, 0660, 0444, 0400);
  const bool acl = *rc::gen::arbitrary<bool>();
  const int attributes = *rc::gen::inRange(0, 3);
  const bool folderWritable = *rc::gen::arbitrary<bool>();
  // Only an administrator can give a file to someone else.
  const bool foreign = Administrator() && *rc::gen::arbitrary<bool>();
  const mode_t foreignMode = *rc::gen::element<mode_t>(0644, 0666);
  // The link's folder shared by all and keeping names for their makers (mode 1777), the link
  // the runner's, the folder owner's (an administrator's folder) or another user's.
  enum { ByRunner, ByFolderOwner, ByOther };
  const bool shared = shape == Link && *rc::gen::arbitrary<bool>();
  const int linkOwner = shared && Administrator()
                            ? *rc::gen::element<int>(ByRunner, ByFolderOwner, ByOther)
                            : ByRunner;
  // A lock file left beside the file, which the runner may not open.
  const bool lockLeft = !noFile && *rc::gen::weightedElement<bool>({{1, true}, {3, false}});
  const bool foreignLock = lockLeft && Administrator() && *rc::gen::arbitrary<bool>();
  const bool defaultAcl = *rc::gen::weightedElement<bool>({{2, true}, {1, false}});
  const String file = FileOf(writer);
  RC_LOG() << "writer " << writer << " shape " << shape << " mode " << std::oct << mode << std::dec
           << " acl " << acl << " attributes " << attributes << " folder writable "
           << folderWritable << " foreign " << foreign << " shared " << shared << " link owner "
           << linkOwner << " lock left " << lockLeft << " foreign lock " << foreignLock
           << " default ACL " << defaultAcl << "\n";

  fs::create_directory("work");
  fs::create_directory("work/store");
  const fs::path work = dir.path() / "work";
  const fs::path target =
      shape == Link || shape == Dangling ? work / "store" / file.c_str() : work / file.c_str();
  const String old = OldContent(writer);
  if (!noFile) dir.write(target.string(), old);
  const mode_t fileMode = foreign ? foreignMode : mode;
  if (noFile) {
    // A link that leads nowhere yet, or a loop of links.
    if (shape == Dangling)
      fs::create_symlink(fs::path("store") / file.c_str(), work / file.c_str());
    else {
      fs::create_symlink("store/hop", work / file.c_str());
      fs::create_symlink(std::string("../") + file, work / "store" / "hop");
    }
  } else if (foreign)
    ::chown(target.c_str(), 4243, 4243);
  else
    Own(target);
  // Attributes before the permissions: a user may set them only on a file they may write.
  for (int i = 0; !noFile && i < attributes; ++i) {
    const std::string value = *rc::gen::container<std::string>(rc::gen::character<char>());
    RC_ASSERT(::setxattr(target.c_str(), ("user.kept" + std::to_string(i)).c_str(), value.data(),
                         value.size(), 0) == 0);
  }
  if (!noFile) ::chmod(target.c_str(), fileMode);
  if (acl && !noFile) {
    const std::string list = AccessList(fileMode);
    RC_ASSERT(::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) ==
              0);
  }
  if (shape == Link) fs::create_symlink(fs::path("store") / file.c_str(), work / file.c_str());
  if (shape == HardLink) fs::create_hard_link(target, work / "store" / "twin");
  const fs::path lockFile = target.string() + ".lock";
  if (lockLeft) {
    dir.write(lockFile.string(), "");
    if (foreignLock)
      ::chown(lockFile.c_str(), 4243, 4243);
    else
      Own(lockFile);
    ::chmod(lockFile.c_str(), foreignLock ? 0600 : 0);
  }
  // New files in the target's folder: rw for user 4242 and, up to the mode they are made with,
  // for the group.
  if (defaultAcl) {
    const std::string list = DefaultList();
    RC_ASSERT(::setxattr(target.parent_path().c_str(), "system.posix_acl_default", list.data(),
                         list.size(), 0) == 0);
  }
  // The backup of an earlier deletion, which a refused one must leave.
  dir.write("work/" + String(kNoiseBackupFile), NoiseText(5));
  Own(work / kNoiseBackupFile);
  // A shared folder of an administrator's: the runner's links in it are the runner's.
  if (!(shared && linkOwner == ByFolderOwner)) Own(work);
  Own(work / "store");
  if (shape == Link) {
    const fs::path link = work / file.c_str();
    if (linkOwner == ByRunner) Own(link);
    if (linkOwner == ByFolderOwner) ::lchown(link.c_str(), 0, 0);
    if (linkOwner == ByOther) ::lchown(link.c_str(), 4243, 4243);
  }
  const fs::path folder = target.parent_path();
  ::chmod(work.c_str(), shared ? 01777 : 0755);
  ::chmod((work / "store").c_str(), 0755);
  if (!folderWritable) ::chmod(folder.c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  // The folder is emptied at the end, whatever happens.
  struct TWritableAgain {
    fs::path Folder;
    ~TWritableAgain() { ::chmod(Folder.c_str(), 0755); }
  } writableAgain{folder};
  const TTree before = Tree(dir.path());

  const std::string told = InChild([&] {
    if (::chdir(work.c_str()) != 0) return std::string("no folder");
    return Write(writer, file);
  });
  RC_LOG() << "told: " << told << "\n";
  TTree after = Tree(dir.path());

  const std::string targetName = target.lexically_relative(dir.path()).string();
  const std::string backupName = "work/" + std::string(kNoiseBackupFile);
  if (noFile) {
    // Nothing to delete, no record to delete: nothing changes. A loop of links is named; a
    // link that leads nowhere gets the file where it leads, unless its folder refuses.
    if (writer == wNoiseDeleteAll || writer == wNoiseDelete || shape == Loop || !folderWritable) {
      RC_ASSERT(after == before);
      RC_ASSERT(told.empty() == (writer == wNoiseDeleteAll));
      if (shape == Loop && writer != wNoiseDeleteAll)
        RC_ASSERT(told.find("its symbolic links form a loop") != std::string::npos);
      if (shape == Dangling && writer != wNoiseDeleteAll && writer != wNoiseDelete)
        RC_ASSERT(told.find("(its folder ") != std::string::npos);
      return;
    }
    RC_ASSERT(told.empty());
    RC_ASSERT(after.count(targetName) == 1u && after[targetName].Kind == 'f');
    if (writer == wReplace || writer == wTextSave)
      RC_ASSERT(after[targetName].Bytes == "the content now\r\n");
    // Made with 0666 before the umask, so the folder's default ACL decides: user 4242 and the
    // group may write it.
    if (defaultAcl) {
      RC_ASSERT((after[targetName].Mode & 0777) == 0664u);
      RC_ASSERT(after[targetName].Attributes.count("system.posix_acl_access") == 1u);
    }
    if (writer == wNoiseRestore)
      RC_ASSERT(ParseNoiseDatabase(after[targetName].Bytes).Records.size() == 1u);
    after.erase(targetName);
    RC_ASSERT(after == before);
    return;
  }
  // A link another user placed in a shared folder is not followed, by any writer; nothing
  // changes.
  if (shared && linkOwner == ByOther) {
    RC_ASSERT(after == before);
    RC_ASSERT(told.find("(its symbolic link " + std::string(file) + " belongs to user 4243") !=
              std::string::npos);
    return;
  }
  // A lock file the runner may not open is told as that, with its owner, where the folder lets
  // the writer make files; elsewhere the lock is not needed and the write goes on.
  if (lockLeft && TakesTheLock(writer) && folderWritable) {
    RC_ASSERT(after == before);
    const size_t named = told.find("(its lock file ");
    RC_ASSERT(named != std::string::npos);
    RC_ASSERT(told.find(lockFile.filename().string(), named) != std::string::npos);
    RC_ASSERT(told.find(foreignLock ? "belongs to user 4243" : "which is yours") !=
              std::string::npos);
    RC_ASSERT(told.find("another copy") == std::string::npos);
    return;
  }
  const bool fileWritable = foreign ? (foreignMode & 02) != 0 : (mode & 0200) != 0;
  // An append writes into the file itself: its folder and owner take no part.
  const bool appends = writer == wNote || writer == wNoiseAppend;
  // Deleting all moves a database (not one a link leads to) away as it is, its owner too.
  const bool moves = writer == wNoiseDeleteAll && shape != Link;
  const bool refused = !fileWritable || (!appends && (!folderWritable || (foreign && !moves)));
  if (refused) {
    RC_ASSERT(!told.empty());
    RC_ASSERT(after == before);
    if (!fileWritable)
      RC_ASSERT(told.find(foreign ? "(the file belongs to " : "(the file is read-only)") !=
                std::string::npos);
    else if (!folderWritable)
      RC_ASSERT(told.find("(its folder ") != std::string::npos &&
                told.find(folder.filename().string()) != std::string::npos);
    else
      RC_ASSERT(told.find("(the file belongs to ") != std::string::npos);
    return;
  }
  RC_ASSERT(told.empty());
  if (writer == wNoiseDeleteAll && shape != Link) {
    // The database itself became the backup, as it was.
    RC_ASSERT(after.count(targetName) == 0u);
    TEntry was = before.at(targetName);
    RC_ASSERT(after[backupName] == was);
    after[backupName] = before.at(backupName);
    after[targetName] = was;
    RC_ASSERT(after == before);
    return;
  }
  // The change: the file's content, and for a deletion the backup a copy of the old database.
  RC_ASSERT(after[targetName].Bytes != old);
  if (writer == wReplace) RC_ASSERT(after[targetName].Bytes == "the content now\r\n");
  if (writer == wTextSave) RC_ASSERT(after[targetName].Bytes == "the content now\r\n");
  if (writer == wNoiseDeleteAll) RC_ASSERT(after[targetName].Bytes.empty());
  if (writer == wNoiseRestore) {
    RC_ASSERT(after[targetName].Bytes == NoiseText(5));
    RC_ASSERT(after.count(backupName) == 0);
  }
  if (appends) RC_ASSERT(after[targetName].Bytes.rfind(old, 0) == 0);  // the old bytes first
  if (writer == wNoiseDelete || writer == wNoiseDeleteAll) {
    RC_ASSERT(after[backupName].Bytes == old);
    struct stat b {};
    RC_ASSERT(::stat((dir.path() / backupName).c_str(), &b) == 0);
    RC_ASSERT(b.st_nlink == 1u);  // a file of its own
    after[backupName] = before.at(backupName);
  }
  // Everything else as it was: the file's permissions, owner, ACL and attributes, the link,
  // the other hard link (with the old content), every other file.
  after[targetName].Bytes = old;
  // An append writes into the file itself, which its other name shows as well.
  if (appends && shape == HardLink) {
    RC_ASSERT(after["work/store/twin"].Bytes.rfind(old, 0) == 0);
    after["work/store/twin"].Bytes = old;
  }
  if (writer == wNoiseRestore) after[backupName] = before.at(backupName);
  RC_ASSERT(after == before);
}

// ---- two copies at once ------------------------------------------------------------------------

namespace {

// What a copy of the program did: each write it reported as done.
struct TReported {
  std::vector<std::string> Places, Measurements, Deleted, Notes;
};

// One copy's writes, one after another; its report, a line per write reported as done.
std::string Copy(int Number, const std::vector<int>& Ops) {
  std::string report;
  for (size_t i = 0; i < Ops.size(); ++i) {
    const std::string name = "c" + std::to_string(Number) + "w" + std::to_string(i);
    try {
      switch (Ops[i]) {
        case 0: {
          String bytes;
          ReadUserFile(ConfigFileName, bytes);
          AddSavedLocation(ConfigFileName, bytes, Place(name));
          report += "L" + name + "\n";
          break;
        }
        case 1: SaveConfigFile(ConfigFileName, Configuration(), FieldNumbers(), 2500, true); break;
        case 2:
          AppendNoiseRecord(NoiseRecord(1, name));
          report += "N" + name + "\n";
          break;
        case 3: {
          // The first copy deletes one of its own measurements, as its window showed it.
          const TNoiseDatabase db = ReadNoiseDatabase();
          for (const TNoiseRecord& r : db.Records) {
            const String comment = r.Lines[nlComment];
            if (comment.rfind("c0w", 0) != 0) continue;
            DeleteNoiseRecord(r);
            report += "D" + comment + "\n";
            break;
          }
          break;
        }
        default: AppendNote(NotesFileName, name, "seen"); report += "T" + name + "\n";
      }
    } catch (const Exception&) {
      // Told, so not reported as written.
    }
  }
  return report;
}

}  // namespace

// Copies of the program writing the same files at once (saved locations, settings,
// measurements, a row deletion, notes), each write held against the others from its reading
// to its rename: every write a copy reported as done is in the final files.
RC_GTEST_PROP(UserFileSafety, CopiesWritingAtOnceLoseNoReportedWrite, ()) {
  const testsupport::TempDir dir;
  const int copies = *rc::gen::inRange(2, 4);
  std::vector<std::vector<int>> ops;
  // 0 a saved location, 1 SAVE, 2 a measurement, 3 a deletion (the first copy's), 4 a note.
  for (int c = 0; c < copies; ++c)
    ops.push_back(*rc::gen::container<std::vector<int>>(
        *rc::gen::inRange<size_t>(1, 3),
        c == 0 ? rc::gen::inRange(0, 5) : rc::gen::element(0, 1, 2, 4)));
  dir.write(ConfigFileName, ConfigText({"Backyard"}));
  dir.write(kNoiseDatabaseFile, NoiseText(1));
  dir.write(NotesFileName, "Sun\r\nseen\r\n");

  const testsupport::TCopiesAnswers run = testsupport::RunCopiesAtOnce(
      copies, [&](int C) { return Copy(C, ops[static_cast<size_t>(C)]); }, 30);
  RC_ASSERT(run.AllEnded);
  TReported done;
  for (const std::string& report : run.Answers)
    for (const String& line : SplitTextLines(report)) {
      if (line.empty()) continue;
      const std::string what = line.substr(1);
      switch (line[0]) {
        case 'L': done.Places.push_back(what); break;
        case 'N': done.Measurements.push_back(what); break;
        case 'D': done.Deleted.push_back(what); break;
        default: done.Notes.push_back(what);
      }
    }

  TSavedLocations saved;
  ReadSavedLocationFile(ConfigFileName, saved);
  std::set<std::string> places;
  for (const TLocationRecord& r : saved.Records) places.insert(Trim(r.Name));
  for (const std::string& p : done.Places) RC_ASSERT(places.count(p) == 1u);
  RC_ASSERT(places.count("Backyard") == 1u);
  std::set<std::string> measured;
  for (const TNoiseRecord& r : ReadNoiseDatabase().Records) measured.insert(r.Lines[nlComment]);
  for (const std::string& m : done.Measurements)
    RC_ASSERT(measured.count(m) ==
              static_cast<size_t>(std::count(done.Deleted.begin(), done.Deleted.end(), m) ? 0 : 1));
  RC_ASSERT(measured.count("record 1") == 1u);
  const TNoteMap notes = ReadNotes(NotesFileName);
  for (const std::string& n : done.Notes) RC_ASSERT(notes.count(n) == 1u);
}

// ---- a full disk and a planted link
// --------------------------------------------------------------

namespace {

// Every writer of the library and the program that replaces a whole file, writing content
// larger than Size bytes; true when it reported the write as done.
using TWholeWriter = std::function<bool(const String& File, int Size)>;

String Filler(int Size) {
  String s;
  for (int i = 0; static_cast<int>(s.size()) <= Size; ++i)
    s += "line " + std::to_string(i) + "\r\n";
  return s;
}

bool Told(const std::function<void()>& Write) {
  try {
    Write();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

TDataTable* Table(int Size) {
  auto* t = new TDataTable(nullptr);
  const int rows = Size / 4 + 2;
  t->Resize(2, rows);
  for (int r = 1; r <= rows; ++r) {
    t->SetElem(1, r, r * 1.5);
    t->SetElem(2, r, -r);
  }
  return t;
}

const std::vector<std::pair<const char*, TWholeWriter>>& WholeWriters() {
  static const std::vector<std::pair<const char*, TWholeWriter>> writers = {
      {"WriteFileReplacing",
       [](const String& F, int Size) { return WriteFileReplacing(F, Filler(Size)); }},
      {"CopyFileBytes", [](const String& F, int) { return CopyFileBytes("../source.txt", F); }},
      {"TStringList::SaveToFile",
       [](const String& F, int Size) {
         TStringList l;
         l.SetText(Filler(Size));
         return Told([&] { l.SaveToFile(F); });
       }},
      {"TMemoryStream::SaveToFile",
       [](const String& F, int Size) {
         TMemoryStream m;
         const String bytes = Filler(Size);
         m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
         return Told([&] { m.SaveToFile(F); });
       }},
      {"SaveTextFileReplacing",
       [](const String& F, int Size) {
         return Told(
             [&] { SaveTextFileReplacing(F, [&](TTextFile& f) { f.Write(Filler(Size)); }); });
       }},
      {"ExportAsCSV",
       [](const String& F, int Size) {
         std::unique_ptr<TDataTable> t(Table(Size));
         return t->ExportAsCSV(F, 4, csvSemicolon, true, false).empty();
       }},
      {"ExportAsASC",
       [](const String& F, int Size) {
         std::unique_ptr<TDataTable> t(Table(Size));
         return t->ExportAsASC(F, 4).empty();
       }},
      {"ReplaceUserFile",
       [](const String& F, int Size) { return ReplaceUserFile(F, Filler(Size)).empty(); }},
      {"WriteHorizonFile",
       [](const String& F, int) {
         return Told([&] { WriteHorizonFile(F, THorizonProfile::Defaults()); });
       }},
  };
  return writers;
}

}  // namespace

// Every writer that replaces a whole file, at a full disk (a file-size limit below what it
// writes) and with symbolic links placed where its file beside the target would once have been
// named (the name followed by ".saving", ".kestal-write-" or ".kestal-copy-" and the process
// number): it keeps the old file and tells where it cannot write, writes where it can, and
// never writes through a placed link.
RC_GTEST_PROP(UserFileSafety, EveryWriterAtAFullDiskOrBesideAPlantedLinkKeepsTheOldFileAndTells,
              ()) {
  const testsupport::TempDir dir;
  const auto& writers = WholeWriters();
  const size_t w = *rc::gen::inRange<size_t>(0, writers.size());
  const bool full = *rc::gen::arbitrary<bool>();
  const bool planted = *rc::gen::arbitrary<bool>();
  const int limit = *rc::gen::inRange(0, 80);
  // Any bytes but a byte 26 with bytes behind it, which the horizon's writer refuses.
  std::string old = *rc::gen::container<std::string>(rc::gen::character<char>());
  std::replace(old.begin(), old.end(), '\x1a', 'z');
  RC_LOG() << writers[w].first << (full ? " at a full disk" : "") << (planted ? " planted" : "")
           << " limit " << limit << "\n";
  fs::create_directory("work");
  RC_ASSERT(::chdir("work") == 0);
  const String file = "result.txt";
  dir.write("work/result.txt", old);
  dir.write("victim.txt", "not to be written");
  dir.write("source.txt", Filler(100));
  const std::string pid = std::to_string(::getpid());
  if (planted)
    for (const std::string& suffix : {std::string(".saving"), ".kestal-write-" + pid,
                                      ".kestal-copy-" + pid, std::string(".tmp")})
      fs::create_symlink("../victim.txt", file + suffix);
  const TTree before = Tree(dir.path());
  bool wrote = false;
  {
    std::optional<testsupport::FileSizeLimit> limited;
    if (full) limited.emplace(static_cast<unsigned long long>(limit));
    wrote = writers[w].second(file, 100);
  }
  RC_ASSERT(::chdir("..") == 0);
  TTree after = Tree(dir.path());
  RC_ASSERT(dir.read("victim.txt") == "not to be written");
  if (full) {
    RC_ASSERT(!wrote);
    RC_ASSERT(after == before);
    return;
  }
  RC_ASSERT(wrote);
  RC_ASSERT(after["work/result.txt"].Bytes != old);
  after["work/result.txt"] = before.at("work/result.txt");
  RC_ASSERT(after == before);
}

// The start-up's carry-over of the database under its former name, run as a normal user: a
// former file that cannot be read is told as a failed reading, with nothing made; a read-only
// one gives a new database like any other, which the next measurement is written to.
TEST(UserFileSafety, TheCarryOverTellsAFailedReadingAndMakesAnOrdinaryDatabase) {
  struct Case {
    const char* What;
    mode_t Mode;       // of the former file
    const char* Told;  // the start of what the start-up tells
    bool Carried;
  } cases[] = {
      {"an unreadable former file", 0200,
       "Cannot read NoiseMeasurents.txt: Permission denied; it was not copied to "
       "NoiseMeasurements.txt",
       false},
      {"a read-only former file", 0444, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const testsupport::TempDir dir;
    dir.write(kMisspeltNoiseDatabaseFile, NoiseText(2));
    ::chmod(kMisspeltNoiseDatabaseFile, c.Mode);
    Own(kMisspeltNoiseDatabaseFile);
    Own(dir.path());
    const std::string answer = InChild([] {
      std::string told = CarryOverMisspeltNoiseDatabase();
      try {
        AppendNoiseRecord(NoiseRecord(3, "after the start"));
        told += "|appended";
      } catch (const Exception& e) {
        told += "|" + e.Message;
      }
      return told;
    });
    const std::string told = answer.substr(0, answer.find('|'));
    EXPECT_EQ(told, c.Told);
    EXPECT_EQ(fs::exists(kMisspeltNoiseDatabaseFile), true);
    if (c.Carried) {
      EXPECT_EQ(answer.substr(answer.find('|') + 1), "appended");
      EXPECT_EQ(ReadNoiseDatabase().Records.size(), 3u);
    } else {
      EXPECT_EQ(fs::exists(kNoiseDatabaseFile) ? ReadNoiseDatabase().Records.size() : 0u, 1u)
          << "only the new measurement";
    }
  }
}

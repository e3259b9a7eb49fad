// The replacing routine's steps that no writer shows by itself, and the lock held from a
// reading to a rename.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <filesystem>

#include "SysUtils.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

size_t Entries() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("."), fs::directory_iterator()));
}

// A step that refuses at the last moment, or a name that comes meanwhile, leaves every file as
// it was and no file beside it.
TEST(FileReplacing, ARefusalAtTheLastStepChangesNothing) {
  testsupport::TempDir dir;
  dir.write("conf.txt", "old");
  TReplaceOptions stop;
  stop.BeforeRename = [] {
    errno = EIO;
    return false;
  };
  EXPECT_FALSE(WriteFileReplacing("conf.txt", "new", stop));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(dir.read("conf.txt"), "old");

  TReplaceOptions fresh;
  fresh.NoReplace = true;
  EXPECT_FALSE(WriteFileReplacing("conf.txt", "new", fresh));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(dir.read("conf.txt"), "old");
  fs::create_symlink("missing.txt", "dangling.txt");
  EXPECT_FALSE(
      WriteFileReplacing("dangling.txt", "new", fresh));  // a name, though it leads nowhere
  fresh.BeforeRename = [] {
    std::ofstream("came.txt") << "meanwhile";
    return true;
  };
  EXPECT_FALSE(WriteFileReplacing("came.txt", "new", fresh));
  EXPECT_EQ(dir.read("came.txt"), "meanwhile");
  EXPECT_TRUE(WriteFileReplacing("made.txt", "new", TReplaceOptions{true, -1, {}}));
  EXPECT_EQ(dir.read("made.txt"), "new");
  EXPECT_EQ(Entries(), 4u);
}

// What refused is named after the system's reason: the file, its folder, the file to copy.
TEST(FileReplacing, ARefusalNamesWhatRefused) {
  testsupport::TempDir dir;
  struct Case {
    const char* What;
    std::function<bool()> Write;
    const char* Told;
  };
  dir.write("ro.txt", "old");
  ::chmod("ro.txt", 0444);
  fs::create_directory("shut");
  dir.write("shut/in.txt", "old");
  ::chmod("shut", 0555);
  fs::create_directory("folder.txt");
  dir.write("unreadable.txt", "secret");
  ::chmod("unreadable.txt", 0);
  fs::create_symlink("b", "a");
  fs::create_symlink("a", "b");
  const bool administrator = ::geteuid() == 0;
  const Case cases[] = {
      {"a read-only file", [] { return WriteFileReplacing("ro.txt", "new"); },
       "Permission denied (the file is read-only)"},
      {"a folder that refuses", [] { return WriteFileReplacing("shut/in.txt", "new"); },
       "Permission denied (its folder shut does not let you make a file in it"},
      {"a folder in the file's place", [] { return WriteFileReplacing("folder.txt", "new"); },
       "it is a folder, not a file"},
      {"a missing folder", [] { return WriteFileReplacing("none/x.txt", "new"); },
       "No such file or directory"},
      {"a loop of links", [] { return WriteFileReplacing("a", "new"); },
       "its symbolic links form a loop"},
      {"a copy of what cannot be read", [] { return CopyFileBytes("unreadable.txt", "copy.txt"); },
       "Permission denied (reading unreadable.txt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // An administrator may write (and read) whatever permissions say.
    if (administrator && String(c.Told).find("Permission denied") == 0) continue;
    EXPECT_FALSE(c.Write());
    EXPECT_EQ(LastWriteFailureText().rfind(c.Told, 0), 0u) << LastWriteFailureText();
  }
  ::chmod("shut", 0755);
  EXPECT_EQ(dir.read("ro.txt"), "old");
  EXPECT_EQ(dir.read("shut/in.txt"), "old");
  EXPECT_FALSE(fs::exists("copy.txt"));
}

// A copy is a file of its own with its source's permissions; an administrator's new file in
// someone's folder is that one's.
TEST(FileReplacing, ACopyIsAFileOfItsOwn) {
  testsupport::TempDir dir;
  dir.write("db.txt", "records");
  ::chmod("db.txt", 0600);
  ASSERT_TRUE(CopyFileBytes("db.txt", "backup.txt"));
  struct stat a {
  }, b{};
  ::stat("db.txt", &a);
  ::stat("backup.txt", &b);
  EXPECT_NE(a.st_ino, b.st_ino);
  EXPECT_EQ(b.st_nlink, 1u);
  EXPECT_EQ(b.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.read("backup.txt"), "records");
  if (::geteuid() == 0) {
    fs::create_directory("users");
    ASSERT_EQ(::chown("users", 4321, 4321), 0);
    ASSERT_TRUE(WriteFileReplacing("users/new.txt", "x"));
    ::stat("users/new.txt", &b);
    EXPECT_EQ(b.st_uid, 4321u);
    EXPECT_EQ(b.st_gid, 4321u);
  }
}

// The lock: taken again at once by the process that holds it, gone with its last holder,
// waited for and then told with its file named where another process holds it, and skipped
// where the folder lets no file be made (nothing can be renamed there either).
TEST(FileLock, AnotherProcessWaitsAMomentThenIsTold) {
  testsupport::TempDir dir;
  dir.write("conf.txt", "x");
  {
    const TFileLock first("conf.txt");
    EXPECT_TRUE(fs::exists("conf.txt.lock"));
    const TFileLock again("conf.txt", 0);  // the same process: at once
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(20);
      char told = 'n';
      const auto start = std::chrono::steady_clock::now();
      try {
        const TFileLock other("conf.txt", 0.3);
      } catch (const EInOutError& e) {
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (waited >= 0.25 && e.Message.find("Cannot write conf.txt: another copy of the program "
                                             "is writing it (it holds conf.txt.lock)") == 0)
          told = 'y';
      }
      if (::write(done[1], &told, 1) != 1) ::_exit(2);
      ::_exit(0);
    }
    char told = '?';
    ASSERT_EQ(::read(done[0], &told, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(told, 'y');
  }
  EXPECT_FALSE(fs::exists("conf.txt.lock"));
  // Let go, the lock is the next process's at once.
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      const TFileLock other("conf.txt", 0);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NO_THROW(TFileLock("missing-folder/conf.txt", 0));
}

}  // namespace

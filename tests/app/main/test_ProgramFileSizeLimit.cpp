// The program under a file-size limit (ulimit -f), started as a shell starts it: the signal the
// system sends for a write past the limit is at its default, which ends a process. The program
// itself sets it aside, so each write past the limit fails with "File too large" and is told.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ProcessCopies.h"
#include "TestSupport.h"
#include "support_mainwin.h"

// The screenshot run writes a picture of every window; under a limit of 1 KB none fits. The
// program goes on to the end, says which pictures it could not write and ends with code 1,
// where the signal would have ended it at the first picture.
TEST(ProgramFileSizeLimit, AWritePastTheLimitIsToldAndTheProgramGoesOn) {
  const std::filesystem::path program = KESTAL_PROGRAM;
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  testsupport::TempDir dir;
  std::filesystem::copy_file(testsupport::TestDataDir() / "atnf" / "ATNF_v1.66.csv",
                             dir.path() / "ATNF.csv");
  const std::string config = ConfigText(ConfigLines());
  dir.write("KestalDB.txt", config);
  std::filesystem::create_directory(dir.path() / "shots");

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(90);
    // As a shell leaves it: the signal at its default, the limit set.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("KESTAL_SCREENSHOTS", "shots", 1);
    ::setenv("KESTAL_PROBE_URL", "http://127.0.0.1:1/", 1);
    ::alarm(120);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(91);
  }
  ::close(out[1]);
  int status = 0;
  const std::string told = testsupport::ReadAnswerAndWait(out[0], pid, status);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                 << told;
  EXPECT_EQ(WEXITSTATUS(status), 1) << told;
  EXPECT_NE(told.find("kestal: could not write shots/Form1_start.png"), std::string::npos) << told;
  // The user's files are as they were, and nothing was left beside them.
  EXPECT_EQ(dir.read("KestalDB.txt"), config);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".kestal-"), std::string::npos) << e.path();
}

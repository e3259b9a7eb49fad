// The program as a whole: every window created once, in order, and a clean exit when the
// main window is closed.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "Forms.h"
#include "NetConfig.h"
#include "SysUtils.h"
#include "TimeZone.h"
#include "Unit1Program.h"
#include "support_mainwin.h"

namespace {

// Checks the program two ways: in-process, by creating every window and reading the forms among
// Application's components, and as a child process, by running the built executable under a
// timeout with chosen environment settings and then reading its exit status, its captured output
// and its folder. The expected window order comes from ranges of form numbers and is shared by the
// creation test and the screenshot test. Each child run works in a fresh temporary folder, so a
// check that the configuration is unchanged sees only that run's writes.
std::vector<std::string> ExpectedOrder() {
  std::vector<std::string> names;
  // Appends Form<from> to Form<to>, both ends included; the six calls give 2+10+15+9+6+1 = 43
  // names, with Form3, Form14 to Form16 and the other gaps never expected.
  auto add = [&](int from, int to) {
    for (int n = from; n <= to; ++n) names.push_back("Form" + std::to_string(n));
  };
  add(1, 2);
  add(4, 13);
  add(17, 31);
  add(34, 42);
  add(46, 51);
  add(53, 53);
  return names;
}

std::filesystem::path ProgramPath() {
  char self[PATH_MAX] = {};
  // readlink writes no terminating NUL, so the string is built from the returned length; the size
  // minus one leaves the buffer's last byte zero.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  // On failure the path is empty, and each test's exists check on it then fails.
  if (n <= 0) return {};
  // Two parent_path steps climb from the test executable to the build folder: B/tests/t becomes B,
  // then B/app/kestal.
  return std::filesystem::path(std::string(self, static_cast<size_t>(n)))
             .parent_path()
             .parent_path() /
         "app" / "kestal";
}

// What the program finds in its folder on a normal start: the real catalogue and the test
// configuration.
void FillProgramFolder(testsupport::TempDir& Dir) {
  std::filesystem::copy_file(testsupport::TestDataDir() / "atnf" / "ATNF_v1.66.csv",
                             Dir.path() / "ATNF.csv");
  Dir.write("KestalDB.txt", ConfigText(ConfigLines()));
}

// Runs the program in Dir, Before (a command or variable settings) in front of it, all output
// to out.txt; the status std::system gives.
int RunProgramIn(const testsupport::TempDir& Dir, const std::string& Before, int TimeoutSeconds) {
  // Before sits between the cd and the timeout command, so variable settings or an env command
  // apply to the program; all output goes to out.txt so a failing check can print it.
  const std::string command = "cd '" + Dir.path().string() + "' && " + Before +
                              " '" KESTAL_TIMEOUT "' " + std::to_string(TimeoutSeconds) + " '" +
                              ProgramPath().string() + "' > out.txt 2>&1";
  // On POSIX the result is a wait status, decoded with WIFEXITED and WEXITSTATUS by the callers.
  return std::system(command.c_str());
}

}  // namespace

TEST(Program, CreatesEveryWindowOnceInOrder) {
  testsupport::TempDir dir;
  TScopedDialogScript dialogs;
  CreateEveryWindowIn(dir);

  std::vector<std::string> forms;
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TForm*>(Application->Components(i))) forms.push_back(f->Name());
  EXPECT_EQ(forms, ExpectedOrder());
  EXPECT_EQ(Application->MainForm(), Form1);
  EXPECT_TRUE(dialogs->Boxes().empty());
  EXPECT_GT(Form1->Count1400, 0);
  // The windows no control opens are plain: their caption and nothing inside.
  for (const char* name : {"Form9", "Form10", "Form22", "Form31", "Form37"}) {
    auto* f = dynamic_cast<TForm*>(Application->FindComponent(name));
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->Caption(), name);
    EXPECT_EQ(f->ComponentCount(), 0) << name;
  }
  // Destroying the windows and clearing Form1 leaves no global state for later tests in the same
  // binary.
  Application->DestroyComponents();
  Form1 = nullptr;
}

TEST(Program, RunsOffscreenAndEndsWithZeroWhenTheMainWindowIsClosed) {
  const std::filesystem::path program = ProgramPath();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  testsupport::TempDir dir;
  FillProgramFolder(dir);
  const int status = RunProgramIn(dir,
                                  "QT_QPA_PLATFORM=offscreen KESTAL_CLOSE_MAIN_AFTER_MS=300 "
                                  "KESTAL_PROBE_URL=http://127.0.0.1:1/",
                                  60);
  // A run stopped by a signal is not a normal exit, so the exit code is only read after this
  // holds.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << dir.read("out.txt");
  // Nothing is saved on the way out.
  EXPECT_EQ(dir.read("KestalDB.txt"), ConfigText(ConfigLines()));
}

TEST(Program, WithoutADisplaySaysSoInOneLineAndEndsWithACode) {
  const std::filesystem::path program = ProgramPath();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  testsupport::TempDir dir;
  // env -u removes every display variable, so the program finds no display and must end with code
  // 2.
  const int status =
      RunProgramIn(dir, "'" KESTAL_ENV "' -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", 60);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string out = dir.read("out.txt");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
  // It ended before reading or writing anything in the folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "KestalDB.txt"));
}

TEST(Program, ScreenshotRunSavesAPictureOfEveryWindowAndEnds) {
  const std::filesystem::path program = ProgramPath();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  testsupport::TempDir dir;
  FillProgramFolder(dir);
  std::filesystem::create_directory(dir.path() / "shots");
  const int status = RunProgramIn(dir,
                                  "QT_QPA_PLATFORM=offscreen KESTAL_SCREENSHOTS=shots "
                                  "KESTAL_PROBE_URL=http://127.0.0.1:1/",
                                  120);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << dir.read("out.txt");
  // Form1 is shot in several states and two windows after a calculation; every other window once,
  // so Form1 is skipped below.
  std::vector<std::string> expected = {"Form1_start", "Form1", "Form1_evaluation",
                                       "Form35_calculated", "Form53_calculated"};
  for (const std::string& form : ExpectedOrder())
    if (form != "Form1") expected.push_back(form);
  for (const std::string& name : expected) {
    const std::filesystem::path png = dir.path() / "shots" / (name + ".png");
    ASSERT_TRUE(std::filesystem::exists(png)) << png;
    // Bytes 1 to 3 of a PNG file's signature spell "PNG".
    EXPECT_EQ(dir.read("shots/" + name + ".png").substr(1, 3), "PNG") << png;
  }
  EXPECT_EQ(dir.read("KestalDB.txt"), ConfigText(ConfigLines()));
}

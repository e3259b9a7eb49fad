/*
 * Runs a private print scheduler and a relay in front of it for tests, and steers the tests'
 * device through small files in its folder. TPrivateFolder makes a temporary folder and starts a
 * detached remover script, which it tells over a socket pair which process works in the folder and
 * when it is done. TPrintService fills that folder with configuration and programs, forks the
 * scheduler, polls its socket, then starts the relay, points CUPS_SERVER at the relay and adds the
 * default queue. Its setters write order files into the device folder, and Record and Unanswered
 * parse the "requests" file kept there. TSilentService only listens on loopback and counts the
 * connections it takes.
 */
#include "PrintService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "TestServers.h"

namespace printtest {

namespace {

namespace fs = std::filesystem;

// The stream is checked after writing, so a file that cannot be opened and a failed write both
// throw.
void WriteText(const fs::path& File, const std::string& Text) {
  std::ofstream out(File, std::ios::binary);
  out << Text;
  if (!out) throw std::runtime_error("cannot write " + File.string());
}

// A file that cannot be opened reads as an empty string rather than throwing, so error messages
// may include logs that do not exist yet.
std::string ReadText(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the socket at Path takes connections.
bool Connectable(const std::string& Path) {
  // A failed socket() or connect() both count as not connectable. A path longer than sun_path is
  // cut to leave room for the terminating zero.
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  Path.copy(a.sun_path, sizeof a.sun_path - 1);
  const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (s >= 0) close(s);
  return ok;
}

// Wraps the text in single quotes for the shell, turning each embedded quote into '\'', so it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& S) {
  std::string q = "'";
  for (const char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Known at build time, so that a test that has changed its working folder still finds them.
fs::path ServerFile(const char* Name) { return fs::path(KESTAL_TEST_SERVERS_DIR) / Name; }

// The print administration programs, found when the tests were configured: the PATH of whoever
// runs the tests may well lack the system's administration folder. Null for another name.
const char* AdminProgram(const std::string& Name) {
  // Admin turns the null returned for a name not in this table into invalid_argument.
  static const std::pair<const char*, const char*> kPrograms[] = {
      {"lpadmin", KESTAL_LPADMIN}, {"cupsaccept", KESTAL_CUPSACCEPT}, {"cupsreject", KESTAL_CUPSREJECT}};
  for (const auto& [name, path] : kPrograms)
    if (Name == name) return path;
  return nullptr;
}

// The system's folder of the scheduler's programs (filters, helpers, backends).
const char* const kSystemServerBin = "/usr/lib/cups";

}  // namespace

// The old value is saved before the change so the destructor can restore it. A variable that was
// unset is unset again.
TScopedEnv::TScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
  if (const char* old = std::getenv(Name)) FOld = old;
  if (Value)
    setenv(Name, Value->c_str(), 1);
  else
    unsetenv(Name);
}

TScopedEnv::~TScopedEnv() {
  if (FOld)
    setenv(FName.c_str(), FOld->c_str(), 1);
  else
    unsetenv(FName.c_str());
}

// mkdtemp replaces the six X characters and creates the folder with mode 0700.
TPrivateFolder::TPrivateFolder(const std::string& Prefix) {
  std::string pattern = (fs::temp_directory_path() / (Prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  FPath = pattern;
  // The remover: a process in a session of its own whose parent has ended at once, so that
  // nothing that ends the test program and its children ends it too. It reads what the
  // program tells it until the program is gone.
  int ends[2];
  // The destructor does not run when a constructor throws, so the new folder is removed here.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::error_code ec;
    fs::remove_all(FPath, ec);
    throw std::runtime_error("cannot watch the folder " + FPath.string());
  }
  const std::string script = ServerFile("remove_when_gone.sh").string(), folder = FPath.string();
  // Double fork: the first child starts a session of its own and forks again, then exits at once.
  // The grandchild runs the script, so the waitpid below reaps only the short-lived first child.
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    const int null = open("/dev/null", O_RDWR);
    // The script's standard input is the remover's end of the socket pair. It gets the lines that
    // Tell sends, and end of input once the test program's end is closed, also when the program is
    // killed.
    dup2(ends[1], STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Closes every other inherited descriptor, so the remover keeps none of the test program's
    // sockets or files open.
    close_range(3, ~0U, 0);
    execl("/bin/sh", "sh", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent drops its copy of the remover's end, so only the remover holds it.
  close(ends[1]);
  // Reaps the first child, retrying on EINTR. If fork failed there is nothing to wait for, and
  // FSweeper still points at a socket that nobody reads.
  if (child > 0)
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  FSweeper = ends[0];
}

// Removal errors go into ec because a destructor must not throw.
TPrivateFolder::~TPrivateFolder() {
  std::error_code ec;
  fs::remove_all(FPath, ec);
  Tell("done");
  close(FSweeper);
}

// Sends "pid N". The callers send 0 once the scheduler is gone.
void TPrivateFolder::Watch(int Pid) const { Tell("pid " + std::to_string(Pid)); }

void TPrivateFolder::Tell(const std::string& Line) const {
  // MSG_NOSIGNAL keeps a send to a socket with no reader from raising SIGPIPE, and the result is
  // ignored.
  const std::string text = Line + "\n";
  // A remover that is gone (it could not start) costs nothing but itself.
  send(FSweeper, text.data(), text.size(), MSG_NOSIGNAL);
}

TPrintService::TPrintService(const std::string& Settings) : FDir("kestal-cups-") {
  const fs::path& dir = FDir.Path();
  const std::string d = dir.string();
  const std::string socketPath = ServiceSocket();
  // A Unix socket path must fit in sun_path together with its terminating zero (108 bytes on
  // Linux), so a long temporary folder name fails here, before anything else is created.
  if (Server().size() >= sizeof(sockaddr_un::sun_path))
    throw std::runtime_error("the temporary folder's name is too long for a socket: " + d);
  for (const char* sub : {"root", "spool", "spool/tmp", "cache", "state", "log", "device",
                          "bin", "bin/backend"})
    fs::create_directories(dir / sub);
  // The scheduler's programs are the system's, but for the one device it knows: ours, which
  // only its owner may run or change (the scheduler refuses other programs).
  for (const char* sub : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"})
    fs::create_directory_symlink(fs::path(kSystemServerBin) / sub, dir / "bin" / sub);
  fs::copy_file(ServerFile("print_device.sh"), dir / "bin/backend/kestaltest");
  // owner_all sets the mode to 0700, replacing whatever mode the copied script had.
  fs::permissions(dir / "bin/backend/kestaltest", fs::perms::owner_all);
  // Only the socket, in a folder that only the user running the tests can enter.
  WriteText(dir / "root/cupsd.conf", "Listen " + socketPath +
                                         "\n"
                                         "ServerName localhost\n"
                                         "LogLevel info\n"
                                         "Browsing No\n"
                                         "DefaultAuthType None\n"
                                         "DefaultEncryption Never\n"
                                         "WebInterface No\n"
                                         "<Location />\n  Order deny,allow\n  Deny all\n"
                                         "  Allow localhost\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n"
                                         "    Order deny,allow\n    Deny all\n"
                                         "    Allow localhost\n  </Limit>\n"
                                         "</Policy>\n" +
                                         Settings + (Settings.empty() ? "" : "\n"));
  // getgrgid may return null for an unnamed group, and then no SystemGroup line is written.
  const group* g = getgrgid(getgid());
  WriteText(dir / "root/cups-files.conf",
            "ServerRoot " + d + "/root\n" + "RequestRoot " + d + "/spool\n" + "TempDir " + d +
                "/spool/tmp\n" + "CacheDir " + d + "/cache\n" + "StateDir " + d + "/state\n" +
                "ErrorLog " + d + "/log/error_log\n" + "AccessLog " + d + "/log/access_log\n" +
                "PageLog " + d + "/log/page_log\n" + "Printcap " + d + "/state/printcap\n" +
                "ServerBin " + d + "/bin\n" + "DataDir /usr/share/cups\n" +
                "FileDevice No\n" +
                (g != nullptr ? "SystemGroup " + std::string(g->gr_name) + "\n" : ""));

  const std::string conf = d + "/root/cupsd.conf", files = d + "/root/cups-files.conf",
                    out = d + "/log/cupsd.txt";
  try {
    // Captured before the fork so the child can tell whether the parent that forked it is still
    // its parent.
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      // The scheduler ends with the test program however that ends, also while it is
      // stopped (a stopped process acts on no other signal).
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent ended between fork and prctl, the death signal would never come, so the
      // child quits instead of running unwatched.
      if (getppid() != self) _exit(1);
      // The log is opened close-on-exec, but the dup2 copies are not, so standard output and error
      // survive the exec. If the open fails, the scheduler keeps the inherited outputs.
      const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
      }
      // -f keeps cupsd in the foreground, so FPid is the scheduler itself, which waitpid, kill and
      // Stop rely on.
      execl(KESTAL_CUPSD, KESTAL_CUPSD, "-f", "-c", conf.c_str(), "-s", files.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) throw std::runtime_error("cannot start the print service");
    FPid = pid;
    // Tells the remover the scheduler's pid as soon as it exists.
    FDir.Watch(FPid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 50 ms for up to 30 s. A scheduler that exits meanwhile is reaped without
    // blocking, and its captured output plus its error log go into the message.
    while (!Connectable(socketPath)) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        FDir.Watch(0);
        throw std::runtime_error("the print service did not start: " + ReadText(out) + Log());
      }
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the print service did not start in time");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The relay starts only once the scheduler takes connections. It gets its own socket, the
    // scheduler's socket and the device folder.
    FRelay.emplace("relay.py", std::vector<std::string>{Server(), socketPath, Device().string()});
    // Clients of the program under test reach the relay, while Admin bypasses it and talks to the
    // scheduler's own socket.
    FServerEnv.emplace("CUPS_SERVER", Server());
    AddQueue();
    if (!Admin("lpadmin", std::string("-d ") + kQueue))
      throw std::runtime_error("cannot make the queue the default");
  } catch (...) {
    Stop();
    throw;
  }
}

// The scheduler ends first, then the environment variable and the relay go. FDir is declared
// first, so it is destroyed last, after both.
TPrintService::~TPrintService() {
  Stop();
  FServerEnv.reset();
  FRelay.reset();
}

std::string TPrintService::Server() const { return (FDir.Path() / "relay.sock").string(); }

std::string TPrintService::ServiceSocket() const { return (FDir.Path() / "cupsd.sock").string(); }

fs::path TPrintService::Device() const { return FDir.Path() / "device"; }

bool TPrintService::Admin(const std::string& Program, const std::string& Args) const {
  const char* path = AdminProgram(Program);
  if (path == nullptr) throw std::invalid_argument("not a print administration program: " + Program);
  // Args is pasted into the shell command unquoted, so callers quote it themselves. Output is
  // appended to admin.txt, which AddQueue quotes on failure, and only a zero status from the shell
  // counts as success.
  const std::string command = "CUPS_SERVER=" + Quoted(ServiceSocket()) + " " + Quoted(path) + " " + Args +
                              " >>" + Quoted((FDir.Path() / "log/admin.txt").string()) + " 2>&1";
  return std::system(command.c_str()) == 0;
}

void TPrintService::AddQueue() const {
  // -E enables the queue. The device URI kestaltest:<device folder> selects the backend copied
  // into bin/backend under that name.
  if (!Admin("lpadmin", std::string("-p ") + kQueue + " -E -v " +
                            Quoted("kestaltest:" + Device().string()) + " -P " +
                            Quoted(ServerFile("print_device.ppd").string()) +
                            " -o printer-error-policy=abort-job"))
    throw std::runtime_error("cannot add the queue: " +
                             ReadText(FDir.Path() / "log/admin.txt"));
}

void TPrintService::RemoveQueue() const {
  if (!Admin("lpadmin", std::string("-x ") + kQueue))
    throw std::runtime_error("cannot remove the queue");
}

// A null Text withdraws the order; a missing file is not an error because ec swallows it.
void TPrintService::Order(const char* Name, const char* Text) const {
  std::error_code ec;
  if (Text == nullptr) {
    fs::remove(Device() / Name, ec);
    return;
  }
  // Written beside, then renamed: the device and the relay read the whole order or none.
  const fs::path part = Device() / ("." + std::string(Name));
  WriteText(part, std::string(Text) + "\n");
  // The rename stays within one folder, so the order file is replaced in a single step.
  fs::rename(part, Device() / Name);
}

// An empty order file gives the order: its presence alone counts. SlowReplies, LoseReleaseReplies
// and StallDocuments work the same way.
void TPrintService::FailJobs(bool Fail) const { Order("fail", Fail ? "" : nullptr); }

void TPrintService::SilenceAt(TSilence When) const {
  // With no scheduler running there is no pid to give, so any order still pending is withdrawn.
  if (When == TSilence::None || FPid <= 0) {
    Order("stop", nullptr);
    return;
  }
  // The scheduler's pid goes into the order, for example "before 4321". Wait needs no pid.
  const std::string order = When == TSilence::BeforePrinting  ? "before " + std::to_string(FPid)
                            : When == TSilence::AfterPrinting ? "after " + std::to_string(FPid)
                                                              : std::string("wait");
  Order("stop", order.c_str());
}

// Matches are collected first and removed afterwards, so the folder is not changed while it is
// being iterated. An unreadable folder yields no matches.
void TPrintService::LetGo() const {
  std::error_code ec;
  std::vector<fs::path> held;
  for (const auto& e : fs::directory_iterator(Device(), ec))
    if (e.path().filename().string().rfind("held-", 0) == 0) held.push_back(e.path());
  for (const fs::path& f : held) fs::remove(f, ec);
}

void TPrintService::FreezeAt(const std::string& Operation) const {
  Order("freeze-at", Operation.empty() ? nullptr : Operation.c_str());
}

void TPrintService::SlowReplies(bool Slow) const { Order("slow-replies", Slow ? "" : nullptr); }

void TPrintService::LoseReleaseReplies(bool Lose) const {
  Order("lose-release-replies", Lose ? "" : nullptr);
}

// The prefix and Kind are joined, so State with "state 9" writes "state state 9".
void TPrintService::AnswerAfterRelease(TAnswerTo Which, const std::string& Kind) const {
  const std::string order = (Which == TAnswerTo::Release ? "release " : "state ") + Kind;
  Order("answer", Kind.empty() ? nullptr : order.c_str());
}

// Zero or a negative rate withdraws the order.
void TPrintService::PaceUploads(int BytesPerSecond) const {
  const std::string rate = std::to_string(BytesPerSecond);
  Order("upload-rate", BytesPerSecond > 0 ? rate.c_str() : nullptr);
}

void TPrintService::StallDocuments(bool Stall) const {
  Order("stall-documents", Stall ? "" : nullptr);
}

// Remembers the file's current size as the starting point for Record. A missing file gives 0, so
// everything written later counts.
void TPrintService::ForgetRequests() {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(Device() / "requests", ec);
  FRequestsFrom = ec ? 0 : size;
}

std::string TPrintService::Record() const {
  std::string text = ReadText(Device() / "requests");
  // min keeps erase from throwing out_of_range when the file is now shorter than the saved offset.
  text.erase(0, std::min<std::uintmax_t>(FRequestsFrom, text.size()));
  return text;
}

// Each line reads as event, connection, sequence and name. Requests are keyed by connection and
// sequence, and the whole record is parsed again every 20 ms. For example, "accepted 3", "asked 3
// 1 Hold-Job" and "ended 3" leave no connection open, so the result is {"Hold-Job"} at once.
std::vector<std::string> TPrintService::Unanswered() const {
  struct TRequest {
    std::string Key, Name;
    bool Answered = false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    std::istringstream lines(Record());
    std::vector<std::string> open;
    std::vector<TRequest> requests;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string event, connection, seq, name;
      words >> event >> connection >> seq >> name;
      if (event == "accepted") open.push_back(connection);
      // std::erase drops every entry equal to the connection, not just the first.
      if (event == "ended") std::erase(open, connection);
      if (event == "asked") requests.push_back({connection + " " + seq, name});
      if (event == "answered")
        for (TRequest& r : requests)
          if (r.Key == connection + " " + seq) r.Answered = true;
    }
    // On timeout the unanswered names are still returned, with a marker that a connection stayed
    // open.
    if (open.empty() || std::chrono::steady_clock::now() > deadline) {
      std::vector<std::string> names;
      for (const TRequest& r : requests)
        if (!r.Answered) names.push_back(r.Name);
      if (!open.empty()) names.push_back("(a connection still open)");
      return names;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TPrintService::Pause() const {
  if (FPid > 0) kill(FPid, SIGSTOP);
}

void TPrintService::Resume() const {
  if (FPid > 0) kill(FPid, SIGCONT);
}

// Watch(0) tells the remover that no process works in the folder any more. Setting FPid to -1
// makes later calls no-ops, as when the destructor follows a failed constructor.
void TPrintService::Stop() {
  if (FPid <= 0) return;
  FDir.Watch(0);
  kill(FPid, SIGCONT);  // a paused scheduler could not end
  // Sends SIGTERM, then SIGKILL if the process is still there 5 s later, and waits for it.
  nettest::StopProcess(FPid);
  FPid = -1;
}

std::vector<fs::path> TPrintService::Printed() const {
  std::vector<fs::path> files;
  std::error_code ec;
  // The device renames each document into place once it is whole.
  for (const auto& e : fs::directory_iterator(Device(), ec))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  // Sorted by path, so the documents come in file-name order. An unreadable folder gives an empty
  // list.
  std::sort(files.begin(), files.end());
  return files;
}

// Polls every 100 ms and succeeds once at least N documents exist, so N of 0 succeeds at once.
bool TPrintService::WaitForPrinted(size_t N) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Printed().size() < N) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string TPrintService::Log() const { return ReadText(FDir.Path() / "log/error_log"); }

TSilentService::TSilentService() {
  // The port in a{} is zero, so the system picks a free port, and getsockname then reads which one
  // it was.
  FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(FSocket, 64) != 0 ||
      getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no socket for the silent service");
  FPort = ntohs(a.sin_port);
  // Non-blocking, so the accept loop in Connections ends when the backlog is empty instead of
  // waiting.
  fcntl(FSocket, F_SETFL, fcntl(FSocket, F_GETFL) | O_NONBLOCK);
}

TSilentService::~TSilentService() {
  for (const int fd : FTaken) close(fd);
  if (FSocket >= 0) close(FSocket);
}

std::string TSilentService::Server() const { return "127.0.0.1:" + std::to_string(FPort); }

int TSilentService::Connections() {
  // The system completes each connection into the backlog; taking them here only counts.
  for (int fd; (fd = accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) FTaken.push_back(fd);
  // Connections taken are kept open until the destructor, so their clients see no hang-up, and the
  // count includes every one taken so far.
  return static_cast<int>(FTaken.size());
}

}  // namespace printtest

#pragma once
// Print services for the printing tests. TPrintService runs the system's print scheduler
// (cupsd, from scripts/setup.sh) as the user running the tests, with a private configuration
// in a fresh temporary folder (configuration, spool, logs, programs), listening only on a
// socket in that folder, with one queue, the default, whose device is the tests' own
// (servers/print_device.sh): it puts each job's document, as it came, into the folder.
// CUPS_SERVER names the service while the object lives, reached through a relay
// (servers/relay.py) that acts as a network does: what a client sent before it hung up still
// reaches the service, and the replies can be slowed down or, after a job's release, lost.
// The scheduler ends with the object or with the test program, and the folder goes with the
// object, or, when the test program is killed, right after it (servers/remove_when_gone.sh).
// TSilentService takes connections and never answers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestServers.h"

namespace printtest {

// Sets (or with nullopt removes) an environment variable for the object's life.
class TScopedEnv {
public:
  TScopedEnv(const char* Name, const std::optional<std::string>& Value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

// A fresh folder of the test program's own (mode 0700) in the temporary folder, removed with
// the object, or, should the program end without destroying it, by a process that outlives
// the program just long enough (Watch names a process that must end before).
class TPrivateFolder {
public:
  explicit TPrivateFolder(const std::string& Prefix);
  ~TPrivateFolder();
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  // The process working in the folder now (0: none).
  void Watch(int Pid) const;

private:
  void Tell(const std::string& Line) const;
  std::filesystem::path FPath;
  int FSweeper = -1;  // our end of the connection to the remover
};

class TPrintService {
public:
  static constexpr const char* kQueue = "KestalPDF";
  // Starts the scheduler and waits (at most 30 s) until it takes connections, then adds the
  // queue and makes it the default. Settings are lines added to the scheduler's configuration
  // ("PreserveJobHistory No").
  explicit TPrintService(const std::string& Settings = "");
  ~TPrintService();
  TPrintService(const TPrintService&) = delete;
  TPrintService& operator=(const TPrintService&) = delete;

  // The address of the service for the program under test: the relay's socket.
  std::string Server() const;
  // Runs a print administration program (lpadmin, cupsreject, cupsaccept: the ones found when
  // the tests were configured) against this service (straight to its socket) with Args; true
  // when it succeeded.
  bool Admin(const std::string& Program, const std::string& Args) const;
  // Adds the queue (a device that fails a job makes the queue abort that job).
  void AddQueue() const;
  void RemoveQueue() const;
  // From now on the device fails every job it is given (true), or prints them (false). The
  // reply to a job's release reaches the client once the device is about to fail the job.
  void FailJobs(bool Fail) const;
  // What the device does with the next job it is given (once): stop the scheduler as with
  // Pause before it prints the job, or once it has printed it, or wait before printing it
  // while the scheduler answers on (Wait); None: print it (and the order not yet taken is
  // withdrawn). A device that waits prints the job at LetGo; a job cancelled meanwhile ends
  // the device, and is not printed. The reply to the job's release reaches the client only
  // once the device has stopped the scheduler or begun to wait: the client hears of the
  // release after the device has acted, whichever of the two is quicker.
  enum class TSilence { None, BeforePrinting, AfterPrinting, Wait };
  void SilenceAt(TSilence When) const;
  // Lets every device that waits go on.
  void LetGo() const;
  // From now on the relay passes the body of each reply on a moment (0.3 s) after its head,
  // as a slow network may (true), or at once (false).
  void SlowReplies(bool Slow) const;
  // From now on the relay loses what the service sends on a connection after the client has
  // asked on it to release a job (true): the release's reply, as on a network that drops it;
  // or passes it on (false).
  void LoseReleaseReplies(bool Lose) const;
  // From now on, once a client has asked on a connection to release a job, the relay answers
  // in the service's place: the release itself (Release; the service still gets it and acts
  // on it) or only the requests that follow it on that connection (State; the service does
  // not get them). Kind: "status CODE MESSAGE" (an IPP answer of that status, CODE in hex,
  // "JOB" in MESSAGE standing for the job's number), "state N" (the job's state is N),
  // "broken" (an answer that cannot be read) or "silence" (none). An empty Kind withdraws
  // the order. While the device has an order (SilenceAt, FailJobs) the answer comes only once
  // it has acted, as the service's would.
  enum class TAnswerTo { Release, State };
  void AnswerAfterRelease(TAnswerTo Which, const std::string& Kind) const;
  // From now on what clients send reaches the service at BytesPerSecond (0: at once).
  void PaceUploads(int BytesPerSecond) const;
  // From now on a request carrying a document (more than 64 kB) stops once 64 kB of it have
  // reached the service: the relay takes nothing more on that connection until Stall is
  // false again, as a service that stops taking bytes.
  void StallDocuments(bool Stall) const;
  // From now on, once a client has sent a whole request of Operation ("Hold-Job"), the relay
  // passes nothing more that clients send, as a service that has stopped, until FreezeAt("")
  // (or the end of the test); a client that hangs up meanwhile has its request dropped, as
  // the service drops the request of a client that hung up once it goes on.
  void FreezeAt(const std::string& Operation) const;
  // The requests the relay has passed since the last ForgetRequests (or the start) whose
  // client got no answer (a final reply: the service's "100 Continue" is none), by operation
  // name ("Get-Job-Attributes"), in order, once every connection made since then has been
  // ended by its client (waited for 60 s at most). Record: the relay's record of them as it
  // stands (servers/relay.py), for a failure's message.
  void ForgetRequests();
  std::vector<std::string> Unanswered() const;
  std::string Record() const;
  // The scheduler stops (SIGSTOP: connections are still taken, nothing is answered) and
  // goes on (SIGCONT).
  void Pause() const;
  void Resume() const;
  // Ends the scheduler.
  void Stop();
  // The documents the device has printed so far (each file one job's document, whole);
  // WaitForPrinted(N) waits (at most 60 s) until there are N of them.
  std::vector<std::filesystem::path> Printed() const;
  bool WaitForPrinted(size_t N) const;
  // The scheduler's error log (what it did with the jobs).
  std::string Log() const;

private:
  std::filesystem::path Device() const;
  std::string ServiceSocket() const;
  // Writes an order file into the device's folder whole (or removes it when Text is null).
  void Order(const char* Name, const char* Text) const;
  TPrivateFolder FDir;
  std::uintmax_t FRequestsFrom = 0;  // where the requests since ForgetRequests are recorded
  int FPid = -1;
  std::optional<nettest::TTestServer> FRelay;
  std::optional<TScopedEnv> FServerEnv;
};

// A socket on 127.0.0.1 that takes connections (the system completes them) and never reads
// or answers.
class TSilentService {
public:
  TSilentService();
  ~TSilentService();
  TSilentService(const TSilentService&) = delete;
  TSilentService& operator=(const TSilentService&) = delete;
  std::string Server() const;
  // The connections made to it so far.
  int Connections();

private:
  int FSocket = -1;
  int FPort = 0;
  std::vector<int> FTaken;
};

}  // namespace printtest

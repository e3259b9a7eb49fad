#pragma once
// Copies of the program at once, for tests: each a child process that starts when all are
// forked, does its work and answers with a text.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Reads the child's answer from Fd up to its end, closes Fd, waits for the child Pid and
// gives its wait status in Status: the text it wrote.
inline std::string ReadAnswerAndWait(int Fd, pid_t Pid, int& Status) {
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(Fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
  ::close(Fd);
  Status = 0;
  if (::waitpid(Pid, &Status, 0) != Pid) Status = -1;
  return answer;
}

struct TCopiesAnswers {
  std::vector<std::string> Answers;  // each copy's, in order
  bool AllEnded = true;              // every copy ended by itself, after its answer
};

// Runs Work(0) .. Work(Copies - 1) in as many child processes, started at once; a copy that
// takes more than Seconds is ended.
inline TCopiesAnswers RunCopiesAtOnce(int Copies, const std::function<std::string(int)>& Work,
                                      unsigned Seconds = 60) {
  TCopiesAnswers result;
  int go[2];
  if (::pipe(go) != 0) return {{}, false};
  std::vector<pid_t> pids;
  std::vector<int> outs;
  for (int c = 0; c < Copies; ++c) {
    int out[2];
    if (::pipe(out) != 0) {
      result.AllEnded = false;
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      ::close(out[0]);
      ::alarm(Seconds);
      char start;
      if (::read(go[0], &start, 1) < 0) ::_exit(2);
      const std::string answer = Work(c);
      for (size_t at = 0; at < answer.size();) {
        const ssize_t n = ::write(out[1], answer.data() + at, answer.size() - at);
        if (n <= 0) ::_exit(2);
        at += static_cast<size_t>(n);
      }
      ::_exit(0);
    }
    ::close(out[1]);
    pids.push_back(pid);
    outs.push_back(out[0]);
  }
  ::close(go[0]);
  ::close(go[1]);  // all start
  for (size_t c = 0; c < outs.size(); ++c) {
    int status = 0;
    result.Answers.push_back(ReadAnswerAndWait(outs[c], pids[c], status));
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result.AllEnded = false;
  }
  return result;
}

}  // namespace testsupport

#pragma once
// Copies of the program at once, for tests: each a child process that starts when all are
// forked, does its work and answers with a text.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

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
  for (const int fd : outs) {
    std::string answer;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
    ::close(fd);
    result.Answers.push_back(std::move(answer));
  }
  for (const pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result.AllEnded = false;
  }
  return result;
}

}  // namespace testsupport

#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/recording_sink.h"

// Fault injection that needs a process of its own: a file-size limit that stands for a full disk,
// or a process that is killed. The child makes a recorder of its own and hands the texts of the
// messages it recorded back through a pipe; it never runs test assertions.
namespace parvelox::testing {

struct ChildReport {
  bool exitedNormally = false;
  std::vector<std::string> messages;  // the texts the child recorded, in order
};

// Runs `body` in a forked child with a `Recorder` of its own (a RecordingSink, or the window's
// FakeUi, which `body` may script), and reports the child's messages. With `fileSizeLimit` above
// zero, no file can grow past that many bytes in the child, as on a full disk: a write beyond it
// fails with EFBIG (SIGXFSZ is ignored so that it does not end the child).
template <typename Recorder>
ChildReport RunInChildWith(const std::function<void(Recorder&)>& body, rlim_t fileSizeLimit = 0) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(fds[0]);
    int code = 0;
    {
      Recorder recorder;
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
      try {
        body(recorder);
      } catch (...) {
        code = 91;
      }
      // Messages are separated by a byte no message holds; the pipe is not subject to the limit.
      std::string report;
      for (const std::string& text : recorder.Texts()) report += text + '\x1e';
      for (std::size_t done = 0; done < report.size();) {
        const ssize_t written = write(fds[1], report.data() + done, report.size() - done);
        if (written <= 0) _exit(92);
        done += static_cast<std::size_t>(written);
      }
    }
    _exit(code);
  }
  close(fds[1]);
  std::string report;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildReport result;
  result.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  for (std::size_t begin = 0; begin < report.size();) {
    const std::size_t end = report.find('\x1e', begin);
    result.messages.push_back(report.substr(begin, end - begin));
    begin = end + 1;
  }
  return result;
}

// RunInChildWith for the tests of the core, which report to the sink they hand in.
inline ChildReport RunInChild(const std::function<void(RecordingSink&)>& body,
                              rlim_t fileSizeLimit = 0) {
  return RunInChildWith<RecordingSink>(body, fileSizeLimit);
}

}  // namespace parvelox::testing

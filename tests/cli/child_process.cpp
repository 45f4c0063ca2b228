/*
 * Starts a program with fork and exec and gathers its two output streams through pipes. Argument
 * and environment arrays are built before the fork, because the child may not allocate memory. The
 * parent then closes its write ends, reads until both streams end, and only after that waits for
 * the exit status.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace parvelox::testing {
namespace {

// O_CLOEXEC closes these descriptors at exec, so the program holds only the copies dup2 makes,
// which do not inherit the flag.
struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
};

// The test's environment with the settings' variables put in, as "NAME=value" texts.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // An overridden name is left out here, or the child would get it twice.
    if (!overrides.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into `texts`, which must outlive them unchanged. exec needs the closing null.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeProgram(char* const* args, char* const* envp, const ChildSettings& settings,
                                const Pipe& out, const Pipe& err) {
  // _exit skips the exit handlers and stream buffers inherited from the test, which would
  // otherwise run or be written twice.
  if (!settings.workDir.empty() && chdir(settings.workDir.c_str()) != 0) _exit(126);
  if (settings.fileSizeLimit) {
    // A write past the limit must fail with EFBIG instead of killing the program.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*settings.fileSizeLimit, *settings.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  dup2(out.write, STDOUT_FILENO);
  dup2(err.write, STDERR_FILENO);
  // execvpe returns only when it fails.
  execvpe(args[0], args, envp);
  _exit(127);
}

// Reads both pipes together, so that neither program nor test blocks on a full pipe.
void CollectOutput(int outFd, int errFd, ChildResult& result) {
  std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open = 2;
  std::array<char, 4096> buffer{};
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, a hang-up too, since data may still wait in the pipe. poll
      // skips entries whose descriptor is negative.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file or a real error retires the pipe; after EINTR it stays open for the next
        // round.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const ChildSettings& settings) {
  ChildResult result;
  Pipe out;
  Pipe err;
  if (argv.empty() || !out.Open() || !err.Open()) return result;
  std::vector<std::string> argTexts = argv;
  std::vector<std::string> envTexts = ChildEnvironment(settings.env);
  const std::vector<char*> args = PointersTo(argTexts);
  const std::vector<char*> envp = PointersTo(envTexts);
  const pid_t child = fork();
  if (child == 0) BecomeProgram(args.data(), envp.data(), settings, out, err);
  // While the parent held a write end, the reads would never see end of file.
  close(out.write);
  close(err.write);
  if (child < 0) {
    close(out.read);
    close(err.read);
    return result;
  }
  CollectOutput(out.read, err.read, result);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by a signal keeps status -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace parvelox::testing

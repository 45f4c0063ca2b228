#include "support/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <thread>

extern char** environ;

namespace parvelox::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A file descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
  // Close-on-exec: the child gets only the ends dup2 gives it, so that no other end of its own
  // pipes keeps them open in it.
  bool Open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read.Reset(ends[0]);
    write.Reset(ends[1]);
    return true;
  }
};

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// This process ignores the signal while the object lives, and takes it as before afterwards.
class ScopedIgnoredSignal {
 public:
  explicit ScopedIgnoredSignal(int number) : number_(number) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(number_, &ignore, &previous_);
  }
  ~ScopedIgnoredSignal() { ::sigaction(number_, &previous_, nullptr); }
  ScopedIgnoredSignal(const ScopedIgnoredSignal&) = delete;
  ScopedIgnoredSignal& operator=(const ScopedIgnoredSignal&) = delete;

 private:
  int number_;
  struct sigaction previous_ {};
};

// posix_spawn cannot give the child a limit of its own, so this process takes the limit for the
// moment of the spawn and the child inherits it; nothing is written meanwhile. Only the soft
// limit is lowered: an unprivileged process could not raise a lowered hard limit back.
class ScopedFileSizeLimit {
 public:
  ScopedFileSizeLimit() = default;
  ~ScopedFileSizeLimit() {
    if (lowered_) ::setrlimit(RLIMIT_FSIZE, &previous_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  bool Lower(unsigned long bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) return false;
    rlimit limit = previous_;
    limit.rlim_cur = std::min<rlim_t>(bytes, previous_.rlim_max);
    lowered_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    return lowered_;
  }

 private:
  rlimit previous_{};
  bool lowered_ = false;
};

// The caller's environment with the options' variables put in, as "NAME=value" texts.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (!overrides.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Feeds the input and reads both outputs at once, so that neither the program nor the caller
// blocks on a full pipe. False when the deadline came before the program closed its outputs.
bool Exchange(Fd& out, Fd& err, Fd& in, const std::string& input, Clock::time_point deadline,
              ProgramResult& result) {
  std::size_t fed = 0;
  if (in.IsOpen()) {
    if (input.empty()) in.Close();
    // A program that stops reading must not stall the caller on a write.
    else
      ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) | O_NONBLOCK);
  }
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  std::array<Fd*, 2> outputs{&out, &err};
  std::array<char, 65536> buffer{};
  while (out.IsOpen() || err.IsOpen() || in.IsOpen()) {
    std::array<pollfd, 3> fds{
        {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}, {in.get(), POLLOUT, 0}}};
    const int waitFor = MillisecondsUntil(deadline);
    if (waitFor == 0) return false;
    const int ready = ::poll(fds.data(), fds.size(), waitFor);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        outputs[i]->Close();
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(in.get(), input.data() + fed, input.size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      // EPIPE: the program ended or closed its input; what it read is all it gets.
      if (fed == input.size() || (put < 0 && errno != EINTR && errno != EAGAIN)) in.Close();
    }
  }
  return true;
}

// The program usually ends right after it closes its outputs, so the checks start close together.
bool WaitForExit(pid_t child, Clock::time_point deadline, int& status) {
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno != EINTR) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

}  // namespace

// posix_spawn and not fork: a fuzz process's address space is large, and copying its page tables
// for every run of an extractor would cost more than the extractor does.
ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  ProgramResult result;
  Pipe out;
  Pipe err;
  Pipe in;
  if (argv.empty() || !out.Open() || !err.Open() || (options.input && !in.Open())) return result;
  std::vector<std::string> argTexts = argv;
  std::vector<std::string> envTexts = EnvironmentWith(options.env);
  const std::vector<char*> args = PointersTo(argTexts);
  const std::vector<char*> envp = PointersTo(envTexts);

  SpawnSetup setup;
  if (options.input) {
    posix_spawn_file_actions_adddup2(&setup.actions, in.read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
  if (!options.workDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.workDir.c_str());
  }
  // This process may ignore SIGPIPE while it feeds the input; the program must not inherit that.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t child = -1;
  int spawned = -1;
  {
    // An ignored signal stays ignored through exec: the program keeps running past the limit.
    std::optional<ScopedIgnoredSignal> noFileSizeSignal;
    ScopedFileSizeLimit limit;
    if (options.fileSizeLimit) {
      noFileSizeSignal.emplace(SIGXFSZ);
      if (!limit.Lower(*options.fileSizeLimit)) return result;
    }
    spawned =
        posix_spawnp(&child, args[0], &setup.actions, &setup.attributes, args.data(), envp.data());
  }
  out.write.Close();
  err.write.Close();
  in.read.Close();
  if (spawned != 0) return result;
  result.started = true;

  const Clock::time_point deadline = Clock::now() + options.timeLimit;
  std::optional<ScopedIgnoredSignal> noPipeSignal;
  if (options.input) noPipeSignal.emplace(SIGPIPE);
  const std::string noInput;
  int status = -1;
  const bool inTime = Exchange(out.read, err.read, in.write,
                               options.input ? *options.input : noInput, deadline, result) &&
                      WaitForExit(child, deadline, status);
  if (!inTime) {
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.timedOut = true;
    std::fprintf(stderr, "%s: killed after running longer than %lld ms\n", argv[0].c_str(),
                 static_cast<long long>(options.timeLimit.count()));
    return result;
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace parvelox::testing

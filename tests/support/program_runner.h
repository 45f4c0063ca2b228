#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Runs another program and collects what it writes: the built batch tool, the independent
// extractors, iconv. The tests and the fuzz harness both compile this one source, and the fuzz
// build has no test framework, so nothing here may need one.
namespace parvelox::testing {

struct ProgramOptions {
  std::optional<std::string> input;        // standard input's bytes; none: /dev/null
  std::filesystem::path workDir;           // empty: the caller's current folder
  std::map<std::string, std::string> env;  // set on top of the caller's environment
  // RLIMIT_FSIZE in bytes, standing for a full disk: a write past it fails with EFBIG (the
  // program ignores SIGXFSZ, so that the limit does not kill it).
  std::optional<unsigned long> fileSizeLimit;
  // Past it the program is killed, so that a hang fails its caller instead of stalling the run.
  std::chrono::milliseconds timeLimit = std::chrono::minutes(2);
};

struct ProgramResult {
  int status = -1;        // the exit status; -1 when it did not start or did not exit normally
  bool started = false;   // false: not found, not executable, or the working folder is missing
  bool timedOut = false;  // killed for running past the time limit
  std::string out;        // standard output
  std::string err;        // standard error
};

// Runs `argv` (argv[0] found on PATH unless it holds a "/") with no shell and waits for it,
// reading its standard output and standard error apart. A time-out is also said on the caller's
// standard error, since the caller's own checks may only show the missing exit status.
ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

}  // namespace parvelox::testing

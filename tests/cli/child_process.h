#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace parvelox::testing {

struct ChildResult {
  int status = -1;  // the exit status; -1 when the program did not start or did not exit normally
  std::string out;
  std::string err;
};

struct ChildSettings {
  std::filesystem::path workDir;               // empty: the test's own current folder
  std::map<std::string, std::string> env;      // set on top of the test's environment
  std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes: writes past it fail
};

// Runs `argv` (argv[0] found on PATH unless it holds a "/") and waits for it, collecting its
// standard output and standard error apart.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildSettings& settings = {});

}  // namespace parvelox::testing

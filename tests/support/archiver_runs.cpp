#include "support/archiver_runs.h"

#include <random>

#include "lha/unlha.h"
#include "packaging/archive_rules.h"

namespace parvelox::testing {

int RunUnlha(const std::string& archive, const std::string& folder) {
  // The pattern in place of the members: every file of the folder, subfolders included.
  const std::string commandLine = BuildArchiverCommandLine(archive, folder, {"*.*"});
  char output[1024] = {};
  return lha::Unlha(commandLine.c_str(), output, sizeof output);
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

}  // namespace parvelox::testing

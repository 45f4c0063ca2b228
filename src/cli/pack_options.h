#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace parvelox::cli {

// Exit statuses of parvelox-pack.
enum PackExitStatus : int {
  kExitMade = 0,    // everything asked for was made (or, for a dry run, would be)
  kExitFailed = 1,  // a command refused or failed
  kExitUsage = 2,   // wrong usage; nothing was read or written
};

struct PackOptions {
  std::string packageFile;                 // as given on the command line
  std::optional<std::string> archiveFile;  // none: the archive beside the package file
  bool noArchive = false;
  bool dryRun = false;
  std::optional<std::string> creatorName;
  std::optional<std::string> creatorUrl;
  std::optional<std::string> creatorEmail;
};

// "parvelox-pack 0.15".
std::string VersionText();

// The options, or the exit status when the run ends here: 0 after --help or --version (printed to
// `out`), kExitUsage after a mistake, told in `usageError` (in Japanese, lines joined with
// kLineBreak, for the terminal sink to show).
struct ParsedCommandLine {
  std::optional<PackOptions> options;
  int exitStatus = kExitMade;
  std::string usageError;
};

ParsedCommandLine ParsePackCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace parvelox::cli

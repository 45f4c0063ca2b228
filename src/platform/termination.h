#pragma once

#include <filesystem>

// Ending the batch tool when it is told to stop (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C,
// Ctrl+Break, the console closed, logoff or shutdown) without leaving a file behind: every path
// on the list below is removed first, then the signal ends the process with its default action
// (a shell's status 130, 143, 129, and a script around the tool stops as for any program; on
// Windows the exit code 130 for Ctrl+C and Ctrl+Break, 129 for a closed console, 143 for logoff
// and shutdown). The removal runs in the signal handler, so the list is kept in a form it may
// read without taking a lock or memory.
namespace parvelox::platform {

// Installs the handlers; until then the list is kept but nothing reads it.
void EndCleanlyOnTerminationSignals();

// One path on the list for as long as the object lives. A file is removed, a folder only when it
// is empty by then (its files come off first, folders deepest first). Entered before the file is
// created, so that no moment exists in which the file is there and not on the list.
class RemovedOnTermination {
 public:
  enum class Kind { kFile, kFolder };
  explicit RemovedOnTermination(const std::filesystem::path& path, Kind kind = Kind::kFile);
  ~RemovedOnTermination();
  RemovedOnTermination(const RemovedOnTermination&) = delete;
  RemovedOnTermination& operator=(const RemovedOnTermination&) = delete;

  // The file is open as `fd` (-1: no longer), so that a system that removes no open file can
  // still have it go (Windows: marked for deletion through its handle).
  void SetOpenFile(int fd);

 private:
  int slot_;
};

}  // namespace parvelox::platform

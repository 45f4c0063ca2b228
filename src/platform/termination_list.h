#pragma once

#include <atomic>
#include <filesystem>

// The list behind RemovedOnTermination, shared by the portable part and the system halves that
// read it in their handlers. Private to the platform layer.
namespace parvelox::platform::termination {

struct ListedPath {
  std::filesystem::path::string_type text;
  bool folder = false;
  std::atomic<int> fd{-1};
};

// Calls `removeFile` for every listed file (with its descriptor, -1 when not open), then
// `removeFolder` for every listed folder, deepest first, and leaves the list as it is. Takes no
// lock and no memory: callable from a signal handler. Marks the process as ending, so that an
// entry taken off the list from then on is never freed while a handler may read it.
void RemoveListedPaths(void (*removeFile)(const std::filesystem::path::value_type* path, int fd),
                       void (*removeFolder)(const std::filesystem::path::value_type* path));

}  // namespace parvelox::platform::termination

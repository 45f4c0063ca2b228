/*
 * Tests a path by a fresh status query and splits off its folder by text alone.
 */
#include "platform/file_kinds.h"

#include <system_error>

// The kinds the standard library tells alike on every system.
namespace parvelox::platform {

namespace fs = std::filesystem;

// A failed query yields a status of no regular file, so `error` needs no look.
bool IsPlainFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::status(path, error));
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

// "a/b" gives "a", "b" gives ".".
fs::path FolderOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// symlink_status, since status would report a dangling link as not found.
bool IsAnythingAt(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace parvelox::platform

#include "platform/file_kinds.h"

#include <system_error>

// The kinds the standard library tells alike on every system.
namespace parvelox::platform {

namespace fs = std::filesystem;

bool IsPlainFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::status(path, error));
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::status(path, error));
}

bool IsAnythingAt(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace parvelox::platform

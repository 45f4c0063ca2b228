#pragma once

#include <filesystem>
#include <system_error>

// What stands at a path, following links, without throwing: a path that cannot be examined is
// neither.
namespace parvelox {

inline bool IsPlainFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::status(path, error));
}

inline bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::status(path, error));
}

// Something stands at the path itself, a dangling link included.
inline bool IsAnythingAt(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace parvelox

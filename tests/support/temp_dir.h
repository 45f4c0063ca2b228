#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace parvelox::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / relative, as a string.
  std::string operator/(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// Whole-file helpers: bytes exactly as they are on disk.
std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
// A fixture file under tests/fixtures.
std::string FixturePath(std::string_view relative);

}  // namespace parvelox::testing

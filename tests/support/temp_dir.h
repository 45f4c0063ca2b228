#pragma once

#include <filesystem>
#include <set>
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
// The same for a path in UTF-8, as the tool holds its paths (on Windows a std::string would
// otherwise become a path byte by byte).
std::string ReadBytes(const std::string& file);
std::string ReadBytes(const char* file);
void WriteBytes(const std::string& file, std::string_view bytes);
void WriteBytes(const char* file, std::string_view bytes);
// The names in `folder`, so that a test sees every file a step left there, temporary ones too.
std::set<std::string> EntriesOf(const std::filesystem::path& folder);
// A fixture file under tests/fixtures.
std::string FixturePath(std::string_view relative);

}  // namespace parvelox::testing

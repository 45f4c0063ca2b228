/*
 * Gives tests a folder that is removed with its object, plus helpers that read, write and list
 * files byte for byte. Paths cross this interface as UTF-8 text and are turned into native paths
 * before the file system is touched. Helpers throw when a file cannot be opened, while the
 * clean-up passes error codes and carries on.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/native_path.h"
#include "platform/temporary_folder.h"

namespace parvelox::testing {

TempDir::TempDir() {
  const std::string folder = platform::MakeTemporaryFolder("parvelox-test");
  if (folder.empty()) throw std::runtime_error("cannot make a temporary folder");
  path_ = platform::PathFromUtf8(folder);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only; give the owner write access back so that removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Changing permissions follows a link, which could alter a file outside this folder. A folder
    // gets its access back before the increment descends into it.
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  // The walk yields only what lies below the root, so the root needs its own turn.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// An absolute `relative` replaces the temporary folder instead of being appended to it.
std::string TempDir::operator/(std::string_view relative) const {
  return platform::Utf8FromPath(path_ / platform::PathFromUtf8(relative));
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + platform::Utf8FromPath(file));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the old content; a missing parent folder is not made and ends in the throw.
void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + platform::Utf8FromPath(file));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& file) { return ReadBytes(platform::PathFromUtf8(file)); }

// Without this overload a string literal would be ambiguous, as it converts equally to std::string
// and to a path.
std::string ReadBytes(const char* file) { return ReadBytes(platform::PathFromUtf8(file)); }

void WriteBytes(const std::string& file, std::string_view bytes) {
  WriteBytes(platform::PathFromUtf8(file), bytes);
}

void WriteBytes(const char* file, std::string_view bytes) {
  WriteBytes(platform::PathFromUtf8(file), bytes);
}

// Lists direct entries only, subfolders by name; a missing folder throws.
std::set<std::string> EntriesOf(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    names.insert(platform::Utf8FromPath(entry.path().filename()));
  return names;
}

std::string FixturePath(std::string_view relative) {
  return platform::Utf8FromPath(platform::PathFromUtf8(PARVELOX_FIXTURES_DIR) /
                                platform::PathFromUtf8(relative));
}

}  // namespace parvelox::testing

/*
 * Makes scratch folders and nameless files, and reads files by offset. Failed system calls are
 * reported as an empty string or -1.
 */
#include "platform/temporary_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace parvelox::platform {

std::string MakeTemporaryFolder(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  // mkdtemp replaces the six X's in place, so on success this string is the new folder's path.
  std::string pattern = (base / (std::string(prefix) + ".XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// O_TMPFILE where the file system has it, else a named file that is unlinked at once.
int OpenUnnamedTemporaryFile(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
  // Any failure here, not just a missing feature, falls through to the named file.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = (folder / ".parvelox-spool-XXXXXX").string();
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return -1;
  ::unlink(pattern.c_str());
  // The open descriptor keeps the file's data alive after the unlink.
  return named;
}

std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  // A count below the size asked for does not by itself mean the end.
  return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

}  // namespace parvelox::platform

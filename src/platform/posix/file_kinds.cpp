#include "platform/file_kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxSymlinkHops = 40;

bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

FileAttributes AttributesOf(const struct stat& info) {
  return {
      static_cast<std::uint32_t>(info.st_mode & 07777),
      FileOwner{static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid)}};
}

}  // namespace

std::string FollowSymlinks(const std::string& path) {
  fs::path current = path;
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const fs::path next(std::string(target, static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current.string();
}

// Part by part, so that a link that leads nowhere yet (to a package folder not made yet) is still
// followed, which std::filesystem::weakly_canonical does not do.
fs::path ResolvedPath(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  fs::path resolved = error ? path.root_path() : absolute.root_path();
  for (const fs::path& part : error ? path.relative_path() : absolute.relative_path()) {
    if (part.empty()) continue;  // a trailing separator
    resolved = fs::path(FollowSymlinks((resolved / part).lexically_normal().string()));
    resolved = resolved.lexically_normal();
  }
  return resolved;
}

// Opened without blocking, so that a FIFO or device under the name never holds the caller up.
FileOnDisk ReadFileOnDisk(const std::string& path) {
  FileOnDisk file;
  if (path.empty()) return file;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) file.state = FileOnDisk::State::kMissing;
    return file;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, file.bytes)) {
    file.state = FileOnDisk::State::kRegular;
    file.attributes = AttributesOf(info);
  }
  close(fd);
  return file;
}

// The permission bits are checked as such because root may write whatever they say.
bool MayReplace(const std::string& path, const FileAttributes& attributes) {
  if ((attributes.permissions & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

int ExamineEntry(const fs::path& path, EntryStatus& status) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno;
  status.isLink = S_ISLNK(info.st_mode);
  if (status.isLink && stat(path.c_str(), &info) != 0) return errno;
  status.kind = S_ISREG(info.st_mode)   ? EntryStatus::Kind::kFile
                : S_ISDIR(info.st_mode) ? EntryStatus::Kind::kFolder
                                        : EntryStatus::Kind::kOther;
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return 0;
}

int ListFolder(const fs::path& folder, std::vector<fs::path>& names) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename());
  return error.value();
}

// The kinds come with the listing where the file system gives them, so that only a link is
// examined on its own.
std::vector<FileUnderFolder> PlainFilesUnder(const fs::path& folder, bool withSizes) {
  std::vector<FileUnderFolder> files;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code statusError;
    if (!entry->is_regular_file(statusError)) continue;
    const bool direct = entry.depth() == 0;
    FileUnderFolder file{
        direct ? entry->path().filename() : entry->path().lexically_relative(folder), 0, direct};
    if (withSizes) {
      const std::uintmax_t size = entry->file_size(statusError);
      if (!statusError) file.size = size;
    }
    files.push_back(std::move(file));
  }
  return files;
}

int OpenForReading(const fs::path& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Without blocking, so that a FIFO put under the name meanwhile never holds the caller up.
bool CanOpenForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::ptrdiff_t ReadSome(int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); }

std::ptrdiff_t WriteSome(int fd, const void* buffer, std::size_t size) {
  return write(fd, buffer, size);
}

int PlainFileSize(int fd, std::uint64_t& size) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EISDIR;
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

void CloseFile(int fd) { close(fd); }

}  // namespace parvelox::platform

#include "platform/file_kinds.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <system_error>

#include "platform/native_path.h"
#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

// What the read-only attribute means for the permission bits the rest of the tool looks at.
constexpr std::uint32_t kWritablePermissions = 0666;
constexpr std::uint32_t kReadOnlyPermissions = 0444;

// Other programs may go on reading, writing and even deleting the file while it is read, as a
// POSIX read never stops them either.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool ReadAll(HANDLE file, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) return false;
    if (count == 0) return true;
    bytes.append(buffer, count);
  }
}

// 100-nanosecond steps since 1601-01-01 to seconds since 1970-01-01.
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

std::int64_t UnixSecondsOf(const FILETIME& time) {
  const auto units = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return units / kFileTimeUnitsPerSecond - kSecondsFrom1601To1970;
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// Symbolic links need a privilege on Windows and the tool never makes them; a path is taken as it
// is.
std::string FollowSymlinks(const std::string& path) { return path; }

// Links are rare on Windows and followed by the system's own resolution; "." and ".." go. The
// full path comes from the system (std::filesystem::absolute would glue a device path onto the
// current drive), and without the long-path prefix, so that two spellings compare alike; what
// stands behind a device path is taken as it is written.
fs::path ResolvedPath(const fs::path& path) {
  const std::wstring full = windows::FullWidePath(path.native());
  if (full.empty()) return path.lexically_normal();
  const fs::path absolute(windows::WithoutLongPathPrefix(full));
  if (absolute.native().starts_with(LR"(\\?\)") || absolute.native().starts_with(LR"(\\.\)"))
    return absolute;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute : resolved;
}

// A device or a pipe under the name is refused before anything is read from it.
FileOnDisk ReadFileOnDisk(const std::string& path) {
  FileOnDisk file;
  if (path.empty()) return file;
  const std::wstring wide = PathFromUtf8(path).native();
  const Handle handle(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    if (IsMissing(::GetLastError())) file.state = FileOnDisk::State::kMissing;
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !ReadAll(handle.get(), file.bytes))
    return file;
  file.state = FileOnDisk::State::kRegular;
  file.attributes.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0
                                    ? kReadOnlyPermissions
                                    : kWritablePermissions;
  return file;
}

// The read-only attribute is the test, as Explorer and every Windows program honour it.
bool MayReplace(const std::string& path, const FileAttributes& attributes) {
  if ((attributes.permissions & 0222) == 0) return false;
  const DWORD found = ::GetFileAttributesW(PathFromUtf8(path).c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_READONLY) == 0;
}

// A link (or junction) is described by what it points to, as the handle opened through it sees.
int ExamineEntry(const fs::path& path, EntryStatus& status) {
  const std::wstring wide = windows::ForSystemCalls(path.native());
  WIN32_FILE_ATTRIBUTE_DATA own{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &own))
    return windows::LastSystemError().value();
  status.isLink = (own.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const Handle handle(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info))
    return windows::LastSystemError().value();
  const bool isDisk = ::GetFileType(handle.get()) == FILE_TYPE_DISK;
  status.kind = !isDisk ? EntryStatus::Kind::kOther
                : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                    ? EntryStatus::Kind::kFolder
                    : EntryStatus::Kind::kFile;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status.modifiedSeconds = UnixSecondsOf(info.ftLastWriteTime);
  return 0;
}

namespace {

// Starts listing every entry of `folder`; INVALID_HANDLE_VALUE when it cannot be read.
HANDLE StartFolderSearch(const fs::path& folder, WIN32_FIND_DATAW& found) {
  std::wstring pattern = windows::ForSystemCalls(folder.native());
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  return ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
}

}  // namespace

// FindFirstFileExW, since the C library's _wopendir makes the path full in a buffer of MAX_PATH
// characters and reads a longer folder as another one.
int ListFolder(const fs::path& folder, std::vector<fs::path>& names) {
  WIN32_FIND_DATAW found{};
  HANDLE search = StartFolderSearch(folder, found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A drive's root holds no "." or "..": nothing found there is an empty folder.
    return error == ERROR_FILE_NOT_FOUND ? 0 : windows::SystemError(error).value();
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : windows::SystemError(error).value();
}

namespace {

// Kinds and sizes come with the listing; only a link (a reparse point) is examined on its own,
// to be described by what it points to.
void AddPlainFilesUnder(const fs::path& folder, const fs::path& below,
                        std::vector<FileUnderFolder>& files) {
  WIN32_FIND_DATAW found{};
  HANDLE search = StartFolderSearch(folder, found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<fs::path> subfolders;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const fs::path relative = below.empty() ? fs::path(name) : below / name;
    EntryStatus status;
    status.kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? EntryStatus::Kind::kFolder
                      : EntryStatus::Kind::kFile;
    status.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (ExamineEntry(folder / name, status) != 0 || status.kind != EntryStatus::Kind::kFile))
      continue;
    if (status.kind == EntryStatus::Kind::kFile) {
      files.push_back({relative, status.size, below.empty()});
    } else {
      subfolders.push_back(relative);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const fs::path& subfolder : subfolders)
    AddPlainFilesUnder(folder / subfolder.filename(), subfolder, files);
}

}  // namespace

// The sizes come with the listing at no cost, so they are always given.
std::vector<FileUnderFolder> PlainFilesUnder(const fs::path& folder, bool /*withSizes*/) {
  std::vector<FileUnderFolder> files;
  AddPlainFilesUnder(folder, {}, files);
  return files;
}

int OpenForReading(const fs::path& path) {
  int fd = -1;
  const errno_t error = ::_wsopen_s(&fd, windows::ForSystemCalls(path.native()).c_str(),
                                    _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return fd;
}

// Opened as the C++ library's streams open a file, so that a file another program holds open
// is judged as it always was.
bool CanOpenForReading(const std::string& path) {
  return std::ifstream(PathFromUtf8(path), std::ios::binary).is_open();
}

std::ptrdiff_t ReadSome(int fd, void* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::ptrdiff_t WriteSome(int fd, const void* buffer, std::size_t size) {
  return ::_write(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

// _fstat64, not fstat: MinGW's fstat keeps the size in 32 bits.
int PlainFileSize(int fd, std::uint64_t& size) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return errno;
  if ((info.st_mode & _S_IFMT) != _S_IFREG) return EISDIR;
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

void CloseFile(int fd) { ::_close(fd); }

}  // namespace parvelox::platform

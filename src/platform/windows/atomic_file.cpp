#include "platform/atomic_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/atomic_file_system.h"
#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"

// The Win32 calls of the atomic replacement; the rest is in platform/atomic_file.cpp.
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

using replacement::Tell;

// A virus scanner, an indexer or an editor holding the target open without allowing its deletion
// makes the replacement fail for a moment; it is tried again for about two seconds.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryMilliseconds = 100;

std::error_code LastError() { return {errno, std::generic_category()}; }

// A folder or device at the path is refused and stays untouched; so is a read-only file that is
// to be replaced.
enum class Use { kSource, kTarget };
std::error_code RefuseNonFileFor(const fs::path& path, Use use) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::make_error_code(std::errc::is_a_directory);
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
    return std::make_error_code(std::errc::file_exists);
  // Windows itself refuses to replace a read-only file; checked here so that every file system
  // (and Wine) behaves alike.
  if (use == Use::kTarget && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return std::make_error_code(std::errc::permission_denied);
  return {};
}

bool IsHeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// `change` (a Win32 call on `target`, true when it succeeded) tried until it succeeds, fails for
// another reason than a program holding the target, or the attempts are spent.
template <typename Change>
std::error_code RetriedWhileHeld(const fs::path& target, Change change) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kReplaceRetryMilliseconds);
    if (change()) return {};
    error = ::GetLastError();
    if (!IsHeldByAnotherProgram(error)) break;
    // A read-only target is refused at once: waiting does not change it.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) break;
  }
  return windows::SystemError(error);
}

// The content was flushed before; MOVEFILE_WRITE_THROUGH returns only once the rename is on disk,
// which is what flushing the folder does on POSIX systems.
std::error_code ReplaceWith(const fs::path& temporary, const fs::path& target) {
  const std::wstring from = windows::ForSystemCalls(temporary.native());
  const std::wstring to = windows::ForSystemCalls(target.native());
  return RetriedWhileHeld(to, [&] {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

}  // namespace

std::error_code replacement::RefuseNonFile(const fs::path& target) {
  return RefuseNonFileFor(target, Use::kTarget);
}

// Always an ordinary, writable file: Windows keeps no mode bits of this kind, and a read-only
// copy could not be replaced by the next run. Open without sharing its deletion, the file is held
// by this process: no other process can delete it. The right to delete it through the handle lets
// the console's handler have it go (platform/windows/termination.cpp). The handle is not
// inherited.
int replacement::CreateHeldFile(const fs::path& path, int /*mode*/, int& fd, bool& stillNamed) {
  stillNamed = false;
  fd = -1;
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return EEXIST;
    return windows::SystemError(error).value();
  }
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    ::DeleteFileW(path.c_str());
    return EMFILE;
  }
  stillNamed = true;
  return 0;
}

void replacement::RemoveTemporaryFile(const fs::path& path) { ::DeleteFileW(path.c_str()); }

// A file its process still holds open refuses the deletion.
void replacement::RemoveIfAbandoned(const fs::path& path) { ::DeleteFileW(path.c_str()); }

bool replacement::IsSameFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  return fs::equivalent(source, target, error) && !error;
}

int replacement::OpenCopySource(const fs::path& path, std::error_code& error) {
  int fd = -1;
  if (!RefuseNonFileFor(path, Use::kSource))
    ::_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
  if (fd < 0) error = std::make_error_code(std::errc::invalid_argument);
  return fd;
}

std::error_code replacement::ExamineCopySource(int fd, FileAttributes& attributes,
                                               SourceVersion& version) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return LastError();
  if ((info.st_mode & _S_IFMT) != _S_IFREG)
    return std::make_error_code(std::errc::invalid_argument);
  attributes.permissions = static_cast<std::uint32_t>(info.st_mode & 0777);
  version.size = static_cast<std::uint64_t>(info.st_size);
  FILETIME written{};
  if (::GetFileTime(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), nullptr, nullptr, &written)) {
    version.modified = static_cast<std::int64_t>((std::uint64_t{written.dwHighDateTime} << 32) |
                                                 written.dwLowDateTime);
  } else {
    version.modified = static_cast<std::int64_t>(info.st_mtime);
  }
  return {};
}

// The descriptor is closed before the rename: Windows renames no file that is open without
// sharing its deletion.
std::error_code AtomicFile::Commit() {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (std::error_code error = Flush()) return error;
  if (std::error_code error = ApplyAttributes()) return error;
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_))))
    return windows::LastSystemError();
  Tell(CommitStep::kContentFlushed, temporary_);
  if (onTermination_) onTermination_->SetOpenFile(-1);
  const int closed = ::_close(fd_);
  fd_ = -1;
  if (closed != 0) return LastError();
  if (std::error_code refused = replacement::RefuseNonFile(target_)) return refused;
  if (std::error_code error = ReplaceWith(temporary_, target_)) return error;
  committed_ = true;
  Tell(CommitStep::kRenamed, target_);
  Tell(CommitStep::kFolderFlushed, FolderOf(target_));
  return {};
}

// Windows keeps no owner or mode bits of this kind, and a read-only copy could not be replaced by
// the next run: the new file is always an ordinary, writable one.
std::error_code AtomicFile::ApplyAttributes() const { return {}; }

// A link is removed itself: DeleteFileW does not follow it (a link to a folder is a folder here).
std::error_code RemoveFile(const fs::path& path) {
  const std::wstring wide = windows::ForSystemCalls(path.native());
  const std::error_code error =
      RetriedWhileHeld(wide, [&] { return ::DeleteFileW(wide.c_str()) != 0; });
  const std::error_condition missing = std::errc::no_such_file_or_directory;
  return error == missing ? std::error_code() : error;
}

bool IsDiskFull(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() && condition.value() == ENOSPC;
}

}  // namespace parvelox::platform

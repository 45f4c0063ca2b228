#include "platform/atomic_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/native_path.h"
#include "platform/temporary_names.h"
#include "platform/windows/wide_text.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr std::size_t kCopyChunk = 1 << 16;
constexpr unsigned kMaxWrite = 1U << 30;
constexpr int kNameAttempts = 100;

// A virus scanner, an indexer or an editor holding the target open without allowing its deletion
// makes the replacement fail for a moment; it is tried again for about two seconds.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryMilliseconds = 100;

CommitObserver commitObserver = nullptr;

std::error_code LastError() { return {errno, std::generic_category()}; }

void Tell(CommitStep step, const fs::path& path) {
  if (commitObserver != nullptr) commitObserver(step, path);
}

// Named after the target, so that one left by a killed process shows whose it was.
fs::path TemporaryNameBeside(const fs::path& target) {
  return target.parent_path() / PathFromUtf8(TemporaryNameFor(Utf8FromPath(target.filename())));
}

// A folder or device at the path is refused and stays untouched; so is a read-only file that is
// to be replaced.
enum class Use { kSource, kTarget };
std::error_code RefuseNonFile(const fs::path& target, Use use = Use::kTarget) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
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

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), kMaxWrite));
    const int written = ::_write(fd, bytes.data(), piece);
    if (written < 0) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

bool IsHeldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// The content was flushed before; MOVEFILE_WRITE_THROUGH returns only once the rename is on disk,
// which is what flushing the folder does on POSIX systems.
std::error_code ReplaceWith(const fs::path& temporary, const fs::path& target) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kReplaceRetryMilliseconds);
    if (::MoveFileExW(temporary.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    error = ::GetLastError();
    if (!IsHeldByAnotherProgram(error)) break;
    // A read-only target is refused at once: waiting does not change it.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) break;
  }
  return windows::SystemError(error);
}

bool IsSameFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  return fs::equivalent(source, target, error) && !error;
}

// A source that is no plain file is refused before anything is read from it.
class SourceFile {
 public:
  explicit SourceFile(const fs::path& path) {
    if (RefuseNonFile(path, Use::kSource)) return;
    ::_wsopen_s(&fd_, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
  }
  ~SourceFile() {
    if (fd_ >= 0) ::_close(fd_);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  std::error_code Examine(FileAttributes& attributes) const {
    if (fd_ < 0) return std::make_error_code(std::errc::invalid_argument);
    struct _stat64 info {};
    if (::_fstat64(fd_, &info) != 0) return LastError();
    if ((info.st_mode & _S_IFMT) != _S_IFREG)
      return std::make_error_code(std::errc::invalid_argument);
    attributes.permissions = static_cast<std::uint32_t>(info.st_mode & 0777);
    return {};
  }

  std::error_code CopyInto(AtomicFile& file) const {
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (;;) {
      const int count = ::_read(fd_, chunk.data(), static_cast<unsigned>(chunk.size()));
      if (count == 0) return {};
      if (count < 0) return LastError();
      const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(count));
      if (std::error_code error = file.Write(bytes)) return error;
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::_close(fd_);
  if (!temporary_.empty() && !committed_) ::DeleteFileW(temporary_.c_str());
}

std::error_code AtomicFile::Open(const std::optional<FileAttributes>& attributes) {
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  attributes_ = attributes;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = TemporaryNameBeside(target_);
    const errno_t error = ::_wsopen_s(&fd_, candidate.c_str(),
                                      _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (error == 0) {
      temporary_ = candidate;
      return {};
    }
    fd_ = -1;
    if (error != EEXIST) return {error, std::generic_category()};
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (buffer_.size() + bytes.size() > kWriteBuffer) {
    if (std::error_code error = Flush()) return error;
    if (bytes.size() >= kWriteBuffer) return WriteAll(fd_, bytes);
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

std::error_code AtomicFile::Commit() {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (std::error_code error = Flush()) return error;
  if (std::error_code error = ApplyAttributes()) return error;
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_))))
    return windows::LastSystemError();
  Tell(CommitStep::kContentFlushed, temporary_);
  const int closed = ::_close(fd_);
  fd_ = -1;
  if (closed != 0) return LastError();
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  if (std::error_code error = ReplaceWith(temporary_, target_)) return error;
  committed_ = true;
  Tell(CommitStep::kRenamed, target_);
  const fs::path parent = target_.parent_path();
  Tell(CommitStep::kFolderFlushed, parent.empty() ? fs::path(".") : parent);
  return {};
}

std::error_code AtomicFile::Flush() {
  const std::error_code error = WriteAll(fd_, buffer_);
  buffer_.clear();
  return error;
}

// Windows keeps no owner or mode bits of this kind, and a read-only copy could not be replaced by
// the next run: the new file is always an ordinary, writable one.
std::error_code AtomicFile::ApplyAttributes() const { return {}; }

std::error_code WriteFileAtomically(const fs::path& target, std::string_view bytes,
                                    const std::optional<FileAttributes>& attributes) {
  AtomicFile file(target);
  if (std::error_code error = file.Open(attributes)) return error;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (std::error_code error = file.Write({data, bytes.size()})) return error;
  return file.Commit();
}

std::error_code CopyFileAtomically(const fs::path& source, const fs::path& target,
                                   bool* sourceFailed) {
  bool fromSource = false;
  std::error_code error;
  if (!IsSameFile(source, target)) {
    const SourceFile from(source);
    FileAttributes attributes;
    AtomicFile file(target);
    if ((error = from.Examine(attributes))) {
      fromSource = true;
    } else if (!(error = file.Open(attributes))) {
      // A failed copy is taken for a failed write: the two cannot be told apart here.
      if (!(error = from.CopyInto(file))) error = file.Commit();
    }
  }
  if (sourceFailed != nullptr) *sourceFailed = fromSource && error;
  return error;
}

bool IsDiskFull(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() && condition.value() == ENOSPC;
}

void SetCommitObserver(CommitObserver observer) { commitObserver = observer; }

}  // namespace parvelox::platform

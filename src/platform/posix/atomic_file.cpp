#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/temporary_names.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr std::size_t kCopyChunk = 1 << 16;
constexpr int kNameAttempts = 100;
constexpr mode_t kPermissionBits = 0777;

CommitObserver commitObserver = nullptr;
CreationObserver creationObserver = nullptr;

std::error_code LastError() { return {errno, std::generic_category()}; }

void Tell(CommitStep step, const fs::path& path) {
  if (commitObserver != nullptr) commitObserver(step, path);
}

// Hidden, and named after the target, so that one left by a killed process shows whose it was.
fs::path TemporaryNameBeside(const fs::path& target) {
  return target.parent_path() / TemporaryNameFor(target.filename().string());
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rename would replace a folder, FIFO, device or socket at the target instead of writing
// into it; nothing at the target, or a path that cannot be examined, is left to the file calls.
std::error_code RefuseNonFile(const fs::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return {};
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::file_exists);
  return {};
}

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// Makes the rename durable. The new file is in place whatever this does.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (synced) Tell(CommitStep::kFolderFlushed, folder);
}

// The target itself, not a link standing at the target: a link in the package folder is replaced
// by a copy, never taken for the file it names.
bool IsSameFile(const fs::path& source, const fs::path& target) {
  struct stat from {};
  struct stat to {};
  return ::stat(source.c_str(), &from) == 0 && ::lstat(target.c_str(), &to) == 0 &&
         S_ISREG(to.st_mode) && SameInode(from, to);
}

// A source that is no plain file is refused before anything is read from it.
class SourceFile {
 public:
  explicit SourceFile(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~SourceFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  std::error_code Examine(FileAttributes& attributes) const {
    if (fd_ < 0) return LastError();
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return LastError();
    if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    attributes.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
    return {};
  }

  // Read until the end, never to the size fstat reported: pseudo-files report 0.
  std::error_code CopyInto(AtomicFile& file, bool& readFailed) const {
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (;;) {
      const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
      if (count == 0) return {};
      if (count < 0 && errno == EINTR) continue;
      readFailed = count < 0;
      if (count < 0) return LastError();
      const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(count));
      if (std::error_code error = file.Write(bytes)) return error;
    }
  }

 private:
  int fd_;
};

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

std::error_code AtomicFile::Open(const std::optional<FileAttributes>& attributes) {
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  attributes_ = attributes;
  return Create(0666);
}

std::error_code AtomicFile::OpenWithPermissions(std::uint32_t permissions) {
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  attributes_.reset();
  return Create(static_cast<int>(permissions & kPermissionBits));
}

// O_EXCL under a fresh name rather than mkostemp, so that the system gives the new file the
// permissions asked for less the umask without the process touching its umask. O_EXCL and
// O_NOFOLLOW together never open anything that stood at the name before, a link included.
std::error_code AtomicFile::Create(int mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = TemporaryNameBeside(target_);
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(mode));
    if (fd_ >= 0) {
      temporary_ = candidate;
      if (creationObserver != nullptr) creationObserver(temporary_);
      return {};
    }
    if (errno != EEXIST) return LastError();
  }
  return std::make_error_code(std::errc::file_exists);
}

bool AtomicFile::NameHoldsOurFile(const fs::path& path) const {
  struct stat ours {};
  struct stat named {};
  return ::fstat(fd_, &ours) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         SameInode(ours, named);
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
  if (::fsync(fd_) != 0) return LastError();
  Tell(CommitStep::kContentFlushed, temporary_);
  // Checked again: what stands at the target may have changed while the content was written.
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  // The descriptor stays open until the rename is checked, so that the file it names can be told
  // from whatever another process may have put under the temporary name meanwhile.
  // What stands there instead is removed with the name, as the file would have been: unlink
  // never follows a link.
  if (!NameHoldsOurFile(temporary_)) return std::make_error_code(std::errc::file_exists);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return LastError();
  committed_ = true;
  if (!NameHoldsOurFile(target_)) {
    ::unlink(target_.c_str());
    return std::make_error_code(std::errc::file_exists);
  }
  ::close(fd_);
  fd_ = -1;
  Tell(CommitStep::kRenamed, target_);
  SyncFolder(FolderOf(target_));
  return {};
}

std::error_code AtomicFile::Flush() {
  const std::error_code error = WriteAll(fd_, buffer_);
  buffer_.clear();
  return error;
}

// After the content: a write by a process without privileges clears the set-id bits, and
// changing the owner clears them too. The owner is given only where it differs, and only where
// the process may give it (root may); a plain user's replacement is the user's own, as any file
// it creates would be.
std::error_code AtomicFile::ApplyAttributes() const {
  if (!attributes_) return {};
  if (const std::optional<FileOwner>& owner = attributes_->owner;
      owner && (owner->user != ::geteuid() || owner->group != ::getegid())) {
    [[maybe_unused]] const int ignored = ::fchown(fd_, owner->user, owner->group);
  }
  if (::fchmod(fd_, static_cast<mode_t>(attributes_->permissions)) != 0) return LastError();
  return {};
}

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
  bool unused = false;
  bool& fromSource = sourceFailed != nullptr ? *sourceFailed : unused;
  fromSource = false;
  if (IsSameFile(source, target)) return {};
  const SourceFile from(source);
  FileAttributes attributes;
  if (std::error_code error = from.Examine(attributes)) {
    fromSource = true;
    return error;
  }
  AtomicFile file(target);
  if (std::error_code error = file.OpenWithPermissions(attributes.permissions)) return error;
  if (std::error_code error = from.CopyInto(file, fromSource)) return error;
  return file.Commit();
}

bool IsDiskFull(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() &&
         (condition.value() == ENOSPC || condition.value() == EDQUOT);
}

void SetCommitObserver(CommitObserver observer) { commitObserver = observer; }

void SetCreationObserver(CreationObserver observer) { creationObserver = observer; }

}  // namespace parvelox::platform

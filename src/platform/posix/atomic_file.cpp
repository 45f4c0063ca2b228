#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr std::size_t kCopyChunk = 1 << 16;
constexpr int kNameAttempts = 100;
constexpr std::string_view kNameCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kNameTagLength = 6;

CommitObserver commitObserver = nullptr;

std::error_code LastError() { return {errno, std::generic_category()}; }

void Tell(CommitStep step, const fs::path& path) {
  if (commitObserver != nullptr) commitObserver(step, path);
}

fs::path FolderOf(const fs::path& target) {
  const fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Drawn from the system for every name, so that processes forked from one another never walk
// the same sequence of names.
std::string NameTag() {
  std::random_device random;
  std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
  std::string tag;
  for (std::size_t i = 0; i < kNameTagLength; ++i) {
    tag.push_back(kNameCharacters[bits % kNameCharacters.size()]);
    bits /= kNameCharacters.size();
  }
  return tag;
}

// Hidden, and named after the target, so that one left by a killed process shows whose it was.
fs::path TemporaryNameBeside(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + "." + NameTag() + ".tmp");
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

bool IsSameFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  return fs::equivalent(source, target, error) && !error;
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

  std::error_code CopyInto(AtomicFile& file) const {
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (;;) {
      const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
      if (count == 0) return {};
      if (count < 0 && errno == EINTR) continue;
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

// O_EXCL under a fresh name rather than mkostemp, so that the system gives the new file the
// permissions of any new file without the process touching its umask.
std::error_code AtomicFile::Open(const std::optional<FileAttributes>& attributes) {
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  attributes_ = attributes;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = TemporaryNameBeside(target_);
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = candidate;
      return {};
    }
    if (errno != EEXIST) return LastError();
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
  if (::fsync(fd_) != 0) return LastError();
  Tell(CommitStep::kContentFlushed, temporary_);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return LastError();
  // Checked again: what stands at the target may have changed while the content was written.
  if (std::error_code refused = RefuseNonFile(target_)) return refused;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return LastError();
  committed_ = true;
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

std::error_code CopyFileAtomically(const fs::path& source, const fs::path& target) {
  if (IsSameFile(source, target)) return {};
  const SourceFile from(source);
  FileAttributes attributes;
  if (std::error_code error = from.Examine(attributes)) return error;
  AtomicFile file(target);
  if (std::error_code error = file.Open(attributes)) return error;
  if (std::error_code error = from.CopyInto(file)) return error;
  return file.Commit();
}

bool IsDiskFull(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() &&
         (condition.value() == ENOSPC || condition.value() == EDQUOT);
}

void SetCommitObserver(CommitObserver observer) { commitObserver = observer; }

}  // namespace parvelox::platform

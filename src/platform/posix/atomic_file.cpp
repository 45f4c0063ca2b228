#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/atomic_file_system.h"

// The POSIX calls of the atomic replacement; the rest is in platform/atomic_file.cpp.
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

using replacement::Tell;

std::error_code LastError() { return {errno, std::generic_category()}; }

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes the rename durable. The new file is in place whatever this does.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (synced) Tell(CommitStep::kFolderFlushed, folder);
}

}  // namespace

// The rename would replace a folder, FIFO, device or socket at the target instead of writing
// into it; nothing at the target, or a path that cannot be examined, is left to the file calls.
std::error_code replacement::RefuseNonFile(const fs::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return {};
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::file_exists);
  return {};
}

// O_EXCL under a fresh name rather than mkostemp, so that the system gives the new file the
// permissions asked for less the umask without the process touching its umask. O_EXCL and
// O_NOFOLLOW together never open anything that stood at the name before, a link included.
// The flock is what tells a live file from a stale one: it goes with the last descriptor, so
// with the process however it ends. A clean-up that took the lock before this one removed the
// name first, which the check after the lock sees.
int replacement::CreateHeldFile(const fs::path& path, int mode, int& fd, bool& stillNamed) {
  stillNamed = false;
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
              static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without flock: the file is not held, as on every system before.
    break;
  }
  struct stat ours {};
  struct stat named {};
  stillNamed = ::fstat(fd, &ours) == 0 && ::lstat(path.c_str(), &named) == 0 &&
               S_ISREG(named.st_mode) && SameInode(ours, named);
  if (!stillNamed) {
    ::close(fd);
    fd = -1;
  }
  return 0;
}

void replacement::RemoveTemporaryFile(const fs::path& path) { ::unlink(path.c_str()); }

// Removed only while this process holds the lock and the name still holds the file locked.
void replacement::RemoveIfAbandoned(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && SameInode(opened, named))
    ::unlink(path.c_str());
  ::close(fd);
}

// The target itself, not a link standing at the target: a link in the package folder is replaced
// by a copy, never taken for the file it names.
bool replacement::IsSameFile(const fs::path& source, const fs::path& target) {
  struct stat from {};
  struct stat to {};
  return ::stat(source.c_str(), &from) == 0 && ::lstat(target.c_str(), &to) == 0 &&
         S_ISREG(to.st_mode) && SameInode(from, to);
}

// Without blocking, so that a FIFO at the source never holds the copy up.
int replacement::OpenCopySource(const fs::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = LastError();
  return fd;
}

std::error_code replacement::ExamineCopySource(int fd, FileAttributes& attributes,
                                               SourceVersion& version) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return LastError();
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  attributes.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
  version.size = static_cast<std::uint64_t>(info.st_size);
  version.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return {};
}

bool AtomicFile::NameHoldsOurFile(const fs::path& path) const {
  struct stat ours {};
  struct stat named {};
  return ::fstat(fd_, &ours) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         SameInode(ours, named);
}

// Another replacement of the same target renamed its file onto it right after this one: this
// file then has no name left, and a plain file stands at the target. That file is another
// writer's whole content, as a later write would leave it, and stays. (A swap of the temporary
// name for something else leaves this file named, or puts no plain file at the target.)
bool AtomicFile::SupersededByAnotherWrite() const {
  struct stat ours {};
  struct stat named {};
  return ::fstat(fd_, &ours) == 0 && ours.st_nlink == 0 && ::lstat(target_.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode);
}

std::error_code AtomicFile::Commit() {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  if (std::error_code error = Flush()) return error;
  if (std::error_code error = ApplyAttributes()) return error;
  if (::fsync(fd_) != 0) return LastError();
  Tell(CommitStep::kContentFlushed, temporary_);
  // Checked again: what stands at the target may have changed while the content was written.
  if (std::error_code refused = replacement::RefuseNonFile(target_)) return refused;
  // The descriptor stays open until the rename is checked, so that the file it names can be told
  // from whatever another process may have put under the temporary name meanwhile.
  // What stands there instead is removed with the name, as the file would have been: unlink
  // never follows a link.
  if (!NameHoldsOurFile(temporary_)) return std::make_error_code(std::errc::file_exists);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return LastError();
  committed_ = true;
  if (!NameHoldsOurFile(target_) && !SupersededByAnotherWrite()) {
    ::unlink(target_.c_str());
    return std::make_error_code(std::errc::file_exists);
  }
  CloseDescriptor();
  Tell(CommitStep::kRenamed, target_);
  SyncFolder(FolderOf(target_));
  return {};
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

std::error_code RemoveFile(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return LastError();
}

bool IsDiskFull(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() &&
         (condition.value() == ENOSPC || condition.value() == EDQUOT);
}

}  // namespace parvelox::platform

#include "platform/presence_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_kinds.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

// A joiner that opened the marker just before the last holder removed it would hold a file that
// no later joiner sees: a few tries get a marker that is still the one at its name.
constexpr int kJoinAttempts = 5;

int FlockRetryingInterrupts(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool StillNamedBy(int fd, const fs::path& marker) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(marker.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

fs::path MarkerOf(const fs::path& file) {
  const fs::path resolved = ResolvedPath(file);
  return resolved.parent_path() / ("." + resolved.filename().string() + ".parvelox-open");
}

}  // namespace

// Close-on-exec, so that a program the tool starts never inherits the presence and keeps it.
PresenceLock PresenceLock::Join(const fs::path& file) {
  PresenceLock presence;
  const fs::path marker = MarkerOf(file);
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    const int fd = ::open(marker.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return presence;
    const bool alone = FlockRetryingInterrupts(fd, LOCK_EX | LOCK_NB) == 0;
    // Turning the exclusive lock into a shared one never waits; joining beside others waits only
    // for a newcomer's exclusive test, which is given back at once.
    if (FlockRetryingInterrupts(fd, LOCK_SH) != 0 || !StillNamedBy(fd, marker)) {
      ::close(fd);
      continue;
    }
    presence.handle_ = fd;
    presence.marker_ = marker;
    presence.othersWerePresent_ = !alone;
    return presence;
  }
  return presence;
}

void PresenceLock::Leave() {
  if (handle_ == kNoHandle) return;
  const int fd = static_cast<int>(handle_);
  if (FlockRetryingInterrupts(fd, LOCK_EX | LOCK_NB) == 0 && StillNamedBy(fd, marker_)) {
    ::unlink(marker_.c_str());
  }
  ::close(fd);
  handle_ = kNoHandle;
}

}  // namespace parvelox::platform

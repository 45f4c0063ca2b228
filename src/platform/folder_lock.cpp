#include "platform/folder_lock.h"

#include <utility>

// Owning and handing on a lock is the same on every system; taking and releasing it is not.
namespace parvelox::platform {

FolderLock::~FolderLock() { Release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      heldElsewhere_(std::exchange(other.heldElsewhere_, false)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kNoHandle);
    heldElsewhere_ = std::exchange(other.heldElsewhere_, false);
  }
  return *this;
}

}  // namespace parvelox::platform

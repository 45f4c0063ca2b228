#include "platform/presence_lock.h"

#include <utility>

// Owning and handing on a presence is the same on every system; joining and leaving it is not.
namespace parvelox::platform {

PresenceLock::~PresenceLock() { Leave(); }

PresenceLock::PresenceLock(PresenceLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      marker_(std::move(other.marker_)),
      othersWerePresent_(std::exchange(other.othersWerePresent_, false)) {}

PresenceLock& PresenceLock::operator=(PresenceLock&& other) noexcept {
  if (this != &other) {
    Leave();
    handle_ = std::exchange(other.handle_, kNoHandle);
    marker_ = std::move(other.marker_);
    othersWerePresent_ = std::exchange(other.othersWerePresent_, false);
  }
  return *this;
}

}  // namespace parvelox::platform

#pragma once

#include <cstdint>
#include <filesystem>

// Whether another process of the tool has a file open: each window process joins the presence on
// its package file and stays in it while it lives, and a newcomer learns whether anyone was there
// before it. The system takes a process out however it ends, so a crashed window never counts as
// present; nothing on disk records who is there.
//
// POSIX: a shared flock on a marker file beside the file ("." + name + ".parvelox-open"), after a
// non-blocking exclusive one that fails exactly when another holder is there; the last one to
// leave removes the marker. Windows: a named event per file (the resolved path, letter case
// aside, hashed into its name), which exists exactly while some process holds a handle to it.
namespace parvelox::platform {

class PresenceLock {
 public:
  PresenceLock() = default;
  ~PresenceLock();
  PresenceLock(PresenceLock&& other) noexcept;
  PresenceLock& operator=(PresenceLock&& other) noexcept;
  PresenceLock(const PresenceLock&) = delete;
  PresenceLock& operator=(const PresenceLock&) = delete;

  // Joins the presence on `file`, which need not exist yet. Not held when the presence cannot be
  // recorded (a folder that cannot be written): then nobody is known to be there either.
  static PresenceLock Join(const std::filesystem::path& file);

  bool Held() const { return handle_ != kNoHandle; }
  // Another process was present on the file when this one joined.
  bool OthersWerePresent() const { return othersWerePresent_; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  void Leave();

  std::intptr_t handle_ = kNoHandle;  // the marker's descriptor (POSIX) or the event (Windows)
  std::filesystem::path marker_;      // POSIX only
  bool othersWerePresent_ = false;
};

}  // namespace parvelox::platform

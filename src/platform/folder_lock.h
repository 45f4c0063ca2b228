#pragma once

#include <cstdint>
#include <filesystem>

// An exclusive advisory lock on a folder that keeps two commands of the tool (two batch runs, or
// one beside the window) from writing one package at once. It is held on the folder itself, which
// must exist, so that taking it creates nothing, and it goes with the process that holds it: a
// killed holder never blocks the next command.
//
// POSIX: flock(LOCK_EX | LOCK_NB) on a descriptor of the folder. Windows must give the same: an
// exclusive lock that is refused at once instead of waited for and released when the process
// ends, for example LockFileEx(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY) on a handle
// of the folder opened with FILE_FLAG_BACKUP_SEMANTICS (or, where a folder handle cannot be
// locked, a CreateFile on the folder with no sharing), never a lock file left behind.
namespace parvelox::platform {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on `folder` without waiting. Not held when another holder has it
  // (HeldElsewhere), or when the folder cannot be opened.
  static FolderLock TryLock(const std::filesystem::path& folder);

  bool Held() const { return handle_ != kNoHandle; }
  bool HeldElsewhere() const { return heldElsewhere_; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  void Release();

  std::intptr_t handle_ = kNoHandle;  // the descriptor (POSIX) or handle (Windows) that holds it
  bool heldElsewhere_ = false;
};

}  // namespace parvelox::platform

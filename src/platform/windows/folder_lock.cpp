#include "platform/folder_lock.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "platform/native_path.h"
#include "platform/windows/object_names.h"

// A folder handle cannot carry a byte-range lock, and opening the folder without sharing would
// keep this process itself from listing it. A named mutex per folder gives the same promise: taken
// at once or refused, nothing created on disk, and abandoned (so free again) when its holder dies.
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

// A mutex is recursive for its owner, so this process's own holdings are kept apart: a second
// command here is refused as one in another process is.
std::mutex heldLock;
std::set<std::wstring> heldNames;
std::map<std::intptr_t, std::wstring> nameOfHandle;

// The folder's whole path, letter case aside as Windows compares it, hashed into the name.
std::wstring MutexNameFor(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) absolute = fs::absolute(folder, error).lexically_normal();
  return windows::LocalObjectNameFor("parvelox-folder-lock-", absolute);
}

}  // namespace

FolderLock FolderLock::TryLock(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return {};
  const std::wstring name = MutexNameFor(folder);
  FolderLock refused;
  refused.heldElsewhere_ = true;
  const std::lock_guard<std::mutex> guard(heldLock);
  if (heldNames.count(name) != 0) return refused;
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return {};
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? std::move(refused) : FolderLock();
  }
  heldNames.insert(name);
  const auto handle = reinterpret_cast<std::intptr_t>(mutex);
  nameOfHandle[handle] = name;
  return FolderLock(handle);
}

void FolderLock::Release() {
  if (handle_ == kNoHandle) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  const std::lock_guard<std::mutex> guard(heldLock);
  heldNames.erase(nameOfHandle[handle_]);
  nameOfHandle.erase(handle_);
  handle_ = kNoHandle;
}

}  // namespace parvelox::platform

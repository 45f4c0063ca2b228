#include "platform/folder_lock.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"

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

std::string HexOf(std::uint64_t value) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 15];
  return text;
}

// The folder by what it is, not by how it is spelled: its volume's serial number and its file
// index, which every spelling of it shares (another drive letter, subst, an 8.3 name, "/" or
// "\", letter case). "" when the folder cannot be opened.
std::wstring MutexNameFor(const fs::path& folder) {
  const std::wstring wide = windows::ForSystemCalls(folder.native());
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0 &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ::CloseHandle(handle);
  if (!known) return {};
  const std::uint64_t index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return windows::WideFromUtf8("Local\\parvelox-folder-lock-" +
                               HexOf(info.dwVolumeSerialNumber).substr(8) + "-" + HexOf(index));
}

}  // namespace

FolderLock FolderLock::TryLock(const fs::path& folder) {
  const std::wstring name = MutexNameFor(folder);
  if (name.empty()) return {};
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

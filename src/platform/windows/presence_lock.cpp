#include "platform/presence_lock.h"

#include <windows.h>

#include "platform/file_kinds.h"
#include "platform/windows/object_names.h"

// An event object lives exactly as long as some process holds a handle to it, and creating one
// that exists already says so: no file, and nothing left behind by a process that died.
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

std::wstring EventNameFor(const fs::path& file) {
  return windows::LocalObjectNameFor("parvelox-open-", ResolvedPath(file));
}

}  // namespace

PresenceLock PresenceLock::Join(const fs::path& file) {
  PresenceLock presence;
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, EventNameFor(file).c_str());
  if (event == nullptr) return presence;
  presence.othersWerePresent_ = ::GetLastError() == ERROR_ALREADY_EXISTS;
  presence.handle_ = reinterpret_cast<std::intptr_t>(event);
  return presence;
}

void PresenceLock::Leave() {
  if (handle_ == kNoHandle) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}

}  // namespace parvelox::platform

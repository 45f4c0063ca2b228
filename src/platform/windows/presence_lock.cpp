#include "platform/presence_lock.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/file_kinds.h"
#include "platform/windows/wide_text.h"

// An event object lives exactly as long as some process holds a handle to it, and creating one
// that exists already says so: no file, and nothing left behind by a process that died.
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;

std::string HexOf(std::uint64_t value) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 15];
  return text;
}

// The file's whole path, letter case aside as Windows compares it, hashed into the name.
std::wstring EventNameFor(const fs::path& file) {
  std::wstring text = ResolvedPath(file).wstring();
  ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  std::uint64_t hash = 1469598103934665603ULL;
  for (const wchar_t c : text) {
    hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ULL;
  }
  return windows::WideFromUtf8("Local\\parvelox-open-" + HexOf(hash));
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

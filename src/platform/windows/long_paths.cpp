#include "platform/windows/long_paths.h"

#include <windows.h>

namespace parvelox::platform::windows {
namespace {

// CreateDirectoryW leaves room for an 8.3 name below MAX_PATH, so a folder is long from here on.
constexpr std::size_t kLongPathFrom = MAX_PATH - 12;

constexpr std::wstring_view kVerbatim = LR"(\\?\)";
constexpr std::wstring_view kVerbatimUnc = LR"(\\?\UNC\)";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDevicePath(std::wstring_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]);
}

bool IsDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]);
}

}  // namespace

std::wstring FullWidePath(std::wstring_view path) {
  const std::wstring given(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    // Success returns the length without the terminating null, a short buffer the size needed with
    // it: 300 characters give 301 first, then 300.
    const DWORD length =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

std::wstring ForSystemCalls(std::wstring_view path) {
  if (path.size() < kLongPathFrom || IsDevicePath(path)) return std::wstring(path);
  const std::wstring full = FullWidePath(path);
  if (full.empty() || IsDevicePath(full)) return full.empty() ? std::wstring(path) : full;
  // \\server\share becomes \\?\UNC\server\share.
  if (IsSeparator(full[0]) && IsSeparator(full[1]))
    return std::wstring(kVerbatimUnc) + full.substr(2);
  return std::wstring(kVerbatim) + full;
}

std::wstring WithoutLongPathPrefix(std::wstring_view path) {
  if (path.starts_with(kVerbatimUnc) && path.size() - kVerbatimUnc.size() + 2 >= kLongPathFrom)
    return L"\\\\" + std::wstring(path.substr(kVerbatimUnc.size()));
  // Clamped because substr throws when its start lies past the end.
  const std::wstring_view rest = path.substr(std::min(path.size(), kVerbatim.size()));
  // Without a drive, as in a volume name, the prefix stays.
  if (path.starts_with(kVerbatim) && IsDriveAbsolute(rest) && rest.size() >= kLongPathFrom)
    return std::wstring(rest);
  return std::wstring(path);
}

}  // namespace parvelox::platform::windows

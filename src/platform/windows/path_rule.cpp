#include "platform/path_rule.h"

#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"

namespace parvelox::platform {

// GetFullPathNameW, as every Win32 call reads a path: std::filesystem::absolute would glue a
// device or UNC path onto the current drive (\\?\C:\a becomes C:\?\C:\a).
std::string FullPathOf(const std::string& given) {
  if (given.empty()) return given;
  const std::wstring full = windows::FullWidePath(windows::WideFromUtf8(given));
  return full.empty() ? given : windows::Utf8FromWide(windows::WithoutLongPathPrefix(full));
}

std::string PathAsOpened(const std::string& given) { return FullPathOf(given); }

}  // namespace parvelox::platform

#include "platform/native_path.h"

#include "platform/windows/long_paths.h"
#include "platform/windows/wide_text.h"

namespace parvelox::platform {

// A long path reaches the system behind "\\?\" and comes back without it.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(windows::ForSystemCalls(windows::WideFromUtf8(utf8)));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return windows::Utf8FromWide(windows::WithoutLongPathPrefix(path.native()));
}

}  // namespace parvelox::platform

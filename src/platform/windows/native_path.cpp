/*
 * Converts between UTF-8 text and paths through wide strings, because a path built from narrow
 * text would be read in the ANSI code page.
 */
#include "platform/native_path.h"

#include "platform/windows/wide_text.h"

namespace parvelox::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(windows::WideFromUtf8(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return windows::Utf8FromWide(path.native());
}

}  // namespace parvelox::platform

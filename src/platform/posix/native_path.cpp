#include "platform/native_path.h"

namespace parvelox::platform {

// The system takes the bytes as they are.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace parvelox::platform

#include "platform/path_rule.h"

#include <filesystem>
#include <system_error>

#include "platform/native_path.h"

namespace parvelox::platform {

std::string FullPathOf(const std::string& given) {
  if (given.empty()) return given;
  std::error_code error;
  const std::filesystem::path path = PathFromUtf8(given);
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  return Utf8FromPath(absolute.lexically_normal());
}

}  // namespace parvelox::platform

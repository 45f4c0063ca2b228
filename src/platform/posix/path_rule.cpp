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

// weakly_canonical follows every link of the part that exists, then takes "." and ".." out of the
// rest, which no link can change any more.
std::string PathAsOpened(const std::string& given) {
  if (given.empty()) return given;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(given), error);
  if (error) return given;
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(absolute.parent_path(), error);
  if (error) return Utf8FromPath(absolute.lexically_normal());
  return Utf8FromPath(folder / absolute.filename());
}

}  // namespace parvelox::platform

#include "platform/temporary_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace parvelox::platform {

std::string MakeTemporaryFolder(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (base / (std::string(prefix) + ".XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace parvelox::platform

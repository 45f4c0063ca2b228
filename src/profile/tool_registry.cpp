#include "profile/tool_registry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "build_info.h"
#include "platform/system_paths.h"
#include "profile/profile_access.h"
#include "util/path_text.h"

namespace parvelox {

using platform::RegisteredExecutablePath;
using platform::WindowsDir;

int ToolVersionNumber(int major, int minor) {
  // The readers keep the number in a 16-bit signed integer; a version beyond it is pinned to the
  // largest value they can hold instead of wrapping into a smaller (older-looking) one.
  const long long number = static_cast<long long>(major) * 100 + minor;
  const long long low = std::numeric_limits<std::int16_t>::min();
  const long long high = std::numeric_limits<std::int16_t>::max();
  return static_cast<int>(std::clamp(number, low, high));
}

void InitToolRegistry(AppState& state) {
  state.RegistryPath = AddBackslash(WindowsDir()) + "DAZADAVO.INI";
}

bool RegisterTool(const AppState& state, const std::string& toolName, NoticeSink& sink) {
  const bool version = WriteProfileString(
      "Ver", toolName, std::to_string(ToolVersionNumber(kVersionMajor, kVersionMinor)),
      state.RegistryPath, sink);
  const bool path =
      WriteProfileString("Path", toolName, RegisteredExecutablePath(), state.RegistryPath, sink);
  return version && path;
}

}  // namespace parvelox

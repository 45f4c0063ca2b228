#pragma once

#include <string>

#include "app/app_state.h"
#include "util/notices.h"

namespace parvelox {

// major × 100 + minor, in 16-bit signed arithmetic: 0.15 gives 15, 1.2 gives 102.
int ToolVersionNumber(int major, int minor);

// Sets RegistryPath: DAZADAVO.INI in WindowsDir().
void InitToolRegistry(AppState& state);

// Records this tool's version under [Ver] and its executable's path under [Path]; false when a
// write failed (told to `sink`).
bool RegisterTool(const AppState& state, const std::string& toolName, NoticeSink& sink);

}  // namespace parvelox

#pragma once

#include <string>

#include "app/app_state.h"
#include "util/notices.h"

namespace parvelox {

// What a development project file tells of the package to make from it.
struct ProjectInfo {
  std::string title;        // [PEX] TITLE
  std::string pex;          // [PEX] OUTPUT
  std::string folder;       // the proposed package file lies beside the project...
  std::string packageName;  // ...and takes its base name
};

// Reads the project file at `path`; a missing or unreadable file gives empty title and .pex.
ProjectInfo ImportProject(const std::string& path);

// Writes PackagePath into the project file named by LaunchPath, section "Parvelox", key "Path".
bool LinkProject(const AppState& state, NoticeSink& sink);

}  // namespace parvelox

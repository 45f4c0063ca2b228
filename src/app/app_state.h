#pragma once

#include <string>

#include "app/listed_files.h"

namespace parvelox {

// The process-wide state of a run, created empty at start and alive until the end.
struct AppState {
  std::string LaunchPath;    // the command tail, or the existing file chosen in the start dialog
  std::string PackageDir;    // DirOf(PackagePath) & separator & "pkg"
  std::string InfoPath;      // PackageDir & separator & base name of PackagePath & ".qvi"
  std::string PackagePath;   // the package file (.pvx); need not exist yet
  std::string SettingsPath;  // parvelox.ini
  ListedFiles ListedNames;   // the other files' rows and their bare names
  std::string RegistryPath;  // DAZADAVO.INI, shared with related tools
};

}  // namespace parvelox

#pragma once

#include <string>

#include "app/app_state.h"

// Where a package's folder and information file lie, for every command that writes them.
namespace parvelox {

// DirOf(packagePath) & separator & "pkg".
std::string PackageFolderOf(const std::string& packagePath);

// The package folder & separator & the package file's base name & ".qvi".
std::string InfoFileOf(const std::string& packagePath);

// PackageDir and InfoPath from PackagePath.
void DerivePackagePaths(AppState& state);

}  // namespace parvelox

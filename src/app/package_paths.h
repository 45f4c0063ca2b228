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

// A path as a package file names it, made usable wherever the tool runs, by the system's path rule
// (platform/path_rule.h): a relative path is taken from the folder of `packagePath`, a path of
// another form is never glued onto it. Double quotes around the path stay around the result. The
// description keeps the path as the author entered it; only its use resolves it.
std::string PathFromPackageFolder(const std::string& text, const std::string& packagePath);

}  // namespace parvelox

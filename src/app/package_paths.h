#pragma once

#include <optional>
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

// Why the package file at `packagePath` cannot be a package, told before anything is made for it:
// its name is one Windows cannot use (the information file and the archive take its base name, so
// "CON.pvx" would give pkg/CON.qvi), path & CR LF & "は Windows で使えない名前なのでパッケージ
// ファイルにできません" & CR LF & the reason; or one Shift_JIS cannot hold (the information file's
// name), path & CR LF & "は Shift_JIS で表せない文字「é」を含むのでパッケージファイルにできません".
// Nothing when its name can be used.
std::optional<std::string> PackageFileNameRefusal(const std::string& packagePath);

// A path as a package file names it, made usable wherever the tool runs, by the system's path rule
// (platform/path_rule.h): a relative path is taken from the folder of `packagePath`, a path of
// another form is never glued onto it. Double quotes around the path stay around the result. The
// description keeps the path as the author entered it; only its use resolves it.
std::string PathFromPackageFolder(const std::string& text, const std::string& packagePath);

// A file the author named by a drop, the list's menu or a chooser, as the package stores it:
// relative to the folder of `packagePath` (with the platform's separator) when it lies inside that
// folder, so that the package keeps working when its folder is moved or shared; else whole. The
// folder is compared as written and, failing that, with its links followed. A relative path, ""
// and a package path without a folder leave `path` as it is.
std::string PathForPackage(const std::string& path, const std::string& packagePath);

}  // namespace parvelox

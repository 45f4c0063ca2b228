/*
 * Derives the package folder and information file from the package file's path, judges whether its
 * name can be used, and converts paths between the form a package stores and the form the tool
 * opens. PathForPackage compares paths as written before it resolves them, using RelativeInside
 * for both attempts. Only DerivePackagePaths changes the run's state.
 */
#include "app/package_paths.h"

#include <filesystem>
#include <optional>

#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/path_rule.h"
#include "platform/shift_jis.h"
#include "util/notices.h"
#include "util/path_text.h"
#include "util/windows_names.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;

// `path` relative to `folder` when it lies below it; nothing for the folder itself or a path
// outside it.
std::optional<fs::path> RelativeInside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  const fs::path first = *relative.begin();
  // Testing the whole first component, not its leading characters, keeps a folder named "..data"
  // inside while "../x" is outside.
  if (first == "." || first == "..") return std::nullopt;
  return relative;
}

}  // namespace

std::string PackageFolderOf(const std::string& packagePath) {
  return DirOf(packagePath) + NativeSeparator() + "pkg";
}

std::string InfoFileOf(const std::string& packagePath) {
  return PackageFolderOf(packagePath) + NativeSeparator() +
         StripExtension(FileNameOf(packagePath)) + ".qvi";
}

void DerivePackagePaths(AppState& state) {
  // Both fields are plain copies, so this must run again whenever PackagePath changes.
  state.PackageDir = PackageFolderOf(state.PackagePath);
  state.InfoPath = InfoFileOf(state.PackagePath);
}

std::optional<std::string> PackageFileNameRefusal(const std::string& packagePath) {
  const std::string name = FileNameOf(packagePath);
  // The conversion comes first because the Windows rule is applied to the Shift_JIS bytes.
  const std::optional<std::string> stored = platform::Utf8ToCp932Strict(name);
  if (!stored) {
    return TwoLines(packagePath, "は Shift_JIS で表せない文字「" +
                                     platform::CharactersWithoutShiftJis(name) +
                                     "」を含むのでパッケージファイルにできません");
  }
  const WindowsNameFault fault = FaultOfWindowsName(*stored);
  if (fault == WindowsNameFault::kNone) return std::nullopt;
  return TwoLines(
      TwoLines(packagePath, "は Windows で使えない名前なのでパッケージファイルにできません"),
      WindowsNameFaultText(fault));
}

std::string PathFromPackageFolder(const std::string& text, const std::string& packagePath) {
  return platform::PathFromPackageFile(text, packagePath);
}

std::string PathForPackage(const std::string& path, const std::string& packagePath) {
  const std::string folder = DirOf(packagePath);
  const fs::path file = platform::PathFromUtf8(path);
  if (path.empty() || folder.empty() || !file.is_absolute()) return path;
  const fs::path base = platform::PathFromUtf8(folder);
  // Without normalising, "/w/./x" against "/w" would give "./x", which RelativeInside takes for
  // outside.
  std::optional<fs::path> relative =
      RelativeInside(file.lexically_normal(), base.lexically_normal());
  if (!relative) {
    // Both sides are resolved, so a file in "/data/w" is still found inside when the package
    // folder is reached through a link to "/data/w".
    relative = RelativeInside(platform::ResolvedPath(file), platform::ResolvedPath(base));
  }
  return relative ? platform::Utf8FromPath(*relative) : path;
}

}  // namespace parvelox

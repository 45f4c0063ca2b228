#include "app/package_paths.h"

#include <filesystem>

#include "platform/native_path.h"
#include "util/path_text.h"

namespace parvelox {

std::string PackageFolderOf(const std::string& packagePath) {
  return DirOf(packagePath) + NativeSeparator() + "pkg";
}

std::string InfoFileOf(const std::string& packagePath) {
  return PackageFolderOf(packagePath) + NativeSeparator() +
         StripExtension(FileNameOf(packagePath)) + ".qvi";
}

void DerivePackagePaths(AppState& state) {
  state.PackageDir = PackageFolderOf(state.PackagePath);
  state.InfoPath = InfoFileOf(state.PackagePath);
}

std::string PathFromPackageFolder(const std::string& text, const std::string& packagePath) {
  const std::string path = Unquote(text);
  const std::string folder = DirOf(packagePath);
  if (path.empty() || folder.empty() || platform::PathFromUtf8(path).is_absolute()) return text;
  const std::string resolved = AddBackslash(folder) + path;
  return text.front() == '"' ? "\"" + resolved + "\"" : resolved;
}

}  // namespace parvelox

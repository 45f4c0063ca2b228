#include "app/package_paths.h"

#include "platform/path_rule.h"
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
  return platform::PathFromPackageFile(text, packagePath);
}

}  // namespace parvelox

#include "app/package_paths.h"

#include <filesystem>

#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "util/notices.h"
#include "util/path_text.h"
#include "util/windows_names.h"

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

std::optional<std::string> PackageFileNameRefusal(const std::string& packagePath) {
  const std::string name = FileNameOf(packagePath);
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
  const std::string path = Unquote(text);
  const std::string folder = DirOf(packagePath);
  if (path.empty() || folder.empty() || platform::PathFromUtf8(path).is_absolute()) return text;
  const std::string resolved = AddBackslash(folder) + path;
  return text.front() == '"' ? "\"" + resolved + "\"" : resolved;
}

}  // namespace parvelox

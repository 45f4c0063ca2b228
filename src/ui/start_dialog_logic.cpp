#include "ui/start_dialog_logic.h"

#include <optional>

#include "app/package_paths.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/system_paths.h"
#include "ui/window_file_commands.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;

namespace {

bool IsPackageOrProjectFile(const std::string& path) {
  const std::string kind = LowerAscii(ExtensionOf(path));
  return kind == "pvx" || kind == "php";
}

bool IsProjectFile(const std::string& path) { return LowerAscii(ExtensionOf(path)) == "php"; }

// A package file whose name the information file and the archive cannot take is refused before
// the run settles on it: nothing has been made for it yet.
bool MayNamePackage(const std::string& packagePath) {
  const std::optional<std::string> refusal = PackageFileNameRefusal(packagePath);
  if (refusal) Ui().Warn(*refusal);
  return !refusal;
}

// A new package where a package file stands already would replace it with an empty one at the
// first save: the author chooses between opening it and going back to the entries.
bool MayUseExistingPackage(AppState& state, const std::string& packagePath) {
  if (!platform::IsPlainFile(platform::PathFromUtf8(packagePath))) return true;
  if (!Ui().Confirm(TwoLines(TwoLines(packagePath, "は既にあります"),
                             "このパッケージファイルを読み込みますか？"),
                    DefaultButton::kFirst)) {
    return false;
  }
  // A project being made into a package keeps its place in LaunchPath: the start-up loads the
  // package file and links the project to it.
  if (!IsProjectFile(Unquote(state.LaunchPath))) state.LaunchPath = packagePath;
  return true;
}

bool AcceptNewPackage(AppState& state, const StartDialogEntries& entries) {
  // The texts are tested and stored as they stand: no blanks trimmed, the found path unused.
  if (FindOnSearchPath(entries.folder).empty() || entries.name.empty()) {
    Ui().Warn(TwoLines("必要な項目が入力されていません", "又はディレクトリ指定が不正です"));
    return false;
  }
  const std::string packagePath = AddBackslash(entries.folder) + entries.name + ".pvx";
  if (!MayNamePackage(packagePath)) return false;
  if (!MayUseExistingPackage(state, packagePath)) return false;
  state.PackagePath = packagePath;
  return true;
}

bool AcceptExistingFile(AppState& state, const StartDialogEntries& entries) {
  if (FindOnSearchPath(entries.existingFile).empty()) {
    Ui().Warn("指定されたファイルが見つかりません");
    return false;
  }
  // Any other kind would leave the run without a package file, and its folder would become the
  // root's "pkg".
  if (!IsPackageOrProjectFile(entries.existingFile)) {
    Ui().Warn("パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい");
    return false;
  }
  if (!IsProjectFile(entries.existingFile) && !MayNamePackage(entries.existingFile)) return false;
  state.LaunchPath = entries.existingFile;
  return true;
}

}  // namespace

bool AcceptStartDialog(AppState& state, const StartDialogEntries& typed) {
  StartDialogEntries entries = typed;
  entries.folder = TypedPath(typed.folder);
  entries.existingFile = TypedPath(typed.existingFile);
  return entries.newPackage ? AcceptNewPackage(state, entries) : AcceptExistingFile(state, entries);
}

std::string BrowsePackageFolder(WindowHandle owner, const std::string& current) {
  std::string chosen = Ui().BrowseFolder(owner, "パッケージ情報格納ディレクトリを指定して下さい",
                                         TypedPath(current));
  return chosen.empty() ? current : chosen;
}

std::string PickExistingFile(const std::string& current) {
  return Ui().FileGet("*.pvx;*.php|*.pvx;*.php", "OPEN", TypedPath(current));
}

}  // namespace parvelox

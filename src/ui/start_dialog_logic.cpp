#include "ui/start_dialog_logic.h"

#include <optional>
#include <vector>

#include "app/package_paths.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/system_paths.h"
#include "profile/package_file.h"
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

bool IsPackageKind(const std::string& path) { return LowerAscii(ExtensionOf(path)) == "pvx"; }

const char* LabelOf(StartField field) {
  switch (field) {
    case StartField::kFolder:
      return "パッケージ情報格納ディレクトリ";
    case StartField::kName:
      return "Orvanta情報ファイル名";
    case StartField::kExistingFile:
      break;
  }
  return "";
}

void Show(const ShowStartField& showField, StartField field) {
  if (showField) showField(field);
}

// The folder and name entries that keep a new package from being made, in the dialog's order.
std::vector<StartField> FieldsToCorrect(const StartDialogEntries& entries, bool folderFound) {
  std::vector<StartField> fields;
  if (!folderFound) fields.push_back(StartField::kFolder);
  if (entries.name.empty()) fields.push_back(StartField::kName);
  return fields;
}

// The refusal keeps the dialog's first line and then names each field to correct.
std::string NewPackageRefusal(const std::vector<StartField>& fields, bool folderTyped) {
  std::string text = "必要な項目が入力されていません";
  if (folderTyped && fields.front() == StartField::kFolder) {
    text = TwoLines(text, "又はディレクトリ指定が不正です");
  }
  for (const StartField field : fields) text = TwoLines(text, LabelOf(field));
  return text;
}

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
  if (!MayOpenAsPackage(packagePath, Ui())) return false;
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

bool AcceptNewPackage(AppState& state, const StartDialogEntries& entries,
                      const ShowStartField& showField) {
  // The texts are tested and stored as they stand: no blanks trimmed, the found path unused.
  const std::vector<StartField> fields =
      FieldsToCorrect(entries, !FindOnSearchPath(entries.folder).empty());
  if (!fields.empty()) {
    Ui().Warn(NewPackageRefusal(fields, !entries.folder.empty()));
    Show(showField, fields.front());
    return false;
  }
  const std::string packagePath = AddBackslash(entries.folder) + entries.name + ".pvx";
  if (!MayNamePackage(packagePath) || !MayUseExistingPackage(state, packagePath)) {
    Show(showField, StartField::kName);
    return false;
  }
  state.PackagePath = packagePath;
  return true;
}

bool AcceptExistingFile(AppState& state, const StartDialogEntries& entries,
                        const ShowStartField& showField) {
  if (FindOnSearchPath(entries.existingFile).empty()) {
    Ui().Warn("指定されたファイルが見つかりません");
    Show(showField, StartField::kExistingFile);
    return false;
  }
  // Any other kind would leave the run without a package file, and its folder would become the
  // root's "pkg".
  if (!IsPackageOrProjectFile(entries.existingFile)) {
    Ui().Warn("パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい");
    Show(showField, StartField::kExistingFile);
    return false;
  }
  if (IsPackageKind(entries.existingFile) && !MayOpenAsPackage(entries.existingFile, Ui())) {
    Show(showField, StartField::kExistingFile);
    return false;
  }
  if (!IsProjectFile(entries.existingFile) && !MayNamePackage(entries.existingFile)) return false;
  state.LaunchPath = entries.existingFile;
  return true;
}

}  // namespace

bool AcceptStartDialog(AppState& state, const StartDialogEntries& typed,
                       const ShowStartField& showField) {
  StartDialogEntries entries = typed;
  entries.folder = TypedPath(typed.folder);
  entries.existingFile = TypedPath(typed.existingFile);
  return entries.newPackage ? AcceptNewPackage(state, entries, showField)
                            : AcceptExistingFile(state, entries, showField);
}

bool MayOpenAsPackage(const std::string& path, NoticeSink& sink) {
  const platform::FileOnDisk file = platform::ReadFileOnDisk(path);
  if (file.state != platform::FileOnDisk::State::kRegular || HoldsPackageText(file.bytes)) {
    return true;
  }
  sink.Warn(TwoLines(path, "はパッケージファイルではありません"));
  return false;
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

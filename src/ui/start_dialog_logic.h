#pragma once

#include <functional>
#include <string>

#include "app/app_state.h"
#include "ui/ui_services.h"
#include "util/notices.h"

// What the start dialog does with its entries and its two "..." buttons, apart from any window
// toolkit: the real dialog and the tests' stand-in both call these.
namespace parvelox {

// The dialog's entries as they stand when OK is pressed.
struct StartDialogEntries {
  bool newPackage = true;    // "新規作成" selected; else "既存のファイルから読込"
  std::string folder;        // Text1
  std::string name;          // Text2
  std::string existingFile;  // Text3
};

// The entry fields a refusal puts the focus in.
enum class StartField { kFolder, kName, kExistingFile };
using ShowStartField = std::function<void(StartField)>;

// OK. A new package with a folder that exists and a name sets PackagePath := folder (with one
// separator) & name & ".pvx"; an existing .pvx or .php file sets LaunchPath := its path as typed.
// A new package whose file exists already is asked about (OK/Cancel): OK opens that file as an
// existing one (LaunchPath := its path, unless a project is being made into a package), Cancel
// keeps the dialog open. A package file whose name cannot be used (PackageFileNameRefusal) is
// refused with its reason.
// True: the dialog closes. False: the author has been told why, nothing was written, and the
// dialog stays open with its entries, the focus put through `showField` in the field to correct:
// an empty folder or name is named on the refusal's lines after "必要な項目が入力されていません"
// (a folder that cannot be found after "又はディレクトリ指定が不正です"). A file that is no package
// file (MayOpenAsPackage) is refused, whichever way it was named. A path that starts with "~/" is
// read from the home folder.
bool AcceptStartDialog(AppState& state, const StartDialogEntries& entries,
                       const ShowStartField& showField = {});

// Whether the file at `path` may be opened as a package: missing (a new package), or holding
// package text (HoldsPackageText). Otherwise `sink` is told path & CR LF &
// "はパッケージファイルではありません" and nothing is ever written to it.
bool MayOpenAsPackage(const std::string& path, NoticeSink& sink);

// The folder field's "...": the chosen folder, or `current` when the browser was cancelled.
std::string BrowsePackageFolder(WindowHandle owner, const std::string& current);

// The existing-file field's "...": the chosen package or project file, "" on cancel (the field
// takes "" too). The chooser starts on `current`, the field's text.
std::string PickExistingFile(const std::string& current = {});

}  // namespace parvelox

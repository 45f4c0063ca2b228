#pragma once

#include <string>

#include "app/app_state.h"
#include "ui/ui_services.h"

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

// OK. A new package with a folder that exists and a name sets PackagePath := folder (with one
// separator) & name & ".pvx"; an existing .pvx or .php file sets LaunchPath := its path as typed.
// A new package whose file exists already is asked about (OK/Cancel): OK opens that file as an
// existing one (LaunchPath := its path, unless a project is being made into a package), Cancel
// keeps the dialog open. A package file whose name cannot be used (PackageFileNameRefusal) is
// refused with its reason.
// True: the dialog closes. False: the author has been told why, nothing was written, and the
// dialog stays open with its entries. A path that starts with "~/" is read from the home folder.
bool AcceptStartDialog(AppState& state, const StartDialogEntries& entries);

// The folder field's "...": the chosen folder, or `current` when the browser was cancelled.
std::string BrowsePackageFolder(WindowHandle owner, const std::string& current);

// The existing-file field's "...": the chosen package or project file, "" on cancel (the field
// takes "" too). The chooser starts on `current`, the field's text.
std::string PickExistingFile(const std::string& current = {});

}  // namespace parvelox

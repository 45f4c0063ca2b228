#pragma once

#include <string>
#include <vector>

// One author's session in the main window, the same for the Linux and the Windows window, so that
// what the two write can be compared byte for byte: the package file, the information file and
// the archive. Every path the author gives is a bare name in the package's folder, which both
// systems write alike.
namespace parvelox::testing {

struct WindowAction {
  enum class Kind {
    kType,             // `text` into the field `control`
    kTypeDescription,  // `text` (lines joined with "\n") into the description box
    kSelectRow,        // select row `row` of the list
    kClick,            // press the button `control` on tab `tab`
  };
  Kind kind;
  const char* control;
  std::string text;
  int tab = 0;
  int row = 0;
};

// Writes the package's files and its package file "game.pvx" (three listed files) into `folder`.
void WriteIdentityPackage(const std::string& folder);
// The package file the window starts from.
std::string IdentityPackageFile(const std::string& folder);
// The archive's path, as the archive command's chooser answers it.
std::string IdentityArchive(const std::string& folder);

// Type the description, remove a listed file, save, make the information file, make the archive.
std::vector<WindowAction> IdentityActions();

// The files the actions write, relative to the folder.
std::vector<std::string> IdentityOutputs();

}  // namespace parvelox::testing

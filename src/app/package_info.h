#pragma once

#include <string>

namespace parvelox {

// The package description that the author edits in the main window. The window's controls show
// and edit this record, and every operation reads it at the moment it runs. The other files to
// transfer are the rows of AppState::ListedNames. Message separates its lines with CR LF.
struct PackageInfo {
  std::string Title;    // required
  std::string Version;  // required
  std::string Bios;
  std::string Message;
  std::string Pex;  // required
  std::string Readme;
  std::string Icon;
  std::string CreatorName;  // required
  std::string CreatorUrl;
  std::string CreatorEmail;
};

}  // namespace parvelox

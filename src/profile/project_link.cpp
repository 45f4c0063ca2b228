#include "profile/project_link.h"

#include "profile/profile_access.h"
#include "util/path_text.h"

namespace parvelox {

void ImportProject(Session& session, StartDialogView& dialog, const std::string& path) {
  session.info.Title = ReadProfileString("PEX", "TITLE", "", path);
  session.info.Pex = ReadProfileString("PEX", "OUTPUT", "", path);
  // The proposed package file lies beside the project and takes its base name.
  dialog.SetFolderAndName(DirOf(path), StripExtension(FileNameOf(path)));
}

void LinkProject(const AppState& state) {
  // LaunchPath keeps the command tail as it came, quotes included; the file is what they enclose.
  WriteProfileString("Parvelox", "Path", state.PackagePath, Unquote(state.LaunchPath));
}

}  // namespace parvelox

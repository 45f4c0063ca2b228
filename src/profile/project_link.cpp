#include "profile/project_link.h"

#include "profile/profile_access.h"
#include "util/path_text.h"

namespace parvelox {

ProjectInfo ImportProject(const std::string& path) {
  return {ReadProfileString("PEX", "TITLE", "", path), ReadProfileString("PEX", "OUTPUT", "", path),
          DirOf(path), StripExtension(FileNameOf(path))};
}

bool LinkProject(const AppState& state, NoticeSink& sink) {
  // LaunchPath keeps the command tail as it came, quotes included; the file is what they enclose.
  return WriteProfileString("Parvelox", "Path", state.PackagePath, Unquote(state.LaunchPath), sink);
}

}  // namespace parvelox

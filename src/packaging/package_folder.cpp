#include "packaging/package_folder.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/system_paths.h"
#include "profile/info_file.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;
using platform::IsFolder;
using platform::IsPlainFile;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";

// Collects the texts of the fields and rows whose file did not reach the package folder.
class Gatherer {
 public:
  Gatherer(WindowHandle owner, std::string packageDir)
      : owner_(owner), packageDir_(std::move(packageDir)) {}

  // The .pex is copied without a presence test: a quoted path is found only once unquoted.
  void CopyAlways(const std::string& text) {
    if (text.empty()) return;
    if (!ShellCopy(owner_, text, packageDir_)) missed_.push_back(text);
  }

  // The presence test looks at the text as it stands, quotes and all.
  void CopyIfFound(const std::string& text) {
    if (text.empty()) return;
    if (FindOnSearchPath(text).empty() || !ShellCopy(owner_, text, packageDir_)) {
      missed_.push_back(text);
    }
  }

  const std::vector<std::string>& Missed() const { return missed_; }

 private:
  WindowHandle owner_;
  std::string packageDir_;
  std::vector<std::string> missed_;
};

void ReportNotGathered(const std::vector<std::string>& missed) {
  std::string text = "以下のファイルをパッケージフォルダに集められませんでした";
  for (const std::string& path : missed) text += kCrLf + path;
  MessageBox(text, kIconExclamation);
}

void ShowCompletion(const AppState& state) {
  MessageBox(state.InfoPath + kCrLf + "ファイルを作成しました" + kCrLf +
                 "また、以下のディレクトリ下に必要なファイルを集めました" + kCrLf +
                 state.PackageDir,
             kIconInformation);
}

// Gives the button back however the command ends.
class ButtonDisabledWhileRunning {
 public:
  explicit ButtonDisabledWhileRunning(const SetButtonEnabled& setButtonEnabled)
      : setButtonEnabled_(setButtonEnabled) {
    if (setButtonEnabled_) setButtonEnabled_(false);
  }
  ~ButtonDisabledWhileRunning() {
    if (setButtonEnabled_) setButtonEnabled_(true);
  }
  ButtonDisabledWhileRunning(const ButtonDisabledWhileRunning&) = delete;
  ButtonDisabledWhileRunning& operator=(const ButtonDisabledWhileRunning&) = delete;

 private:
  const SetButtonEnabled& setButtonEnabled_;
};

}  // namespace

bool ShellCopy(WindowHandle /*owner*/, const std::string& source,
               const std::string& destinationDir) {
  const fs::path from(Unquote(source));
  const fs::path folder(Unquote(destinationDir));
  // Only plain files are gathered: a folder is not one file of the package, and reading a FIFO
  // or a device would hang the window or copy something that is not a file at all.
  if (!IsPlainFile(from) || !IsFolder(folder)) return false;
  // Finished beside the target and only then renamed onto it, so that a copy that fails half-way
  // never leaves a cut file in the package folder.
  return !platform::CopyFileAtomically(from, folder / from.filename());
}

bool FCopy(Session& session, WindowHandle owner) {
  if (!Create_QVI(session)) return false;
  AppState& state = session.state;
  state.PackageDir = DirOf(state.PackagePath) + NativeSeparator() + "pkg";

  // Every copy is tried, in this order, so that a later file of the same name wins.
  Gatherer gatherer(owner, state.PackageDir);
  gatherer.CopyAlways(session.info.Pex);
  gatherer.CopyIfFound(session.info.Readme);
  gatherer.CopyIfFound(session.info.Icon);
  const std::vector<std::string> rows = state.ListedNames.Rows();
  for (const std::string& row : rows) gatherer.CopyIfFound(row);

  if (gatherer.Missed().empty()) return true;
  ReportNotGathered(gatherer.Missed());
  return false;
}

void CreateInfoFileCommand(Session& session, WindowHandle owner,
                           const SetButtonEnabled& setButtonEnabled) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  if (FCopy(session, owner)) ShowCompletion(session.state);
}

}  // namespace parvelox

#include "packaging/archive_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "packaging/lha/unlha.h"
#include "platform/system_paths.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;

namespace {

constexpr char kArchiveFilter[] = "アプリ格納書庫[*.LZH]|*.LZH";
constexpr char kSaveMode[] = "SAVE";
constexpr char kArchiveExtension[] = ".lzh";
constexpr char kLineBreak[] = "\r\n";
constexpr std::uint32_t kOutputBufferSize = 1024;

std::string QuotedWhenBlank(const std::string& path) {
  if (path.find_first_of(" \t") == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string ProposedArchivePath(const Session& session) {
  return StripExtension(session.state.PackagePath) + kArchiveExtension;
}

// A file that is not there needs no deleting. Only a file or a link is deleted here: a folder, a
// pipe or a device at the chosen path is no old archive (and /dev/null must outlive a run as root).
bool DeleteOldArchive(const std::string& path) {
  if (FindOnSearchPath(path).empty()) return true;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void TellCannotDelete(const std::string& path) {
  MessageBox(path + kLineBreak + "を削除できませんでした", kIconExclamation);
}

int RunArchiver(WindowHandle mainWindow, const std::string& archivePath,
                const std::string& packageDir) {
  const std::string commandLine = BuildArchiverCommandLine(archivePath, packageDir);
  char output[kOutputBufferSize] = {};
  return Unlha(mainWindow, commandLine.c_str(), output, kOutputBufferSize);
}

void TellOutcome(const std::string& archivePath, int result) {
  if (result == kUnlhaOk) {
    MessageBox(archivePath + kLineBreak + "アプリ格納書庫が作成されました", kIconInformation);
    return;
  }
  MessageBox(archivePath + kLineBreak + "アプリ格納書庫の作成に失敗しました" + kLineBreak +
                 "エラー番号は " + std::to_string(result) + " です",
             kIconExclamation);
}

// Steps 2 to 9; every way out returns to the caller, which enables the button again.
void MakeArchive(Session& session, WindowHandle mainWindow, const std::function<void()>& repaint) {
  const std::string answer = Ui().FileGet(kArchiveFilter, kSaveMode, ProposedArchivePath(session));
  if (repaint) repaint();
  if (answer.empty()) return;
  if (!DeleteOldArchive(answer)) {
    TellCannotDelete(answer);
    return;
  }
  if (!FCopy(session, mainWindow)) return;
  TellOutcome(answer, RunArchiver(mainWindow, answer, session.state.PackageDir));
}

}  // namespace

bool ArchiverAvailable() { return true; }

std::string BuildArchiverCommandLine(const std::string& archivePath,
                                     const std::string& packageDir) {
  return "a " + QuotedWhenBlank(archivePath) + " -x1r2a2 " +
         QuotedWhenBlank(packageDir + NativeSeparator()) + " *.*";
}

void CreateArchiveCommand(Session& session, WindowHandle mainWindow,
                          const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint) {
  // The button comes back even when something below throws.
  struct ButtonDisabled {
    const SetButtonEnabled& set;
    explicit ButtonDisabled(const SetButtonEnabled& setter) : set(setter) {
      if (set) set(false);
    }
    ~ButtonDisabled() {
      if (set) set(true);
    }
    ButtonDisabled(const ButtonDisabled&) = delete;
    ButtonDisabled& operator=(const ButtonDisabled&) = delete;
  } disabled(setButtonEnabled);
  MakeArchive(session, mainWindow, repaint);
}

}  // namespace parvelox

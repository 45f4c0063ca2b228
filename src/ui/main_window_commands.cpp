#include "ui/main_window_commands.h"

#include "app/listed_files.h"
#include "build_info.h"
#include "packaging/archive_rules.h"
#include "packaging/package_folder.h"
#include "profile/package_file.h"
#include "profile/settings_file.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

const std::string kClearQuestion = TwoLines("リストをクリアします", "よろしいですか？");
const std::string kDeleteQuestion =
    TwoLines("選択されたファイルをリストから削除します", "よろしいですか？");
constexpr const char* kSaved = "保存しました";
constexpr const char* kCreatorSaved = "製作者情報を保存しました";
constexpr char kArchiveFilter[] = "アプリ格納書庫[*.LZH]|*.LZH";
constexpr char kSaveMode[] = "SAVE";

void RemoveListedRow(AppState& state, std::size_t row) {
  const std::vector<std::string>& rows = state.ListedNames.Rows();
  if (row >= rows.size()) return;
  // Forgetting by the bare name takes the row with it: the registry owns the rows.
  ForgetListedFile(state, FileNameOf(rows[row], state.ListedNames.Style()));
}

}  // namespace

std::string VersionCaption(std::string_view product, int major, int minor) {
  return std::string(product) + " Ver " + std::to_string(major) + "." + std::to_string(minor);
}

std::string VersionCaption() { return VersionCaption(kProductName, kVersionMajor, kVersionMinor); }

void ClearListCommand(Session& session) {
  if (!Ui().Confirm(kClearQuestion, DefaultButton::kSecond)) return;
  ClearListedFiles(session.state);
}

void DeleteRowCommand(Session& session, std::optional<std::size_t> selectedRow) {
  if (!Ui().Confirm(kDeleteQuestion, DefaultButton::kFirst)) return;
  if (selectedRow) RemoveListedRow(session.state, *selectedRow);
}

void SaveCommand(const Session& session) {
  Put_pvx(session, Ui());
  Ui().Inform(kSaved);
}

void SaveCreatorCommand(const Session& session) {
  SaveCreatorInfo(session, Ui());
  Ui().Inform(kCreatorSaved);
}

void CreateInfoFileCommand(Session& session, WindowHandle owner,
                           const SetButtonEnabled& setButtonEnabled,
                           const ShowRequiredField& showMissing) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  if (FCopy(session, Ui(), owner).Gathered()) {
    Ui().Inform(GatheredText(session.state));
  } else {
    ShowFirstMissingField(session.info, showMissing);
  }
}

void CreateArchiveCommand(Session& session, WindowHandle owner,
                          const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint,
                          const ShowRequiredField& showMissing) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  const std::string answer =
      Ui().FileGet(kArchiveFilter, kSaveMode, ProposedArchivePath(session.state));
  if (repaint) repaint();
  if (answer.empty()) return;
  if (!DeleteOldArchive(answer, Ui())) return;
  if (!FCopy(session, Ui(), owner).Gathered()) {
    ShowFirstMissingField(session.info, showMissing);
    return;
  }
  const ArchiverOutcome outcome = RunArchiver(owner, answer, session.state.PackageDir);
  if (ArchiveMade(outcome)) {
    Ui().Inform(ArchiveMadeText(answer));
  } else {
    Ui().Warn(ArchiveFailedText(answer, outcome.result));
  }
}

void SaveWindowPlacementOf(WindowHandle window, const std::string& settingsPath) {
  SaveWindowPlacement(Ui().GetWindowPlacement(window), settingsPath, Ui());
}

void RestoreWindowPlacementOf(WindowHandle window, const std::string& settingsPath) {
  Ui().SetWindowPlacement(window,
                          LoadWindowPlacement(Ui().GetWindowPlacement(window), settingsPath));
}

void DropOnList(Session& session, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) RegisterListedFile(session.state, path, Ui());
}

std::optional<std::string> FirstDroppedPath(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

std::string DescriptionForEditor(std::string_view message) {
  return ReplaceAll(ReplaceAll(message, kLineBreak, "\n"), "\r", "\n");
}

std::string DescriptionFromEditor(std::string_view editorText) {
  return ReplaceAll(DescriptionForEditor(editorText), "\n", kLineBreak);
}

}  // namespace parvelox

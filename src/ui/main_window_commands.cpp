#include "ui/main_window_commands.h"

#include "app/listed_files.h"
#include "build_info.h"
#include "profile/package_file.h"
#include "ui/ui_services.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr const char* kClearQuestion = "リストをクリアします\r\nよろしいですか？";
constexpr const char* kDeleteQuestion =
    "選択されたファイルをリストから削除します\r\nよろしいですか？";
constexpr const char* kSaved = "保存しました";

bool AuthorConfirms(const std::string& question, int buttons) {
  return Ui().MessageBox(question, kIconQuestion, buttons) == kAnswerOk;
}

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
  if (!AuthorConfirms(kClearQuestion, kButtonsOkCancel + kDefaultButton2)) return;
  ClearListedFiles(session.state);
}

void DeleteRowCommand(Session& session, std::optional<std::size_t> selectedRow) {
  if (!AuthorConfirms(kDeleteQuestion, kButtonsOkCancel)) return;
  if (selectedRow) RemoveListedRow(session.state, *selectedRow);
}

void SaveCommand(const Session& session) {
  Put_pvx(session);
  Ui().MessageBox(kSaved, kIconInformation, kButtonsOk);
}

void DropOnList(Session& session, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) RegisterListedFile(session.state, path);
}

std::optional<std::string> FirstDroppedPath(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

std::string DescriptionForEditor(std::string_view message) {
  return ReplaceAll(ReplaceAll(message, "\r\n", "\n"), "\r", "\n");
}

std::string DescriptionFromEditor(std::string_view editorText) {
  return ReplaceAll(DescriptionForEditor(editorText), "\n", "\r\n");
}

}  // namespace parvelox

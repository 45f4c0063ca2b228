#include "ui/main_window_commands.h"

#include <algorithm>

#include "app/listed_files.h"
#include "build_info.h"
#include "packaging/archive_rules.h"
#include "packaging/package_folder.h"
#include "packaging/package_lock.h"
#include "packaging/package_members.h"
#include "platform/shift_jis.h"
#include "profile/info_file.h"
#include "profile/package_file.h"
#include "profile/settings_file.h"
#include "util/notice_filters.h"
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

std::string UnsavedQuestion(const Session& session) {
  return TwoLines(TwoLines(session.state.PackagePath, "の内容が変更されています"),
                  "保存しますか？");
}

std::string NoShiftJisText(const std::string& path, const std::string& characters,
                           std::string_view outcome) {
  return TwoLines(
      path, "は Shift_JIS で表せない文字「" + characters + "」を含むので" + std::string(outcome));
}

// The length of the UTF-8 sequence that `lead` starts; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A path Shift_JIS cannot hold would be written with "?" in its place: refused before it enters.
bool HeldByShiftJis(const std::string& path, NoticeSink& sink) {
  const std::string missing = CharactersWithoutShiftJis(path);
  if (missing.empty()) return true;
  sink.Warn(NoShiftJisText(path, missing, "除外しました"));
  return false;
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
  if (!Ui().Confirm(kClearQuestion, DefaultButton::kSecond)) return;
  ClearListedFiles(session.state);
}

void DeleteRowCommand(Session& session, std::optional<std::size_t> selectedRow) {
  if (!Ui().Confirm(kDeleteQuestion, DefaultButton::kFirst)) return;
  if (selectedRow) RemoveListedRow(session.state, *selectedRow);
}

bool SaveCommand(const Session& session) {
  const PackageLock lock(session.state, Ui());
  if (lock.Refused()) return false;
  OnceEachSink notices(Ui());
  if (!Put_pvx(session, notices)) return false;
  Ui().Inform(kSaved);
  return true;
}

bool SaveCreatorCommand(const Session& session) {
  OnceEachSink notices(Ui());
  if (!SaveCreatorInfo(session, notices)) return false;
  Ui().Inform(kCreatorSaved);
  return true;
}

bool CreateInfoFileCommand(Session& session, const SetButtonEnabled& setButtonEnabled,
                           const ShowRequiredField& showMissing) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  const PackageLock lock(session.state, Ui());
  if (lock.Refused()) return false;
  OnceEachSink notices(Ui());
  const GatherReport report = FCopy(session, notices);
  if (report.Complete()) {
    Ui().Inform(GatheredText(session.state));
  } else {
    ShowFirstMissingField(session.info, showMissing);
  }
  return report.info == InfoFileResult::kWritten;
}

// The old archive is never deleted: the new one replaces it once it is whole, and every other way
// out leaves it as it was. The archive is packed only from a folder whose every file was written,
// and holds the package's files alone: as the batch tool does.
bool CreateArchiveCommand(Session& session, const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint,
                          const ShowRequiredField& showMissing) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  if (const std::vector<RequiredField> missing = MissingRequiredFields(session.info);
      !missing.empty()) {
    Ui().Warn(MissingFieldsText(missing));
    ShowFirstMissingField(session.info, showMissing);
    return false;
  }
  const std::string answer =
      Ui().FileGet(kArchiveFilter, kSaveMode, ProposedArchivePath(session.state));
  if (repaint) repaint();
  if (answer.empty()) return false;
  const std::string archive = ArchiveDestination(answer);
  const std::string refusal = CheckArchivePath(archive, session);
  if (!refusal.empty()) {
    Ui().Warn(refusal);
    return false;
  }
  // Taken once the path is known, so that an open dialog never blocks another command.
  const PackageLock lock(session.state, Ui());
  if (lock.Refused()) return false;
  lock.RemoveStaleArchiveFiles(archive);
  OnceEachSink notices(Ui());
  const bool oldArchive = OldArchiveAt(archive);
  const GatherReport report = FCopy(session, notices);
  const bool packageSaved = report.info == InfoFileResult::kWritten;
  if (!report.Complete()) {
    if (oldArchive) notices.Warn(OldArchiveKeptText(archive));
    return packageSaved;
  }
  const std::vector<std::string> members = PackageMemberNames(session);
  const ArchiverOutcome outcome = RunArchiver(archive, session.state.PackageDir, members);
  if (!ArchiveMade(outcome)) {
    Ui().Warn(ArchiveFailedText(archive, outcome.result, oldArchive));
    return packageSaved;
  }
  Ui().Inform(ArchiveMadeText(archive));
  const std::vector<std::string> notPacked =
      FilesNotInPackage(PackageFolderListing(session.state.PackageDir), members);
  if (!notPacked.empty()) Ui().Inform(FilesNotPackedText(notPacked));
  return packageSaved;
}

bool MayCloseWindow(const Session& session, SavedDescription& saved) {
  if (!saved.Changed(session)) return true;
  const Answer answer = Ui().AskSaveDiscardCancel(UnsavedQuestion(session));
  if (answer != Answer::kSave) return answer == Answer::kDiscard;
  // The window closes at once: a success box would only stand in the way.
  OnceEachSink notices(Ui());
  bool allSaved = true;
  if (saved.PackageChanged(session)) {
    if (Put_pvx(session, notices)) {
      saved.TakePackage(session);
    } else {
      allSaved = false;
    }
  }
  if (saved.CreatorChanged(session)) {
    if (SaveCreatorInfo(session, notices)) {
      saved.TakeCreator(session);
    } else {
      allSaved = false;
    }
  }
  return allSaved;
}

void SaveWindowPlacementOf(WindowHandle window, const std::string& settingsPath) {
  OnceEachSink notices(Ui());
  SaveWindowPlacement(Ui().GetWindowPlacement(window), settingsPath, notices);
}

void RestoreWindowPlacementOf(WindowHandle window, const std::string& settingsPath) {
  Ui().SetWindowPlacement(window,
                          LoadWindowPlacement(Ui().GetWindowPlacement(window), settingsPath));
}

void DropOnList(Session& session, const std::vector<std::string>& paths) {
  CollectingSink refusals;
  for (const std::string& path : paths) {
    if (HeldByShiftJis(path, refusals)) RegisterListedFile(session.state, path, refusals);
  }
  refusals.TellCollected(Ui());
}

std::optional<std::string> FirstDroppedPath(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

std::optional<std::string> DroppedPathForField(const std::vector<std::string>& paths) {
  std::optional<std::string> path = FirstDroppedPath(paths);
  if (!path) return std::nullopt;
  const std::string missing = CharactersWithoutShiftJis(*path);
  if (missing.empty()) return path;
  Ui().Warn(NoShiftJisText(*path, missing, "使えません"));
  return std::nullopt;
}

std::string CharactersWithoutShiftJis(std::string_view text) {
  if (platform::Utf8ToCp932Strict(text)) return "";
  std::string missing;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length =
        std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view character = text.substr(i, length);
    if (!platform::Utf8ToCp932Strict(character) && missing.find(character) == std::string::npos) {
      missing += character;
    }
    i += length;
  }
  return missing;
}

std::string DescriptionForEditor(std::string_view message) {
  return ReplaceAll(ReplaceAll(message, kLineBreak, "\n"), "\r", "\n");
}

std::string DescriptionFromEditor(std::string_view editorText) {
  return ReplaceAll(DescriptionForEditor(editorText), "\n", kLineBreak);
}

}  // namespace parvelox

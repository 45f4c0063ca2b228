#include "ui/main_window_commands.h"

#include <functional>

#include "app/listed_files.h"
#include "build_info.h"
#include "packaging/archive_rules.h"
#include "packaging/package_checks.h"
#include "packaging/package_folder.h"
#include "packaging/package_lock.h"
#include "packaging/package_members.h"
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

// Answered "はい" or nothing to ask: the package file may be written now.
bool MayWritePackageFile(const Session& session, const SavedDescription& saved) {
  if (!saved.PackageFileChangedOnDisk(session)) return true;
  return Ui().AskYesNo(ChangedElsewhereQuestion(session.state.PackagePath), DefaultButton::kSecond);
}

// Each part saved as its command saves it; the command then confirms it, the close question does
// not, since the window closes at once.
bool SavePackageFile(const Session& session, SavedDescription& saved) {
  if (!MayWritePackageFile(session, saved)) return false;
  const PackageLock lock(session.state, Ui());
  if (lock.Refused()) return false;
  OnceEachSink notices(Ui());
  if (!Put_pvx(session, notices)) return false;
  saved.TakePackage(session);
  return true;
}

bool SaveCreatorFields(const Session& session, SavedDescription& saved) {
  OnceEachSink notices(Ui());
  if (!SaveCreatorInfo(session, notices)) return false;
  saved.TakeCreator(session);
  return true;
}

// Asks about one unsaved part; false when the window must stay open.
bool MayLeavePart(const std::string& question, const std::function<bool()>& saveThePart) {
  const Answer answer = Ui().AskSaveDiscardCancel(question);
  if (answer == Answer::kCancel) return false;
  return answer == Answer::kDiscard || saveThePart();
}

void RemoveListedRow(AppState& state, std::size_t row) {
  const std::vector<std::string>& rows = state.ListedNames.Rows();
  // Rows count from 0, so with three rows 2 is the last one accepted; an empty list accepts none.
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

const std::string kUnsavedCreatorQuestion =
    TwoLines("製作者情報が変更されています", "保存しますか？");

std::string UnsavedPackageQuestion(const std::string& packagePath) {
  return TwoLines(TwoLines(packagePath, "の内容が変更されています"), "保存しますか？");
}

std::string ChangedElsewhereQuestion(const std::string& packagePath) {
  return TwoLines(TwoLines(packagePath, "は他のプログラムで変更されています"), "上書きしますか？");
}

bool SaveCommand(const Session& session, SavedDescription& saved) {
  if (!SavePackageFile(session, saved)) return false;
  Ui().Inform(kSaved);
  return true;
}

bool SaveCreatorCommand(const Session& session, SavedDescription& saved) {
  if (!SaveCreatorFields(session, saved)) return false;
  Ui().Inform(kCreatorSaved);
  return true;
}

// The question comes before the lock is taken, so that an open box never blocks another command;
// with a required field empty nothing is written and nothing is asked.
bool CreateInfoFileCommand(Session& session, SavedDescription& saved,
                           const SetButtonEnabled& setButtonEnabled,
                           const ShowRequiredField& showMissing) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  if (MissingRequiredFields(session.info).empty() && !MayWritePackageFile(session, saved)) {
    return false;
  }
  const PackageLock lock(session.state, Ui());
  if (lock.Refused()) return false;
  OnceEachSink notices(Ui());
  const GatherReport report = FCopy(session, notices);
  const bool packageSaved = report.info == InfoFileResult::kWritten;
  if (packageSaved) saved.TakePackage(session);
  if (report.Complete()) {
    Ui().Inform(GatheredText(session.state));
  } else {
    ShowFirstMissingField(session.info, showMissing);
  }
  return packageSaved;
}

// The old archive is never deleted: the new one replaces it once it is whole, and every other way
// out leaves it as it was. The archive is packed only from a folder whose every file was written,
// and holds the package's files alone: as the batch tool does.
bool CreateArchiveCommand(Session& session, SavedDescription& saved,
                          const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint,
                          const ShowRequiredField& showMissing) {
  ButtonDisabledWhileRunning disabled(setButtonEnabled);
  if (const std::vector<RequiredField> missing = MissingRequiredFields(session.info);
      !missing.empty()) {
    Ui().Warn(MissingFieldsText(missing));
    ShowFirstMissingField(session.info, showMissing);
    return false;
  }
  // Refused before the path is asked for, as the required fields are: nothing has been chosen or
  // changed yet.
  if (!CheckPackageBeforeWriting(session, Ui())) return false;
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
  if (!MayWritePackageFile(session, saved)) return false;
  // Taken once the path is known, so that an open dialog never blocks another command.
  const PackageLock lock(session.state, Ui());
  if (lock.Refused()) return false;
  lock.RemoveStaleArchiveFiles(archive);
  OnceEachSink notices(Ui());
  const bool oldArchive = OldArchiveAt(archive);
  const GatherReport report = FCopy(session, notices);
  const bool packageSaved = report.info == InfoFileResult::kWritten;
  if (packageSaved) saved.TakePackage(session);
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
  if (saved.PackageChanged(session) &&
      !MayLeavePart(UnsavedPackageQuestion(session.state.PackagePath),
                    [&] { return SavePackageFile(session, saved); })) {
    return false;
  }
  return !saved.CreatorChanged(session) ||
         MayLeavePart(kUnsavedCreatorQuestion, [&] { return SaveCreatorFields(session, saved); });
}

void SaveWindowPlacementOf(WindowHandle window, const std::string& settingsPath) {
  OnceEachSink notices(Ui());
  SaveWindowPlacement(Ui().GetWindowPlacement(window), settingsPath, notices);
}

void RestoreWindowPlacementOf(WindowHandle window, const std::string& settingsPath) {
  // The window's present placement fills the gaps: when the file holds only MAXPX, the other nine
  // values go back as they were.
  Ui().SetWindowPlacement(window,
                          LoadWindowPlacement(Ui().GetWindowPlacement(window), settingsPath));
}

std::string DescriptionForEditor(std::string_view message) {
  // CR LF must go first; replacing lone CRs before it would turn one CR LF into two line breaks.
  return ReplaceAll(ReplaceAll(message, kLineBreak, "\n"), "\r", "\n");
}

std::string DescriptionFromEditor(std::string_view editorText) {
  // Brought to bare LF first, so that a CR LF already in the text does not become CR CR LF:
  // "a\r\nb\nc" passes through "a\nb\nc" and ends with CR LF at both breaks.
  return ReplaceAll(DescriptionForEditor(editorText), "\n", kLineBreak);
}

}  // namespace parvelox

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "app/window_placement.h"
#include "ui/command_guard.h"
#include "ui/saved_description.h"
#include "ui/ui_services.h"
#include "ui/window_file_commands.h"

// The main window's commands that need no window toolkit: the window calls these with its
// current selection and dropped paths, so the rules can be exercised without any widget.
namespace parvelox {

// "<product> Ver <major>.<minor>", each number in plain decimal.
std::string VersionCaption(std::string_view product, int major, int minor);
// The caption of this build: "Parvelox Ver 0.15".
std::string VersionCaption();

// "Clear": asks first (Cancel is the default); on OK the list and its registry are emptied.
void ClearListCommand(Session& session);

// "Del": asks first (OK is the default); on OK the row at `selectedRow` (counted from 0) is
// removed and its bare name freed. No row selected: nothing is removed after the question.
void DeleteRowCommand(Session& session, std::optional<std::size_t> selectedRow);

// Every command that writes tells each file it could not write once, however many writes to that
// file failed, and shows no success message after a failed write. The commands that write hold
// the package's lock while they run, and are refused with PackageBusyText when another command
// holds it. Each one that writes the package file first compares the file on disk with what this
// window last loaded or saved (`saved`); when another program changed it meanwhile, it asks
// ChangedElsewhereQuestion with "はい" and "いいえ" (the default), and "いいえ" writes nothing and
// stops the command. A package file written is taken into `saved`.

// "保存": saves the package file and confirms with "保存しました". True when it was saved.
bool SaveCommand(const Session& session, SavedDescription& saved);

// "製作者情報の保存": writes the creator fields to the settings file and confirms with
// "製作者情報を保存しました". True when every field was written; they are then taken into `saved`.
bool SaveCreatorCommand(const Session& session, SavedDescription& saved);

// "qviファイル作成": writes the information file and gathers the package folder, then tells the
// completion. The button is disabled while it runs. Refused for an empty required field, it
// brings that field to the front through `showMissing`. True when the package file was saved too.
bool CreateInfoFileCommand(Session& session, SavedDescription& saved,
                           const SetButtonEnabled& setButtonEnabled,
                           const ShowRequiredField& showMissing = {});

// "アプリ格納書庫作成": checks the required fields, asks for the archive's path, refuses a path
// that must not be replaced (a file that is no archive, the package file, a file of the package,
// a folder, a path inside the package folder), gathers the package folder and packs the package
// into a new archive that replaces an old one only once it is whole; a failure keeps the old one
// and says so. Files of the folder that the package does not name are told after the result.
// `repaint` redraws the main window at once after the dialog. True when the package file was
// saved on the way.
bool CreateArchiveCommand(Session& session, SavedDescription& saved,
                          const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint,
                          const ShowRequiredField& showMissing = {});

// The close box and "終了": true when the window may close. Nothing is asked about what the files
// hold already. Otherwise each unsaved part is asked about by its own name, the package first
// (UnsavedPackageQuestion), then the creator information (kUnsavedCreatorQuestion): "保存" saves
// that part as its own command does (the package file asking first when another program changed
// it), "保存しない" leaves it, "キャンセル" keeps the window open. A save that fails, or an
// overwrite declined, keeps it open too; a part saved stays saved.
bool MayCloseWindow(const Session& session, SavedDescription& saved);

std::string UnsavedPackageQuestion(const std::string& packagePath);
extern const std::string kUnsavedCreatorQuestion;
// PackagePath & CR LF & "は他のプログラムで変更されています" & CR LF & "上書きしますか？".
std::string ChangedElsewhereQuestion(const std::string& packagePath);

// The window's unload handling: its placement goes to the settings file.
void SaveWindowPlacementOf(WindowHandle window, const std::string& settingsPath);
// Applies the stored placement to the window, and so shows it.
void RestoreWindowPlacementOf(WindowHandle window, const std::string& settingsPath);

// The description keeps CR LF between its lines while text widgets use LF: these convert at the
// widget's edge. A lone CR is shown as a line break too.
std::string DescriptionForEditor(std::string_view message);
std::string DescriptionFromEditor(std::string_view editorText);

}  // namespace parvelox

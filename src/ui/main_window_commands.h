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
// holds it.

// "保存": saves the package file and confirms with "保存しました". True when it was saved.
bool SaveCommand(const Session& session);

// "製作者情報の保存": writes the creator fields to the settings file and confirms with
// "製作者情報を保存しました". True when every field was written.
bool SaveCreatorCommand(const Session& session);

// "qviファイル作成": writes the information file and gathers the package folder, then tells the
// completion. The button is disabled while it runs. Refused for an empty required field, it
// brings that field to the front through `showMissing`. True when the package file was saved too.
bool CreateInfoFileCommand(Session& session, const SetButtonEnabled& setButtonEnabled,
                           const ShowRequiredField& showMissing = {});

// "アプリ格納書庫作成": checks the required fields, asks for the archive's path, refuses a path
// that must not be replaced (a file that is no archive, the package file, a file of the package,
// a folder, a path inside the package folder), gathers the package folder and packs the package
// into a new archive that replaces an old one only once it is whole; a failure keeps the old one
// and says so. Files of the folder that the package does not name are told after the result.
// `repaint` redraws the main window at once after the dialog. True when the package file was
// saved on the way.
bool CreateArchiveCommand(Session& session, const SetButtonEnabled& setButtonEnabled,
                          const std::function<void()>& repaint,
                          const ShowRequiredField& showMissing = {});

// The close box and "終了": true when the window may close. Nothing is asked when the
// description is what the files hold; otherwise "保存" saves what changed and closes only when
// that succeeded, "保存しない" closes, "キャンセル" stays.
bool MayCloseWindow(const Session& session, SavedDescription& saved);

// The window's unload handling: its placement goes to the settings file.
void SaveWindowPlacementOf(WindowHandle window, const std::string& settingsPath);
// Applies the stored placement to the window, and so shows it.
void RestoreWindowPlacementOf(WindowHandle window, const std::string& settingsPath);

// A drop on the file list: each path, in drop order, is offered to the registry; a refused path
// gets no row, and the remaining paths are still taken. The refusals of one drop are told in one
// box, each refused path followed by its reason.
void DropOnList(Session& session, const std::vector<std::string>& paths);

// A drop on a path field takes the first dropped path; nullopt when the drop carried none, so the
// field keeps its text.
std::optional<std::string> FirstDroppedPath(const std::vector<std::string>& paths);

// The first dropped path for a path field, refused with a warning (nullopt) when Shift_JIS cannot
// hold it.
std::optional<std::string> DroppedPathForField(const std::vector<std::string>& paths);

// The characters of `text` that Shift_JIS cannot hold, each once, in order; "" when it holds all.
std::string CharactersWithoutShiftJis(std::string_view text);

// The description keeps CR LF between its lines while text widgets use LF: these convert at the
// widget's edge. A lone CR is shown as a line break too.
std::string DescriptionForEditor(std::string_view message);
std::string DescriptionFromEditor(std::string_view editorText);

}  // namespace parvelox

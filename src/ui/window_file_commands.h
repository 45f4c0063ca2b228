#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "profile/info_file.h"

// The main window's ways to name files: drops on the list and the path fields, the list's
// "ファイルを追加...", the path fields' "ファイルを選択...", paths typed with "~/", and the field a
// refusal points the author to. A named file enters the package as it will be stored: relative to
// the package file's folder when it lies inside it (PathForPackage), so that the package moves
// with its folder. Typed paths stay as typed.
namespace parvelox {

// The path fields that have a file chooser.
enum class PathField { kPex, kReadme, kIcon };

// A path as typed: a leading "~/" (or "~" alone) is the home folder, as in a shell.
std::string TypedPath(const std::string& typed);

// Where a chooser starts for a field holding `current`: the field's path ("~/" read, a relative
// one taken from the package file's folder); the package file's folder when the field is empty;
// `current` as is when there is no package folder either.
std::string ChooserStartPath(const std::string& current, const std::string& packagePath);

// Offers each of `paths` (dropped on the list or chosen from its menu), in order, to the registry
// as the package stores it. A folder is refused (path & CR LF & "（フォルダです）"), and so is a
// stored path that Shift_JIS cannot hold. The refusals are told together in one warning, the first
// kListedRefusalTexts of them and then how many more.
void AddPathsToList(Session& session, const std::vector<std::string>& paths);

// "ファイルを追加...": the open form for several files, starting in the package file's folder;
// the chosen paths go to AddPathsToList.
void AddFilesCommand(Session& session);

// A drop (or a chooser's answer) on a path field: the first path, as the package stores it.
// nullopt when there is none, or when it is refused with a warning (a folder, or a stored path
// that Shift_JIS cannot hold): the field keeps its text.
std::optional<std::string> DroppedPathForField(const AppState& state,
                                               const std::vector<std::string>& paths);

// "ファイルを選択..." on a path field: the open form preset to the field's file. The chosen path
// as the chooser gives it (the field takes it through DroppedPathForField), or nullopt when the
// author cancelled and the field keeps its text.
std::optional<std::string> ChooseFieldFile(const Session& session, PathField field,
                                           const std::string& current);

// The window brings a required field's tab to the front with the focus in it.
using ShowRequiredField = std::function<void(RequiredField)>;

// After a refusal of the information file: the first required field that is empty is shown, so
// that the author lands where the message points. Nothing happens when every one is filled.
void ShowFirstMissingField(const PackageInfo& info, const ShowRequiredField& show);

}  // namespace parvelox

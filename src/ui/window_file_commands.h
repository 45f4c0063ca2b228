#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "profile/info_file.h"

// The main window's ways to name files without a drag: the list's "ファイルを追加...", the path
// fields' "ファイルを選択...", paths typed with "~/", and the field a refusal points the author to.
namespace parvelox {

// The path fields that have a file chooser.
enum class PathField { kPex, kReadme, kIcon };

// A path as typed: a leading "~/" (or "~" alone) is the home folder, as in a shell.
std::string TypedPath(const std::string& typed);

// Where a chooser starts for a field holding `current`: the field's path ("~/" read) when it has a
// folder part; else the package file's folder with the field's file name; else `current` as is.
std::string ChooserStartPath(const std::string& current, const std::string& packagePath);

// "ファイルを追加...": the open form for several files, starting in the package file's folder.
// Each chosen path is offered to the registry as a dropped one is; the refusals are told together
// in one box, in the order chosen.
void AddFilesCommand(Session& session);

// Offers each of `paths`, in order, to the registry and tells the refusals in one warning.
void AddPathsToList(Session& session, const std::vector<std::string>& paths);

// "ファイルを選択..." on a path field: the open form preset to the field's file. The chosen path,
// or nullopt when the author cancelled and the field keeps its text.
std::optional<std::string> ChooseFieldFile(const Session& session, PathField field,
                                           const std::string& current);

// The window brings a required field's tab to the front with the focus in it.
using ShowRequiredField = std::function<void(RequiredField)>;

// After a refusal of the information file: the first required field that is empty is shown, so
// that the author lands where the message points. Nothing happens when every one is filled.
void ShowFirstMissingField(const PackageInfo& info, const ShowRequiredField& show);

}  // namespace parvelox

#include "ui/window_file_commands.h"

#include <algorithm>

#include "app/listed_files.h"
#include "app/package_paths.h"
#include "platform/file_kinds.h"
#include "platform/home_folder.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "ui/ui_services.h"
#include "util/notice_filters.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr char kAnyFileFilter[] = "すべてのファイル(*.*)|*";
constexpr char kPexFilter[] = "pexファイル(*.pex)|*.pex";
constexpr char kOpenMode[] = "OPEN";
constexpr char kFolderRefusal[] = "（フォルダです）";

const char* FilterOf(PathField field) {
  return field == PathField::kPex ? kPexFilter : kAnyFileFilter;
}

std::string NoShiftJisText(const std::string& path, const std::string& characters,
                           std::string_view outcome) {
  return TwoLines(
      path, "は Shift_JIS で表せない文字「" + characters + "」を含むので" + std::string(outcome));
}

// A named file as the package stores it, or nullopt with the refusal told to `sink`. A folder is
// never a file to transfer, and a path Shift_JIS cannot hold would be written with "?" in its
// place; only the part that is stored needs to be held.
std::optional<std::string> StoredPathOf(const AppState& state, const std::string& named,
                                        NoticeSink& sink, std::string_view outcome) {
  if (platform::IsFolder(platform::PathFromUtf8(named))) {
    sink.Warn(TwoLines(named, kFolderRefusal));
    return std::nullopt;
  }
  std::string stored = PathForPackage(named, state.PackagePath);
  const std::string missing = platform::CharactersWithoutShiftJis(stored);
  if (!missing.empty()) {
    sink.Warn(NoShiftJisText(named, missing, outcome));
    return std::nullopt;
  }
  return stored;
}

}  // namespace

std::string TypedPath(const std::string& typed) {
  return ExpandHome(typed, platform::HomeFolder());
}

std::string ChooserStartPath(const std::string& current, const std::string& packagePath) {
  const std::string path = TypedPath(current);
  if (!path.empty()) return PathFromPackageFolder(path, packagePath);
  const std::string packageFolder = DirOf(packagePath);
  return packageFolder.empty() ? path : AddBackslash(packageFolder);
}

void AddPathsToList(Session& session, const std::vector<std::string>& paths) {
  CollectingSink refusals;
  for (const std::string& path : paths) {
    if (const std::optional<std::string> stored =
            StoredPathOf(session.state, path, refusals, "除外しました")) {
      RegisterListedFile(session.state, *stored, refusals);
    }
  }
  refusals.TellCollected(Ui());
}

void AddFilesCommand(Session& session) {
  AddPathsToList(session,
                 Ui().FileGetMany(kAnyFileFilter, ChooserStartPath("", session.state.PackagePath)));
}

std::optional<std::string> DroppedPathForField(const AppState& state,
                                               const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  return StoredPathOf(state, paths.front(), Ui(), "使えません");
}

std::optional<std::string> ChooseFieldFile(const Session& session, PathField field,
                                           const std::string& current) {
  std::string chosen = Ui().FileGet(FilterOf(field), kOpenMode,
                                    ChooserStartPath(current, session.state.PackagePath));
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

void ShowFirstMissingField(const PackageInfo& info, const ShowRequiredField& show) {
  const std::vector<RequiredField> missing = MissingRequiredFields(info);
  // front() needs a non-empty list, and calling an empty std::function would throw, hence both
  // tests.
  if (!missing.empty() && show) show(missing.front());
}

}  // namespace parvelox

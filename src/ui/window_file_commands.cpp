/*
 * Turns paths the author types or picks into list entries or a field's new value. Both choosers
 * take their starting place from ChooserStartPath, which depends on the session's package path.
 * Adding files works on the session's state, whereas choosing a field's file only returns the path
 * and leaves storing it to the caller.
 */
#include "ui/window_file_commands.h"

#include "app/listed_files.h"
#include "platform/home_folder.h"
#include "ui/ui_services.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr char kAnyFileFilter[] = "すべてのファイル(*.*)|*";
constexpr char kPexFilter[] = "pexファイル(*.pex)|*.pex";
constexpr char kOpenMode[] = "OPEN";

// Collects the refusals of several registrations, to be told as one.
class RefusalList final : public NoticeSink {
 public:
  // The kind is dropped: whatever is collected here is later told as one warning.
  void Tell(NoticeKind, const std::string& text) override {
    if (!text_.empty()) text_ += kLineBreak;
    text_ += text;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

const char* FilterOf(PathField field) {
  return field == PathField::kPex ? kPexFilter : kAnyFileFilter;
}

}  // namespace

std::string TypedPath(const std::string& typed) {
  return ExpandHome(typed, platform::HomeFolder());
}

std::string ChooserStartPath(const std::string& current, const std::string& packagePath) {
  const std::string path = TypedPath(current);
  if (!DirOf(path).empty()) return path;
  // With the package at "/w/game.pvx", "icon.png" becomes "/w/icon.png" and an empty field "/w/",
  // a folder without a file name.
  const std::string packageFolder = DirOf(packagePath);
  if (packageFolder.empty()) return path;
  return AddBackslash(packageFolder) + path;
}

void AddPathsToList(Session& session, const std::vector<std::string>& paths) {
  RefusalList refusals;
  // A refusal does not end the loop, so the remaining paths are still offered.
  for (const std::string& path : paths) RegisterListedFile(session.state, path, refusals);
  if (!refusals.Text().empty()) Ui().Warn(refusals.Text());
}

void AddFilesCommand(Session& session) {
  AddPathsToList(session,
                 Ui().FileGetMany(kAnyFileFilter, ChooserStartPath("", session.state.PackagePath)));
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

#include "packaging/package_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/package_paths.h"
#include "packaging/gather_plan.h"
#include "profile/info_file.h"
#include "util/file_kinds.h"
#include "util/path_text.h"
#include "util/system_paths.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;

// Copying a file onto itself would truncate it before reading it.
bool IsSameFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  return fs::equivalent(source, target, error) && !error;
}

// A fresh, empty file beside `target`, so that the final rename stays on one file system.
fs::path MakeTemporaryBeside(const fs::path& target) {
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) return {};
  close(descriptor);
  return fs::path(pattern);
}

// The copy is finished in a temporary file and only then takes the target's name, so a copy
// that fails half-way never leaves a cut file under that name.
bool CopyThroughTemporary(const fs::path& source, const fs::path& target) {
  const fs::path temporary = MakeTemporaryBeside(target);
  if (temporary.empty()) return false;
  std::error_code error;
  fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
  if (!error) fs::permissions(temporary, fs::status(source, error).permissions(), error);
  if (!error) fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

void TellNotGathered(const std::vector<std::string>& missed, NoticeSink& sink) {
  std::string text = "以下のファイルをパッケージフォルダに集められませんでした";
  for (const std::string& path : missed) {
    text += kLineBreak;
    text += path;
  }
  sink.Warn(text);
}

}  // namespace

bool ShellCopy(void* /*owner*/, const std::string& source, const std::string& destinationDir) {
  const fs::path from(Unquote(source));
  const fs::path folder(Unquote(destinationDir));
  // Only plain files are gathered: a folder is not one file of the package, and reading a FIFO
  // or a device would hang the window or copy something that is not a file at all.
  if (!IsPlainFile(from) || !IsFolder(folder)) return false;
  const fs::path target = folder / from.filename();
  if (IsSameFile(from, target)) return true;
  return CopyThroughTemporary(from, target);
}

GatherReport FCopy(Session& session, NoticeSink& sink, void* owner) {
  GatherReport report;
  report.info = Create_QVI(session, sink);
  if (report.info == InfoFileResult::kRefused) return report;
  AppState& state = session.state;
  state.PackageDir = PackageFolderOf(state.PackagePath);

  // Every copy is tried, in the plan's order, so that a later file of the same name wins.
  for (const GatherStep& step : PlanGathering(session)) {
    if (!PassesPresenceTest(step) || !ShellCopy(owner, step.text, state.PackageDir)) {
      report.missed.push_back(step.text);
    }
  }
  if (!report.missed.empty()) TellNotGathered(report.missed, sink);
  return report;
}

std::string GatheredText(const AppState& state) {
  return TwoLines(TwoLines(TwoLines(state.InfoPath, "ファイルを作成しました"),
                           "また、以下のディレクトリ下に必要なファイルを集めました"),
                  state.PackageDir);
}

}  // namespace parvelox

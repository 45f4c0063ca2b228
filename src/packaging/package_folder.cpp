#include "packaging/package_folder.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/package_paths.h"
#include "packaging/gather_plan.h"
#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "profile/info_file.h"
#include "util/path_text.h"

namespace parvelox {

using platform::IsFolder;
using platform::IsPlainFile;

namespace {

namespace fs = std::filesystem;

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
  const fs::path from = platform::PathFromUtf8(Unquote(source));
  const fs::path folder = platform::PathFromUtf8(Unquote(destinationDir));
  // Only plain files are gathered: a folder is not one file of the package, and reading a FIFO
  // or a device would hang the window or copy something that is not a file at all.
  if (!IsPlainFile(from) || !IsFolder(folder)) return false;
  // Finished beside the target and only then renamed onto it, so that a copy that fails half-way
  // never leaves a cut file in the package folder.
  return !platform::CopyFileAtomically(from, folder / from.filename());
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

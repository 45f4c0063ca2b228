#include "packaging/package_folder.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/package_paths.h"
#include "packaging/gather_plan.h"
#include "packaging/package_checks.h"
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

// Errors of the source are told apart from those of the new file, so that the author reads
// whether to mend the file or make room.
GatherProblem ProblemOfCopy(const std::error_code& error, bool sourceFailed) {
  if (!error) return GatherProblem::kNone;
  if (!sourceFailed) {
    return platform::IsDiskFull(error) ? GatherProblem::kDiskFull : GatherProblem::kCannotWrite;
  }
  if (platform::IsSourceChanged(error)) return GatherProblem::kChangedWhileCopied;
  const std::error_condition condition = error.default_error_condition();
  if (condition == std::errc::no_such_file_or_directory || condition == std::errc::not_a_directory)
    return GatherProblem::kNotFound;
  if (condition == std::errc::is_a_directory) return GatherProblem::kFolder;
  if (condition == std::errc::invalid_argument) return GatherProblem::kNotPlainFile;
  return GatherProblem::kCannotRead;
}

}  // namespace

GatherProblem CopyIntoPackageFolder(const std::string& source, const std::string& folder) {
  const fs::path from = platform::PathFromUtf8(source);
  // Only plain files are gathered: a folder is not one file of the package, and reading a FIFO
  // or a device would hang the window or copy something that is not a file at all.
  if (IsFolder(from)) return GatherProblem::kFolder;
  if (!IsPlainFile(from)) {
    return platform::IsAnythingAt(from) ? GatherProblem::kNotPlainFile : GatherProblem::kNotFound;
  }
  const fs::path into = platform::PathFromUtf8(folder);
  if (!IsFolder(into)) return GatherProblem::kCannotWrite;
  // Finished beside the target and only then renamed onto it, so that a copy that fails half-way
  // never leaves a cut file in the package folder.
  bool sourceFailed = false;
  const std::error_code error =
      platform::CopyFileAtomically(from, into / from.filename(), &sourceFailed);
  return ProblemOfCopy(error, sourceFailed);
}

bool ShellCopy(const std::string& source, const std::string& destinationDir) {
  return CopyIntoPackageFolder(Unquote(source), Unquote(destinationDir)) == GatherProblem::kNone;
}

GatherReport FCopy(Session& session, NoticeSink& sink) {
  GatherReport report;
  if (!CheckPackageBeforeWriting(session, sink)) return report;
  report.info = Create_QVI(session, sink);
  if (report.info == InfoFileResult::kRefused) return report;
  AppState& state = session.state;
  state.PackageDir = PackageFolderOf(state.PackagePath);

  // Every copy is tried, in the plan's order, so that a later file of the same name wins.
  for (const GatherStep& step : PlanGathering(session)) {
    GatherMiss miss = CheckGatherStep(step, state.PackageDir);
    if (miss.problem == GatherProblem::kNone)
      miss.problem = CopyIntoPackageFolder(Unquote(step.text), state.PackageDir);
    if (miss.problem != GatherProblem::kNone) report.missed.push_back(std::move(miss));
  }
  if (!report.missed.empty()) sink.Warn(NotGatheredText(report.missed));
  return report;
}

std::string GatheredText(const AppState& state) {
  return TwoLines(TwoLines(TwoLines(state.InfoPath, "ファイルを作成しました"),
                           "また、以下のディレクトリ下に必要なファイルを集めました"),
                  state.PackageDir);
}

}  // namespace parvelox

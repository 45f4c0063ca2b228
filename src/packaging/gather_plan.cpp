#include "packaging/gather_plan.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "app/package_paths.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "platform/system_paths.h"
#include "util/notices.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;
using platform::Utf8ToCp932Strict;

namespace {

void AddStep(std::vector<GatherStep>& plan, const std::string& text, bool presenceTested,
             const std::string& packagePath) {
  if (!text.empty()) plan.push_back({PathFromPackageFolder(text, packagePath), presenceTested});
}

namespace fs = std::filesystem;

GatherProblem SourceProblem(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(platform::PathFromUtf8(path), error);
  if (!fs::exists(status)) return GatherProblem::kNotFound;
  if (fs::is_directory(status)) return GatherProblem::kFolder;
  if (!fs::is_regular_file(status)) return GatherProblem::kNotPlainFile;
  if (!std::ifstream(platform::PathFromUtf8(path), std::ios::binary).is_open())
    return GatherProblem::kCannotRead;
  return GatherProblem::kNone;
}

WindowsNameFault NameFaultOf(const std::string& path) {
  const std::optional<std::string> stored = Utf8ToCp932Strict(FileNameOf(path));
  return stored ? FaultOfWindowsName(*stored) : WindowsNameFault::kNone;
}

// The copy's rename would replace what stands there; a plain file or a link to one is replaced.
bool IsBlocked(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(platform::PathFromUtf8(path), error);
  return fs::exists(status) && !fs::is_regular_file(status);
}

std::string ReasonText(const GatherMiss& miss) {
  switch (miss.problem) {
    case GatherProblem::kNone:
      return "";
    case GatherProblem::kNotFound:
      return "見つかりません";
    case GatherProblem::kFolder:
      return "フォルダです";
    case GatherProblem::kNotPlainFile:
      return "通常のファイルではありません";
    case GatherProblem::kCannotRead:
      return "読み込めません";
    case GatherProblem::kUnusableName:
      return WindowsNameFaultText(miss.nameFault);
    case GatherProblem::kDiskFull:
      return "ディスクがいっぱいです";
    case GatherProblem::kCannotWrite:
      return "書き込めません";
  }
  return "";
}

}  // namespace

std::vector<GatherStep> PlanGathering(const Session& session) {
  const PackageInfo& info = session.info;
  std::vector<GatherStep> plan;
  plan.reserve(session.state.ListedNames.Count() + 3);
  // The .pex is copied without a presence test: a quoted path is found only once unquoted.
  const std::string& packagePath = session.state.PackagePath;
  AddStep(plan, info.Pex, false, packagePath);
  AddStep(plan, info.Readme, true, packagePath);
  AddStep(plan, info.Icon, true, packagePath);
  for (const std::string& row : session.state.ListedNames.Rows()) {
    AddStep(plan, row, true, packagePath);
  }
  return plan;
}

bool PassesPresenceTest(const GatherStep& step) {
  return !step.presenceTested || !FindOnSearchPath(step.text).empty();
}

GatherMiss CheckGatherStep(const GatherStep& step, const std::string& packageDir) {
  GatherMiss miss{step.text};
  if (!PassesPresenceTest(step)) {
    miss.problem = GatherProblem::kNotFound;
    return miss;
  }
  const std::string source = Unquote(step.text);
  miss.problem = SourceProblem(source);
  if (miss.problem != GatherProblem::kNone) return miss;
  miss.nameFault = NameFaultOf(source);
  if (miss.nameFault != WindowsNameFault::kNone) {
    miss.problem = GatherProblem::kUnusableName;
    return miss;
  }
  if (IsBlocked(packageDir + NativeSeparator() + FileNameOf(source)))
    miss.problem = GatherProblem::kCannotWrite;
  return miss;
}

std::string GatherMissLine(const GatherMiss& miss) {
  return miss.text + "（" + ReasonText(miss) + "）";
}

std::string NotGatheredText(const std::vector<GatherMiss>& missed) {
  std::string text = "以下のファイルをパッケージフォルダに集められませんでした";
  for (const GatherMiss& miss : missed) {
    text += kLineBreak;
    text += GatherMissLine(miss);
  }
  return text;
}

}  // namespace parvelox

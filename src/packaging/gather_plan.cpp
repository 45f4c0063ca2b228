#include "packaging/gather_plan.h"

#include <fstream>

#include "app/package_paths.h"
#include "platform/file_kinds.h"
#include "platform/system_paths.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;
using platform::IsPlainFile;

namespace {

void AddStep(std::vector<GatherStep>& plan, const std::string& text, bool presenceTested,
             const std::string& packagePath) {
  if (!text.empty()) plan.push_back({PathFromPackageFolder(text, packagePath), presenceTested});
}

bool IsReadableFile(const std::string& path) {
  return IsPlainFile(path) && std::ifstream(path, std::ios::binary).is_open();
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

bool WouldBeGathered(const GatherStep& step) {
  return PassesPresenceTest(step) && IsReadableFile(Unquote(step.text));
}

}  // namespace parvelox

#include "packaging/gather_plan.h"

#include <fstream>

#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/system_paths.h"
#include "util/path_text.h"

namespace parvelox {

using platform::FindOnSearchPath;
using platform::IsPlainFile;

namespace {

void AddStep(std::vector<GatherStep>& plan, const std::string& text, bool presenceTested) {
  if (!text.empty()) plan.push_back({text, presenceTested});
}

bool IsReadableFile(const std::string& path) {
  const std::filesystem::path file = platform::PathFromUtf8(path);
  return IsPlainFile(file) && std::ifstream(file, std::ios::binary).is_open();
}

}  // namespace

std::vector<GatherStep> PlanGathering(const Session& session) {
  const PackageInfo& info = session.info;
  std::vector<GatherStep> plan;
  plan.reserve(session.state.ListedNames.Count() + 3);
  // The .pex is copied without a presence test: a quoted path is found only once unquoted.
  AddStep(plan, info.Pex, false);
  AddStep(plan, info.Readme, true);
  AddStep(plan, info.Icon, true);
  for (const std::string& row : session.state.ListedNames.Rows()) AddStep(plan, row, true);
  return plan;
}

bool PassesPresenceTest(const GatherStep& step) {
  return !step.presenceTested || !FindOnSearchPath(step.text).empty();
}

bool WouldBeGathered(const GatherStep& step) {
  return PassesPresenceTest(step) && IsReadableFile(Unquote(step.text));
}

}  // namespace parvelox

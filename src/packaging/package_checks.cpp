#include "packaging/package_checks.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/package_paths.h"
#include "packaging/gather_plan.h"
#include "platform/native_path.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;

struct Member {
  std::string text;
  std::string name;
};

// The information file and the three fields come first; the rows are unique among themselves
// already (the registry keeps them so), so each row is compared with those four only.
std::optional<NameClash> ClashWith(const std::vector<Member>& holders, const Member& member) {
  for (const Member& holder : holders) {
    if (!EqualsIgnoringAsciiCase(holder.name, member.name)) continue;
    return NameClash{member.text, holder.text, holder.name, holder.name == member.name};
  }
  return std::nullopt;
}

std::string ClashReason(const NameClash& clash) {
  const std::string holder =
      clash.holder.empty() ? "情報ファイル「" + clash.holderName + "」" : clash.holder + " ";
  return holder + (clash.sameSpelling ? "と同じ名前です" : "と大文字・小文字しか違わない名前です");
}

bool IsSymbolicLink(const std::string& path) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(platform::PathFromUtf8(path), error));
}

}  // namespace

std::vector<NameClash> MemberNameClashes(const Session& session) {
  const AppState& state = session.state;
  const PackageInfo& info = session.info;
  std::vector<Member> holders{
      {"", FileNameOf(state.InfoPath.empty() ? InfoFileOf(state.PackagePath) : state.InfoPath)}};
  std::vector<NameClash> clashes;
  const std::vector<GatherStep> plan = PlanGathering(session);
  // The plan has a step for each field that is not "", then one for each row.
  const std::size_t fields = static_cast<std::size_t>(!info.Pex.empty()) +
                             static_cast<std::size_t>(!info.Readme.empty()) +
                             static_cast<std::size_t>(!info.Icon.empty());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Member member{plan[i].text, FileNameOf(plan[i].text)};
    // A .pex typed as a folder names no file: the information file has no name for it.
    if (member.name.empty()) continue;
    if (std::optional<NameClash> clash = ClashWith(holders, member)) {
      clashes.push_back(std::move(*clash));
    } else if (i < fields) {
      holders.push_back(member);
    }
  }
  return clashes;
}

std::string NameClashesText(const std::vector<NameClash>& clashes) {
  std::string text =
      "以下のファイルはパッケージの中でほかのファイルと名前が重なるので、何も書き込みませんでした";
  for (const NameClash& clash : clashes) {
    text += kLineBreak;
    text += clash.text + "（" + ClashReason(clash) + "）";
  }
  return text;
}

bool CheckPackageBeforeWriting(const Session& session, NoticeSink& sink) {
  if (const std::optional<std::string> refusal =
          PackageFileNameRefusal(session.state.PackagePath)) {
    sink.Warn(*refusal);
    return false;
  }
  const std::string packageDir = session.state.PackageDir.empty()
                                     ? PackageFolderOf(session.state.PackagePath)
                                     : session.state.PackageDir;
  if (IsSymbolicLink(packageDir)) {
    sink.Warn(TwoLines(packageDir, "はシンボリックリンクなのでパッケージフォルダにできません"));
    return false;
  }
  const std::vector<NameClash> clashes = MemberNameClashes(session);
  if (clashes.empty()) return true;
  sink.Warn(NameClashesText(clashes));
  return false;
}

}  // namespace parvelox

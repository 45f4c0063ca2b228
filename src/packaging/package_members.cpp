/*
 * Decides which files of the package folder belong to the archive and words the message about the
 * rest. The gather plan is turned into member names, these are matched against a listing of the
 * folder, and the paths left over go to the text functions.
 */
#include "packaging/package_members.h"

#include <algorithm>
#include <unordered_set>

#include "platform/native_path.h"
#include "util/notices.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

// The name the copy into the package folder gives the file: that of the unquoted path.
std::string NameInPackageFolder(const std::string& text) {
  return platform::Utf8FromPath(platform::PathFromUtf8(Unquote(text)).filename());
}

}  // namespace

std::vector<std::string> PackageMemberNames(const Session& session) {
  std::vector<std::string> members{NameInPackageFolder(session.state.InfoPath)};
  std::unordered_set<std::string> named{members.front()};
  for (const GatherStep& step : PlanGathering(session)) {
    std::string name = NameInPackageFolder(step.text);
    // Steps a/x.png and b/x.png land on one file in the folder, so x.png is listed once, at the
    // place of the first. A path ending in a separator has no file name and is skipped.
    if (!name.empty() && named.insert(name).second) members.push_back(std::move(name));
  }
  return members;
}

std::vector<std::string> FilesNotInPackage(const PackageFolderListing& listing,
                                           const std::vector<std::string>& members) {
  const std::vector<PackageFolderListing::File>& inFolder = listing.Files();
  std::vector<bool> member(inFolder.size() + 1);  // the last one stands for a name not there
  // A member missing from the folder marks the spare last slot, which the loop below never reads.
  for (const std::string& name : members) member[listing.Find(name)] = true;
  std::vector<std::string> left;
  for (std::size_t i = 0; i < inFolder.size(); ++i) {
    if (!inFolder[i].temporary && !member[i]) left.push_back(inFolder[i].path);
  }
  std::sort(left.begin(), left.end());
  return left;
}

std::string NotPackedLines(const std::vector<std::string>& files, const std::string& indent,
                           const std::string& lineBreak) {
  std::string lines;
  const std::size_t named = std::min(files.size(), kNotPackedNamed);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) lines += lineBreak;
    lines += indent + files[i];
  }
  // With 23 files, 20 are named and this line counts 3; with exactly 20 it is left out.
  if (files.size() > named)
    lines += lineBreak + indent + "ほか " + std::to_string(files.size() - named) + " 件";
  return lines;
}

std::string FilesNotPackedText(const std::vector<std::string>& files) {
  return TwoLines(
      "以下のファイルはパッケージにないので書庫に入れませんでした（パッケージフォルダには残してあり"
      "ます）",
      NotPackedLines(files, "", std::string(kLineBreak)));
}

}  // namespace parvelox

#include "packaging/gather_plan.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "app/package_paths.h"
#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "platform/system_paths.h"
#include "util/notices.h"
#include "util/path_text.h"
#include "util/slot_hash.h"

namespace parvelox {

using platform::IsOnSearchPath;
using platform::Utf8ToCp932Strict;

namespace {

// Emptiness is judged on the raw field, before the path is built, so nothing PathFromPackageFolder
// makes of an empty text can become a step.
void AddStep(std::vector<GatherStep>& plan, const std::string& text, bool presenceTested,
             const std::string& packagePath) {
  if (!text.empty()) plan.push_back({PathFromPackageFolder(text, packagePath), presenceTested});
}

namespace fs = std::filesystem;

// `examined`, when known, is what stands at the path already, so that it is not examined twice.
GatherProblem SourceProblem(const std::string& path, fs::file_status examined) {
  std::error_code error;
  // A default file_status is of type none, which status_known rejects, so a caller with no earlier
  // result gets a fresh query here.
  const fs::file_status status =
      fs::status_known(examined) ? examined : fs::status(platform::PathFromUtf8(path), error);
  // A failed query that leaves the type at none counts as not existing, so it is reported as not
  // found and nothing is thrown.
  if (!fs::exists(status)) return GatherProblem::kNotFound;
  if (fs::is_directory(status)) return GatherProblem::kFolder;
  if (!fs::is_regular_file(status)) return GatherProblem::kNotPlainFile;
  // Opening comes after the type tests because opening a FIFO can wait for a writer.
  if (!platform::CanOpenForReading(path)) return GatherProblem::kCannotRead;
  return GatherProblem::kNone;
}

// The fault is judged on the CP932 form of the bare name; a name without such a form yields kNone
// and passes this check.
WindowsNameFault NameFaultOf(const std::string& path) {
  const std::optional<std::string> stored = Utf8ToCp932Strict(FileNameOf(path));
  return stored ? FaultOfWindowsName(*stored) : WindowsNameFault::kNone;
}

// The copy's rename would replace what stands there; a plain file or a link to one is replaced.
bool IsBlocked(const std::string& packageDir, const std::string& name,
               const PackageFolderListing* listing) {
  // Only a hit settles the question. The listing leaves out folders and devices, so a miss must
  // still be examined on disk.
  if (listing != nullptr && listing->HoldsPlainFile(name)) return false;
  std::error_code error;
  const fs::file_status status =
      fs::status(platform::PathFromUtf8(packageDir + NativeSeparator() + name), error);
  // The status follows links, so a dangling link counts as nothing there and does not block.
  return fs::exists(status) && !fs::is_regular_file(status);
}

// Marks an empty slot, so no file may ever have this position.
constexpr std::uint32_t kNoFile = std::numeric_limits<std::uint32_t>::max();

std::uint32_t HashOfPath(std::string_view path) {
  SlotHash hash;
  for (const char c : path) hash.Add(c);
  return hash.Finish();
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
    case GatherProblem::kChangedWhileCopied:
      return "コピー中に変更されました";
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
  return !step.presenceTested || IsOnSearchPath(step.text);
}

PackageFolderListing::PackageFolderListing(const std::string& packageDir) {
  for (const platform::FileUnderFolder& file :
       platform::PlainFilesUnder(platform::PathFromUtf8(packageDir), false)) {
    files_.push_back(
        {platform::Utf8FromPath(file.relative), file.direct,
         platform::IsTemporaryFileName(platform::Utf8FromPath(file.relative.filename()))});
  }
  if (files_.size() >= kNoFile) throw std::length_error("too many files in the package folder");
  std::size_t size = 16;
  while (size < files_.size() * 2) size *= 2;
  slots_.assign(size, Slot{0, kNoFile});
  for (std::size_t file = 0; file < files_.size(); ++file) {
    const std::uint32_t hash = HashOfPath(files_[file].path);
    std::size_t i = hash & (size - 1);
    while (slots_[i].file != kNoFile) i = (i + 1) & (size - 1);
    slots_[i] = {hash, static_cast<std::uint32_t>(file)};
  }
}

std::size_t PackageFolderListing::Find(std::string_view path) const {
  const std::uint32_t hash = HashOfPath(path);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].file != kNoFile; i = (i + 1) & mask) {
    // The stored hash spares most string comparisons, but different paths can share one, so the
    // path decides.
    if (slots_[i].hash == hash && files_[slots_[i].file].path == path) return slots_[i].file;
  }
  return files_.size();
}

bool PackageFolderListing::HoldsPlainFile(std::string_view name) const {
  const std::size_t file = Find(name);
  // Find also matches paths in subfolders, such as "sub/a.txt", which do not stand at a name in
  // the folder itself.
  return file != files_.size() && files_[file].direct;
}

GatherMiss CheckGatherStep(const GatherStep& step, const std::string& packageDir,
                           const PackageFolderListing* listing) {
  GatherMiss miss{step.text};
  // Stays unset for a step without a presence test, which makes SourceProblem query the file.
  fs::file_status examined;
  if (step.presenceTested && !IsOnSearchPath(step.text, &examined)) {
    miss.problem = GatherProblem::kNotFound;
    return miss;
  }
  const std::string source = Unquote(step.text);
  // What the presence test found at the text stands for the file the copy reads when the two
  // are spelled alike.
  miss.problem = SourceProblem(source, source == step.text ? examined : fs::file_status());
  if (miss.problem != GatherProblem::kNone) return miss;
  miss.nameFault = NameFaultOf(source);
  // The fault must be stored along with kUnusableName, because ReasonText takes its wording from
  // it.
  if (miss.nameFault != WindowsNameFault::kNone) {
    miss.problem = GatherProblem::kUnusableName;
    return miss;
  }
  if (IsBlocked(packageDir, FileNameOf(source), listing))
    miss.problem = GatherProblem::kCannotWrite;
  return miss;
}

std::string GatherMissLine(const GatherMiss& miss) {
  return miss.text + "（" + ReasonText(miss) + "）";
}

// An empty list still gives the heading line.
std::string NotGatheredText(const std::vector<GatherMiss>& missed) {
  std::string text = "以下のファイルをパッケージフォルダに集められませんでした";
  for (const GatherMiss& miss : missed) {
    text += kLineBreak;
    text += GatherMissLine(miss);
  }
  return text;
}

}  // namespace parvelox

#include "cli/pack_preview.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "app/package_paths.h"
#include "cli/pack_options.h"
#include "packaging/package_members.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "platform/temporary_folder.h"
#include "platform/termination.h"
#include "profile/info_file.h"
#include "util/path_text.h"

namespace parvelox::cli {

using platform::Cp932ToUtf8;

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at the end,
// also when the run is told to stop: the folder and what the preview writes into it are on the
// termination list (platform/termination.h).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& packageName)
      : path_(platform::MakeTemporaryFolder("parvelox-pack")) {
    if (path_.empty()) return;
    const fs::path folder = platform::PathFromUtf8(path_);
    const fs::path packageFile = folder / platform::PathFromUtf8(packageName);
    const fs::path packageFolder =
        platform::PathFromUtf8(PackageFolderOf(platform::Utf8FromPath(packageFile)));
    listed_.push_back(std::make_unique<Listed>(folder, Listed::Kind::kFolder));
    listed_.push_back(std::make_unique<Listed>(packageFolder, Listed::Kind::kFolder));
    listed_.push_back(std::make_unique<Listed>(packageFile));
    listed_.push_back(std::make_unique<Listed>(
        platform::PathFromUtf8(InfoFileOf(platform::Utf8FromPath(packageFile)))));
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code error;
    fs::remove_all(platform::PathFromUtf8(path_), error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  using Listed = platform::RemovedOnTermination;
  std::string path_;
  std::vector<std::unique_ptr<Listed>> listed_;
};

// The same description, with the package file in the scratch folder: Create_QVI and the Put_pvx
// it calls then write only there.
Session SessionInScratch(const Session& session, const std::string& scratch) {
  Session preview = session;
  preview.state.PackagePath = scratch + NativeSeparator() + FileNameOf(session.state.PackagePath);
  DerivePackagePaths(preview.state);
  return preview;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(platform::PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The information file as Create_QVI writes it, decoded from Shift_JIS; nothing when it refused.
bool PrintInfoFile(const Session& session, TerminalSink& sink, std::ostream& out) {
  ScratchFolder scratch(FileNameOf(session.state.PackagePath));
  if (scratch.path().empty()) {
    sink.ShowError("一時フォルダを作成できませんでした");
    return false;
  }
  const Session preview = SessionInScratch(session, scratch.path());
  const InfoFileResult result = Create_QVI(preview, sink);
  if (result == InfoFileResult::kRefused) return false;
  out << "情報ファイル " << session.state.InfoPath << " に書く内容:\n"
      << WithTerminalLineBreaks(Cp932ToUtf8(ReadWholeFile(preview.state.InfoPath)));
  return result == InfoFileResult::kWritten;
}

std::vector<GatherMiss> Missing(const std::vector<GatheredFile>& files) {
  std::vector<GatherMiss> missing;
  for (const GatheredFile& file : files) {
    if (!file.found()) missing.push_back(file.check);
  }
  return missing;
}

// A file that would be missing is shown as the gathering's message shows it, with its reason.
void PrintFilesToGather(const std::vector<GatheredFile>& files, const AppState& state,
                        std::ostream& out) {
  out << "パッケージフォルダ " << state.PackageDir << " に集めるファイル:\n";
  for (const GatheredFile& file : files) {
    out << "  " << (file.found() ? file.check.text : GatherMissLine(file.check)) << "\n";
  }
}

// The package folder is never emptied: files of earlier runs that the package no longer names
// stay there, and the archive leaves them out.
void PrintFilesLeft(const std::vector<std::string>& left, std::ostream& out) {
  if (left.empty()) return;
  out << "パッケージフォルダに前からあるファイル (パッケージにないので書庫には入りません):\n"
      << NotPackedLines(left, "  ", "\n") << "\n";
}

void ReportMissing(const std::vector<GatherMiss>& missing, TerminalSink& sink) {
  if (!missing.empty()) sink.ShowError(NotGatheredText(missing));
}

}  // namespace

std::vector<GatheredFile> FilesToGather(const Session& session,
                                        const PackageFolderListing& listing) {
  std::vector<GatheredFile> files;
  for (const GatherStep& step : PlanGathering(session)) {
    files.push_back({CheckGatherStep(step, session.state.PackageDir, &listing)});
  }
  return files;
}

int PreviewPackage(const Session& session, const std::string& archivePath, TerminalSink& sink,
                   std::ostream& out) {
  sink.SetPhase(RunPhase::kMaking);
  const bool infoWritten = PrintInfoFile(session, sink, out);
  // One scan of the folder answers both what stands at each name and what earlier runs left.
  const PackageFolderListing listing(session.state.PackageDir);
  const std::vector<GatheredFile> files = FilesToGather(session, listing);
  PrintFilesToGather(files, session.state, out);
  PrintFilesLeft(FilesNotInPackage(listing, PackageMemberNames(session)), out);
  out << "書庫: " << (archivePath.empty() ? "作成しません" : archivePath) << "\n"
      << "(--dry-run: 何も書き込んでいません)\n";
  if (!infoWritten) return kExitFailed;
  const std::vector<GatherMiss> missing = Missing(files);
  ReportMissing(missing, sink);
  return missing.empty() ? kExitMade : kExitFailed;
}

}  // namespace parvelox::cli

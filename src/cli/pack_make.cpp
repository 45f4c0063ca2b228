/*
 * Turns an opened session into files on disk and reports the outcome. MakePackage drives the steps
 * in order: gather the folder, pack it if an archive path was given, then measure and print. A
 * failed gathering or packing ends the run before any summary is printed. One member list, taken
 * after the gathering, feeds the packing, the counting and the search for leftover files, so all
 * three agree on what belongs to the package.
 */
#include "cli/pack_make.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/pack_options.h"
#include "packaging/archive_rules.h"
#include "packaging/package_folder.h"
#include "packaging/package_members.h"
#include "platform/native_path.h"

namespace parvelox::cli {
namespace {

namespace fs = std::filesystem;

// Every write and copy reports its result, so that a failed profile write fails the run as a
// missing file does.
bool GatherPackageFolder(Session& session, TerminalSink& sink) {
  return FCopy(session, sink).Complete();
}

bool PackArchive(const std::string& archivePath, const std::string& packageDir,
                 const std::vector<std::string>& members, bool oldArchive, TerminalSink& sink) {
  const ArchiverOutcome outcome = RunArchiver(archivePath, packageDir, members);
  if (ArchiveMade(outcome)) return true;
  // The archiver's own report belongs to the same message.
  const std::string failed = ArchiveFailedText(archivePath, outcome.result, oldArchive);
  // The failure text leads and the archiver's summary follows it; when the summary is empty, the
  // failure text stands alone.
  sink.ShowError(outcome.summary.empty() ? failed : TwoLines(failed, outcome.summary));
  return false;
}

// `whole` must not be 0, which the caller checks. The division is done in doubles, so 512 of 2048
// gives "25.0%" where integers would give 0.
std::string Percent(std::uintmax_t part, std::uintmax_t whole) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text.data();
}

void PrintFolderSummary(const AppState& state, const FolderContents& contents, std::ostream& out) {
  out << "情報ファイル: " << state.InfoPath << "\n"
      << "パッケージフォルダ: " << state.PackageDir << "\n"
      << "ファイル数: " << contents.files << "\n";
}

void PrintArchiveSummary(const std::string& archivePath, const FolderContents& contents,
                         std::ostream& out) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(platform::PathFromUtf8(archivePath), error);
  out << "書庫: " << archivePath << "\n";
  // When the size cannot be read, the path line, already ended, is all that is printed.
  if (error) return;
  out << "書庫の大きさ: " << size << " バイト";
  if (contents.bytes > 0) {
    out << " (元の " << contents.bytes << " バイトの " << Percent(size, contents.bytes) << ")";
  }
  out << "\n";
}

}  // namespace

FolderContents CountPackageFiles(const std::string& folder,
                                 const std::vector<std::string>& members) {
  FolderContents contents;
  const fs::path base = platform::PathFromUtf8(folder);
  for (const std::string& member : members) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(base / platform::PathFromUtf8(member), error);
    // A member whose size cannot be read, such as a missing one, adds to neither total; the error
    // code keeps file_size from throwing.
    if (error) continue;
    ++contents.files;
    contents.bytes += size;
  }
  return contents;
}

// The old archive is never deleted: until the new one is whole, it stays as it was.
int MakePackage(Session& session, const std::string& archivePath, TerminalSink& sink,
                std::ostream& out) {
  sink.SetPhase(RunPhase::kMaking);
  const bool makeArchive = !archivePath.empty();
  // Looked up before the gathering, because the messages of both failures, in gathering and in
  // packing, depend on whether an earlier archive stands there.
  const bool oldArchive = makeArchive && OldArchiveAt(archivePath);
  if (!GatherPackageFolder(session, sink)) {
    if (oldArchive) sink.Inform(OldArchiveKeptText(archivePath));
    return kExitFailed;
  }
  const std::vector<std::string> members = PackageMemberNames(session);
  if (makeArchive && !PackArchive(archivePath, session.state.PackageDir, members, oldArchive, sink))
    return kExitFailed;

  const FolderContents contents = CountPackageFiles(session.state.PackageDir, members);
  PrintFolderSummary(session.state, contents, out);
  if (!makeArchive) return kExitMade;
  PrintArchiveSummary(archivePath, contents, out);
  const std::vector<std::string> notPacked =
      FilesNotInPackage(PackageFolderListing(session.state.PackageDir), members);
  // Leftover files are only a notice: the status stays kExitMade.
  if (!notPacked.empty()) sink.Inform(FilesNotPackedText(notPacked));
  return kExitMade;
}

}  // namespace parvelox::cli

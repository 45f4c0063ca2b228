#include "cli/pack_make.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/pack_options.h"
#include "packaging/archive_rules.h"
#include "packaging/package_folder.h"
#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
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
                 TerminalSink& sink) {
  const ArchiverOutcome outcome = RunArchiver(archivePath, packageDir);
  if (ArchiveMade(outcome)) return true;
  // The archiver's own report belongs to the same message.
  const std::string failed = ArchiveFailedText(archivePath, outcome.result);
  sink.ShowError(outcome.summary.empty() ? failed : TwoLines(failed, outcome.summary));
  return false;
}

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
  if (error) return;
  out << "書庫の大きさ: " << size << " バイト";
  if (contents.bytes > 0) {
    out << " (元の " << contents.bytes << " バイトの " << Percent(size, contents.bytes) << ")";
  }
  out << "\n";
}

}  // namespace

// Walked from the system's own path (platform::PathFromUtf8), so that a folder whose path holds
// Japanese or is longer than MAX_PATH on Windows is counted as the archiver reads it.
FolderContents CountFolderContents(const std::string& folder) {
  FolderContents contents;
  for (const platform::FileUnderFolder& file :
       platform::PlainFilesUnder(platform::PathFromUtf8(folder), true)) {
    // Never packed: the archiver leaves the tool's temporary files out.
    if (platform::IsTemporaryFileName(platform::Utf8FromPath(file.relative.filename()))) continue;
    ++contents.files;
    contents.bytes += file.size;
  }
  return contents;
}

int MakePackage(Session& session, const std::string& archivePath, TerminalSink& sink,
                std::ostream& out) {
  sink.SetPhase(RunPhase::kMaking);
  const bool makeArchive = !archivePath.empty();
  // As the archive command does, the old archive goes before the folder is gathered.
  if (makeArchive && !DeleteOldArchive(archivePath, sink)) return kExitFailed;
  if (!GatherPackageFolder(session, sink)) return kExitFailed;
  if (makeArchive && !PackArchive(archivePath, session.state.PackageDir, sink)) return kExitFailed;

  const FolderContents contents = CountFolderContents(session.state.PackageDir);
  PrintFolderSummary(session.state, contents, out);
  if (makeArchive) PrintArchiveSummary(archivePath, contents, out);
  return kExitMade;
}

}  // namespace parvelox::cli

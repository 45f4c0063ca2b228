#include "cli/pack_make.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/pack_options.h"
#include "packaging/archive_command.h"
#include "packaging/lha/unlha.h"
#include "packaging/package_folder.h"
#include "util/path_text.h"

namespace parvelox::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";

// As the archive command does, the old archive goes before the folder is gathered, so that a run
// that fails never leaves an archive that looks like this run's. Only a file or a link is deleted:
// a folder, a pipe or a device at that path is no old archive.
bool DeleteOldArchive(const std::string& archivePath, TerminalUi& ui) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(archivePath, error);
  if (!fs::exists(status)) return true;
  const bool deletable = fs::is_regular_file(status) || fs::is_symlink(status);
  if (deletable && fs::remove(archivePath, error) && !error) return true;
  ui.ShowError(archivePath + kCrLf + "を削除できませんでした");
  return false;
}

// FCopy reports refusals and missing files through its result; a profile write that failed has
// only shown its message, which the terminal counted.
bool GatherPackageFolder(Session& session, TerminalUi& ui) {
  const int errorsBefore = ui.ErrorCount();
  const bool gathered = FCopy(session, nullptr);
  return gathered && ui.ErrorCount() == errorsBefore;
}

bool PackArchive(const std::string& archivePath, const std::string& packageDir, TerminalUi& ui) {
  const std::string commandLine = BuildArchiverCommandLine(archivePath, packageDir);
  std::array<char, 1024> output{};
  const int result =
      Unlha(nullptr, commandLine.c_str(), output.data(), static_cast<std::uint32_t>(output.size()));
  if (result == kUnlhaOk) return true;
  ui.ShowError(archivePath + kCrLf + "アプリ格納書庫の作成に失敗しました" + kCrLf +
               "エラー番号は " + std::to_string(result) + " です");
  const std::string summary = TextBeforeNul(std::string_view(output.data(), output.size()));
  if (!summary.empty()) ui.ShowNote(summary);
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
  const std::uintmax_t size = fs::file_size(archivePath, error);
  out << "書庫: " << archivePath << "\n";
  if (error) return;
  out << "書庫の大きさ: " << size << " バイト";
  if (contents.bytes > 0) {
    out << " (元の " << contents.bytes << " バイトの " << Percent(size, contents.bytes) << ")";
  }
  out << "\n";
}

}  // namespace

FolderContents CountFolderContents(const std::string& folder) {
  FolderContents contents;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code statusError;
    if (!entry->is_regular_file(statusError)) continue;
    ++contents.files;
    const std::uintmax_t size = entry->file_size(statusError);
    if (!statusError) contents.bytes += size;
  }
  return contents;
}

int MakePackage(Session& session, const std::string& archivePath, TerminalUi& ui,
                std::ostream& out) {
  ui.SetExclamationMeaning(ExclamationMeaning::Error);
  const bool makeArchive = !archivePath.empty();
  if (makeArchive && !DeleteOldArchive(archivePath, ui)) return kExitFailed;
  if (!GatherPackageFolder(session, ui)) return kExitFailed;
  if (makeArchive && !PackArchive(archivePath, session.state.PackageDir, ui)) return kExitFailed;

  const FolderContents contents = CountFolderContents(session.state.PackageDir);
  PrintFolderSummary(session.state, contents, out);
  if (makeArchive) PrintArchiveSummary(archivePath, contents, out);
  return kExitMade;
}

}  // namespace parvelox::cli

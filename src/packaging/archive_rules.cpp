#include "packaging/archive_rules.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "lha/unlha.h"
#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "util/path_text.h"

namespace parvelox {

using platform::IsAnythingAt;
using platform::IsPlainFile;
using platform::ResolvedPath;

namespace {

namespace fs = std::filesystem;

constexpr char kArchiveExtension[] = ".lzh";
constexpr std::uint32_t kOutputBufferSize = 1024;

std::string QuotedWhenBlank(const std::string& path) {
  if (path.find_first_of(" \t") == std::string::npos) return path;
  return "\"" + path + "\"";
}

// Decided on the resolved paths: a link to the package folder (also one made before the folder
// exists) or a ".." through one leads inside it however the path is spelled.
bool IsInside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = ResolvedPath(path).lexically_relative(ResolvedPath(folder));
  return !relative.empty() && *relative.begin() != "..";
}

// The path with its links resolved as far as they exist, so that a link or a ".." cannot make the
// package file or the package folder look like another place.
fs::path ResolvedPath(const std::string& path) {
  return platform::ResolvedPath(platform::PathFromUtf8(path));
}

// Every header level keeps the method, such as "-lh5-" or "-lzs-", at offset 2.
bool StartsWithLhaHeader(const std::array<char, 7>& head) {
  return head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
}

}  // namespace

bool ArchiverAvailable() { return true; }

std::string ProposedArchivePath(const AppState& state) {
  return StripExtension(state.PackagePath) + kArchiveExtension;
}

std::string BuildArchiverCommandLine(const std::string& archivePath,
                                     const std::string& packageDir) {
  return "a " + QuotedWhenBlank(archivePath) + " -x1r2a2 " +
         QuotedWhenBlank(packageDir + NativeSeparator()) + " *.*";
}

// Only a file or a link is deleted here (and /dev/null must outlive a run as root).
bool DeleteOldArchive(const std::string& path, NoticeSink& sink) {
  std::error_code error;
  const fs::path target = platform::PathFromUtf8(path);
  const fs::file_status status = fs::symlink_status(target, error);
  if (!fs::exists(status)) return true;
  const bool deletable = fs::is_regular_file(status) || fs::is_symlink(status);
  // As every other file the tool replaces, an archive another program holds open is waited for.
  if (deletable && !platform::RemoveFile(target)) return true;
  sink.Warn(TwoLines(path, "を削除できませんでした"));
  return false;
}

std::string CheckArchivePath(const std::string& archivePath, const AppState& state) {
  if (archivePath.empty()) return "書庫のパスが空です";
  const fs::path archive = ResolvedPath(archivePath);
  if (!state.PackageDir.empty() && IsInside(archive, ResolvedPath(state.PackageDir))) {
    return TwoLines(archivePath, "はパッケージフォルダの中にあるので書庫にできません");
  }
  if (!state.PackagePath.empty() && archive == ResolvedPath(state.PackagePath)) {
    return TwoLines(archivePath, "はパッケージファイルなので書庫にできません");
  }
  if (!IsAnythingAt(platform::PathFromUtf8(archivePath))) return "";
  if (!IsPlainFile(platform::PathFromUtf8(archivePath)))
    return TwoLines(archivePath, "はファイルではありません");
  if (!IsReplaceableArchive(archivePath)) {
    return TwoLines(archivePath, "は書庫ではないので置き換えません");
  }
  return "";
}

bool IsReplaceableArchive(const std::string& path) {
  std::ifstream file(platform::PathFromUtf8(path), std::ios::binary);
  if (!file) return false;
  std::array<char, 7> head{};
  file.read(head.data(), head.size());
  const std::streamsize got = file.gcount();
  if (got == 0) return true;
  if (got == 1) return head[0] == '\0';
  return got == static_cast<std::streamsize>(head.size()) && StartsWithLhaHeader(head);
}

ArchiverOutcome RunArchiver(const std::string& archivePath, const std::string& packageDir) {
  const std::string commandLine = BuildArchiverCommandLine(archivePath, packageDir);
  std::array<char, kOutputBufferSize> output{};
  const int result = lha::Unlha(commandLine.c_str(), output.data(), kOutputBufferSize);
  return {result, TextBeforeNul(std::string_view(output.data(), output.size()))};
}

bool ArchiveMade(const ArchiverOutcome& outcome) { return outcome.result == lha::kUnlhaOk; }

std::string ArchiveMadeText(const std::string& archivePath) {
  return TwoLines(archivePath, "アプリ格納書庫が作成されました");
}

std::string ArchiveFailedText(const std::string& archivePath, int result) {
  return TwoLines(TwoLines(archivePath, "アプリ格納書庫の作成に失敗しました"),
                  "エラー番号は " + std::to_string(result) + " です");
}

}  // namespace parvelox

#include "packaging/archive_rules.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/package_paths.h"
#include "lha/unlha.h"
#include "packaging/gather_plan.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/path_rule.h"
#include "util/path_text.h"

namespace parvelox {

using platform::IsAnythingAt;
using platform::IsPlainFile;
using platform::ResolvedPath;

namespace {

namespace fs = std::filesystem;

constexpr char kArchiveExtension[] = ".lzh";
constexpr std::uint32_t kOutputBufferSize = 1024;

constexpr char kKeptLine[] = "以前の書庫はそのまま残しました";

std::string Quoted(const std::string& argument) {
  if (argument.find_first_of(" \t\"") == std::string::npos) return argument;
  return "\"" + ReplaceAll(argument, "\"", "\"\"") + "\"";
}

// The last part of the path names no file: the path is a folder's, whatever stands there.
bool NamesAFolder(const std::string& path) {
  if (path.empty()) return false;
  const char last = path.back();
  if (last == '/' || last == SeparatorOf(kNativePathStyle)) return true;
  const std::string name = FileNameOf(path);
  return name == "." || name == "..";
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

std::string BuildArchiverCommandLine(const std::string& archivePath, const std::string& packageDir,
                                     const std::vector<std::string>& members) {
  std::string line =
      "a " + Quoted(archivePath) + " -x1r2a2 " + Quoted(packageDir + NativeSeparator());
  for (const std::string& member : members) line += " " + Quoted(member);
  return line;
}

std::string ArchiveDestination(const std::string& path) {
  if (path.empty() || NamesAFolder(path)) return path;
  return platform::PathAsOpened(path);
}

// A file of the package that is the archive would be read by the gathering and then replaced:
// its name must be the archive's (letter case aside, as on Windows) before the places are
// compared, so that a package of many rows is not resolved row by row.
std::string ListedFileAtArchivePath(const std::string& archivePath, const fs::path& archive,
                                    const Session& session) {
  const std::string archiveName = LowerAscii(FileNameOf(archivePath));
  for (const GatherStep& step : PlanGathering(session)) {
    const std::string source = Unquote(step.text);
    if (LowerAscii(FileNameOf(source)) != archiveName) continue;
    std::error_code error;
    const fs::path sourcePath = platform::PathFromUtf8(source);
    if (ResolvedPath(source) == archive || fs::equivalent(sourcePath, archive, error))
      return TwoLines(archivePath,
                      "はパッケージのファイル（" + step.text + "）なので書庫にできません");
  }
  return "";
}

std::string CheckArchivePath(const std::string& archivePath, const Session& session) {
  const AppState& state = session.state;
  if (archivePath.empty()) return "書庫のパスが空です";
  if (NamesAFolder(archivePath))
    return TwoLines(archivePath, "はフォルダを指すパスなので書庫にできません");
  const fs::path archive = ResolvedPath(archivePath);
  if (!state.PackageDir.empty() && IsInside(archive, ResolvedPath(state.PackageDir))) {
    return TwoLines(archivePath, "はパッケージフォルダの中にあるので書庫にできません");
  }
  if (!state.PackagePath.empty() && archive == ResolvedPath(state.PackagePath)) {
    return TwoLines(archivePath, "はパッケージファイルなので書庫にできません");
  }
  if (std::string listed = ListedFileAtArchivePath(archivePath, archive, session); !listed.empty())
    return listed;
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

ArchiverOutcome RunArchiver(const std::string& archivePath, const std::string& packageDir,
                            const std::vector<std::string>& members) {
  const std::string commandLine = BuildArchiverCommandLine(archivePath, packageDir, members);
  std::array<char, kOutputBufferSize> output{};
  const int result = lha::Unlha(commandLine.c_str(), output.data(), kOutputBufferSize);
  return {result, TextBeforeNul(std::string_view(output.data(), output.size()))};
}

bool ArchiveMade(const ArchiverOutcome& outcome) { return outcome.result == lha::kUnlhaOk; }

std::string ArchiveMadeText(const std::string& archivePath) {
  return TwoLines(archivePath, "アプリ格納書庫が作成されました");
}

bool OldArchiveAt(const std::string& archivePath) {
  return IsPlainFile(platform::PathFromUtf8(archivePath));
}

std::string ArchiveFailedText(const std::string& archivePath, int result, bool oldArchiveKept) {
  const std::string text = TwoLines(TwoLines(archivePath, "アプリ格納書庫の作成に失敗しました"),
                                    "エラー番号は " + std::to_string(result) + " です");
  return oldArchiveKept ? TwoLines(text, kKeptLine) : text;
}

std::string OldArchiveKeptText(const std::string& archivePath) {
  return TwoLines(archivePath, std::string("書庫は作成しませんでした。") + kKeptLine);
}

}  // namespace parvelox

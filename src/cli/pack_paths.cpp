#include "cli/pack_paths.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/file_kinds.h"
#include "util/path_text.h"

namespace parvelox::cli {

using platform::IsPlainFile;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Every header level keeps the method, such as "-lh5-" or "-lzs-", at offset 2.
bool StartsWithLhaHeader(const std::array<char, 7>& head) {
  return head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
}

}  // namespace

std::string AbsolutePath(const std::string& given) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(given), error);
  if (error) absolute = fs::path(given);
  return absolute.lexically_normal().string();
}

std::string CheckPackageFile(const std::string& given) {
  if (given.empty()) return "パッケージファイル (.pvx) を指定してください";
  if (LowerAscii(ExtensionOf(given)) != "pvx") {
    return given + kCrLf + "はパッケージファイル (.pvx) ではありません";
  }
  if (!Exists(given)) return given + kCrLf + "が見つかりません";
  if (!IsPlainFile(given)) return given + kCrLf + "はファイルではありません";
  return "";
}

void DerivePackagePaths(AppState& state) {
  state.PackageDir = DirOf(state.PackagePath) + NativeSeparator() + "pkg";
  state.InfoPath =
      state.PackageDir + NativeSeparator() + StripExtension(FileNameOf(state.PackagePath)) + ".qvi";
}

std::string ArchivePathFor(const std::optional<std::string>& given, const AppState& state) {
  if (given) return given->empty() ? "" : AbsolutePath(*given);
  return StripExtension(state.PackagePath) + ".lzh";
}

std::string CheckArchivePath(const std::string& archivePath, const AppState& state) {
  if (archivePath.empty()) return "書庫のパスが空です";
  if (IsInside(fs::path(archivePath), fs::path(state.PackageDir))) {
    return archivePath + kCrLf + "はパッケージフォルダの中にあるので書庫にできません";
  }
  if (!Exists(archivePath)) return "";
  if (!IsPlainFile(archivePath)) return archivePath + kCrLf + "はファイルではありません";
  if (!IsReplaceableArchive(archivePath)) {
    return archivePath + kCrLf + "は書庫ではないので置き換えません";
  }
  return "";
}

bool IsReplaceableArchive(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::array<char, 7> head{};
  file.read(head.data(), head.size());
  const std::streamsize got = file.gcount();
  if (got == 0) return true;
  if (got == 1) return head[0] == '\0';
  return got == static_cast<std::streamsize>(head.size()) && StartsWithLhaHeader(head);
}

}  // namespace parvelox::cli

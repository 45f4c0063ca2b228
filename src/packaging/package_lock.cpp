/*
 * Guards a package while one command runs. The constructor tries to lock the folder of the package
 * file, then either warns or clears stale temporary files; the later clean-up beside an archive
 * depends on the same lock.
 */
#include "packaging/package_lock.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;

// The folder that holds the file at `path`, and the file's name in it, by the path's rules.
fs::path FolderHolding(const std::string& path) {
  return platform::FolderOf(platform::PathFromUtf8(path));
}

std::string NameInFolder(const std::string& path) {
  return platform::Utf8FromPath(platform::PathFromUtf8(path).filename());
}

}  // namespace

PackageLock::PackageLock(const AppState& state, NoticeSink& sink)
    : lock_(platform::FolderLock::TryLock(FolderHolding(state.PackagePath))) {
  if (Refused()) {
    sink.Warn(PackageBusyText(state.PackagePath));
    return;
  }
  // Neither refused nor held means the folder could not be locked, so nothing is removed and no
  // warning is given.
  if (!lock_.Held()) return;
  platform::RemoveStaleTemporaryFiles(platform::PathFromUtf8(state.PackageDir));
  // Here only temporary files named after the package file go, while the call above passes no name
  // and so takes those of every target.
  platform::RemoveStaleTemporaryFiles(FolderHolding(state.PackagePath),
                                      NameInFolder(state.PackagePath));
}

void PackageLock::RemoveStaleArchiveFiles(const std::string& archivePath) const {
  if (!lock_.Held() || archivePath.empty()) return;
  platform::RemoveStaleTemporaryFiles(FolderHolding(archivePath), NameInFolder(archivePath));
}

std::string PackageBusyText(const std::string& packagePath) {
  return TwoLines(packagePath, "は別のコマンドが処理中です。終わってからもう一度実行してください");
}

}  // namespace parvelox

/*
 * Locks the package file's folder while constructing, then sweeps stale temporary files only if
 * the lock is held; leftovers of an archive need a later, separate call.
 */
#include "packaging/package_lock.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;

// A bare name such as "a.txt" has an empty parent, which becomes "." so there is a folder to open.
fs::path FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

PackageLock::PackageLock(const AppState& state, NoticeSink& sink)
    : lock_(platform::FolderLock::TryLock(FolderOf(state.PackagePath))) {
  if (Refused()) {
    sink.Warn(PackageBusyText(state.PackagePath));
    return;
  }
  if (!lock_.Held()) return;
  // No target name is passed, so leftovers of every target go; beside the package file, only its
  // own.
  platform::RemoveStaleTemporaryFiles(fs::path(state.PackageDir));
  platform::RemoveStaleTemporaryFiles(FolderOf(state.PackagePath),
                                      fs::path(state.PackagePath).filename().string());
}

void PackageLock::RemoveStaleArchiveFiles(const std::string& archivePath) const {
  // An empty path would otherwise sweep every target's temporaries in ".".
  if (!lock_.Held() || archivePath.empty()) return;
  platform::RemoveStaleTemporaryFiles(FolderOf(archivePath),
                                      fs::path(archivePath).filename().string());
}

std::string PackageBusyText(const std::string& packagePath) {
  return TwoLines(packagePath, "は別のコマンドが処理中です。終わってからもう一度実行してください");
}

}  // namespace parvelox

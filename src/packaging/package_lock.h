#pragma once

#include <string>

#include "app/app_state.h"
#include "platform/folder_lock.h"
#include "util/notices.h"

// One command at a time on a package: every command that saves the package file, writes the
// package folder or the archive holds the package's lock for its whole run. The lock is taken on
// the folder that holds the package file: it always exists, so a refused command creates nothing,
// and it holds pkg/, which every package file of that folder shares.
namespace parvelox {

// Takes the package's lock. When another command holds it, tells `sink` the warning
// PackagePath & CR LF & "は別のコマンドが処理中です。終わってからもう一度実行してください" and
// returns a lock that is not held; the caller then changes nothing. A folder that cannot be opened
// is no refusal here (the command then fails where it writes) and gives a lock not held either,
// Refused() false. Once held, the temporary files killed runs left in pkg/ and beside the package
// file are removed: no other command can be writing them.
class PackageLock {
 public:
  PackageLock(const AppState& state, NoticeSink& sink);

  // Another command holds the lock: this one must stop.
  bool Refused() const { return lock_.HeldElsewhere(); }

  // Removes the temporary files of `archivePath` that killed runs left beside it.
  void RemoveStaleArchiveFiles(const std::string& archivePath) const;

 private:
  platform::FolderLock lock_;
};

std::string PackageBusyText(const std::string& packagePath);

}  // namespace parvelox

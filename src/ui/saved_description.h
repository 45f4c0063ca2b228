#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "platform/file_kinds.h"

namespace parvelox {

// The description as the files last held it, so that closing the window can tell whether edits
// would be lost, and the package file's bytes as this window last loaded or saved them, so that a
// write can tell whether another program changed the file meanwhile. The package file holds all
// but the creator fields, the settings file those.
class SavedDescription {
 public:
  // What the window shows now is what was just loaded: nothing is unsaved.
  void TakeAll(const Session& session);
  // The package file has just been written with the description and rows as they stand.
  void TakePackage(const Session& session);
  // The settings file has just been written with the creator fields as they stand.
  void TakeCreator(const Session& session);

  bool PackageChanged(const Session& session) const;
  bool CreatorChanged(const Session& session) const;
  bool Changed(const Session& session) const {
    return PackageChanged(session) || CreatorChanged(session);
  }

  // The package file on disk is no longer what this window last loaded or saved: other bytes, or
  // there where it was absent, or gone. Nothing is known before the first load, and a file that
  // cannot be read now is left to the write, which tells its own failure.
  bool PackageFileChangedOnDisk(const Session& session) const;

 private:
  void TakePackageFile(const Session& session);

  PackageInfo info_;
  std::vector<std::string> rows_;
  platform::FileOnDisk packageFile_;  // kUnusable until known
};

}  // namespace parvelox

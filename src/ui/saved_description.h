#pragma once

#include <string>
#include <vector>

#include "app/session.h"

namespace parvelox {

// The description as the files last held it, so that closing the window can tell whether edits
// would be lost. The package file holds all but the creator fields, the settings file those.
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

 private:
  PackageInfo info_;
  std::vector<std::string> rows_;
};

}  // namespace parvelox

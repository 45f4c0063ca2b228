#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "profile/package_file.h"

namespace parvelox::testing {

// A new session with the package file at `path` loaded into it, its notices told to `notices`.
inline Session Loaded(NoticeSink& notices, const std::string& path) {
  Session session;
  LoadPackageFile(session, path, notices);
  return session;
}

// Checks that `loaded` holds every field a package file keeps (the creator fields are not kept).
inline void ExpectSameDescription(const Session& loaded, const Session& saved) {
  EXPECT_EQ(loaded.info.Title, saved.info.Title);
  EXPECT_EQ(loaded.info.Version, saved.info.Version);
  EXPECT_EQ(loaded.info.Bios, saved.info.Bios);
  EXPECT_EQ(loaded.info.Message, saved.info.Message);
  EXPECT_EQ(loaded.info.Pex, saved.info.Pex);
  EXPECT_EQ(loaded.info.Readme, saved.info.Readme);
  EXPECT_EQ(loaded.info.Icon, saved.info.Icon);
  EXPECT_EQ(loaded.state.ListedNames.Rows(), saved.state.ListedNames.Rows());
}

}  // namespace parvelox::testing

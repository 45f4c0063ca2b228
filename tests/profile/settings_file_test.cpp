/*
 * Checks where the settings file lies once the configuration folder is redirected, and that
 * loading creator details without a file clears them.
 */
#include "profile/settings_file.h"

#include <gtest/gtest.h>

#include <string>

#include "profile/config_home_guard.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

using testing::ConfigHomeGuard;
using testing::TempDir;

TEST(SettingsPathTest, LiesInTheToolsFolderOfTheConfigurationFolder) {
  TempDir tmp;
  ConfigHomeGuard config(tmp / "conf");
  EXPECT_EQ(DefaultSettingsPath(), tmp / "conf/parvelox/parvelox.ini");
}

TEST(SettingsFileTest, CreatorInfoFromAMissingFileIsEmpty) {
  TempDir tmp;
  Session session;
  session.state.SettingsPath = tmp / "parvelox.ini";
  // Without a leftover value, a load that leaves the fields alone would pass too.
  session.info.CreatorName = "stale";
  LoadCreatorInfo(session);
  EXPECT_EQ(session.info.CreatorName, "");
  EXPECT_EQ(session.info.CreatorUrl, "");
  EXPECT_EQ(session.info.CreatorEmail, "");
}

}  // namespace
}  // namespace parvelox

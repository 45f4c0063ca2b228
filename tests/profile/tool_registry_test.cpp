/*
 * Checks the version number a tool registers and the registry file that RegisterTool writes. The
 * fixture points the configuration folder at a temporary one before InitToolRegistry sets
 * RegistryPath, so the tests work on a file of their own. Most expectations are whole files, which
 * also pins the order of the lines and the keys of other tools.
 */
#include "profile/tool_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system_paths.h"
#include "profile/config_home_guard.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {

using platform::ExecutablePath;

namespace {

using testing::ConfigHomeGuard;
using testing::FixturePath;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;

// The cap is 32767: 327.67 gives 327 * 100 + 67 = 32767 exactly, while 327.68 would give 32768 and
// is held at the cap.
TEST(ToolVersionNumberTest, IsMajorTimesHundredPlusMinorWithinSixteenBits) {
  const struct {
    int major, minor, number;
  } cases[] = {{0, 15, 15},      {1, 2, 102},      {0, 0, 0},
               {327, 67, 32767}, {327, 68, 32767}, {1000, 0, 32767}};
  for (const auto& c : cases)
    EXPECT_EQ(ToolVersionNumber(c.major, c.minor), c.number) << c.major << "." << c.minor;
}

class ToolRegistryTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so tmp must stay above config_, which takes
  // its path, and the body runs once the redirection is in place.
  ToolRegistryTest() : config_(tmp.path().string()) { InitToolRegistry(state); }

  // This build's two lines under their sections' existing keys.
  static std::string Entry() { return "Parvelox=15\r\n"; }
  static std::string PathEntry() { return "Parvelox=" + ExecutablePath() + "\r\n"; }

  TempDir tmp;
  ConfigHomeGuard config_;
  AppState state;
  RecordingSink sink;
};

TEST_F(ToolRegistryTest, FirstStartCreatesTheFileInTheConfigurationFolder) {
  EXPECT_EQ(state.RegistryPath, tmp / "DAZADAVO.INI");

  RegisterTool(state, "Parvelox", sink);

  EXPECT_EQ(ReadBytes(state.RegistryPath), "[Ver]\r\n" + Entry() + "[Path]\r\n" + PathEntry());
  // The related tools start this path: it must name the running executable itself.
  EXPECT_TRUE(std::filesystem::equivalent(ExecutablePath(), "/proc/self/exe"));
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ToolRegistryTest, OtherToolsKeysStayAndTheSecondStartRewritesInPlace) {
  const struct {
    const char* fixture;
    std::string expected;
  } cases[] = {
      {"profile/tool_registry/others.ini",
       "[Ver]\r\nDazzle=120\r\nVortex=7\r\n" + Entry() +
           "[Path]\r\nDazzle=C:\\Tools\\dazzle.exe\r\nVortex=C:\\Tools\\vortex.exe\r\n" +
           PathEntry()},
      {"profile/tool_registry/moved.ini",
       "[Ver]\r\nDazzle=120\r\n" + Entry() +
           "Vortex=7\r\n[Path]\r\nDazzle=C:\\Tools\\dazzle.exe\r\n" + PathEntry() +
           "Vortex=C:\\Tools\\vortex.exe\r\n"},
  };
  for (const auto& c : cases) {
    // Both cases use the same registry path, so the second copy has to replace the file the first
    // case left.
    std::filesystem::copy_file(FixturePath(c.fixture), state.RegistryPath,
                               std::filesystem::copy_options::overwrite_existing);
    RegisterTool(state, "Parvelox", sink);
    EXPECT_EQ(ReadBytes(state.RegistryPath), c.expected) << c.fixture;
    // In moved.ini the entry stands between two other keys; the same bytes after two runs show it
    // is rewritten there and not appended again.
    RegisterTool(state, "Parvelox", sink);
    EXPECT_EQ(ReadBytes(state.RegistryPath), c.expected) << c.fixture << ", second start";
  }
}

TEST_F(ToolRegistryTest, AnUnwritableFileIsToldOncePerWrite) {
  state.RegistryPath = tmp / "missing/DAZADAVO.INI";

  RegisterTool(state, "Parvelox", sink);

  const std::string failure = state.RegistryPath + "\rへの書き込みに失敗しました";
  // Two messages, since the [Ver] line and the [Path] line are written separately. The outer
  // parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{failure, failure}));
}

}  // namespace
}  // namespace parvelox

/*
 * Runs LinkProject on copies of a fixture project and compares the result byte for byte. Each test
 * gives the project's path as LaunchPath and the package's as PackagePath, then looks at the file
 * or at the messages in the sink. The fixture is copied into a temporary folder first, because the
 * call writes into the project itself.
 */
#include "profile/project_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/shift_jis.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {

using platform::Utf8ToCp932;

namespace {

using testing::FixturePath;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteBytes;

const std::string kProjectFixture = "profile/project_link/game.php";

// The project belongs to another tool: the link is the one line added, every other byte stays.
TEST(LinkProjectTest, AddsThePathAndLaterRewritesItInPlace) {
  TempDir tmp;
  RecordingSink sink;
  const std::string project = tmp / "game.php";
  std::filesystem::copy_file(FixturePath(kProjectFixture), project);
  // Read before the first link, so both expectations build on the untouched bytes.
  const std::string original = ReadBytes(project);
  AppState state;
  state.LaunchPath = project;

  state.PackagePath = "/dev/ゲーム/game.pvx";
  LinkProject(state, sink);
  EXPECT_EQ(ReadBytes(project),
            original + "[Parvelox]\r\nPath=" + Utf8ToCp932("/dev/ゲーム/game.pvx") + "\r\n");

  // The new path takes 19 bytes where the old one took 20 in CP932, so a leftover byte or a second
  // section would show.
  state.PackagePath = "/elsewhere/game.pvx";
  LinkProject(state, sink);
  EXPECT_EQ(ReadBytes(project), original + "[Parvelox]\r\nPath=/elsewhere/game.pvx\r\n");
  EXPECT_TRUE(sink.messages.empty());
}

TEST(LinkProjectTest, WritesIntoTheFileAQuotedTailNames) {
  TempDir tmp;
  RecordingSink sink;
  const std::string project = tmp / "my game.php";
  std::filesystem::copy_file(FixturePath(kProjectFixture), project);
  AppState state;
  state.LaunchPath = "\"" + project + "\"";
  state.PackagePath = tmp / "my game.pvx";

  LinkProject(state, sink);

  EXPECT_EQ(ReadBytes(project), ReadBytes(FixturePath(kProjectFixture)) +
                                    "[Parvelox]\r\nPath=" + state.PackagePath + "\r\n");
  // One entry in the folder means no second file appeared, such as one with the quotes in its
  // name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(LinkProjectTest, AFailedWriteIsToldAndTheCallerGoesOn) {
  TempDir tmp;
  RecordingSink sink;
  AppState state;
  // The folder "missing" is not created, so the write has nowhere to go.
  state.LaunchPath = tmp / "missing/game.php";
  state.PackagePath = tmp / "missing/game.pvx";

  LinkProject(state, sink);

  EXPECT_EQ(sink.Texts(),
            std::vector<std::string>{state.LaunchPath + "\rへの書き込みに失敗しました"});
  EXPECT_EQ(sink.messages[0].kind, NoticeKind::kWarning);
}

}  // namespace
}  // namespace parvelox

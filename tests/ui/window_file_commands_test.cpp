/*
 * Checks the file commands behind the window without opening one. Each test that reaches a dialog
 * creates a FakeUi first; it is never passed to the command, yet it supplies the answers and
 * records the requests and messages. The commands change the Session they are given, so the tests
 * compare its rows with what the user was told. Tests that involve the home folder replace HOME
 * for their own duration.
 */
#include "ui/window_file_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "ui/start_dialog_logic.h"

namespace parvelox {
namespace {

using testing::FakeUi;

// Says that a file was left out because one of the same name is already registered; it follows the
// refused path on a line of its own.
const std::string kDuplicate = "は同名のファイルが既に登録されているので除外しました";

// $HOME for the life of the object.
class ScopedHome {
 public:
  explicit ScopedHome(const char* home) {
    // Copied before setenv runs, since changing the variable may invalidate the pointer getenv
    // returned.
    if (const char* old = getenv("HOME")) old_ = old;
    setenv("HOME", home, 1);
  }
  ~ScopedHome() { setenv("HOME", old_.c_str(), 1); }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::string old_;
};

TEST(ChooserStartPath, TheFieldsFolderElseThePackageFilesFolder) {
  const ScopedHome home("/home/author");
  struct Case {
    std::string current, packagePath, expected;
  };
  // A path with a folder wins over the package's folder, a bare name is put into the package's
  // folder, and an empty field gives that folder with its trailing separator. With no package
  // folder to use, as for "" or "game.pvx", the field's text comes back unchanged.
  const std::vector<Case> cases = {
      {"/work/star/star.pex", "/pkg/game.pvx", "/work/star/star.pex"},
      {"star.pex", "/pkg/game.pvx", "/pkg/star.pex"},
      {"", "/pkg/game.pvx", "/pkg/"},
      {"~/star.pex", "/pkg/game.pvx", "/home/author/star.pex"},
      {"star.pex", "", "star.pex"},
      {"", "game.pvx", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooserStartPath(c.current, c.packagePath), c.expected) << c.current;
  }
}

TEST(AddFilesCommand, EachChosenFileIsRegisteredAndTheRefusalsComeInOneBox) {
  FakeUi ui;
  Session session;
  session.state.PackagePath = "/pkg/game.pvx";
  // The first answer holds two duplicates: names are compared without their folders and without
  // ASCII case, so /b/x.dat clashes with /a/x.dat and Y.DAT with y.dat. The empty second answer is
  // a cancelled chooser.
  ui.fileListAnswers = {{"/a/x.dat", "/b/x.dat", "/a/y.dat", "/c/Y.DAT"}, {}};
  AddFilesCommand(session);
  EXPECT_EQ(session.state.ListedNames.Rows(), (std::vector<std::string>{"/a/x.dat", "/a/y.dat"}));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"/b/x.dat\r\n" + kDuplicate + "\r\n/c/Y.DAT\r\n" +
                                                 kDuplicate});
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_EQ(ui.fileRequests[0].fileName, "/pkg/");

  AddFilesCommand(session);  // cancelled: nothing added, nothing told
  EXPECT_EQ(session.state.ListedNames.Rows().size(), 2u);
  EXPECT_EQ(ui.messages.size(), 1u);
}

// Files inside the package folder are stored relative to it, a folder is refused, and a refusal
// list longer than 20 paths is cut with a count of the rest.
TEST(AddPathsToList, StoresRelativeRefusesFoldersAndCutsALongRefusalList) {
  FakeUi ui;
  testing::TempDir tmp;
  Session session;
  session.state.PackagePath = tmp / "game.pvx";
  std::filesystem::create_directories(tmp / "data/more");
  std::vector<std::string> paths = {tmp / "data/stage1.dat", "/elsewhere/music.pmd",
                                    tmp / "data/more"};
  // All thirty share the name of the already added stage1.dat, so with the folder there are 31
  // refusals.
  for (int i = 0; i < 30; ++i) paths.push_back("/copies/" + std::to_string(i) + "/stage1.dat");

  AddPathsToList(session, paths);

  EXPECT_EQ(session.state.ListedNames.Rows(),
            (std::vector<std::string>{"data/stage1.dat", "/elsewhere/music.pmd"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  std::string expected = tmp / "data/more" + "\r\n（フォルダです）";
  // The folder's entry takes one of the 20 places, leaving 19 for duplicates; 31 - 20 gives the 11
  // in the last line.
  for (int i = 0; i < 19; ++i) {
    expected += "\r\n/copies/" + std::to_string(i) + "/stage1.dat\r\n" + kDuplicate;
  }
  expected += "\r\nほか 11 件";
  EXPECT_EQ(ui.messages[0].text, expected);
}

// Each call reports at most one field, so filling them one by one moves the report from version to
// pex to creator. The last two calls, made with every field filled, add nothing, and an empty
// callback is accepted.
TEST(ShowFirstMissingField, ShowsTheFirstEmptyFieldInTabOrderOrNothing) {
  PackageInfo info;
  info.Title = "Game";
  std::vector<RequiredField> shown;
  const ShowRequiredField show = [&shown](RequiredField field) { shown.push_back(field); };
  ShowFirstMissingField(info, show);
  info.Version = "1.00";
  ShowFirstMissingField(info, show);
  info.Pex = "game.pex";
  ShowFirstMissingField(info, show);
  info.CreatorName = "Maker";
  ShowFirstMissingField(info, show);
  ShowFirstMissingField(info, {});
  EXPECT_EQ(shown, (std::vector<RequiredField>{RequiredField::kVersion, RequiredField::kPex,
                                               RequiredField::kCreatorName}));
}

TEST(StartDialogTypedPaths, ATildeIsTheHomeFolderForTheButtonsToo) {
  const ScopedHome home("/home/author");
  FakeUi ui;
  // Only its address matters: it stands in for the owner window.
  int owner = 0;
  BrowsePackageFolder(&owner, "~/games");
  PickExistingFile("~/games/star.pvx");
  ASSERT_EQ(ui.folderRequests.size(), 1u);
  EXPECT_EQ(ui.folderRequests[0].initialDir, "/home/author/games");
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_EQ(ui.fileRequests[0].fileName, "/home/author/games/star.pvx");
}

}  // namespace
}  // namespace parvelox

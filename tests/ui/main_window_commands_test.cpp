/*
 * Runs the main window's commands with no window at all. A test makes a FakeUi, which stands
 * behind Ui() while it lives, fills a Session, queues the answers the boxes are to give and calls
 * a command. It then compares the session's rows, the files in a temporary folder and the recorded
 * messages. The FakeUi has to exist before rows are registered through Ui(), and answers are used
 * up in the order they were queued. SavedDescription carries the last saved state between a save
 * and the question asked on closing.
 */
#include "ui/main_window_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

using testing::FakeUi;
using testing::FixturePath;
using testing::ReadBytes;
using testing::TempDir;

const std::string kClearQuestion = "リストをクリアします\r\nよろしいですか？";
const std::string kDeleteQuestion = "選択されたファイルをリストから削除します\r\nよろしいですか？";
// Lacks the path: a test puts the refused path and CR LF in front, as in "/b/x.txt\r\n" plus this
// text.
const std::string kDuplicateNotice = "は同名のファイルが既に登録されているので除外しました";

// Registers through Ui(), so the caller's FakeUi must already exist. A refused row fails the
// calling test through EXPECT_TRUE but does not stop it, so the rows given here need distinct file
// names.
Session WithRows(const std::vector<std::string>& rows) {
  Session session;
  for (const std::string& row : rows) EXPECT_TRUE(RegisterListedFile(session.state, row, Ui()));
  return session;
}

// The minor number is not padded: 1 and 5 give "1.5", not "1.05". The call without arguments uses
// the program's own version, so this expectation changes with it.
TEST(VersionCaptionTest, ProductThenMajorDotMinorInPlainDecimal) {
  EXPECT_EQ(VersionCaption(), "Parvelox Ver 0.15");
  EXPECT_EQ(VersionCaption("Parvelox", 1, 5), "Parvelox Ver 1.5");
  EXPECT_EQ(VersionCaption("Parvelox", 10, 0), "Parvelox Ver 10.0");
}

// Runs the command twice on one session: the first queued answer cancels and must leave both rows,
// the second confirms. With OK and Cancel as the buttons, the second button as default means that
// a stray Enter cancels.
TEST(ClearListCommandTest, AsksWithCancelAsDefaultAndClearsOnlyOnOk) {
  FakeUi ui;
  Session session = WithRows({"/a/x.txt", "/a/y.txt"});
  ui.answers = {Answer::kCancel, Answer::kOk};

  ClearListCommand(session);
  EXPECT_EQ(session.state.ListedNames.Rows(), (std::vector<std::string>{"/a/x.txt", "/a/y.txt"}));

  ClearListCommand(session);
  EXPECT_TRUE(session.state.ListedNames.Rows().empty());
  // Checked apart from the rows, because a name left behind in the duplicate check would block
  // that file from being listed again.
  EXPECT_FALSE(session.state.ListedNames.Contains("x.txt"));

  ASSERT_EQ(ui.messages.size(), 2u);
  for (const FakeUi::Message& m : ui.messages) {
    EXPECT_EQ(m.text, kClearQuestion);
    EXPECT_EQ(m.icon, MessageIcon::kQuestion);
    EXPECT_EQ(m.buttons, MessageButtons::kOkCancel);
    EXPECT_EQ(m.defaultButton, DefaultButton::kSecond);
  }
  // Every name can be listed again.
  EXPECT_TRUE(RegisterListedFile(session.state, "/b/x.txt", ui));
}

// The name becomes part of the generated test's name, so it must be unique and hold letters,
// digits or underscores. The selection is a row counted from 0, or nullopt when no row is
// selected.
struct DeleteCase {
  const char* name;
  Answer answer;
  std::optional<std::size_t> selected;
  std::vector<std::string> rowsAfter;
};

class DeleteRowCommandTest : public ::testing::TestWithParam<DeleteCase> {};

// The question is expected once in each case, even with no selection or a row that does not exist.
// An OK must then change nothing.
TEST_P(DeleteRowCommandTest, AsksWithOkAsDefaultThenRemovesOnlyTheSelectedRow) {
  const DeleteCase& c = GetParam();
  FakeUi ui;
  Session session = WithRows({"/a/readme.txt", "/a/x.txt", "/a/y.txt"});
  ui.answers = {c.answer};

  DeleteRowCommand(session, c.selected);

  EXPECT_EQ(session.state.ListedNames.Rows(), c.rowsAfter);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kDeleteQuestion);
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kQuestion);
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOkCancel);
  EXPECT_EQ(ui.messages[0].defaultButton, DefaultButton::kFirst);
}

// The list starts with three rows, so 0 to 2 are valid and 3 is the first index past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteRowCommandTest,
    ::testing::Values(
        DeleteCase{"MiddleRowOnOk", Answer::kOk, 1, {"/a/readme.txt", "/a/y.txt"}},
        DeleteCase{"FirstRowOnOk", Answer::kOk, 0, {"/a/x.txt", "/a/y.txt"}},
        DeleteCase{"CancelKeepsAll", Answer::kCancel, 1, {"/a/readme.txt", "/a/x.txt", "/a/y.txt"}},
        DeleteCase{"NoSelectionKeepsAll",
                   Answer::kOk,
                   std::nullopt,
                   {"/a/readme.txt", "/a/x.txt", "/a/y.txt"}},
        DeleteCase{
            "RowPastTheEndKeepsAll", Answer::kOk, 3, {"/a/readme.txt", "/a/x.txt", "/a/y.txt"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& param) { return param.param.name; });

// The second path has the deleted row's name in other letter case, so a leftover entry would be
// caught even if names are matched without regard to case. No answer is queued, so the test relies
// on the fake confirming the question by itself.
TEST(DeleteRowCommandTest, FreesTheNameSoThatAFileOfTheSameNameCanBeListed) {
  FakeUi ui;
  Session session = WithRows({"/a/readme.txt"});
  DeleteRowCommand(session, 0);
  EXPECT_TRUE(RegisterListedFile(session.state, "/b/README.TXT", ui));
  EXPECT_EQ(session.state.ListedNames.Rows(), std::vector<std::string>{"/b/README.TXT"});
}

// The values below must match the fixture byte for byte, the order of the rows included; change
// one and the other has to follow. None of the listed files is created, so the save works from the
// path text alone.
TEST(SaveCommandTest, WritesThePackageFileThenConfirms) {
  FakeUi ui;
  TempDir tmp;
  Session session;
  session.state.PackagePath = tmp / "star.pvx";
  session.info.Title = "星の狩人";
  session.info.Version = "1.00";
  session.info.Bios = "1.20";
  session.info.Message = "宇宙を駆ける\r\n\r\nシューティング";
  session.info.Pex = "/work/star/star.pex";
  session.info.Readme = "/work/star/readme.txt";
  session.info.Icon = "/work/star/icon.pgx";
  for (const char* row :
       {"/work/star/data/stage1.dat", "/work/star/data/ソース表.txt", "/work/star/music.pmd"}) {
    ASSERT_TRUE(RegisterListedFile(session.state, row, ui));
  }

  SavedDescription saved;
  SaveCommand(session, saved);

  EXPECT_EQ(ReadBytes(session.state.PackagePath),
            ReadBytes(FixturePath("profile/package_file/full.pvx")));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "保存しました");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOk);
}

// A failed save tells its file once, however many keys the save held, and confirms nothing.
TEST(SaveCommandTest, ConfirmsOnlyASaveThatSucceeded) {
  TempDir tmp;
  struct Case {
    std::string path;
    std::vector<std::string> messages;
  };
  // The same save into a folder that exists and into one that does not. The failure text has a
  // lone CR after the path, not CR LF.
  const Case cases[] = {
      {tmp / "empty.pvx", {"保存しました"}},
      {tmp / "no-such-folder/empty.pvx",
       {tmp / "no-such-folder/empty.pvx" + "\rへの書き込みに失敗しました"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeUi ui;
    Session session = WithRows({"/a/1.dat", "/a/2.dat", "/a/3.dat"});
    session.state.PackagePath = c.path;
    SavedDescription saved;
    // The expected result comes from the expected message: true for the confirmation, false for
    // the failure.
    EXPECT_EQ(SaveCommand(session, saved),
              c.messages.size() == 1 && c.messages[0] == "保存しました");
    EXPECT_EQ(ui.Texts(), c.messages);
  }
}

// The first x.txt wins and the later one is refused, yet the file after it is still taken: a
// duplicate does not end the drop.
TEST(DropOnListTest, RefusesADuplicateNameWithOneWarningAndTakesTheRest) {
  FakeUi ui;
  Session session;
  AddPathsToList(session, {"/a/x.txt", "/b/x.txt", "/a/y.txt"});
  EXPECT_EQ(session.state.ListedNames.Rows(), (std::vector<std::string>{"/a/x.txt", "/a/y.txt"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "/b/x.txt\r\n" + kDuplicateNotice);
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
}

// Only what changed is saved on closing: creator fields go to the settings file alone.
TEST(MayCloseWindowTest, SavesTheChangedCreatorFieldsWithoutThePackageFile) {
  FakeUi ui;
  TempDir tmp;
  Session session;
  session.state.PackagePath = tmp / "game.pvx";
  session.state.SettingsPath = tmp / "parvelox.ini";
  SavedDescription saved;
  // Makes the present values count as saved, so the creator name set next is the one difference
  // that closing finds.
  saved.TakeAll(session);
  session.info.CreatorName = "流星堂";
  ui.answers = {Answer::kSave};

  EXPECT_TRUE(MayCloseWindow(session, saved));

  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(session.state.PackagePath));
  EXPECT_NE(ReadBytes(session.state.SettingsPath).find("[CREATOR]"), std::string::npos);
  // The save must also bring the snapshot up to date, or closing again would ask about a change
  // already stored.
  EXPECT_FALSE(saved.Changed(session));
}

// A path below the package file's folder becomes relative to it: with tmp/game.pvx,
// tmp/bin/game.pex gives "bin/game.pex". One from elsewhere stays whole. Later paths are ignored,
// an empty drop gives nothing without a message, and a folder gives nothing with one.
TEST(DroppedPathForFieldTest, TheFirstPathAsThePackageStoresItOrNothing) {
  FakeUi ui;
  TempDir tmp;
  AppState state;
  state.PackagePath = tmp / "game.pvx";
  std::filesystem::create_directories(tmp / "art");
  EXPECT_EQ(DroppedPathForField(state, {tmp / "bin/game.pex", "/a/2.pex"}), "bin/game.pex");
  EXPECT_EQ(DroppedPathForField(state, {"/elsewhere/game.pex"}), "/elsewhere/game.pex");
  EXPECT_EQ(DroppedPathForField(state, {}), std::nullopt);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(DroppedPathForField(state, {tmp / "art"}), std::nullopt);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{tmp / "art" + "\r\n（フォルダです）"});
}

TEST(DescriptionEditorTextTest, ConvertsLineBreaksAtTheWidgetsEdge) {
  struct Case {
    std::string message;  // as the description holds it
    std::string editor;   // as the text widget shows it
  };
  const Case cases[] = {
      {"one", "one"},
      {"one\r\ntwo", "one\ntwo"},
      {"one\r\n\r\ntwo\r\n", "one\n\ntwo\n"},
      {"", ""},
  };
  // Each pair is checked in both directions, so text made of CR LF breaks survives a trip through
  // the editor unchanged, a trailing break included.
  for (const Case& c : cases) {
    EXPECT_EQ(DescriptionForEditor(c.message), c.editor) << c.message;
    EXPECT_EQ(DescriptionFromEditor(c.editor), c.message) << c.editor;
  }
  // A lone CR is shown as a line break and comes back as CR LF; CR LF is never doubled.
  EXPECT_EQ(DescriptionForEditor("a\rb"), "a\nb");
  EXPECT_EQ(DescriptionFromEditor("a\r\nb"), "a\r\nb");
}

// Another command (a batch run) holds the package's lock: each of the window's commands that
// writes the package is refused with one message naming the package, and writes nothing.
TEST(PackageLockInTheWindow, CommandsThatWriteThePackageAreRefusedWhileAnotherHoldsIt) {
  // The commands are plain function pointers, so the lambdas capture nothing and make their own
  // SavedDescription.
  struct Case {
    const char* name;
    void (*run)(Session& session);
  };
  const Case cases[] = {
      {"保存",
       [](Session& session) {
         SavedDescription saved;
         SaveCommand(session, saved);
       }},
      {"qviファイル作成",
       [](Session& session) {
         SavedDescription saved;
         CreateInfoFileCommand(session, saved, [](bool) {});
       }},
      {"アプリ格納書庫作成",
       [](Session& session) {
         SavedDescription saved;
         CreateArchiveCommand(
             session, saved, [](bool) {}, [] {});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeUi ui;
    testing::TempDir dir;
    Session session;
    session.state.PackagePath = dir / "game.pvx";
    session.state.PackageDir = dir / "pkg";
    session.state.InfoPath = dir / "pkg/game.qvi";
    // The required fields are filled and the pex file exists, so that the lock is the one reason
    // left for a refusal.
    session.info.Title = "Game";
    session.info.Version = "1";
    session.info.Pex = dir / "Game.pex";
    session.info.CreatorName = "Maker";
    testing::WriteBytes(session.info.Pex, "pex");
    ui.fileAnswers.push_back(dir / "game.lzh");
    // The lock is taken on the package's folder, not on the package file, and must stay in scope
    // until the command has run.
    const platform::FolderLock other = platform::FolderLock::TryLock(dir.path());
    ASSERT_TRUE(other.Held());

    c.run(session);

    ASSERT_EQ(ui.Texts(), std::vector<std::string>{session.state.PackagePath +
                                                   "\r\nは別のコマンドが処理中です。終わってから"
                                                   "もう一度実行してください"});
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
    // Game.pex is the test's own file. A package file, pkg folder, archive or lock file left in
    // the folder would show up here as an extra name.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"Game.pex"});
  }
}

}  // namespace
}  // namespace parvelox

#include "packaging/archive_rules.h"
#include "ui/main_window_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "support/extractors.h"
#include "support/fake_ui.h"
#include "support/package_fixture.h"
#include "support/temp_dir.h"
#include "ui/ui_services.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::Extractor;
using testing::FakeUi;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kFilter = "アプリ格納書庫[*.LZH]|*.LZH";
const std::vector<bool> kDisabledThenEnabled = {false, true};
// What an earlier run left at the archive's path: it starts like an LHA archive, so it may go.
const std::string kOldArchive = std::string("\x1c\x00-lh5-", 7) + "old archive";

// A package with its required fields filled, in a folder of its own (whose name may hold a
// blank), and a record of what the command does to its button and the window.
struct Package : testing::Package {
  FakeUi ui;
  std::vector<bool> buttonStates;
  int repaints = 0;
  // These two are snapshots taken inside the repaint callback, which let a test check the order of
  // dialog, repaint and deletion after the command has returned.
  bool oldArchiveExistedAtRepaint = false;
  std::size_t dialogsBeforeRepaint = 0;

  explicit Package(const std::string& folder = "work")
      : testing::Package(folder, "game.pex", std::string(5000, 'p') + "code") {}

  void Run(const std::string& watchedArchive = "") {
    SavedDescription saved;
    CreateArchiveCommand(
        session, saved, [this](bool enabled) { buttonStates.push_back(enabled); },
        [this, watchedArchive] {
          ++repaints;
          dialogsBeforeRepaint = ui.fileRequests.size();
          oldArchiveExistedAtRepaint = !watchedArchive.empty() && fs::exists(watchedArchive);
        });
  }

  static std::string Success(const std::string& archive) {
    return archive + "\r\nアプリ格納書庫が作成されました";
  }
};

// The archive holds the package folder's files but those named in `notInPackage` (with the
// folders that then hold nothing).
void ExpectArchiveHoldsPackageFolder(const Package& p, const fs::path& archive,
                                     const std::vector<std::string>& notInPackage = {}) {
  testing::FileTree expected = testing::ReadTree(p.session.state.PackageDir);
  for (const std::string& path : notInPackage) expected.erase(path);
  ASSERT_TRUE(expected.count("game.qvi") == 1 && expected.count("game.pex") == 1);
  for (Extractor extractor : testing::kAllExtractors) {
    SCOPED_TRACE(testing::NameOf(extractor));
    const testing::Extraction extraction = testing::ExtractWith(
        extractor, archive, p.dir.path() / (std::string("out-") + testing::NameOf(extractor)));
    EXPECT_EQ(extraction.tree, expected) << extraction.extract.output;
  }
}

TEST(ArchiveCommand, CancelledSaveDialogLeavesEverythingUntouched) {
  Package p;
  const std::string archive = p.base + "/game.lzh";
  WriteBytes(archive, kOldArchive);
  fs::create_directories(p.session.state.PackageDir);
  WriteBytes(p.session.state.PackageDir + "/left.txt", "left from before");
  // Taken before the run, so that the later comparison shows files added, changed or removed in
  // the folder.
  const testing::FileTree folderBefore = testing::ReadTree(p.session.state.PackageDir);

  p.Run(archive);

  ASSERT_EQ(p.ui.fileRequests.size(), 1U);
  EXPECT_EQ(p.ui.fileRequests[0].filter, kFilter);
  EXPECT_EQ(p.ui.fileRequests[0].iomode, "SAVE");
  EXPECT_EQ(p.ui.fileRequests[0].fileName, archive) << "beside the package file, not in pkg";
  // The repaint follows the dialog even when it was cancelled.
  EXPECT_EQ(p.repaints, 1);
  EXPECT_TRUE(p.ui.messages.empty());
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  EXPECT_EQ(ReadBytes(archive), kOldArchive);
  EXPECT_EQ(testing::ReadTree(p.session.state.PackageDir), folderBefore);
  // The package file was never created here, so its absence shows that nothing is saved before a
  // path has been chosen.
  EXPECT_FALSE(fs::exists(p.session.state.PackagePath));
}

// With two dots in the name, my.game.pvx must become my.game.lzh and not my.lzh. No answer is
// scripted, so the run ends as a cancel once the proposal is logged.
TEST(ArchiveCommand, ProposedPathReplacesOnlyTheLastExtension) {
  Package p;
  p.session.state.PackagePath = p.base + "/my.game.pvx";
  p.Run();
  ASSERT_EQ(p.ui.fileRequests.size(), 1U);
  EXPECT_EQ(p.ui.fileRequests[0].fileName, p.base + "/my.game.lzh");
}

// Files that earlier runs left in the package folder stay there but are not packed: the
// archive holds the package alone, and the author is told which files were left out.
TEST(ArchiveCommand, ReplacesTheOldArchiveWithoutAQuestionAndTellsOfSuccess) {
  Package p;
  const std::string archive = p.base + "/game.lzh";
  WriteBytes(archive, kOldArchive);
  fs::create_directories(p.session.state.PackageDir + "/extra");
  WriteBytes(p.session.state.PackageDir + "/extra/left.txt", "left from before");
  WriteBytes(p.session.state.PackageDir + "/removed.dat", "removed from the list");
  p.ui.fileAnswers = {archive};

  p.Run(archive);

  EXPECT_EQ(p.dialogsBeforeRepaint, 1U) << "the window is repainted after the dialog";
  EXPECT_TRUE(p.oldArchiveExistedAtRepaint);
  ASSERT_EQ(p.ui.messages.size(), 2U) << "no question before the replacement";
  EXPECT_EQ(p.ui.messages[0].text, Package::Success(archive));
  EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(p.ui.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(p.ui.messages[1].text,
            "以下のファイルはパッケージにないので書庫に入れませんでした（パッケージフォルダには残"
            "してあります）\r\nextra/left.txt\r\nremoved.dat");
  EXPECT_EQ(p.ui.messages[1].icon, MessageIcon::kInformation);
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  EXPECT_EQ(ReadBytes(p.session.state.PackageDir + "/extra/left.txt"), "left from before");
  EXPECT_EQ(ReadBytes(p.session.state.PackageDir + "/removed.dat"), "removed from the list");
  ExpectArchiveHoldsPackageFolder(p, archive, {"extra/", "extra/left.txt", "removed.dat"});
}

TEST(ArchiveCommand, EmptyRequiredFieldIsToldBeforeThePathIsAskedAndKeepsTheOldArchive) {
  Package p;
  p.session.info.Title.clear();
  const std::string archive = p.base + "/game.lzh";
  WriteBytes(archive, kOldArchive);
  // Scripted although no dialog should appear: if the check came too late, the command would have
  // a usable path and the old archive would be at risk, which the next checks would show.
  p.ui.fileAnswers = {archive};

  p.Run(archive);

  EXPECT_TRUE(p.ui.fileRequests.empty()) << "no save dialog";
  EXPECT_EQ(ReadBytes(archive), kOldArchive);
  EXPECT_EQ(p.ui.Texts(), std::vector<std::string>{
                              "必須項目で入力されていない場所があります\r\nアプリケーション名(*)"});
  EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  EXPECT_FALSE(fs::exists(p.session.state.PackagePath));
  EXPECT_FALSE(fs::exists(p.session.state.PackageDir));
}

// A path that must not receive the archive is refused before anything is deleted or written.
TEST(ArchiveCommand, RefusesAPathThatMustNotBeReplacedAndTouchesNothing) {
  struct Case {
    const char* name;
    std::string answer;  // what the author typed, relative to the package's folder
    std::string reason;
  };
  const Case cases[] = {
      {"the package file", "game.pvx", "はパッケージファイルなので書庫にできません"},
      {"a link to the package file", "link.lzh", "はパッケージファイルなので書庫にできません"},
      {"a text file", "notes.txt", "は書庫ではないので置き換えません"},
      {"inside pkg", "pkg/game.lzh", "はパッケージフォルダの中にあるので書庫にできません"},
      {"inside pkg through a link", "linked-pkg/game.lzh",
       "はパッケージフォルダの中にあるので書庫にできません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package p;
    const std::string packageBytes = "[INSTALL]\r\nTITLE=Old\r\n";
    WriteBytes(p.session.state.PackagePath, packageBytes);
    WriteBytes(p.base + "/notes.txt", "notes");
    fs::create_directories(p.session.state.PackageDir);
    WriteBytes(p.session.state.PackageDir + "/game.lzh", kOldArchive);
    fs::create_symlink(p.session.state.PackagePath, p.base + "/link.lzh");
    fs::create_directory_symlink(p.session.state.PackageDir, p.base + "/linked-pkg");
    const testing::FileTree before = testing::ReadTree(p.base);
    const std::string answer = p.base + "/" + c.answer;
    p.ui.fileAnswers = {answer};

    p.Run();

    // Named where the archive would land: the links of its folder followed.
    const std::string landing =
        (fs::canonical(fs::path(answer).parent_path()) / fs::path(answer).filename()).string();
    EXPECT_EQ(p.ui.Texts(), std::vector<std::string>{landing + "\r\n" + c.reason});
    EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
    EXPECT_EQ(testing::ReadTree(p.base), before);
    EXPECT_EQ(ReadBytes(p.session.state.PackagePath), packageBytes);
  }
}

// A file of the package at the chosen path (a listed game.lzh, or the .pex) would be read by the
// gathering and then replaced: refused with its reason before anything is written, as the batch
// tool refuses it.
TEST(ArchiveCommand, AFileOfThePackageAtTheArchivePathIsRefusedAndTouchesNothing) {
  for (const bool pex : {false, true}) {
    SCOPED_TRACE(pex ? "the .pex" : "a listed file");
    Package p;
    const std::string listed = p.Source("game.lzh", kOldArchive);
    if (pex) {
      p.session.info.Pex = listed;
    } else {
      ASSERT_TRUE(p.session.state.ListedNames.Register(listed));
    }
    const testing::FileTree before = testing::ReadTree(p.base);
    p.ui.fileAnswers = {listed};

    p.Run();

    const std::string landing =
        (fs::canonical(fs::path(listed).parent_path()) / "game.lzh").string();
    EXPECT_EQ(p.ui.Texts(), std::vector<std::string>{landing + "\r\nはパッケージのファイル（" +
                                                     listed + "）なので書庫にできません"});
    EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
    EXPECT_EQ(testing::ReadTree(p.base), before);
  }
}

TEST(ArchiveCommand, ArchiverFailureIsToldWithItsNumber) {
  Package p;
  const std::string archive = p.base + "/no such folder/game.lzh";
  p.ui.fileAnswers = {archive};

  p.Run();

  ASSERT_EQ(p.ui.messages.size(), 1U);
  EXPECT_EQ(p.ui.messages[0].text,
            archive + "\r\nアプリ格納書庫の作成に失敗しました\r\nエラー番号は 5 です");
  EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(p.ui.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  EXPECT_FALSE(fs::exists(archive));
}

TEST(ArchiveCommand, PathsWithBlanksAreArchived) {
  // The blank is in the folder as well as in the archive's name, so the source, package and
  // archive paths all contain one.
  Package p("My Games");
  const std::string archive = p.base + "/my game.lzh";
  p.ui.fileAnswers = {archive};

  p.Run();

  ASSERT_EQ(p.ui.messages.size(), 1U);
  EXPECT_EQ(p.ui.messages[0].text, Package::Success(archive));
  ExpectArchiveHoldsPackageFolder(p, archive);
}

TEST(ArchiveCommand, FolderAtTheArchivesPathStopsTheCommand) {
  Package p;
  // A folder of the chosen name cannot be deleted as a file, whoever runs the test.
  const std::string archive = p.base + "/game.lzh";
  // The subfolder makes a recursive deletion visible: it must still be there after the command has
  // refused the path.
  fs::create_directories(archive + "/inside");
  p.ui.fileAnswers = {archive};

  p.Run();

  ASSERT_EQ(p.ui.messages.size(), 1U);
  EXPECT_EQ(p.ui.messages[0].text, archive + "\r\nはファイルではありません");
  EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(p.ui.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  EXPECT_TRUE(fs::is_directory(archive + "/inside"));
  EXPECT_FALSE(fs::exists(p.session.state.PackageDir)) << "the package folder is not touched";
}

}  // namespace
}  // namespace parvelox

// Faults from outside while the window's commands gather and pack the package folder: a folder
// that cannot be made or that vanishes, a full disk under the archive, names the archive cannot
// hold, and paths that are no file. Each case checks what the author is shown and that nothing is
// lost: the package file and any old archive are byte for byte what they were.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "lha/unlha.h"
#include "profile/package_file.h"
#include "support/archiver_runs.h"
#include "support/extractors.h"
#include "support/fake_ui.h"
#include "support/forked_child.h"
#include "support/package_fixture.h"
#include "support/profile_writes.h"
#include "support/temp_dir.h"
#include "ui/main_window_commands.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using namespace lha;  // the archiver's results
using testing::EachProfileWrite;
using testing::EntriesOf;
using testing::FakeUi;
using testing::RandomBytes;
using testing::ReadBytes;
using testing::RunUnlha;
using testing::WriteBytes;

const std::vector<bool> kDisabledThenEnabled = {false, true};

std::string ArchiveFailed(const std::string& archive, int result) {
  return archive + "\r\nアプリ格納書庫の作成に失敗しました\r\nエラー番号は " +
         std::to_string(result) + " です";
}

// A package in a folder of its own: required fields filled, a .pex and one listed file, and a
// package file saved by an earlier run.
struct Package : testing::Package {
  FakeUi ui;
  std::vector<bool> buttonStates;
  std::string savedPackageFile;

  explicit Package(const std::string& folder = "work")
      : testing::Package(folder, "game.pex", "pex code") {
    EXPECT_TRUE(session.state.ListedNames.Register(Source("stage.dat", std::string(900, 's'))));
    Put_pvx(session, ui);
    savedPackageFile = ReadBytes(session.state.PackagePath);
  }

  SetButtonEnabled Button() {
    return [this](bool enabled) { buttonStates.push_back(enabled); };
  }

  void RunInfoCommand() {
    SavedDescription saved;
    CreateInfoFileCommand(session, saved, Button());
  }

  void RunArchiveCommand(const std::string& archive) {
    ui.fileAnswers.push_back(archive);
    SavedDescription saved;
    CreateArchiveCommand(session, saved, Button(), [] {});
  }
};

// ---- a package folder that cannot be made

TEST(PackagingFaults, APackageFolderThatCannotBeMadeStopsBothCommandsWithOneMessage) {
  for (const bool archive : {false, true}) {
    SCOPED_TRACE(archive ? "archive command" : "information file command");
    Package p;
    WriteBytes(p.session.state.PackageDir, "a file where the folder belongs");
    const std::string oldArchive = p.base + "/game.lzh";
    WriteBytes(oldArchive, std::string("\x1c\x00-lh5-", 7) + "old archive");

    if (archive)
      p.RunArchiveCommand(oldArchive);
    else
      p.RunInfoCommand();

    std::vector<std::string> told{p.session.state.PackageDir + "\r\nを作成できませんでした"};
    // The old archive is never deleted first: it stays, and the author reads that it did.
    if (archive)
      told.push_back(oldArchive + "\r\n書庫は作成しませんでした。以前の書庫はそのまま残しました");
    EXPECT_EQ(p.ui.Texts(), told);
    EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
    EXPECT_EQ(ReadBytes(p.session.state.PackagePath), p.savedPackageFile);
    EXPECT_EQ(ReadBytes(p.session.state.PackageDir), "a file where the folder belongs");
    EXPECT_EQ(ReadBytes(oldArchive), std::string("\x1c\x00-lh5-", 7) + "old archive");
  }
}

// ---- a package folder that vanishes between two writes

// The information file goes to disk as one replacement; the folder vanishes right after it, before
// the files are copied.
TEST(PackagingFaults, APackageFolderThatVanishesBeforeTheCopiesIsToldAndNotMadeAgain) {
  Package p;
  bool vanished = false;
  {
    EachProfileWrite vanish([&](const std::string& file) {
      if (vanished || file != p.session.state.InfoPath) return;
      vanished = true;
      fs::remove_all(p.session.state.PackageDir);
    });
    p.RunInfoCommand();
  }

  ASSERT_TRUE(vanished);
  EXPECT_EQ(p.ui.Texts(), std::vector<std::string>{
                              "以下のファイルをパッケージフォルダに集められませんでした\r\n" +
                              p.session.info.Pex + "（書き込めません）\r\n" +
                              p.session.state.ListedNames.Rows()[0] + "（書き込めません）"});
  EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
  EXPECT_FALSE(fs::exists(p.session.state.PackageDir)) << "nothing makes a half folder again";
  EXPECT_EQ(ReadBytes(p.session.state.PackagePath), p.savedPackageFile);
}

// ---- a full disk under the archive

// No file can grow past 64 KiB in the child: the package file, the information file and the
// copies of four listed files of 60 KiB that cannot be compressed fit, their archive does not.
constexpr rlim_t kRoomForAllButTheArchive = 64 * 1024;

TEST(PackagingFaults, AFullDiskUnderTheArchiveIsToldAndLeavesNoArchive) {
  for (const bool oldArchive : {false, true}) {
    SCOPED_TRACE(oldArchive ? "an old archive at the path" : "no archive there yet");
    Package p;
    for (unsigned i = 0; i < 4; ++i) {
      const std::string source =
          p.Source("part" + std::to_string(i) + ".bin", RandomBytes(60 * 1024, i));
      ASSERT_TRUE(p.session.state.ListedNames.Register(source));
    }
    const std::string archive = p.base + "/game.lzh";
    const std::string oldBytes = std::string("\x1c\x00-lh5-", 7) + "old archive";
    if (oldArchive) WriteBytes(archive, oldBytes);

    const testing::ChildReport child = testing::RunInChildWith<FakeUi>(
        [&](FakeUi& ui) {
          ui.fileAnswers.push_back(archive);
          SavedDescription saved;
          CreateArchiveCommand(p.session, saved, nullptr, [] {});
        },
        kRoomForAllButTheArchive);

    ASSERT_TRUE(child.exitedNormally);
    std::string failed = ArchiveFailed(archive, kUnlhaCannotWrite);
    if (oldArchive) failed += "\r\n以前の書庫はそのまま残しました";
    EXPECT_EQ(child.messages, std::vector<std::string>{failed});
    EXPECT_EQ(fs::exists(archive), oldArchive);
    if (oldArchive) {
      EXPECT_EQ(ReadBytes(archive), oldBytes);
    }
    std::set<std::string> entries{"game.pvx", "pkg", "src"};
    if (oldArchive) entries.insert("game.lzh");
    EXPECT_EQ(EntriesOf(p.base), entries) << "no temporary archive is left";
  }
}

// ---- names in the package folder

// What the author sees for a name the archive cannot hold: the failure and its number.
TEST(PackagingFaults, TheArchiveCommandTellsOfANameShiftJisLacks) {
  Package p;
  const std::string source = p.Source("🎮.dat", "game data");
  ASSERT_TRUE(p.session.state.ListedNames.Register(source));
  const std::string archive = p.base + "/game.lzh";
  const std::string packageBefore = ReadBytes(p.session.state.PackagePath);

  p.RunArchiveCommand(archive);

  // Neither profile file takes the name as "?.dat": each refuses the save, naming the character.
  const std::string unwritable =
      "\r\nには Shift_JIS で書けない文字があるので、何も書き込みませんでした";
  EXPECT_EQ(p.ui.Texts(),
            (std::vector<std::string>{
                p.session.state.PackagePath + unwritable + "\r\n「" + source + "」の「🎮」",
                p.session.state.InfoPath + unwritable + "\r\n「🎮.dat」の「🎮」"}))
      << "after a failed write the command packs nothing";
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(fs::exists(p.session.state.PackageDir + "/🎮.dat")) << "the folder is gathered";
  EXPECT_EQ(ReadBytes(p.session.state.PackagePath), packageBefore);
  EXPECT_FALSE(fs::exists(p.session.state.InfoPath));
}

// A double quote in a folder name: the archiver's command line encloses paths with blanks in
// quotes, and DirOf takes a quote off the end of a path, as for Windows paths (which cannot hold
// one). Either the archive is made whole or the author is told what failed; nothing is written
// under a path the author did not choose.
TEST(PackagingFaults, AQuoteInThePackageFoldersPathIsPackedOrToldAndWritesNothingElse) {
  for (const char* folder : {"a\"b", "say \"hi\" now", "say \"hi\""}) {
    SCOPED_TRACE(folder);
    Package p(folder);
    // As start-up derives them.
    p.session.state.PackageDir = DirOf(p.session.state.PackagePath) + "/pkg";
    p.session.state.InfoPath = p.session.state.PackageDir + "/game.qvi";
    const std::string archive = p.base + "/game.lzh";

    p.RunArchiveCommand(archive);

    ASSERT_EQ(p.ui.messages.size(), 1u);
    std::set<std::string> expected = {"game.pvx", "src"};
    if (fs::exists(p.base + "/pkg")) expected.insert("pkg");
    if (fs::exists(archive)) expected.insert("game.lzh");
    EXPECT_EQ(EntriesOf(p.base), expected);
    EXPECT_EQ(EntriesOf(p.dir.path()), std::set<std::string>{folder});
    if (fs::exists(archive)) {
      EXPECT_EQ(p.ui.Texts()[0], archive + "\r\nアプリ格納書庫が作成されました");
      const testing::Extraction extraction =
          testing::ExtractWith(testing::Extractor::kLhasa, archive, p.dir.path() / "out");
      EXPECT_EQ(extraction.tree, testing::ReadTree(p.session.state.PackageDir));
    } else {
      EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation) << p.ui.Texts()[0];
    }
  }
}

// ---- an archive path that is no file

// The chosen path holds a pipe or a device (made in the test's own folder: a fault here must
// never delete or replace the machine's /dev/null): it is neither deleted nor replaced.
TEST(PackagingFaults, AnArchivePathThatIsNoFileIsNeitherDeletedNorReplaced) {
  Package p;
  std::vector<std::pair<std::string, fs::file_type>> targets;
  const std::string fifo = p.base + "/pipe.lzh";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  targets.emplace_back(fifo, fs::file_type::fifo);
  const std::string null = p.base + "/null.lzh";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.emplace_back(null, fs::file_type::character);
  fs::create_directories(p.base + "/folder.lzh");
  targets.emplace_back(p.base + "/folder.lzh", fs::file_type::directory);
  fs::create_directories(p.session.state.PackageDir);
  WriteBytes(p.session.state.PackageDir + "/game.pex", "pex code");

  for (const auto& [path, type] : targets) {
    SCOPED_TRACE(path);
    p.ui.messages.clear();
    p.RunArchiveCommand(path);
    // Refused before the deletion is tried.
    EXPECT_EQ(p.ui.Texts(), std::vector<std::string>{path + "\r\nはファイルではありません"});
    EXPECT_EQ(fs::symlink_status(path).type(), type);

    EXPECT_NE(RunUnlha(path, p.session.state.PackageDir), kUnlhaOk)
        << "the archiver itself will not rename onto it either";
    EXPECT_EQ(fs::symlink_status(path).type(), type);
  }
}

// Gathering never reads from a pipe or a device: a listed "file" that is one is reported.
TEST(PackagingFaults, AListedPathThatIsNoFileIsReportedAndNotRead) {
  Package p;
  const std::string fifo = p.base + "/src/pipe.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_TRUE(p.session.state.ListedNames.Register(fifo));
  ASSERT_TRUE(p.session.state.ListedNames.Register("/dev/zero"));

  p.RunInfoCommand();

  EXPECT_EQ(p.ui.Texts(),
            std::vector<std::string>{
                "以下のファイルをパッケージフォルダに集められませんでした\r\n" + fifo +
                "（通常のファイルではありません）\r\n/dev/zero（通常のファイル"
                "ではありません）"});
  EXPECT_FALSE(fs::exists(p.session.state.PackageDir + "/pipe.dat"));
  EXPECT_FALSE(fs::exists(p.session.state.PackageDir + "/zero"));
}

}  // namespace
}  // namespace parvelox

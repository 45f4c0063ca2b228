// Faults from outside while the package folder is gathered and packed: a folder that cannot be
// made or that vanishes, a full disk under the archive, an archiver killed half-way, names the
// archive cannot hold, and paths that are no file. Each case checks what the author is shown and
// that nothing is lost: the package file and any old archive are byte for byte what they were.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/session.h"
#include "packaging/archive_rules.h"
#include "packaging/lha/unlha.h"
#include "packaging/package_folder.h"
#include "platform/shift_jis.h"
#include "profile/package_file.h"
#include "profile/profile_access.h"
#include "support/extractors.h"
#include "support/fake_ui.h"
#include "support/forked_child.h"
#include "support/temp_dir.h"
#include "ui/main_window_commands.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using namespace lha;  // the archiver under test
using testing::FakeUi;
using testing::FileTree;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteBytes;

WindowHandle const kMainWindow = reinterpret_cast<WindowHandle>(0x51);
const std::vector<bool> kDisabledThenEnabled = {false, true};

std::string ArchiveFailed(const std::string& archive, int result) {
  return archive + "\r\nアプリ格納書庫の作成に失敗しました\r\nエラー番号は " +
         std::to_string(result) + " です";
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A package in a folder of its own: required fields filled, a .pex and one listed file, and a
// package file saved by an earlier run.
struct Package {
  TempDir dir;
  std::string base;
  Session session;
  FakeUi ui;
  std::vector<bool> buttonStates;

  explicit Package(const std::string& folder = "work") : base(dir / folder) {
    fs::create_directories(base + "/src");
    session.state.PackagePath = base + "/game.pvx";
    session.state.PackageDir = base + "/pkg";
    session.state.InfoPath = session.state.PackageDir + "/game.qvi";
    session.info.Title = "Game";
    session.info.Version = "1.00";
    session.info.CreatorName = "Maker";
    session.info.Pex = Source("game.pex", "pex code");
    EXPECT_TRUE(session.state.ListedNames.Register(Source("stage.dat", std::string(900, 's'))));
    Put_pvx(session, ui);
    savedPackageFile = ReadBytes(session.state.PackagePath);
  }

  std::string Source(const std::string& name, const std::string& bytes) const {
    const std::string path = base + "/src/" + name;
    WriteBytes(path, bytes);
    return path;
  }

  SetButtonEnabled Button() {
    return [this](bool enabled) { buttonStates.push_back(enabled); };
  }

  void RunInfoCommand() {
    SavedDescription saved;
    CreateInfoFileCommand(session, saved, kMainWindow, Button());
  }

  void RunArchiveCommand(const std::string& archive) {
    ui.fileAnswers.push_back(archive);
    SavedDescription saved;
    CreateArchiveCommand(session, saved, kMainWindow, Button(), [] {});
  }

  std::string savedPackageFile;
};

std::set<std::string> EntriesOf(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

int RunUnlha(const std::string& archive, const std::string& folder) {
  const std::string commandLine = BuildArchiverCommandLine(archive, folder);
  char output[1024] = {};
  return Unlha(nullptr, commandLine.c_str(), output, sizeof output);
}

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

    EXPECT_EQ(p.ui.Texts(),
              std::vector<std::string>{p.session.state.PackageDir + "\r\nを作成できませんでした"});
    EXPECT_EQ(p.ui.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(p.buttonStates, kDisabledThenEnabled);
    EXPECT_EQ(ReadBytes(p.session.state.PackagePath), p.savedPackageFile);
    EXPECT_EQ(ReadBytes(p.session.state.PackageDir), "a file where the folder belongs");
    // The old archive goes before the folder is gathered, as the command always does.
    EXPECT_EQ(fs::exists(oldArchive), !archive);
  }
}

// ---- a package folder that vanishes between two writes

std::function<void(const std::string&)> betweenWrites;
void CallBetweenWrites(const std::string& file) {
  if (betweenWrites) betweenWrites(file);
}

// The information file goes to disk as one replacement; the folder vanishes right after it, before
// the files are copied.
TEST(PackagingFaults, APackageFolderThatVanishesBeforeTheCopiesIsToldAndNotMadeAgain) {
  Package p;
  bool vanished = false;
  betweenWrites = [&](const std::string& file) {
    if (vanished || file != p.session.state.InfoPath) return;
    vanished = true;
    fs::remove_all(p.session.state.PackageDir);
  };
  SetProfileWriteObserver(CallBetweenWrites);
  p.RunInfoCommand();
  SetProfileWriteObserver(nullptr);
  betweenWrites = nullptr;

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
// small copies fit, the archive of a folder holding 200 KiB that cannot be compressed does not.
constexpr rlim_t kRoomForAllButTheArchive = 64 * 1024;

TEST(PackagingFaults, AFullDiskUnderTheArchiveIsToldAndLeavesNoArchive) {
  Package p;
  fs::create_directories(p.session.state.PackageDir);
  WriteBytes(p.session.state.PackageDir + "/left from an earlier run.bin",
             RandomBytes(200 * 1024, 4));
  const std::string archive = p.base + "/game.lzh";

  const testing::ChildReport child = RunInChild(
      [&](FakeUi& ui) {
        ui.fileAnswers.push_back(archive);
        SavedDescription saved;
        CreateArchiveCommand(p.session, saved, kMainWindow, nullptr, [] {});
      },
      kRoomForAllButTheArchive);

  ASSERT_TRUE(child.exitedNormally);
  EXPECT_EQ(child.messages, std::vector<std::string>{ArchiveFailed(archive, kUnlhaCannotWrite)});
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(EntriesOf(p.base), (std::set<std::string>{"game.pvx", "pkg", "src"}))
      << "no temporary archive is left";
}

TEST(PackagingFaults, AFullDiskKeepsTheOldArchiveWhenTheArchiverIsCalledDirectly) {
  TempDir dir;
  fs::create_directories(dir / "pkg");
  WriteBytes(dir / "pkg/noise.bin", RandomBytes(200 * 1024, 5));
  const std::string archive = dir / "game.lzh";
  WriteBytes(archive, "the old archive");

  const testing::ChildReport child =
      RunInChild([&](FakeUi& ui) { ui.Inform(std::to_string(RunUnlha(archive, dir / "pkg"))); },
                 kRoomForAllButTheArchive);

  ASSERT_TRUE(child.exitedNormally);
  EXPECT_EQ(child.messages, std::vector<std::string>{std::to_string(kUnlhaCannotWrite)});
  EXPECT_EQ(ReadBytes(archive), "the old archive");
  EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"game.lzh", "pkg"}));
}

// ---- the archiver killed at random points

TEST(PackagingFaults, AnArchiverKilledAnywhereLeavesTheOldArchiveOrTheWholeNewOne) {
  TempDir dir;
  fs::create_directories(dir / "pkg/data");
  WriteBytes(dir / "pkg/game.pex", RandomBytes(150 * 1024, 6));
  WriteBytes(dir / "pkg/data/stage.dat", std::string(300 * 1024, 'x') + RandomBytes(999, 7));
  const std::string archive = dir / "game.lzh";
  ASSERT_EQ(RunUnlha(archive, dir / "pkg"), kUnlhaOk);
  const std::string whole = ReadBytes(archive);
  const std::string old = "an archive of an earlier run";

  std::mt19937 random(9);
  std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
  const auto start = std::chrono::steady_clock::now();
  int kills = 0;
  for (; kills < 100; ++kills) {
    WriteBytes(archive, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RunUnlha(archive, dir / "pkg");
      _exit(0);
    }
    usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = ReadBytes(archive);
    ASSERT_TRUE(now == old || now == whole) << "after kill " << kills << " the archive is cut";
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(6)) break;
  }
  EXPECT_GE(kills, 20);
  ASSERT_EQ(RunUnlha(archive, dir / "pkg"), kUnlhaOk);
  const testing::ProcessResult test = testing::RunProcess({"lhasa", "t", archive});
  EXPECT_EQ(test.exitCode, 0) << test.output;
}

// ---- names in the package folder

struct NameCase {
  const char* name;
  std::vector<std::string> files;    // relative paths under the package folder
  std::vector<std::string> folders;  // empty folders
  int result;
};

std::vector<NameCase> NameCases() {
  return {
      {"Greek is Shift_JIS", {"Ω.dat", "αβγ/ω.txt"}, {}, kUnlhaOk},
      {"dots and blanks",
       {"..hidden", "a..b.txt", " lead.txt", "trail .txt", "x.y.z"},
       {},
       kUnlhaOk},
      {"brackets and apostrophes", {"[INSTALL].ini", "a'b.dat"}, {}, kUnlhaOk},
      // Every name Windows cannot hold is in tests/packaging/windows_names_test.cpp.
      {"a double quote", {"ok.txt", "say \"hi\".txt"}, {}, kUnlhaBadWindowsName},
      {"an accented letter", {"café.txt"}, {}, kUnlhaNameNotShiftJis},
      {"an emoji", {"ok.txt", "😀.dat"}, {}, kUnlhaNameNotShiftJis},
      {"Korean", {"한.txt"}, {}, kUnlhaNameNotShiftJis},
      {"two names of one Shift_JIS code", {"～.txt", "〜.txt"}, {}, kUnlhaNameNotShiftJis},
      {"a file and a folder of one Shift_JIS code", {"∥～"}, {"∥〜"}, kUnlhaNameNotShiftJis},
      {"a file and a folder with a file of one code", {"－/x.dat", "−"}, {}, kUnlhaNameNotShiftJis},
  };
}

TEST(PackagingFaults, NamesTheArchiveCannotHoldAreRefusedAndTheRestArePackedExactly) {
  for (const NameCase& c : NameCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / "pkg";
    fs::create_directories(folder);
    for (const std::string& file : c.files) {
      fs::create_directories((folder / file).parent_path());
      WriteBytes(folder / file, "bytes of " + file);
    }
    for (const std::string& empty : c.folders) fs::create_directories(folder / empty);
    const std::string archive = dir / "game.lzh";

    EXPECT_EQ(RunUnlha(archive, folder), c.result);

    if (c.result != kUnlhaOk) {
      EXPECT_FALSE(fs::exists(archive));
      EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"pkg"});
      continue;
    }
    const testing::Extraction extraction =
        testing::ExtractWith(testing::Extractor::kLhasa, archive, dir.path() / "out");
    EXPECT_EQ(extraction.tree, testing::NamesAsCp932(testing::ReadTree(folder)))
        << extraction.extract.output;
  }
}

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

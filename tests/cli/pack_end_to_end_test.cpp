// parvelox-pack run as a script would run it, on a package in a temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lha/unlha.h"
#include "pack_fixture.h"
#include "platform/shift_jis.h"

namespace parvelox::testing {

using platform::Cp932ToUtf8;

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(fs::path(path)); }

// A message's further lines stand under the text of its first line, past "エラー: " or "警告: ".
constexpr const char* kErrorMore = "\n        ";
constexpr const char* kWarningMore = "\n      ";

// The opening lines of a successful run's output. The file count includes the information file, so
// the fixture's five source files give 6.
std::string SummaryStart(const PackageFixture& fixture, int files) {
  return "情報ファイル: " + fixture.InfoFile() + "\n" +
         "パッケージフォルダ: " + fixture.PackageDir() + "\n" +
         "ファイル数: " + std::to_string(files) + "\n";
}

// The size before compression, which the command reports beside the archive's own size.
std::uintmax_t TotalBytes(const FileTree& tree) {
  std::uintmax_t total = 0;
  for (const auto& [name, bytes] : tree) total += bytes.size();
  return total;
}

// Unpacks the archive with two independent programs and compares names and bytes with `expected`.
// Each gets its own folder under `scratch`, so files from one cannot hide what the other failed to
// extract.
void ExpectExtractorsGive(const std::string& archive, const FileTree& expected,
                          const fs::path& scratch) {
  const ProgramResult lhasa = ExtractWithLhasa(archive, scratch / "lhasa");
  EXPECT_EQ(lhasa.status, 0) << lhasa.out << lhasa.err;
  EXPECT_EQ(ReadFileTree(scratch / "lhasa"), expected) << "lhasa";
  const ProgramResult sevenZip = ExtractWith7Zip(archive, scratch / "7z");
  EXPECT_EQ(sevenZip.status, 0) << sevenZip.out << sevenZip.err;
  EXPECT_EQ(ReadFileTree(scratch / "7z"), expected) << "7-Zip";
}

TEST(PackEndToEnd, MakesTheWindowsInformationFileAndAnArchiveOfThePackageFolder) {
  PackageFixture fixture;
  // Both reference files are fetched before the run, so what the command writes is compared with
  // bytes it had no part in.
  const std::string windowInfoFile = fixture.WindowInfoFile();
  const std::string windowPackageFile = ReadBytes(fixture.Root() / "window" / "game.pvx");

  const ProgramResult run = fixture.Pack({"game.pvx"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(fixture.InfoFile()), windowInfoFile);
  // The command saves the package file on the way, as the window's does.
  EXPECT_EQ(ReadBytes(fixture.PackageFile()), windowPackageFile);

  const FileTree folder = ReadFileTree(fixture.PackageDir());
  // The package folder is flat: data/STAGE1.DAT arrives without its folder but with its letter
  // case. The empty stage2.dat must be there too, as a file of no bytes.
  const FileTree expected{
      {"game.qvi", windowInfoFile},
      {"Game.PEX", ReadBytes(fixture.Source("Game.PEX"))},
      {"ReadMe.TXT", ReadBytes(fixture.Source("ReadMe.TXT"))},
      {"icon.pid", ReadBytes(fixture.Source("icon.pid"))},
      {"STAGE1.DAT", ReadBytes(fixture.Source("data/STAGE1.DAT"))},
      {"stage2.dat", ""},
  };
  EXPECT_EQ(folder, expected);
  ExpectExtractorsGive(fixture.Archive(), folder, fixture.Root() / "extracted");

  const std::string size = std::to_string(fs::file_size(fixture.Archive()));
  const std::string archiveLines = "書庫: " + fixture.Archive() + "\n" + "書庫の大きさ: " + size +
                                   " バイト (元の " + std::to_string(TotalBytes(folder)) +
                                   " バイトの ";
  // Everything up to the last "バイトの " is compared exactly. The percentage after it is not worked
  // out again here; only the way the line ends is checked.
  EXPECT_EQ(run.out.substr(0, run.out.rfind("バイトの ") + std::string("バイトの ").size()),
            SummaryStart(fixture, 6) + archiveLines);
  EXPECT_TRUE(run.out.ends_with("%)\n")) << run.out;
}

TEST(PackEndToEnd, CreatorOptionsTakeThePlaceOfTheSettingsFile) {
  PackageFixture fixture;
  const std::string settingsFile = (fixture.Config() / "parvelox" / "parvelox.ini").string();
  const std::string settingsBefore = ReadBytes(settingsFile);

  // The empty --url counts as given: the result must equal that of settings without a URL line,
  // not fall back to the URL in the settings file.
  const ProgramResult run = fixture.Pack(
      {"--no-archive", "--name", "流星堂", "--url", "", "--email", "team@example.org", "game.pvx"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The options hold for this run only and must not be saved as new settings.
  EXPECT_EQ(ReadBytes(settingsFile), settingsBefore);

  // The window gives the same file when the settings hold these values.
  fixture.WriteSettings("NAME=流星堂\nEMAIL=team@example.org");
  // The settings are rewritten only now, after the run, so the command cannot have taken the
  // values from there.
  EXPECT_EQ(ReadBytes(fixture.InfoFile()), fixture.WindowInfoFile());
}

// Written as "?", the name would be another name: the information file is not written, the run
// fails, and no archive is made.
TEST(PackEndToEnd, ANameShiftJisLacksFailsTheRunWithNothingWrittenAsQuestionMarks) {
  PackageFixture fixture;
  const std::string packageBefore = ReadBytes(fixture.PackageFile());

  const ProgramResult run = fixture.Pack({"--name", "José", "game.pvx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "エラー: " + fixture.InfoFile() + kErrorMore +
                         "には Shift_JIS で書けない文字があるので、何も書き込みませんでした" +
                         kErrorMore + "「José」の「é」\n");
  EXPECT_FALSE(Exists(fixture.InfoFile()));
  EXPECT_EQ(ReadBytes(fixture.PackageFile()), packageBefore);
  EXPECT_FALSE(Exists(fixture.Archive()));
}

TEST(PackEndToEnd, NoArchiveStopsAfterThePackageFolder) {
  PackageFixture fixture;
  const ProgramResult run = fixture.Pack({"--no-archive", "game.pvx"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Comparing the whole output shows that no archive line follows the summary.
  EXPECT_EQ(run.out, SummaryStart(fixture, 6));
  EXPECT_EQ(ReadFileTree(fixture.PackageDir()).size(), 6u);
  EXPECT_FALSE(Exists(fixture.Archive()));
}

TEST(PackEndToEnd, ReplacesTheArchiveOfAnEarlierRun) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"game.pvx"}).status, 0);
  // The second run has to renew both the copy in the package folder and the archive. If either
  // kept the first version, the old text would turn up in one of the checks below.
  WriteBytes(fixture.Source("ReadMe.TXT"), "version two\r\n");

  const ProgramResult again = fixture.Pack({"game.pvx"});
  ASSERT_EQ(again.status, 0) << again.err;
  const FileTree folder = ReadFileTree(fixture.PackageDir());
  EXPECT_EQ(folder.at("ReadMe.TXT"), "version two\r\n");
  ExpectExtractorsGive(fixture.Archive(), folder, fixture.Root() / "extracted");
}

TEST(PackEndToEnd, ArchiveNamedOnTheCommandLineMayHoldBlanks) {
  PackageFixture fixture;
  fs::create_directories(fixture.Root() / "out dir");
  const std::string archive = (fixture.Root() / "out dir" / "my game.lzh").string();

  // The path goes in with ".." and blanks, and the report must show it resolved, as the full path
  // built above.
  const ProgramResult run = fixture.Pack({"--archive", "../out dir/my game.lzh", "game.pvx"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("書庫: " + archive + "\n"), std::string::npos) << run.out;
  // A named archive takes the place of the default one; it is not made in addition.
  EXPECT_FALSE(Exists(fixture.Archive()));
  ExpectExtractorsGive(archive, ReadFileTree(fixture.PackageDir()), fixture.Root() / "extracted");
}

TEST(PackEndToEnd, PackageFileNamedInCapitalsIsAPackageFile) {
  PackageFixture fixture;
  // Only the extension is exchanged for the new files: "Demo.PVX" leads to Demo.qvi and Demo.lzh,
  // with the capital D kept.
  fs::rename(fixture.PackageFile(), fixture.Work() / "Demo.PVX");
  const ProgramResult run = fixture.Pack({"Demo.PVX"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Exists((fixture.Work() / "pkg" / "Demo.qvi").string()));
  EXPECT_TRUE(Exists((fixture.Work() / "Demo.lzh").string()));
}

// A save would leave out every row the list refused: the run names the first twenty with their
// keys and counts the rest, and writes nothing (the table of hostile packages has the reasons).
TEST(PackEndToEnd, ManyRefusedRowsAreNamedUpToTwentyAndCounted) {
  PackageFixture fixture;
  std::vector<std::string> rows{fixture.Source("data/STAGE1.DAT")};
  for (int i = 0; i < 500; ++i) rows.push_back("/elsewhere/" + std::to_string(i) + "/Stage1.dat");
  fixture.WritePackageFile(rows);
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult run = fixture.Pack({"game.pvx"});
  EXPECT_EQ(run.status, 1);
  std::string expected = "エラー: " + fixture.PackageFile() + kErrorMore +
                         "の次の値をそのままには読み込めないので、何も書き込まずに終了します";
  for (std::size_t i = 1; i <= 20; ++i)
    expected += kErrorMore + ("[FILES] " + std::to_string(i + 2) + " " + rows[i]) +
                "（同名のファイルが既に登録されています）";
  EXPECT_EQ(run.err, expected + kErrorMore + "ほか 480 件\n");
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);
}

// A save would write back what the load read: a cut path, or "?" for bytes that are no
// character. The run stops before anything is written, the dry run too, and names each key.
TEST(PackEndToEnd, APackageFileItCannotKeepWholeIsRefusedAndStaysByteForByte) {
  const std::string longRow = "/" + std::string(300, 'x') + "/Stage1.dat";
  const struct {
    const char* what;
    std::string find;
    std::string replacement;
    std::string lines;
  } cases[] = {
      {"a row longer than a read gives",
       "\r\n3=", "\r\n4=" + longRow + "\r\n3=", "[FILES] 4 (255 バイトを超える部分が切れています)"},
      {"a row of bytes that are no character",
       "\r\n3=", "\r\n4=/a/\x81\x20\r\n3=", "[FILES] 4 (文字にならないバイトがあります)"},
      {"a title", "TITLE=", "TITLE=\x85\x40", "[INSTALL] TITLE (文字にならないバイトがあります)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool dryRun : {false, true}) {
      PackageFixture fixture;
      std::string bytes = ReadBytes(fixture.PackageFile());
      bytes.replace(bytes.find(c.find), c.find.size(), c.replacement);
      if (c.find == "\r\n3=") bytes.replace(bytes.find("N=3"), 3, "N=4");
      WriteBytes(fixture.PackageFile(), bytes);

      const ProgramResult run =
          fixture.Pack(dryRun ? std::vector<std::string>{"--dry-run", "game.pvx"}
                              : std::vector<std::string>{"game.pvx"});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "エラー: " + fixture.PackageFile() + kErrorMore +
                             "の次の値をそのままには読み込めないので、何も書き込まずに終了します" +
                             kErrorMore + c.lines + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(ReadBytes(fixture.PackageFile()), bytes);
      EXPECT_FALSE(Exists(fixture.PackageDir()));
      EXPECT_FALSE(Exists(fixture.Archive()));
    }
  }
}

// A failed command keeps the archive of an earlier run byte for byte, and says so: status 1
// tells the script that this run made none.
TEST(PackEndToEnd, MissingFilesGiveStatusOneAndTheirList) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"game.pvx"}).status, 0);
  const std::string oldArchive = ReadBytes(fixture.Archive());
  fs::remove(fixture.Source("Game.PEX"));
  fs::remove(fixture.Source("data/STAGE1.DAT"));

  const ProgramResult run = fixture.Pack({"game.pvx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "エラー: 以下のファイルをパッケージフォルダに集められませんでした" +
                         (kErrorMore + fixture.Source("Game.PEX")) + "（見つかりません）" +
                         kErrorMore + fixture.Source("data/STAGE1.DAT") + "（見つかりません）\n" +
                         fixture.Archive() +
                         "\n書庫は作成しませんでした。以前の書庫はそのまま残しました\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadBytes(fixture.Archive()), oldArchive);
}

TEST(PackEndToEnd, RequiredFieldMissingChangesNothing) {
  PackageFixture fixture;
  fixture.WriteSettings("URL=https://example.org/");
  const std::string packageBefore = ReadBytes(fixture.PackageFile());

  const ProgramResult run = fixture.Pack({"game.pvx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("エラー: 必須項目で入力されていない場所があります") + kErrorMore +
                         "製作者(*)\n");
  EXPECT_FALSE(Exists(fixture.PackageDir()));
  EXPECT_EQ(ReadBytes(fixture.PackageFile()), packageBefore);
  EXPECT_FALSE(Exists(fixture.Archive()));
}

// As on a full disk: every write fails, also for root. The package file stays whole, and no
// archive is made of a folder whose information file is incomplete.
TEST(PackEndToEnd, WriteFailureGivesStatusOne) {
  PackageFixture fixture;
  const std::string packageBefore = ReadBytes(fixture.PackageFile());
  ProgramOptions fullDisk;
  fullDisk.fileSizeLimit = 0;

  const ProgramResult run = fixture.Pack({"game.pvx"}, fullDisk);
  EXPECT_EQ(run.status, 1);
  const std::string failure =
      "エラー: " + fixture.InfoFile() + kErrorMore + "への書き込みに失敗しました\n";
  EXPECT_TRUE(run.err.starts_with(failure)) << run.err;
  EXPECT_EQ(run.err.find(failure, failure.size()), std::string::npos) << "told once: " << run.err;
  EXPECT_EQ(ReadBytes(fixture.PackageFile()), packageBefore);
  EXPECT_FALSE(Exists(fixture.Archive()));
}

// The bundled example names its files relative to its own folder: it packs from anywhere, and its
// package file keeps the relative paths.
TEST(PackEndToEnd, RelativePathsAreTakenFromThePackageFilesFolder) {
  PackageFixture fixture;
  const fs::path example = fixture.Root() / "star-hunter";
  fs::copy(FixturePath("../../examples/star-hunter"), example, fs::copy_options::recursive);
  // If the example brings a package folder along, it must go, or files in it could pass for ones
  // gathered by this run.
  fs::remove_all(example / "pkg");
  const std::string package = (example / "star-hunter.pvx").string();
  const std::string packageBefore = ReadBytes(package);
  ProgramOptions elsewhere;
  // The run starts in a folder that holds none of the files, so a path taken from the current
  // folder would not be found.
  elsewhere.workDir = fixture.Tmp();

  const ProgramResult run =
      fixture.Pack({"--name", "Star Team", "--no-archive", package}, elsewhere);

  EXPECT_EQ(run.status, 0) << run.err;
  const FileTree gathered = ReadFileTree(example / "pkg");
  for (const char* name : {"star-hunter.pex", "readme.txt", "star-hunter.bmp", "stage1.dat",
                           "stage2.dat", "star-hunter.qvi"}) {
    EXPECT_EQ(gathered.count(name), 1u) << name;
  }
  // The row names a file in data/, and its copy lies directly in the package folder.
  EXPECT_EQ(gathered.at("stage2.dat"), ReadBytes(example / "data/stage2.dat"));
  // The paths made absolute for reading must not find their way into the saved package file.
  EXPECT_EQ(ReadBytes(package), packageBefore);
}

TEST(PackEndToEnd, ArchiverFailureGivesStatusOneAndTheErrorNumber) {
  PackageFixture fixture;
  const std::string archive = (fixture.Root() / "no such folder" / "game.lzh").string();

  const ProgramResult run = fixture.Pack({"--archive", archive, "game.pvx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("エラー: " + archive + kErrorMore +
                                  "アプリ格納書庫の作成に失敗しました" + kErrorMore +
                                  "エラー番号は "))
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Exists(fixture.InfoFile()));
  EXPECT_FALSE(Exists(archive));
}

// A script that reads what the tool prints must not take a run whose output was lost for one
// that succeeded.
TEST(PackEndToEnd, OutputThatCannotBeWrittenFailsTheRun) {
  const struct {
    std::string arguments;
    std::string redirection;
    std::string err;
  } cases[] = {
      {"--dry-run game.pvx", ">/dev/full", "エラー: 標準出力に書き込めませんでした\n"},
      {"game.pvx", ">/dev/full", "エラー: 標準出力に書き込めませんでした\n"},
      {"--version", ">/dev/full", "エラー: 標準出力に書き込めませんでした\n"},
      {"--dry-run game.pvx", ">/dev/full 2>/dev/full", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.redirection);
    PackageFixture fixture;
    ProgramOptions options;
    options.workDir = fixture.Work();
    options.env = {{"XDG_CONFIG_HOME", fixture.Config().string()},
                   {"TMPDIR", fixture.Tmp().string()},
                   {"LC_ALL", "C.UTF-8"}};
    const ProgramResult run = RunProgram(
        {"sh", "-c", "exec \"$0\" " + c.arguments + " " + c.redirection, PARVELOX_PACK_PROGRAM},
        options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(PackDryRun, PrintsWhatWouldBeWrittenAndWritesNothing) {
  PackageFixture fixture;
  const std::string windowInfoFile = fixture.WindowInfoFile();
  // Taken after WindowInfoFile, so that nothing that call may leave behind is blamed on the dry
  // run.
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult run = fixture.Pack({"--dry-run", "game.pvx"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The whole output is fixed: the information file's text converted to UTF-8, then the sources in
  // gathering order with the icon before the listed rows, then the archive and the closing note.
  EXPECT_EQ(run.out, "情報ファイル " + fixture.InfoFile() + " に書く内容:\n" +
                         TerminalLinesOf(Cp932ToUtf8(windowInfoFile)) + "パッケージフォルダ " +
                         fixture.PackageDir() + " に集めるファイル:\n" + "  " +
                         fixture.Source("Game.PEX") + "\n" + "  " + fixture.Source("ReadMe.TXT") +
                         "\n" + "  " + fixture.Source("icon.pid") + "\n" + "  " +
                         fixture.Source("data/STAGE1.DAT") + "\n" + "  " +
                         fixture.Source("data/stage2.dat") + "\n" + "書庫: " + fixture.Archive() +
                         "\n" + "(--dry-run: 何も書き込んでいません)\n");
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);
  // Working files must not be left in the temporary folder either.
  EXPECT_TRUE(fs::is_empty(fixture.Tmp()));
}

TEST(PackDryRun, MarksMissingFilesAndFilesLeftFromEarlierRuns) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"game.pvx"}).status, 0);
  fixture.WritePackageFile({fixture.Source("data/stage2.dat")});
  fs::remove(fixture.Source("ReadMe.TXT"));
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult run = fixture.Pack({"--dry-run", "--no-archive", "game.pvx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("  " + fixture.Source("ReadMe.TXT") + "（見つかりません）\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(
      run.out.find("パッケージフォルダに前からあるファイル (パッケージにないので書庫には入りませ"
                   "ん):\n  STAGE1.DAT\n書庫: 作成しません\n"),
      std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);

  // The real run then reports the same.
  const ProgramResult real = fixture.Pack({"--no-archive", "game.pvx"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(real.err, run.err);
  EXPECT_EQ(run.err, "エラー: 以下のファイルをパッケージフォルダに集められませんでした" +
                         (kErrorMore + fixture.Source("ReadMe.TXT")) + "（見つかりません）\n");
}

TEST(PackDryRun, RefusesAsTheRealRunDoesWhenARequiredFieldIsEmpty) {
  PackageFixture fixture;
  fixture.WriteSettings("");
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult run = fixture.Pack({"--dry-run", "game.pvx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("エラー: 必須項目で入力されていない場所があります") + kErrorMore +
                         "製作者(*)\n");
  EXPECT_EQ(run.out.find("情報ファイル"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);
  EXPECT_TRUE(fs::is_empty(fixture.Tmp()));
}

// The dry run judges each file as the real run does, and gives the same reasons.
TEST(PackDryRun, GivesTheReasonOfEachFileAsTheRealRunDoes) {
  PackageFixture fixture;
  fs::create_directories(fixture.Source("folder.dat"));
  const std::string badName = fixture.Source("aux.txt");
  WriteBytes(badName, "device name");
  fixture.WritePackageFile({fixture.Source("folder.dat"), "/proc/sys/vm/drop_caches",
                            fixture.Source("data/stage2.dat")});
  // A name the list refuses on load cannot be shown this way, so it stands as the icon.
  std::string package = ReadBytes(fixture.PackageFile());
  const std::string icon = "ICON=" + fixture.Source("icon.pid");
  package.replace(package.find(icon), icon.size(), "ICON=" + badName);
  WriteBytes(fixture.PackageFile(), package);
  const std::string expected =
      "エラー: 以下のファイルをパッケージフォルダに集められませんでした" + (kErrorMore + badName) +
      "（名前が Windows の予約されたデバイス名です）" + kErrorMore + fixture.Source("folder.dat") +
      "（フォルダです）" + kErrorMore + "/proc/sys/vm/drop_caches（読み込めません）\n";

  const ProgramResult dry = fixture.Pack({"--dry-run", "--no-archive", "game.pvx"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.err, expected);
  EXPECT_NE(dry.out.find("  " + fixture.Source("folder.dat") + "（フォルダです）\n"),
            std::string::npos)
      << dry.out;
  const ProgramResult real = fixture.Pack({"--no-archive", "game.pvx"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(real.err, expected);
  EXPECT_FALSE(Exists(fixture.PackageDir() + "/aux.txt"));
}

// What stands at each name in the package folder is judged as the real run judges it, and every
// file there that no step names is listed, those in its subfolders too.
TEST(PackDryRun, JudgesWhatThePackageFolderHoldsAsTheRealRunDoes) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"--no-archive", "game.pvx"}).status, 0);
  const std::string pkg = fixture.PackageDir();
  fs::remove(pkg + "/STAGE1.DAT");
  fs::create_directories(pkg + "/STAGE1.DAT");
  fs::remove(pkg + "/stage2.dat");
  fs::create_directory_symlink(fixture.Source("data"), pkg + "/stage2.dat");
  fs::remove(pkg + "/icon.pid");  // a link to a file is replaced like the file
  fs::create_symlink(fixture.Source("icon.pid"), pkg + "/icon.pid");
  fs::create_directories(pkg + "/sub");
  WriteBytes(pkg + "/sub/extra.dat", "left by the author");
  WriteBytes(pkg + "/.notes.tmp", "the author's own");
  WriteBytes(pkg + "/.f00662.dat.parvelox-oKMEH5.tmp", "");
  const FileTree before = ReadFileTree(fixture.Root());
  const std::string expected = "エラー: 以下のファイルをパッケージフォルダに集められませんでした" +
                               (kErrorMore + fixture.Source("data/STAGE1.DAT")) +
                               "（書き込めません）" + kErrorMore +
                               fixture.Source("data/stage2.dat") + "（書き込めません）\n";

  const ProgramResult dry = fixture.Pack({"--dry-run", "--no-archive", "game.pvx"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.err, expected);
  EXPECT_NE(dry.out.find("  " + fixture.Source("icon.pid") + "\n  " +
                         fixture.Source("data/STAGE1.DAT") + "（書き込めません）\n"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(
      dry.out.find("パッケージフォルダに前からあるファイル (パッケージにないので書庫には入りませ"
                   "ん):\n  .notes.tmp\n  sub/extra.dat\n書庫: 作成しません\n"),
      std::string::npos)
      << dry.out;
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);
  const ProgramResult real = fixture.Pack({"--no-archive", "game.pvx"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(real.err, expected);
}

// Another command holds the package's lock: the run is refused at once, names the package and
// changes nothing; once the holder is killed, the next run goes ahead.
TEST(PackEndToEnd, ASecondCommandOnThePackageIsRefusedAndAKilledHolderBlocksNothing) {
  PackageFixture fixture;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open(fixture.Work().c_str(), O_RDONLY | O_DIRECTORY);
    const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 'n';
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 'y');
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult refused = fixture.Pack({"game.pvx"});
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "エラー: " + fixture.PackageFile() + kErrorMore +
                             "は別のコマンドが処理中です。終わってからもう一度実行してください\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);

  const ProgramResult next = fixture.Pack({"game.pvx"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(Exists(fixture.Archive()));
}

// What killed runs left: the archiver never packs it, and the next run removes it in pkg/ and
// beside the archive. Files of the author's that only look alike stay.
TEST(PackEndToEnd, TemporaryFilesOfKilledRunsAreNeitherPackedNorKept) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"--no-archive", "game.pvx"}).status, 0);
  const std::string stalePkg = fixture.PackageDir() + "/.f00662.dat.parvelox-oKMEH5.tmp";
  const std::string staleArchive = (fixture.Work() / ".game.lzh.parvelox-a1B2c3.tmp").string();
  const std::string stalePackage = (fixture.Work() / ".game.pvx.parvelox-Zz9Yy8.tmp").string();
  const std::string authors = fixture.PackageDir() + "/.notes.tmp";
  WriteBytes(stalePkg, "");
  WriteBytes(staleArchive, "cut archive");
  WriteBytes(stalePackage, "cut package file");
  WriteBytes(authors, "the author's own");

  const ProgramResult run = fixture.Pack({"game.pvx"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(Exists(stalePkg));
  EXPECT_FALSE(Exists(staleArchive));
  EXPECT_FALSE(Exists(stalePackage));
  EXPECT_EQ(ReadBytes(authors), "the author's own");

  // Left in the folder while the archiver runs, as by a write still going on: not packed.
  WriteBytes(stalePkg, "");
  const fs::path scratch = fixture.Root() / "extracted";
  fs::create_directories(scratch);
  char output[512] = {};
  const std::string archive = (fixture.Root() / "direct.lzh").string();
  const std::string command = "a " + archive + " -x1r2a2 " + fixture.PackageDir() + "/ *.*";
  ASSERT_EQ(lha::Unlha(command.c_str(), output, sizeof output), lha::kUnlhaOk) << output;
  ASSERT_EQ(ExtractWithLhasa(archive, scratch).status, 0);
  const FileTree extracted = ReadFileTree(scratch);
  EXPECT_EQ(extracted.count(".f00662.dat.parvelox-oKMEH5.tmp"), 0u);
  EXPECT_EQ(extracted.count(".notes.tmp"), 1u);
  EXPECT_EQ(extracted.count("game.qvi"), 1u);
}

// An archive path through a link to the package folder lies inside it, also when the link was
// made before the folder.
TEST(PackEndToEnd, AnArchivePathThroughALinkToThePackageFolderIsRefused) {
  for (const bool folderMade : {false, true}) {
    SCOPED_TRACE(folderMade ? "the package folder exists" : "the link leads nowhere yet");
    PackageFixture fixture;
    if (folderMade) {
      ASSERT_EQ(fixture.Pack({"--no-archive", "game.pvx"}).status, 0);
    }
    const FileTree before = ReadFileTree(fixture.Root());
    fs::create_symlink("pkg", fixture.Work() / "viapkg");

    const ProgramResult run = fixture.Pack({"--archive", "viapkg/out.lzh", "game.pvx"});
    EXPECT_EQ(run.status, 2);
    // Named where it would land: the link of its folder followed, where it leads somewhere.
    const fs::path named = folderMade ? fs::canonical(fixture.Work()) / "pkg/out.lzh"
                                      : fixture.Work() / "viapkg/out.lzh";
    EXPECT_EQ(run.err, "エラー: " + named.string() + kErrorMore +
                           "はパッケージフォルダの中にあるので書庫にできません\n");
    fs::remove(fixture.Work() / "viapkg");
    EXPECT_EQ(ReadFileTree(fixture.Root()), before);
    EXPECT_FALSE(Exists(fixture.PackageDir() + "/out.lzh"));
  }
}

}  // namespace
}  // namespace parvelox::testing

/*
 * Runs the start-up function Main against a scripted start dialog, a fake main window and a
 * FakeUi, and checks where each command-line tail leads. A package file is loaded without the
 * dialog, a project file opens the dialog prefilled and is then linked to the package chosen, and
 * an empty or refused tail opens the plain dialog. Tests put files and dialog.script in place
 * first, start the run, and then read the paths in session.state, what the window was given, the
 * recorded showings and the messages. A dialog shown more often than scripted fails the test by
 * itself. Cancelling must end the run before any path is set.
 */
#include "ui/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/shift_jis.h"
#include "platform/system_paths.h"
#include "profile/config_home_guard.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "ui/startup_fakes.h"

namespace parvelox {

using platform::ExecutablePath;
using platform::Utf8ToCp932;

namespace {

using testing::Cancel;
using testing::ConfigHomeGuard;
using testing::FakeMainWindow;
using testing::FakeStartDialog;
using testing::FakeUi;
using testing::FixturePath;
using testing::OkAsShown;
using testing::OkWithExistingFile;
using testing::OkWithNewPackage;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Tests work on copies of this file because a successful start writes a link into the project;
// they rely on its title "Game" and its relative .pex "out/game.pex".
const std::string kProjectFixture = "profile/project_link/game.php";
// Tests rely on this file's title, its .pex path and its three listed rows.
const std::string kPackageFixture = "profile/package_file/full.pvx";

// One run of the start-up against the fakes, with its own configuration folder.
class StartupTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, not in the order written here: config_ needs
  // tmp, window needs session, and dialog needs both session.state and window. The config folder
  // itself is not created here, so a test can prepare it, leave it out or put a file in its place.
  StartupTest() : config_(tmp / "config"), window(session), dialog(session.state, window) {}

  StartupResult Run(const std::string& tail) { return Main(tail, session, dialog, window); }

  // Makes the parent folders, then copies. copy_file without options fails if the target exists,
  // so a name can be used only once in a test. Returns the full path of the copy.
  std::string Copy(const std::string& fixture, const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(tmp / name).parent_path());
    std::filesystem::copy_file(FixturePath(fixture), tmp / name);
    return tmp / name;
  }

  // Takes the folder without a separator at its end. For folder "/t/dev" and base "Game" it
  // expects "/t/dev/pkg" and "/t/dev/pkg/Game.qvi"; the base keeps the letter case of the package
  // file's name.
  void ExpectDerivedPaths(const std::string& folder, const std::string& base) {
    EXPECT_EQ(session.state.PackageDir, folder + "/pkg");
    EXPECT_EQ(session.state.InfoPath, folder + "/pkg/" + base + ".qvi");
  }

  // The fake window ignores Unload while it is not loaded, so a count of 1 also proves that the
  // run had loaded the window before the dialog was cancelled.
  void ExpectEndedBeforeAnyPath() {
    EXPECT_EQ(session.state.PackagePath, "");
    EXPECT_EQ(session.state.PackageDir, "");
    EXPECT_EQ(session.state.InfoPath, "");
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(window.unloads, 1) << "cancel runs the main window's unload handling";
    EXPECT_FALSE(dialog.loaded);
    EXPECT_TRUE(ui.placementsApplied.empty()) << "the main window became visible";
  }

  // The project file with its link appended, as the profile layer writes a new section.
  std::string LinkedProject(const std::string& packagePath) {
    // The fixture's bytes come first and unchanged, so comparing with this also shows that linking
    // leaves the rest of the project as it was. The path is turned into CP932, the encoding the
    // link is expected in.
    return ReadBytes(FixturePath(kProjectFixture)) +
           "[Parvelox]\r\nPath=" + Utf8ToCp932(packagePath) + "\r\n";
  }

  // Stays first: the members below use this folder, and as the first one built it is the last one
  // destroyed.
  TempDir tmp;

 private:
  // Sits between the two protected parts because its place in the order counts: after tmp, whose
  // path it takes, and before the session and the windows, so that it is in force for as long as
  // they live.
  ConfigHomeGuard config_;

 protected:
  FakeUi ui;
  Session session;
  // Declared after session and before dialog, since it keeps a reference to the one and is itself
  // kept by reference in the other.
  FakeMainWindow window;
  FakeStartDialog dialog;
};

const std::string kNameMissing = "必要な項目が入力されていません\r\nOrvanta情報ファイル名";

// Adds the quotes only; a quote inside the path would not be escaped.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A path that was split at a blank is put together again, quotes inside an argument are kept, and
// an empty argument still gets its blank: "" and "x" give " x".
TEST(CommandTailTest, JoinsTheArgumentsWithSingleBlanks) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"/home/a/game.pvx"}, "/home/a/game.pvx"},
      {{"/home/a/my", "game.pvx"}, "/home/a/my game.pvx"},
      {{"\"/home/a/my game.pvx\""}, "\"/home/a/my game.pvx\""},
      {{"", "x"}, " x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandTailOf(c.arguments), c.tail);
}

TEST_F(StartupTest, NoTailOpensTheDialogInItsInitialState) {
  // The check has to run inside the script step, while the dialog is open, because by the end of
  // Run the window has been placed. The ready-made step is then built and called at once with the
  // same dialog.
  dialog.script = {[this](FakeStartDialog& d) {
    EXPECT_TRUE(ui.placementsApplied.empty()) << "the main window showed before the dialog closed";
    return OkWithNewPackage(tmp.path().string(), "game")(d);
  }};

  EXPECT_EQ(Run(""), StartupResult::kRunning);

  ASSERT_EQ(dialog.showings.size(), 1u);
  const FakeStartDialog::Showing& shown = dialog.showings[0];
  EXPECT_TRUE(shown.entries.newPackage);
  EXPECT_EQ(shown.entries.folder, "");
  EXPECT_EQ(shown.entries.name, "");
  // No frame may be hidden here; hidden frames mark the dialog that belongs to a project file.
  EXPECT_FALSE(shown.locationFrameHidden || shown.existingFrameHidden ||
               shown.existingOptionHidden);
  EXPECT_EQ(session.state.LaunchPath, "");
  EXPECT_EQ(session.state.PackagePath, tmp / "game.pvx");
  ExpectDerivedPaths(tmp.path().string(), "game");
  // Compares the whole list, so the main window must have been placed once and nothing else with
  // it.
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{window.Handle()});
  EXPECT_TRUE(window.loaded);
  EXPECT_FALSE(dialog.loaded);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StartupTest, PreparesTheSettingsFolderTheRegistryAndTheCreatorFields) {
  std::filesystem::create_directories(tmp / "config/parvelox");
  // Leaves out the creator's e-mail on purpose, so that the test also covers a key that is absent
  // and must be shown as an empty text.
  WriteBytes(tmp / "config/parvelox/parvelox.ini",
             "[CREATOR]\r\nNAME=Aki\r\nURL=http://aki.example/\r\n");
  dialog.script = {OkWithNewPackage(tmp.path().string(), "game")};

  Run("");

  EXPECT_EQ(session.state.SettingsPath, tmp / "config/parvelox/parvelox.ini");
  EXPECT_EQ(session.state.RegistryPath, tmp / "config/DAZADAVO.INI");
  // Compares the whole file, so the order of the sections and the line ends count as well.
  EXPECT_EQ(ReadBytes(session.state.RegistryPath),
            "[Ver]\r\nParvelox=15\r\n[Path]\r\nParvelox=" + ExecutablePath() + "\r\n");
  // shownInfo is a copy taken when the window was told to show the package, so this proves that
  // the creator fields were filled in before that moment.
  EXPECT_EQ(window.shownInfo.CreatorName, "Aki");
  EXPECT_EQ(window.shownInfo.CreatorUrl, "http://aki.example/");
  EXPECT_EQ(window.shownInfo.CreatorEmail, "");
}

TEST_F(StartupTest, FirstRunCreatesTheSettingsFolder) {
  dialog.script = {OkWithNewPackage(tmp.path().string(), "game")};

  Run("");

  // The test makes no configuration folder itself, so the run must have done so; with no settings
  // file to read, the creator's name is simply empty.
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "config/parvelox"));
  EXPECT_EQ(window.shownInfo.CreatorName, "");
}

TEST_F(StartupTest, AnUnwritableRegistryIsToldOnceAndTheStartGoesOn) {
  // A file where the configuration folder should be: nothing can be created below it.
  WriteBytes(tmp / "config", "");
  dialog.script = {OkWithNewPackage(tmp.path().string(), "game")};

  EXPECT_EQ(Run(""), StartupResult::kRunning);

  // The path and the text are joined by a lone "\r" in this message, not by the "\r\n" of the
  // others. RegistryPath is set although the file could not be written.
  const std::string failure = session.state.RegistryPath + "\rへの書き込みに失敗しました";
  // Comparing the whole list shows that the failure is told once, and that the settings folder,
  // which cannot be created either, adds no message of its own.
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{failure});
  EXPECT_EQ(session.state.PackagePath, tmp / "game.pvx");
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{window.Handle()});
}

// A package file on the command line, in any letter case, quoted or not.
struct PackageTail {
  // Also used for project files, where relativePath ends in .php.
  const char* what;
  const char* relativePath;
  bool quoted;
  // The file's name without its extension, in the letter case of the file: "work/GAME.PVX" gives
  // "GAME".
  const char* base;
};

void PrintTo(const PackageTail& c, std::ostream* os) { *os << c.what; }

// Adds only the parameter interface, since StartupTest already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class PackageLaunchTest : public StartupTest, public ::testing::WithParamInterface<PackageTail> {};

// No script is set, so a dialog that opened would fail the test in the fake as well as in the
// checks below.
TEST_P(PackageLaunchTest, LoadsThePackageFileWithoutTheDialog) {
  const PackageTail& c = GetParam();
  const std::string path = Copy(kPackageFixture, c.relativePath);
  const std::string tail = c.quoted ? Quoted(path) : path;

  EXPECT_EQ(Run(tail), StartupResult::kRunning);

  EXPECT_TRUE(dialog.showings.empty());
  EXPECT_FALSE(dialog.loaded);
  // LaunchPath keeps the tail as it was given, quotes included, while PackagePath is the bare
  // path.
  EXPECT_EQ(session.state.LaunchPath, tail);
  EXPECT_EQ(session.state.PackagePath, path);
  ExpectDerivedPaths(std::filesystem::path(path).parent_path().string(), c.base);
  EXPECT_EQ(window.shownInfo.Title, "星の狩人");
  EXPECT_EQ(window.shownInfo.Pex, "/work/star/star.pex");
  EXPECT_EQ(window.shownRows.size(), 3u);
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{window.Handle()});
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Tails, PackageLaunchTest,
                         ::testing::Values(PackageTail{"Lower", "work/game.pvx", false, "game"},
                                           PackageTail{"Upper", "work/GAME.PVX", false, "GAME"},
                                           PackageTail{"QuotedWithBlank", "my work/game.pvx", true,
                                                       "game"}),
                         [](const auto& test) { return std::string(test.param.what); });

// The author learns at load, once and before any save could write them back, which values were
// not read whole.
TEST_F(StartupTest, ValuesLoadedCutOrUnreadableAreToldOnceAtLoad) {
  const std::string path = tmp / "work/game.pvx";
  std::filesystem::create_directories(tmp / "work");
  // The title is the two bytes of one character followed by a lone lead byte, which has no second
  // byte to complete it. Entry 2 is 3 + 300 = 303 bytes long, over the limit of 255. Entry 3 is
  // whole and must not be named in the message.
  const std::string bytes = "[INSTALL]\r\nTITLE=\x82\xA0\x81\r\n[FILES]\r\nN=3\r\n2=/a/" +
                            std::string(300, 'x') + "\r\n3=/a/b.dat\r\n";
  WriteBytes(path, bytes);

  EXPECT_EQ(Run(path), StartupResult::kRunning);

  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{
                path + "\r\nの次の値はそのままには読み込めませんでした。保存すると、読み込ん"
                       "だとおりに書き込まれます\r\n"
                       "[INSTALL] TITLE (文字にならないバイトがあります)\r\n"
                       "[FILES] 2 (255 バイトを超える部分が切れています)"});
  // The complete character is kept and the lone byte becomes U+FFFD, written here as its three
  // UTF-8 bytes.
  EXPECT_EQ(window.shownInfo.Title, "あ\xEF\xBF\xBD");
  // Entries 2 and 3 give two rows, so the cut entry is still listed.
  EXPECT_EQ(window.shownRows.size(), 2u);
  // Loading must not write the shortened values back; that is left to a save.
  EXPECT_EQ(ReadBytes(path), bytes);
}

// A project file on the command line.
class ProjectLaunchTest : public StartupTest, public ::testing::WithParamInterface<PackageTail> {};

// OK is pressed on the dialog exactly as shown, so the prefilled folder and name alone must be
// enough to be accepted.
TEST_P(ProjectLaunchTest, OffersOnlyANewPackageBesideTheProjectAndLinksIt) {
  const PackageTail& c = GetParam();
  const std::string project = Copy(kProjectFixture, c.relativePath);
  const std::string folder = std::filesystem::path(project).parent_path().string();
  const std::string tail = c.quoted ? Quoted(project) : project;
  dialog.script = {OkAsShown()};

  EXPECT_EQ(Run(tail), StartupResult::kRunning);

  ASSERT_EQ(dialog.showings.size(), 1u);
  const FakeStartDialog::Showing& shown = dialog.showings[0];
  EXPECT_TRUE(shown.entries.newPackage);
  EXPECT_TRUE(shown.locationFrameHidden);
  EXPECT_TRUE(shown.existingOptionHidden);
  EXPECT_FALSE(shown.existingFrameHidden) << "the existing-file frame stays, disabled";
  EXPECT_EQ(shown.entries.folder, folder);
  EXPECT_EQ(shown.entries.name, c.base);

  // The package gets the project's base name in its own letter case: "dev/Game.Php" leads to
  // "dev/Game.pvx".
  const std::string packagePath = folder + "/" + c.base + ".pvx";
  EXPECT_EQ(session.state.LaunchPath, tail);
  EXPECT_EQ(session.state.PackagePath, packagePath);
  ExpectDerivedPaths(folder, c.base);
  // The link holds the package's full path even though the package lies beside the project.
  EXPECT_EQ(ReadBytes(project), LinkedProject(packagePath));
  EXPECT_EQ(window.shownInfo.Title, "Game");
  // Stays relative as in the project, because package and project share a folder.
  EXPECT_EQ(window.shownInfo.Pex, "out/game.pex");
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{window.Handle()});
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Tails, ProjectLaunchTest,
                         ::testing::Values(PackageTail{"Lower", "dev/game.php", false, "game"},
                                           PackageTail{"Mixed", "dev/Game.Php", false, "Game"},
                                           PackageTail{"QuotedWithBlank", "my dev/game.php", true,
                                                       "game"}),
                         [](const auto& test) { return std::string(test.param.what); });

// The project's package file exists already (a second start from the same project): OK in the
// question opens it, with the project's title and .pex on top, and the project is linked to it.
TEST_F(StartupTest, ProjectWhosePackageExistsOpensThatPackage) {
  const std::string project = Copy(kProjectFixture, "dev/game.php");
  const std::string package = tmp / "dev/game.pvx";
  WriteBytes(package,
             "[INSTALL]\r\nTITLE=Old\r\nVERSION=1.02\r\n[FILES]\r\nPEX=old.pex\r\n"
             "N=2\r\n2=/a/stage.dat\r\n");
  // Only the dialog is scripted. The question about the existing package gets FakeUi's default
  // answer, and the package is opened on it.
  dialog.script = {OkAsShown()};

  EXPECT_EQ(Run(project), StartupResult::kRunning);

  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{package + "\r\nは既にあります\r\n"
                                               "このパッケージファイルを読み込みますか？"});
  EXPECT_EQ(session.state.PackagePath, package);
  // Title and .pex come from the project and replace "Old" and "old.pex"; the version and the
  // listed row come from the package file and must survive.
  EXPECT_EQ(window.shownInfo.Title, "Game");
  EXPECT_EQ(window.shownInfo.Version, "1.02");
  EXPECT_EQ(window.shownInfo.Pex, "out/game.pex");
  EXPECT_EQ(window.shownRows, std::vector<std::string>{"/a/stage.dat"});
  EXPECT_EQ(ReadBytes(project), LinkedProject(package));
}

// A relative .pex names a file beside the project; a package file put in another folder keeps it
// found by naming it in full.
TEST_F(StartupTest, ProjectPackagePutElsewhereNamesTheProjectsPexInFull) {
  const std::string project = Copy(kProjectFixture, "dev/game.php");
  std::filesystem::create_directories(tmp / "packages");
  // Two steps, as picking a project leads to a second showing; the second one replaces the
  // prefilled folder by "packages".
  dialog.script = {OkWithExistingFile(project), OkWithNewPackage(tmp / "packages", "game")};

  EXPECT_EQ(Run(""), StartupResult::kRunning);

  EXPECT_EQ(session.state.PackagePath, tmp / "packages/game.pvx");
  // "out/game.pex" is resolved against the project's folder dev, not against packages, where the
  // package file goes.
  EXPECT_EQ(window.shownInfo.Pex, tmp / "dev/out/game.pex");
}

// A file on the command line that is missing or of another kind is told, then the dialog opens
// as without a file; nothing is created where the missing file was named.
TEST_F(StartupTest, AnUnusableTailIsToldAndTheDialogOpensAsWithoutOne) {
  struct Case {
    // Decides whether the file is written before the run, and is also what must hold after it.
    const char* name;
    bool exists;
    const char* reason;
  };
  // A missing .pvx is refused here because its folder is missing too; in a folder that exists it
  // would start a new package. A missing .php is refused even though its folder exists.
  const Case cases[] = {
      {"no-such-folder/missing.pvx", false, "指定されたファイルが見つかりません"},
      {"missing.php", false, "指定されたファイルが見つかりません"},
      {"notes.txt", true, "パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい"},
      // Text without a package section, as an INI file of another program is.
      {"notes.pvx", true, "はパッケージファイルではありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, FakeUi, session and windows, so that no path or message is
    // carried over from the one before. They are declared in the fixture's order for the same
    // reason: the dialog needs the window and the window needs the session.
    TempDir dir;
    const std::string file = dir / c.name;
    if (c.exists) WriteBytes(file, "TITLE=not a package\r\n");
    FakeUi caseUi;
    Session caseSession;
    FakeMainWindow caseWindow(caseSession);
    FakeStartDialog caseDialog(caseSession.state, caseWindow);
    caseDialog.script = {OkWithNewPackage(dir.path().string(), "game")};

    EXPECT_EQ(Main(file, caseSession, caseDialog, caseWindow), StartupResult::kRunning);

    // Asks for at least one message and looks only at the first, the refusal of the tail.
    ASSERT_GE(caseUi.messages.size(), 1u);
    // On the command line the path stands in front of every reason, while the dialog tells a
    // missing file or a wrong kind without it.
    EXPECT_EQ(caseUi.messages[0].text, file + "\r\n" + c.reason);
    if (c.exists) {
      EXPECT_EQ(ReadBytes(file), "TITLE=not a package\r\n") << "never written";
    }
    EXPECT_EQ(caseUi.messages[0].icon, MessageIcon::kExclamation);
    ASSERT_EQ(caseDialog.showings.size(), 1u);
    EXPECT_EQ(caseDialog.showings[0].entries.folder, "");
    EXPECT_FALSE(caseDialog.showings[0].existingOptionHidden);
    // The refused tail must not stay behind in LaunchPath: the run goes on as if none had been
    // given.
    EXPECT_EQ(caseSession.state.LaunchPath, "");
    EXPECT_EQ(caseSession.state.PackagePath, dir / "game.pvx");
    EXPECT_EQ(caseWindow.shownInfo.Title, "");
    EXPECT_EQ(std::filesystem::exists(file), c.exists) << "never created";
  }
}

// The file need not exist yet: in a folder that exists, the run starts a new package there.
TEST_F(StartupTest, AMissingPackageFileInAFolderThatExistsStartsANewPackage) {
  const std::string package = tmp / "new.pvx";

  // No script is set: the path on the command line already says where the package goes, so the
  // dialog is not needed.
  EXPECT_EQ(Run(package), StartupResult::kRunning);

  EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                            package + "\r\nはまだないので、新しいパッケージとして始めます"});
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kInformation);
  EXPECT_TRUE(dialog.showings.empty());
  EXPECT_EQ(session.state.PackagePath, package);
  ExpectDerivedPaths(tmp.path().string(), "new");
  EXPECT_FALSE(std::filesystem::exists(package)) << "nothing written before a save";
}

// An archive renamed to .pvx holds NUL bytes: it is refused before the dialog and never written.
TEST_F(StartupTest, AFileWithANulByteIsNoPackageFile) {
  const std::string bad = tmp / "bad.pvx";
  // The length 7 is needed because the literal holds a NUL; without it the string would end after
  // the first byte. A valid section header follows, so the refusal comes from the NUL byte and not
  // from a missing section.
  const std::string bytes = std::string("\x1c\x00-lh5-", 7) + "[INSTALL]\r\n";
  WriteBytes(bad, bytes);
  dialog.script = {OkWithNewPackage(tmp.path().string(), "game")};

  EXPECT_EQ(Run(bad), StartupResult::kRunning);

  ASSERT_GE(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, bad + "\r\nはパッケージファイルではありません");
  EXPECT_EQ(dialog.showings.size(), 1u);
  EXPECT_EQ(session.state.PackagePath, tmp / "game.pvx");
  // Byte for byte the same, as a save into this file would destroy it.
  EXPECT_EQ(ReadBytes(bad), bytes);
}

TEST_F(StartupTest, ExistingPackageChosenInTheDialogIsLoaded) {
  const std::string demo = Copy(kPackageFixture, "work/demo.pvx");
  dialog.script = {OkWithExistingFile(demo)};

  EXPECT_EQ(Run(""), StartupResult::kRunning);

  EXPECT_EQ(dialog.showings.size(), 1u);
  EXPECT_FALSE(dialog.loaded);
  // A file picked in the dialog ends up in LaunchPath just as one from the command line does.
  EXPECT_EQ(session.state.LaunchPath, demo);
  EXPECT_EQ(session.state.PackagePath, demo);
  ExpectDerivedPaths(tmp / "work", "demo");
  EXPECT_EQ(window.shownInfo.Title, "星の狩人");
  EXPECT_EQ(window.shownRows.size(), 3u);
}

TEST_F(StartupTest, ExistingProjectChosenInTheDialogComesBackPrefilledAndEditable) {
  const std::string project = Copy(kProjectFixture, "dev/game.php");
  std::filesystem::create_directory(tmp / "other");
  ui.fileAnswers = {project};
  ui.folderAnswers = {tmp / "other"};
  // Two steps for two showings. The first fills the existing-file entry through the file button,
  // which takes the answer set above; the second changes the folder through its button and the
  // name by hand.
  dialog.script = {[](FakeStartDialog& d) {
                     d.entries.newPackage = false;
                     d.PressFileButton();
                     EXPECT_TRUE(d.PressOk());
                     return DialogOutcome::kOk;
                   },
                   [](FakeStartDialog& d) {
                     d.PressFolderButton();
                     d.entries.name = "renamed";
                     EXPECT_TRUE(d.PressOk());
                     return DialogOutcome::kOk;
                   }};

  EXPECT_EQ(Run(""), StartupResult::kRunning);

  ASSERT_EQ(dialog.showings.size(), 2u);
  // An accepted OK unloads the dialog, and loading it again resets its entries, which is why the
  // existing-file entry is empty in the second showing.
  EXPECT_EQ(dialog.loads, 2) << "the second showing is a dialog created anew";
  const FakeStartDialog::Showing& second = dialog.showings[1];
  EXPECT_TRUE(second.entries.newPackage);
  // The reverse of a project from the command line: folder and name can be edited, and the
  // existing-file frame is the hidden one.
  EXPECT_FALSE(second.locationFrameHidden);
  EXPECT_TRUE(second.existingFrameHidden);
  EXPECT_TRUE(second.existingOptionHidden);
  EXPECT_EQ(second.entries.folder, tmp / "dev");
  EXPECT_EQ(second.entries.name, "game");
  EXPECT_EQ(second.entries.existingFile, "");
  ASSERT_EQ(ui.folderRequests.size(), 1u);
  // The browser starts in the prefilled folder, which is the project's.
  EXPECT_EQ(ui.folderRequests[0].initialDir, tmp / "dev");

  const std::string packagePath = tmp / "other/renamed.pvx";
  EXPECT_EQ(session.state.LaunchPath, project);
  EXPECT_EQ(session.state.PackagePath, packagePath);
  ExpectDerivedPaths(tmp / "other", "renamed");
  EXPECT_EQ(ReadBytes(project), LinkedProject(packagePath));
  EXPECT_EQ(window.shownInfo.Title, "Game");
  EXPECT_EQ(ui.placementsApplied, std::vector<WindowHandle>{window.Handle()});
}

TEST_F(StartupTest, TheDialogRefusesAnExistingFileOfAnotherKindAndStaysOpen) {
  const std::string notes = tmp / "notes.txt";
  WriteBytes(notes, "");
  dialog.script = {[this, notes](FakeStartDialog& d) {
    d.entries.newPackage = false;
    d.entries.existingFile = notes;
    // The refusal must leave the dialog loaded, so the same step can correct the entries and press
    // OK again without a second showing.
    EXPECT_FALSE(d.PressOk());
    EXPECT_TRUE(d.loaded);
    d.entries.newPackage = true;
    d.entries.folder = tmp.path().string();
    d.entries.name = "game";
    EXPECT_TRUE(d.PressOk());
    return DialogOutcome::kOk;
  }};

  EXPECT_EQ(Run(""), StartupResult::kRunning);

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
  // The refused file left no trace; a new package sets PackagePath only.
  EXPECT_EQ(session.state.LaunchPath, "");
  EXPECT_EQ(session.state.PackagePath, tmp / "game.pvx");
}

// Every way to cancel: the run ends before any path is derived, the main window has never been
// visible, and a project file stays exactly as it was.
struct CancelCase {
  // No case sets both flags: a project comes from the command line, from the dialog or not at all.
  const char* what;
  bool projectOnCommandLine;
  bool projectPickedInDialog;
  // Counts the cancelled showing too, so picking a project first makes it 2.
  std::size_t showings;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.what; }

class CancelTest : public StartupTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, EndsTheRunAndLeavesTheProjectUntouched) {
  const CancelCase& c = GetParam();
  const std::string project = Copy(kProjectFixture, "dev/game.php");
  const std::string original = ReadBytes(project);
  // This step must come before the cancel, which then meets the second showing, when the project
  // has been accepted but not yet linked.
  if (c.projectPickedInDialog) dialog.script.push_back(OkWithExistingFile(project));
  dialog.script.push_back(Cancel());

  EXPECT_EQ(Run(c.projectOnCommandLine ? project : ""), StartupResult::kEnded);

  EXPECT_EQ(dialog.showings.size(), c.showings);
  ExpectEndedBeforeAnyPath();
  // The link may be written only after the package's place has been accepted, so a cancel has
  // nothing to undo.
  EXPECT_EQ(ReadBytes(project), original);
  EXPECT_TRUE(ui.messages.empty());
  // The unload handling stored the placement on the way out.
  EXPECT_NE(ReadBytes(session.state.SettingsPath).find("[WINDOW]\r\nFLAGS="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelTest,
    ::testing::Values(CancelCase{"FirstShowingWithoutTail", false, false, 1},
                      CancelCase{"FirstShowingForCommandLineProject", true, false, 1},
                      CancelCase{"SecondShowingForPickedProject", false, true, 2}),
    [](const auto& test) { return std::string(test.param.what); });

// A project file whose name is nothing but the extension leaves the hidden name field empty:
// every OK is refused with the dialog's message, and only cancel leaves the dialog.
TEST_F(StartupTest, CommandLineProjectWithoutNameCanOnlyBeCancelled) {
  // The expected name is empty. std::filesystem would see ".php" as a stem without an extension,
  // so taking the name from stem() would break this case.
  const std::string project = Copy(kProjectFixture, ".php");
  // OK is pressed twice to show that a refusal changes nothing: the second press gives the same
  // message and the dialog is still there to be cancelled.
  dialog.script = {[](FakeStartDialog& d) {
    EXPECT_FALSE(d.PressOk());
    EXPECT_FALSE(d.PressOk());
    return d.PressCancel();
  }};

  EXPECT_EQ(Run(project), StartupResult::kEnded);

  ASSERT_EQ(dialog.showings.size(), 1u);
  EXPECT_EQ(dialog.showings[0].entries.folder, tmp.path().string());
  EXPECT_EQ(dialog.showings[0].entries.name, "");
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kNameMissing, kNameMissing}));
  ExpectEndedBeforeAnyPath();
}

// A shell passes the path as typed: a name relative to the current folder is that folder's file,
// and its package folder lies beside it, not at the root of the file system.
class RelativeTailTest : public StartupTest {
 protected:
  // The base class has already made tmp by now. The current folder belongs to the whole process,
  // so the old one is kept for putting back.
  RelativeTailTest() : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(tmp.path());
  }
  // Runs before the base class removes tmp, so the process is never left in a folder that is gone,
  // and later tests start where this one did.
  ~RelativeTailTest() override { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST_F(RelativeTailTest, PackageFileIsTakenFromTheCurrentFolder) {
  Copy(kPackageFixture, "work/demo.pvx");

  EXPECT_EQ(Run("work/demo.pvx"), StartupResult::kRunning);

  // The relative tail has become a full path, from which the package folder is then derived.
  EXPECT_EQ(session.state.PackagePath, tmp / "work/demo.pvx");
  ExpectDerivedPaths(tmp / "work", "demo");
}

TEST_F(RelativeTailTest, QuotedProjectFileIsTakenFromTheCurrentFolder) {
  Copy(kProjectFixture, "work/game.php");
  dialog.script = {OkAsShown()};

  // The quotes have to come off before the path is completed; otherwise the leading quote would be
  // taken as part of a folder's name.
  EXPECT_EQ(Run("\"work/game.php\""), StartupResult::kRunning);

  EXPECT_EQ(session.state.PackagePath, tmp / "work/game.pvx");
  ExpectDerivedPaths(tmp / "work", "game");
  // The link names the package in full, not relative as the tail was typed, so it does not depend
  // on the current folder of a later run.
  EXPECT_EQ(ReadBytes(tmp / "work/game.php"), LinkedProject(tmp / "work/game.pvx"));
}

}  // namespace
}  // namespace parvelox

// The window as a new user meets it: nothing is overwritten without a word, no edit is lost on
// closing, and every failure comes as one honest box. Driven through the real widgets.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "profile/package_file.h"
#include "qt/qt_test_support.h"
#include "qt/tool_run.h"
#include "support/extractors.h"
#include "ui/control_names.h"
#include "ui/qt/file_drops.h"
#include "ui/qt/main_window.h"
#include "ui/qt/start_dialog.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;
namespace names = parvelox::names;

// This notice follows the path after a lone \r, while the other boxes compared here use \r\n. The
// comparisons are exact, so the difference matters.
const std::string kWriteFailed = "\rへの書き込みに失敗しました";
// Stands on a line of its own under the refused path, so Lines() yields it as a separate entry.
const std::string kDuplicateNotice = "は同名のファイルが既に登録されているので除外しました";
// What an earlier run left at the archive's path: it starts like an LHA archive.
const std::string kOldArchive = std::string("\x1c\x00-lh5-", 7) + "old archive";

// Creates the missing parent folders first, so a test can write "a/stage0.dat" in an empty
// temporary folder. Folders that already exist are no error.
void WriteWithFolders(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  WriteBytes(file, bytes);
}

// A run of the tool through its start-up, as the program sets it up.
struct Run : ToolRun {
  // The tab is brought to the front before the keys are sent to its field. The keys add to what
  // the field holds: " Two" typed into a title of "Game" gives "Game Two".
  void Type(const char* field, int tab, const QString& text) {
    SelectTab(tab);
    QTest::keyClicks(Get<QLineEdit>(field), text);
  }

  // A package file with its required fields filled, its .pex beside it, opened from the command
  // line.
  std::string OpenFilledPackage() {
    const std::string package = tmp / "game.pvx";
    WriteWithFolders(tmp / "game.pex", "pex code");
    // PEX is given relative to the package's folder, where game.pex has just been written.
    WriteWithFolders(package,
                     "[INSTALL]\r\nTITLE=Game\r\nVERSION=1.00\r\n[FILES]\r\nPEX=game.pex\r\n");
    // The creator's name lives in the settings file and not in the package, so it has to be
    // written before Start reads the settings.
    WriteWithFolders(config.SettingsPath(), "[CREATOR]\r\nNAME=Maker\r\n");
    // QVERIFY cannot stand here: on failure it returns without a value, and this function returns
    // a string. A failed start is logged, and the path is returned either way.
    if (Start(package) != StartupResult::kRunning) qWarning("the package did not open");
    return package;
  }

  // The texts of the boxes the fake has recorded so far. Tests compare the whole list, so one box
  // too many fails them just as a wrong text does.
  std::vector<std::string> Texts() const { return ui.fake.Texts(); }

  // Starts on no file and names a new package `name` in `folder` in the start dialog.
  StartupResult StartNewPackage(const std::string& folder, const char* name) {
    // The hook has to be set before Start, which does not return while the start dialog waits for
    // an answer.
    WhenModalShows([folder, name](QWidget* shown) {
      Child<QLineEdit>(shown, names::kFolderField)->setText(Q(folder));
      Child<QLineEdit>(shown, names::kInfoNameField)->setText(QString::fromUtf8(name));
      QTest::mouseClick(Child<QPushButton>(shown, names::kOkButton), Qt::LeftButton);
    });
    return Start("");
  }

  // Looks the action up by its exact caption among those attached to the list itself, without
  // opening a menu. The result is null when no caption matches.
  QAction* ListAction(const char* caption) const {
    for (QAction* action : Get<QWidget>(names::kOtherFilesList)->actions()) {
      if (action->text() == QString::fromUtf8(caption)) return action;
    }
    return nullptr;
  }
};

template <typename T>
T* DialogChild(QWidget* dialog, const char* name) {
  return Child<T>(dialog, name);
}

// Column 0 of the top-level rows in the order shown, so a comparison checks the order as well as
// the content.
QStringList Rows(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
  return rows;
}

// Splits at \r\n and keeps empty pieces. A text without a closing \r\n gives exactly as many
// entries as it has lines.
QStringList Lines(const std::string& text) {
  return QString::fromStdString(text).split(QStringLiteral("\r\n"));
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. A test builds its own Run, so no package, settings or recorded box
// carries over to the next.
class NoLostWorkTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- the archive command

  void theArchiveDialogRefusesAPathThatMustNotBeReplaced_data() {
    // The column names and types must match the QFETCH lines of the test, which look the values up
    // by name at run time.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the package file")
        << "game.pvx" << QStringLiteral("はパッケージファイルなので書庫にできません");
    QTest::newRow("a text file") << "notes.txt"
                                 << QStringLiteral("は書庫ではないので置き換えません");
    // The file at this path does start like an archive, so the refusal must come from where it
    // lies and not from what it holds.
    QTest::newRow("inside pkg") << "pkg/game.lzh"
                                << QStringLiteral(
                                       "はパッケージフォルダの中にあるので書庫にできません");
  }

  void theArchiveDialogRefusesAPathThatMustNotBeReplaced() {
    QFETCH(QString, answer);
    QFETCH(QString, reason);
    Run run;
    const std::string package = run.OpenFilledPackage();
    WriteWithFolders(run.tmp / "notes.txt", "notes");
    fs::create_directories(run.tmp / "pkg");
    WriteWithFolders(run.tmp / "pkg/game.lzh", kOldArchive);
    // Taken after all the set-up, so any difference found later was made by the click.
    const FileTree before = ReadTree(run.tmp.path());
    const std::string chosen = run.tmp / answer.toStdString();
    // The fake gives this path as the answer to the save dialog, where a user would have picked
    // it.
    run.ui.fake.fileAnswers = {chosen};

    run.Click(names::kCreateArchiveButton, 4);

    QCOMPARE(run.Texts(), std::vector<std::string>{chosen + "\r\n" + reason.toStdString()});
    // Compares the whole tree, so a stray temporary file or a half-filled pkg would fail the test
    // as surely as a replaced file.
    QVERIFY(ReadTree(run.tmp.path()) == before);
    // After the refusal the command must be ready for another try with a different path.
    QVERIFY(run.Get<QPushButton>(names::kCreateArchiveButton)->isEnabled());
  }

  void anEmptyRequiredFieldIsToldBeforeTheSaveDialog() {
    Run run;
    run.OpenFilledPackage();
    // Leaves one required field empty, so the box can be compared with a text naming just that
    // field.
    run.Get<QLineEdit>(names::kVersionField)->clear();
    WriteWithFolders(run.tmp / "game.lzh", kOldArchive);

    run.Click(names::kCreateArchiveButton, 4);

    // No file dialog was requested: the check of the fields comes before the question of where to
    // save.
    QVERIFY(run.ui.fake.fileRequests.empty());
    QCOMPARE(run.Texts(), std::vector<std::string>{
                              "必須項目で入力されていない場所があります\r\nバージョン番号(*)"});
    QCOMPARE(Q(ReadBytes(run.tmp / "game.lzh")), Q(kOldArchive));
    // The refusal also comes before the package folder is made.
    QVERIFY(!fs::exists(run.tmp / "pkg"));
  }

  // ---- a new package where one exists

  void aNewPackageOverAnExistingFileAsks_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("OK opens it") << true;
    QTest::newRow("Cancel returns to the dialog") << false;
  }

  void aNewPackageOverAnExistingFileAsks() {
    QFETCH(bool, open);
    Run run;
    const std::string package = run.tmp / "game.pvx";
    // Entry numbers start at 2 and N is the last number, so a list of one file has N=2 and the
    // entry 2=.
    const std::string bytes = "[INSTALL]\r\nTITLE=Kept\r\n[FILES]\r\nN=2\r\n2=/a/stage.dat\r\n";
    WriteWithFolders(package, bytes);
    // Queued before Start, because the question comes up while the click on OK is still being
    // handled.
    run.ui.fake.answers = {open ? Answer::kOk : Answer::kCancel};
    // What the hook sees is copied out and checked after Start. A failing QCOMPARE inside the hook
    // would return from the hook alone, leaving the dialog open and Start waiting.
    struct Seen {
      bool stillOpen = false;
      QString folder, name;
    } seen;
    WhenModalShows([&](QWidget* dialog) {
      DialogChild<QLineEdit>(dialog, names::kFolderField)->setText(Q(run.tmp.path().string()));
      DialogChild<QLineEdit>(dialog, names::kInfoNameField)->setText(QStringLiteral("game"));
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
      // The click returns after its handler has run, with the fake having answered the question.
      // Visibility therefore tells whether the dialog accepted the name or stayed open.
      seen.stillOpen = dialog->isVisible();
      if (!seen.stillOpen) return;
      seen.folder = DialogChild<QLineEdit>(dialog, names::kFolderField)->text();
      seen.name = DialogChild<QLineEdit>(dialog, names::kInfoNameField)->text();
      // Without this Cancel the dialog would stay open and Start would not return.
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kCancelButton), Qt::LeftButton);
    });

    const StartupResult result = run.Start("");

    QCOMPARE(run.Texts(),
             std::vector<std::string>{package + "\r\nは既にあります\r\n"
                                                "このパッケージファイルを読み込みますか？"});
    QCOMPARE(run.ui.fake.messages[0].buttons, MessageButtons::kOkCancel);
    // Checked for both answers: neither opening the existing package nor going back may change its
    // bytes.
    QCOMPARE(Q(ReadBytes(package)), Q(bytes));
    if (open) {
      QCOMPARE(result, StartupResult::kRunning);
      QCOMPARE(run.Get<QLineEdit>(names::kTitleField)->text(), QStringLiteral("Kept"));
      QCOMPARE(Rows(run.Get<QTreeWidget>(names::kOtherFilesList)),
               QStringList{QStringLiteral("/a/stage.dat")});
      QCOMPARE(Q(run.session.state.PackagePath), Q(package));
    } else {
      // After Cancel the user is back in the same dialog with folder and name still as typed. The
      // ending comes from the hook's own Cancel click.
      QVERIFY(seen.stillOpen);
      QCOMPARE(seen.folder, Q(run.tmp.path().string()));
      QCOMPARE(seen.name, QStringLiteral("game"));
      QCOMPARE(result, StartupResult::kEnded);
    }
  }

  // ---- closing

  void closingAsksOnlyAboutUnsavedEdits_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("byExit");
    // The answer travels as an int and is cast back in the test. 0 marks the rows where no
    // question is expected, and no answer is queued for them.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    const int save = static_cast<int>(Answer::kSave);
    const int discard = static_cast<int>(Answer::kDiscard);
    const int cancel = static_cast<int>(Answer::kCancel);
    QTest::newRow("unchanged, close box") << false << false << 0 << false << true << false;
    QTest::newRow("unchanged, exit") << false << true << 0 << false << true << false;
    QTest::newRow("edited, save") << true << false << save << false << true << true;
    QTest::newRow("edited, exit, save") << true << true << save << false << true << true;
    QTest::newRow("edited, don't save") << true << false << discard << false << true << false;
    QTest::newRow("edited, cancel") << true << true << cancel << false << false << false;
    // Choosing to save is not enough to close: when the write fails, the window has to stay, since
    // it holds the last copy of the edit.
    QTest::newRow("edited, save fails") << true << false << save << true << false << false;
  }

  void closingAsksOnlyAboutUnsavedEdits() {
    QFETCH(bool, edit);
    QFETCH(bool, byExit);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    Run run;
    const std::string package = run.OpenFilledPackage();
    const std::string before = ReadBytes(package);
    if (edit) run.Type(names::kTitleField, 1, QStringLiteral(" Two"));
    // A folder in the file's place makes the write fail whatever rights the test runs with, which
    // a read-only file would not do for root.
    if (saveFails) {
      fs::remove(package);
      fs::create_directory(package);
    }
    if (answer != 0) run.ui.fake.answers = {static_cast<Answer>(answer)};

    if (byExit) {
      run.Click(names::kExitButton, 4);
    } else {
      run.Window()->close();
    }

    const std::vector<std::string> texts = run.Texts();
    if (edit) {
      QVERIFY(!texts.empty());
      QCOMPARE(Q(texts[0]), Q(package + "\r\nの内容が変更されています\r\n保存しますか？"));
      QCOMPARE(run.ui.fake.messages[0].buttons, MessageButtons::kSaveDiscardCancel);
    } else {
      QVERIFY(texts.empty());
    }
    if (saveFails) {
      // texts[0] has been checked above, so it serves as its own expected value here. What this
      // adds is that one failure notice follows it and nothing more.
      QCOMPARE(texts, (std::vector<std::string>{texts[0], package + kWriteFailed}));
    } else {
      QCOMPARE(texts.size(), std::size_t{edit ? 1u : 0u});
    }
    // A refused close must leave the window both visible and loaded. A window that was hidden but
    // not unloaded, or the reverse, fails one of the two checks.
    QCOMPARE(run.Window()->isVisible(), !closes);
    QCOMPARE(run.Window()->IsUnloaded(), closes);
    // The package path is a folder in this row, so there is nothing to load back.
    if (saveFails) return;
    // A fresh session is filled from the disk, so the title compared is the one that was written
    // and not the one still held by the window.
    Session reloaded;
    LoadPackageFile(reloaded, package, Ui());
    QCOMPARE(Q(reloaded.info.Title), saved ? QStringLiteral("Game Two") : QStringLiteral("Game"));
    // Loading could hide a rewrite that keeps the title, so the bytes are compared as well.
    if (!saved) QCOMPARE(Q(ReadBytes(package)), Q(before));
  }

  // ---- failed saves

  void aFailedSaveIsToldOncePerFileAndNotConfirmed_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fileBecameFolder");
    QTest::newRow("a folder that does not exist") << 3 << false;
    // With thousands of entries to write, a failure told per entry and not per file would show at
    // once as more than one text.
    QTest::newRow("5000 rows, the package file became a folder") << 5000 << true;
  }

  void aFailedSaveIsToldOncePerFileAndNotConfirmed() {
    QFETCH(int, rows);
    QFETCH(bool, fileBecameFolder);
    Run run;
    const std::string package =
        fileBecameFolder ? run.tmp / "game.pvx" : run.tmp / "no-such-folder/game.pvx";
    // The last entry number is one above the row count because numbering starts at 2: 3 rows give
    // N=4 and the entries 2, 3 and 4.
    std::string content = "[INSTALL]\r\nTITLE=Game\r\n[FILES]\r\nN=" + std::to_string(rows + 1);
    for (int i = 0; i < rows; ++i) {
      content += "\r\n" + std::to_string(i + 2) + "=/data/file" + std::to_string(i) + ".dat";
    }
    if (fileBecameFolder) {
      WriteWithFolders(package, content + "\r\n");
      run.ui.fake.answers = {Answer::kOk};  // open the package that stands there
    }
    WhenModalShows([&](QWidget* dialog) {
      DialogChild<QLineEdit>(dialog, names::kFolderField)->setText(Q(DirOf(package)));
      DialogChild<QLineEdit>(dialog, names::kInfoNameField)->setText(QStringLiteral("game"));
      if (!fileBecameFolder) {
        // A folder that exists when the package is started, and is gone by the save.
        fs::create_directories(DirOf(package));
      }
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
    });
    QCOMPARE(run.Start(""), StartupResult::kRunning);
    if (fileBecameFolder) {
      // Makes sure the long list really was loaded before the file is swapped for a folder. With
      // an empty list the single box would prove little.
      QCOMPARE(run.Get<QTreeWidget>(names::kOtherFilesList)->topLevelItemCount(), rows);
      fs::remove(package);
      fs::create_directory(package);
    } else {
      // The folder goes once the window is running, so the path that was good at the start fails
      // at the save.
      fs::remove_all(DirOf(package));
      for (int i = 0; i < rows; ++i) {
        // The new package starts with no rows, so they are registered straight in the session,
        // under the same names the other case reads from its file.
        RegisterListedFile(run.session.state, "/data/file" + std::to_string(i) + ".dat", Ui());
      }
    }
    // Drops the question about the existing package, so the final comparison sees what the save
    // itself told.
    run.ui.fake.messages.clear();

    run.Click(names::kSaveButton, 4);

    // One text in all: the failure is told once, and no "保存しました" follows it.
    QCOMPARE(run.Texts(), std::vector<std::string>{package + kWriteFailed});
  }

  // ---- drops

  void aDropOfTwentyDuplicatesGivesOneBox() {
    Run run;
    run.OpenFilledPackage();
    // Inside the package folder: the list holds them relative to it.
    QStringList first, again, firstRows, againRows;
    // Both folders get the same 20 file names. The paths differ, so the second drop is refused for
    // the bare name: b/stage0.dat clashes with a/stage0.dat.
    for (int i = 0; i < 20; ++i) {
      const std::string name = "stage" + std::to_string(i) + ".dat";
      WriteWithFolders(run.tmp / ("a/" + name), "a");
      WriteWithFolders(run.tmp / ("b/" + name), "b");
      first << Q(run.tmp / ("a/" + name));
      again << Q(run.tmp / ("b/" + name));
      firstRows << Q("a/" + name);
      againRows << Q("b/" + name);
    }
    run.SelectTab(2);
    auto* list = run.Get<QTreeWidget>(names::kOtherFilesList);
    // The drop goes to the viewport, the part of a scrolling widget that receives mouse and drop
    // events.
    QVERIFY(DropFiles(list->viewport(), first));
    QVERIFY(run.Texts().empty());

    QVERIFY(DropFiles(list->viewport(), again));

    QCOMPARE(run.Texts().size(), std::size_t{1});
    QCOMPARE(run.ui.fake.messages[0].icon, MessageIcon::kExclamation);
    QStringList expected;
    // Two lines per refused file, the path and then the notice, which makes 40 lines in the one
    // box. The paths are relative to the package folder, as in the list.
    for (const QString& path : againRows) expected << path << Q(kDuplicateNotice);
    QCOMPARE(Lines(run.Texts()[0]), expected);
    // The refused files neither replace nor join the rows of the first drop.
    QCOMPARE(Rows(list), firstRows);
  }

  void aNameShiftJisCannotHoldIsRefusedWhereItIsDropped_data() {
    QTest::addColumn<bool>("onTheList");
    QTest::newRow("the list") << true;
    QTest::newRow("the icon field") << false;
  }

  void aNameShiftJisCannotHoldIsRefusedWhereItIsDropped() {
    QFETCH(bool, onTheList);
    Run run;
    run.OpenFilledPackage();
    // Shift_JIS has neither é nor 😀, while it does have the katakana of the third name. That one
    // must pass, so that being outside ASCII is not the reason for a refusal.
    const std::string cafe = run.tmp / "café.dat";
    const std::string smile = run.tmp / "smile😀.dat";
    const std::string plain = run.tmp / "ステージ.dat";
    for (const std::string& path : {cafe, smile, plain}) WriteWithFolders(path, "data");

    if (onTheList) {
      run.SelectTab(2);
      auto* list = run.Get<QTreeWidget>(names::kOtherFilesList);
      // The good file lies between the two bad ones, so a drop that stopped at the first refusal
      // would lose it.
      QVERIFY(DropFiles(list->viewport(), {Q(cafe), Q(plain), Q(smile)}));
      QCOMPARE(Rows(list), QStringList{QStringLiteral("ステージ.dat")});
      QCOMPARE(run.Texts(),
               std::vector<std::string>{
                   cafe + "\r\nは Shift_JIS で表せない文字「é」を含むので除外しました\r\n" + smile +
                   "\r\nは Shift_JIS で表せない文字「😀」を含むので除外しました"});
    } else {
      // A field takes one file and not a list, so the notice ends in 使えません where the list says
      // 除外しました.
      run.SelectTab(1);
      auto* icon = run.Get<QLineEdit>(names::kIconField);
      QVERIFY(DropFiles(icon, {Q(cafe)}));
      QCOMPARE(icon->text(), QString());
      QCOMPARE(run.Texts(), std::vector<std::string>{
                                cafe + "\r\nは Shift_JIS で表せない文字「é」を含むので使えません"});
    }
  }

  // ---- the command line

  void aFileOnTheCommandLineIsToldBeforeTheStartDialog_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a package in a missing folder")
        << "no-such-folder/missing.pvx" << false
        << QStringLiteral("指定されたファイルが見つかりません");
    QTest::newRow("missing project")
        << "missing.php" << false << QStringLiteral("指定されたファイルが見つかりません");
    QTest::newRow("a text file")
        << "notes.txt" << true
        << QStringLiteral("パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい");
  }

  void aFileOnTheCommandLineIsToldBeforeTheStartDialog() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, reason);
    Run run;
    const std::string file = run.tmp / name.toStdString();
    if (exists) WriteWithFolders(file, "notes");
    // Copied when the dialog comes up. Reading the texts after Start would not show whether the
    // box came before the dialog or after it.
    std::vector<std::string> toldBeforeTheDialog;
    bool existingOptionShown = false;
    WhenModalShows([&](QWidget* dialog) {
      toldBeforeTheDialog = run.Texts();
      // Read while the dialog is open, because isVisible is false for every child once the dialog
      // has closed.
      existingOptionShown = DialogChild<QRadioButton>(dialog, names::kExistingOption)->isVisible();
      DialogChild<QLineEdit>(dialog, names::kFolderField)->setText(Q(run.tmp.path().string()));
      DialogChild<QLineEdit>(dialog, names::kInfoNameField)->setText(QStringLiteral("game"));
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
    });

    QCOMPARE(run.Start(file), StartupResult::kRunning);

    QCOMPARE(toldBeforeTheDialog, std::vector<std::string>{file + "\r\n" + reason.toStdString()});
    QVERIFY(existingOptionShown);
    // A missing file must not be created, and the text file must still be there. Its content is
    // compared on the next line.
    QCOMPARE(fs::exists(file), exists);
    if (exists) QCOMPARE(Q(ReadBytes(file)), QStringLiteral("notes"));
    // The session works on the package named in the dialog, and nothing of the refused path
    // remains in it.
    QCOMPARE(Q(run.session.state.PackagePath), Q(run.tmp / "game.pvx"));
  }

  // ---- files that are no package

  // An archive renamed to .pvx, or another program's INI file, is never opened as an empty
  // package nor written into; an empty file is a new package.
  void aFileThatIsNoPackageIsRefusedWhereverItIsNamed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onTheCommandLine");
    // The length is passed because the text holds NUL bytes, at which a plain C string would end.
    // The bytes contain "[INSTALL]", so finding that word somewhere in the file is not enough to
    // make it a package.
    const QByteArray archive("\x1c\x00-lh5-\x10\x00\x00\x00[INSTALL]", 21);
    // It has a TITLE key as a package has, but under [PEX] and without an [INSTALL] section.
    const QByteArray otherIni("[PEX]\r\nTITLE=Game\r\n");
    QTest::newRow("an archive, on the command line") << archive << true;
    QTest::newRow("an archive, in the start dialog") << archive << false;
    QTest::newRow("another INI file, on the command line") << otherIni << true;
    QTest::newRow("another INI file, in the start dialog") << otherIni << false;
  }

  void aFileThatIsNoPackageIsRefusedWhereverItIsNamed() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onTheCommandLine);
    Run run;
    const std::string bad = run.tmp / "bad.pvx";
    WriteWithFolders(bad, bytes.toStdString());
    std::vector<std::string> toldInTheDialog;
    // The dialog comes up in both cases. On the command line the refusal has already been told and
    // the hook just cancels; otherwise the hook first names the file in the dialog, and the dialog
    // must survive the refusal for Cancel to work.
    WhenModalShows([&](QWidget* dialog) {
      if (!onTheCommandLine) {
        QTest::mouseClick(DialogChild<QRadioButton>(dialog, names::kExistingOption),
                          Qt::LeftButton);
        DialogChild<QLineEdit>(dialog, names::kExistingFileField)->setText(Q(bad));
        QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
        // Read between OK and Cancel, so the refusal is known to have come while the dialog was
        // still open.
        toldInTheDialog = run.Texts();
      }
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kCancelButton), Qt::LeftButton);
    });

    QCOMPARE(run.Start(onTheCommandLine ? bad : ""), StartupResult::kEnded);

    const std::vector<std::string> refusal{bad + "\r\nはパッケージファイルではありません"};
    QCOMPARE(onTheCommandLine ? run.Texts() : toldInTheDialog, refusal);
    // Compared as QByteArray, which keeps the NUL bytes and whatever follows them.
    QCOMPARE(QByteArray::fromStdString(ReadBytes(bad)), bytes);
  }

  void anEmptyPackageFileOpensAsANewPackage() {
    Run run;
    const std::string package = run.tmp / "empty.pvx";
    WriteWithFolders(package, "");

    QCOMPARE(run.Start(package), StartupResult::kRunning);

    // An empty file opens without any notice, so the text compared after the save is the
    // confirmation alone.
    QVERIFY(run.Texts().empty());
    run.Type(names::kTitleField, 1, QStringLiteral("Fresh"));
    run.Click(names::kSaveButton, 4);
    QCOMPARE(run.Texts(), std::vector<std::string>{"保存しました"});
    QVERIFY(ReadBytes(package).find("TITLE=Fresh") != std::string::npos);
  }

  // The file need not exist yet: a .pvx in a folder that exists starts a new package on it.
  void aPackageFileNamedThatDoesNotExistYetStartsANewPackage() {
    Run run;
    const std::string package = run.tmp / "new.pvx";

    // A start dialog shown here would wait for an answer until the test's time is up.
    QCOMPARE(run.Start(package), StartupResult::kRunning);

    QCOMPARE(run.Texts(), std::vector<std::string>{
                              package + "\r\nはまだないので、新しいパッケージとして始めます"});
    QCOMPARE(run.ui.fake.messages[0].icon, MessageIcon::kInformation);
    QVERIFY(run.Window()->isVisible());
    // Starting on the path does not create the file. It first appears when the package is saved
    // below.
    QVERIFY(!fs::exists(package));
    run.Type(names::kTitleField, 1, QStringLiteral("New"));
    run.Click(names::kSaveButton, 4);
    QVERIFY(ReadBytes(package).find("TITLE=New") != std::string::npos);
    // The package folder is derived from the named file's folder, even though that file did not
    // exist at the start.
    QCOMPARE(Q(run.session.state.PackageDir), Q(run.tmp / "pkg"));
  }

  // ---- closing names what is unsaved

  // 保存 writes the package, not the creator: closing then asks about the creator alone, and
  // its 保存 writes the settings as 製作者情報の保存 does.
  void afterSaveClosingAsksOnlyAboutTheCreatorInformation() {
    Run run;
    const std::string package = run.OpenFilledPackage();
    // The edit is made to the creator's name on tab 5, which belongs to the settings file and
    // leaves the package's own fields as they were.
    run.Type(names::kCreatorNameField, 5, QStringLiteral(" Two"));
    run.Click(names::kSaveButton, 4);
    const std::string saved = ReadBytes(package);
    // Removes the confirmation of the save, so that the question on closing is the single text
    // left to compare.
    run.ui.fake.messages.clear();
    run.ui.fake.answers = {Answer::kSave};

    run.Window()->close();

    QCOMPARE(run.Texts(),
             std::vector<std::string>{"製作者情報が変更されています\r\n保存しますか？"});
    QVERIFY(run.Window()->IsUnloaded());
    // The save chosen on closing writes the creator's settings and must leave the package byte for
    // byte as 保存 left it.
    QCOMPARE(Q(ReadBytes(package)), Q(saved));
    QVERIFY(ReadBytes(run.config.SettingsPath()).find("NAME=Maker Two") != std::string::npos);
  }

  // ---- drops

  void aFolderDroppedOnTheListIsRefused() {
    Run run;
    run.OpenFilledPackage();
    fs::create_directories(run.tmp / "assets");
    WriteWithFolders(run.tmp / "assets/stage.dat", "data");
    run.SelectTab(2);
    auto* list = run.Get<QTreeWidget>(names::kOtherFilesList);

    // A folder and a file from inside it in one drop: the folder is refused, yet the file beside
    // it is still taken.
    QVERIFY(DropFiles(list->viewport(), {Q(run.tmp / "assets"), Q(run.tmp / "assets/stage.dat")}));

    QCOMPARE(Rows(list), QStringList{QStringLiteral("assets/stage.dat")});
    QCOMPARE(run.Texts(), std::vector<std::string>{run.tmp / "assets" + "\r\n（フォルダです）"});
  }

  // 5,000 refusals in one drop: one box of 20 of them and the count of the rest, not a box higher
  // than any screen.
  void aDropOfThousandsOfRefusedFilesGivesABoxOfTwenty() {
    Run run;
    run.OpenFilledPackage();
    // The first path is accepted and the 5000 that follow clash with it, since all of them end in
    // stage.dat.
    QStringList paths{QStringLiteral("/data/0/stage.dat")};
    for (int i = 1; i <= 5000; ++i) paths << QStringLiteral("/data/%1/stage.dat").arg(i);
    run.SelectTab(2);
    auto* list = run.Get<QTreeWidget>(names::kOtherFilesList);

    QVERIFY(DropFiles(list->viewport(), paths));

    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(run.Texts().size(), std::size_t{1});
    const QStringList lines = Lines(run.Texts()[0]);
    // 20 refusals of two lines each make 40 lines, and the count of the rest is the 41st. Refusal
    // n has its path at index 2(n-1), so the 20th stands at 38, and the last line counts 5000 - 20
    // = 4980.
    QCOMPARE(lines.size(), 41);
    QCOMPARE(lines[0], QStringLiteral("/data/1/stage.dat"));
    QCOMPARE(lines[38], QStringLiteral("/data/20/stage.dat"));
    QCOMPARE(lines[40], QStringLiteral("ほか 4980 件"));
  }

  // ---- relative paths

  // Every way of naming a file in the window stores one inside the package folder relative to
  // it, so the package packs where its folder has been moved to, byte for byte.
  void aPackageMadeInTheWindowPacksAfterItsFolderIsMoved() {
    Run run;
    const fs::path project = run.tmp.path() / "project";
    // The bare file names must stay distinct, because the extracted files are looked up without
    // their folders at the end.
    const std::map<std::string, std::string> files = {
        {"game.pex", "pex code"},         {"doc/readme.txt", "readme"},
        {"art/icon.pgx", "icon"},         {"data/stage1.dat", "stage one"},
        {"data/stage2.dat", "stage two"},
    };
    for (const auto& [name, bytes] : files) WriteWithFolders(project / name, bytes);
    WriteWithFolders(run.config.SettingsPath(), "[CREATOR]\r\nNAME=Maker\r\n");
    const StartupResult started = run.StartNewPackage(project.string(), "game");
    QVERIFY2(started == StartupResult::kRunning,
             run.Texts().empty() ? "" : run.Texts().front().c_str());
    const auto path = [&](const char* name) { return Q((project / name).string()); };

    run.Type(names::kTitleField, 1, QStringLiteral("Game"));
    run.Type(names::kVersionField, 1, QStringLiteral("1.00"));
    QVERIFY(DropFiles(run.Get<QLineEdit>(names::kIconField), {path("art/icon.pgx")}));
    run.SelectTab(2);
    QVERIFY(DropFiles(run.Get<QLineEdit>(names::kPexField), {path("game.pex")}));
    auto* list = run.Get<QTreeWidget>(names::kOtherFilesList);
    QVERIFY(DropFiles(list->viewport(), {path("data/stage1.dat")}));
    // Queued before the action is triggered, as the file dialog is answered from inside the
    // trigger. This tries the menu's way of adding a file next to the drop above.
    run.ui.fake.fileListAnswers = {{(project / "data/stage2.dat").string()}};
    run.ListAction("ファイルを追加...")->trigger();
    run.SelectTab(3);
    run.ui.fake.fileAnswers = {(project / "doc/readme.txt").string()};
    // The signal is emitted directly in place of opening the field's menu. The window's handler
    // then asks the fake for a file and stores the answer.
    emit run.Get<qt::PathDropLineEdit>(names::kReadmeField)->FileChoiceRequested();
    run.Click(names::kSaveButton, 4);
    QCOMPARE(run.Texts(), std::vector<std::string>{"保存しました"});
    const std::string saved = ReadBytes(project / "game.pvx");
    // Looks into the saved file and not the fields, so it shows what is stored. The entries 2 and
    // 3 follow the order in which the files were added.
    for (const char* stored : {"PEX=game.pex", "README=doc/readme.txt", "ICON=art/icon.pgx",
                               "2=data/stage1.dat", "3=data/stage2.dat"}) {
      QVERIFY2(saved.find(stored) != std::string::npos, stored);
    }
    run.Window()->close();
    const fs::path moved = run.tmp.path() / "moved";
    // From here on no path under the old folder exists, so one absolute path left in the package
    // would make the packing fail.
    fs::rename(project, moved);

    // A second run with settings of its own, so the package is read from the moved file and
    // nothing is taken from the first window.
    Run again;
    WriteWithFolders(again.config.SettingsPath(), "[CREATOR]\r\nNAME=Maker\r\n");
    QCOMPARE(again.Start((moved / "game.pvx").string()), StartupResult::kRunning);
    again.ui.fake.fileAnswers = {(moved / "game.lzh").string()};
    again.Click(names::kCreateArchiveButton, 4);

    QCOMPARE(again.Texts().size(), std::size_t{1});
    QVERIFY2(again.Texts()[0].find("アプリ格納書庫が作成されました") != std::string::npos,
             again.Texts()[0].c_str());
    TempDir out;
    // The archive is unpacked by a separate program, so the check does not rest on the tool
    // reading back its own output.
    const Extraction extraction = ExtractWith(Extractor::kLhasa, moved / "game.lzh", out.path());
    QCOMPARE(extraction.extract.exitCode, 0);
    for (const auto& [name, bytes] : files) {
      // The archive holds the files without their folders: doc/readme.txt comes out as readme.txt.
      const std::string bare = fs::path(name).filename().string();
      QVERIFY2(extraction.tree.count(bare) == 1, bare.c_str());
      QCOMPARE(Q(extraction.tree.at(bare)), Q(bytes));
    }
  }

  // ---- relative paths

  // Opened from another current folder, as a file manager or the desktop entry does.
  void theExampleFindsEveryFileFromAnotherCurrentFolder() {
    Run run;
    const fs::path example = run.tmp.path() / "star-hunter";
    // Works on a copy, because creating the files writes a pkg folder beside the package.
    fs::copy(FixturePath("../../examples/star-hunter"), example, fs::copy_options::recursive);
    // Clears any pkg that came along with the copy, so the files found there later were made by
    // this run.
    fs::remove_all(example / "pkg");
    const std::string package = (example / "star-hunter.pvx").string();
    const std::string bytes = ReadBytes(package);
    TempDir elsewhere;
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. It is therefore set back before the first
    // check, as a failing check returns at once and would leave the later tests in a deleted
    // folder.
    fs::current_path(elsewhere.path());
    WriteWithFolders(run.config.SettingsPath(), "[CREATOR]\r\nNAME=Star Team\r\n");

    const StartupResult result = run.Start(package);
    if (result == StartupResult::kRunning) run.Click(names::kCreateInfoButton, 4);
    fs::current_path(before);

    QCOMPARE(result, StartupResult::kRunning);
    const std::vector<std::string> texts = run.Texts();
    QCOMPARE(texts.size(), std::size_t{1});
    QVERIFY2(texts[0].find("ファイルを作成しました") != std::string::npos, texts[0].c_str());
    for (const char* name : {"star-hunter.pex", "readme.txt", "star-hunter.bmp", "stage1.dat",
                             "stage2.dat", "star-hunter.qvi"}) {
      QVERIFY2(fs::is_regular_file(example / "pkg" / name), name);
    }
    QCOMPARE(Q(ReadBytes(example / "pkg/stage1.dat")), Q(ReadBytes(example / "data/stage1.dat")));
    // Saved as the author entered them: still relative.
    QCOMPARE(Q(ReadBytes(package)), Q(bytes));
  }

  void aProjectsRelativeOutputIsFoundFromAnotherCurrentFolder() {
    Run run;
    const fs::path dev = run.tmp.path() / "dev";
    WriteWithFolders(dev / "out/game.pex", "pex code");
    // OUTPUT is relative to the folder of game.php. From the current folder set below,
    // out/game.pex would not be found.
    WriteWithFolders(dev / "game.php", "[PEX]\r\nTITLE=Game\r\nOUTPUT=out/game.pex\r\n");
    WriteWithFolders(run.config.SettingsPath(), "[CREATOR]\r\nNAME=Maker\r\n");
    TempDir elsewhere;
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path());
    // The hook presses OK without filling anything in, so the folder and name offered for a
    // project have to be usable as they are.
    WhenModalShows([](QWidget* dialog) {
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
    });

    const StartupResult result = run.Start((dev / "game.php").string());
    if (result == StartupResult::kRunning) {
      run.Type(names::kVersionField, 1, QStringLiteral("1.00"));
      run.Click(names::kCreateInfoButton, 4);
    }
    fs::current_path(before);

    QCOMPARE(result, StartupResult::kRunning);
    // The field keeps the project's relative form. The copy checked below shows that it was
    // resolved against the project's folder.
    QCOMPARE(run.Get<QLineEdit>(names::kPexField)->text(), QStringLiteral("out/game.pex"));
    QCOMPARE(run.Texts().size(), std::size_t{1});
    QCOMPARE(Q(ReadBytes(dev / "pkg/game.pex")), QStringLiteral("pex code"));
  }
};

}  // namespace parvelox::testing

// The test class is declared in this .cpp, so the .moc file included below has to come after it:
// the code generated for Q_OBJECT needs the full class.
PARVELOX_QTEST_MAIN(parvelox::testing::NoLostWorkTest)
#include "no_lost_work_test.moc"

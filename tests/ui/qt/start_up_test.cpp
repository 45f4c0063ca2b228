// Whole runs through the start-up sequence with the real windows: the launch kinds, the start
// dialog's "キャンセル", and a package prepared from start to the filled package folder.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "profile/package_file.h"
#include "qt/qt_test_support.h"
#include "qt/tool_run.h"
#include "ui/control_names.h"
#include "ui/qt/main_window.h"
#include "ui/qt/start_dialog.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;
namespace names = parvelox::names;

// Notes every window of the given name that is shown.
class ShowWatcher final : public QObject {
 public:
  // Filtering on the application object sees events for every object in its thread, so a window
  // can be counted though it does not exist yet when the watcher is made. The QApplication must
  // already exist here.
  explicit ShowWatcher(const char* name) : name_(QString::fromUtf8(name)) {
    qApp->installEventFilter(this);
  }
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  int shows = 0;

 protected:
  // The name is compared at the moment of the Show event, so a window has to carry its object name
  // before it is first shown. Returning false passes each event on; true would swallow it and
  // change the run being watched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == name_) ++shows;
    return false;
  }

 private:
  QString name_;
};

using Run = ToolRun;

// The same lookup as ToolRun::Get, but rooted at the dialog, since Get searches only below the
// main window.
template <typename T>
T* DialogChild(QWidget* dialog, const char* name) {
  return Child<T>(dialog, name);
}

// Entry names of one folder level, subfolders included by name but not entered. The set makes
// comparisons independent of the order the file system lists them in. A missing folder throws
// instead of giving an empty set.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

// Each slot runs on its own configuration and scratch folder, so no slot sees files left by
// another. Where the start dialog will appear, its script is registered with WhenModalShows before
// Start, because Start returns only after the dialog has been answered.
class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void cancelInTheStartDialogEndsTheRunBeforeTheMainWindowWasEverVisible() {
    // Made before the run, so it covers the windows from their construction on. Counting shows
    // also catches a window that flashed up and was hidden again, which a visibility check after
    // Start would miss.
    ShowWatcher mainWindowShows(names::kMainWindow);
    Run run;
    WhenModalShows([](QWidget* dialog) {
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kCancelButton), Qt::LeftButton);
    });
    QCOMPARE(run.Start(""), StartupResult::kEnded);
    QCOMPARE(mainWindowShows.shows, 0);
    QVERIFY(!run.mainWindow.IsLoaded());
    QVERIFY(!run.dialog.IsLoaded());
    QVERIFY(run.session.state.PackageDir.empty());
    // A window never shown has no placement of its own to store.
    const std::string settings = run.config.SettingsPath();
    // The existence test comes first so that the file is read only if there is one; a settings
    // file with other sections is accepted.
    QVERIFY(!fs::exists(settings) || ReadBytes(settings).find("[WINDOW]") == std::string::npos);
  }

  void aProjectLaunchOffersOnlyTheNewPackageWithItsFieldsHidden() {
    Run run;
    const std::string project = run.tmp / "game.php";
    WriteBytes(project, "[PEX]\r\nTITLE=Game\r\nOUTPUT=out/game.pex\r\n");
    // The dialog's state is noted here and checked after Start. A failed QVERIFY inside the lambda
    // would return from the lambda alone, skip the OK click and leave the dialog open.
    struct Seen {
      bool locationFrameHidden, existingOptionHidden, newPackageShownAndSelected;
      bool existingFrameShown, existingSideDisabled;
    } seen{};
    WhenModalShows([&](QWidget* dialog) {
      seen.locationFrameHidden = !DialogChild<QWidget>(dialog, names::kLocationFrame)->isVisible();
      seen.existingOptionHidden =
          !DialogChild<QWidget>(dialog, names::kExistingOption)->isVisible();
      auto* option1 = DialogChild<QRadioButton>(dialog, names::kNewPackageOption);
      seen.newPackageShownAndSelected = option1->isVisible() && option1->isChecked();
      seen.existingFrameShown = DialogChild<QWidget>(dialog, names::kExistingFrame)->isVisible();
      // The existing-file frame stays visible in this launch, so it is the field and its button
      // that must refuse input; both are checked because either one alone would let a file be
      // chosen.
      seen.existingSideDisabled =
          !DialogChild<QWidget>(dialog, names::kExistingFileField)->isEnabled() &&
          !DialogChild<QWidget>(dialog, names::kPickFileButton)->isEnabled();
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
    });
    QCOMPARE(run.Start(project), StartupResult::kRunning);
    QVERIFY(seen.locationFrameHidden);
    QVERIFY(seen.existingOptionHidden);
    QVERIFY(seen.newPackageShownAndSelected);
    QVERIFY(seen.existingFrameShown);
    QVERIFY(seen.existingSideDisabled);
    // All three paths derive from the project's own folder and base name: game.php gives game.pvx
    // beside it, the folder pkg and pkg/game.qvi. The OUTPUT folder "out" plays no part in them.
    QCOMPARE(Q(run.session.state.PackagePath), Q(run.tmp / "game.pvx"));
    QCOMPARE(Q(run.session.state.PackageDir), Q(run.tmp / "pkg"));
    QCOMPARE(Q(run.session.state.InfoPath), Q(run.tmp / "pkg/game.qvi"));
    QVERIFY(run.Window()->isVisible());
    QCOMPARE(run.Get<QLineEdit>(names::kTitleField)->text(), QStringLiteral("Game"));
    // The accepted launch writes the package's path back into the project file. In the expression
    // "/" binds tighter than "+", so the full path is built first and "Path=" is put in front of
    // it.
    QVERIFY(ReadBytes(project).find("Path=" + run.tmp / "game.pvx") != std::string::npos);
  }

  // Counterpart of the launch above, where OK adds a Path entry to the project: on Cancel the file
  // must stay the same byte for byte, so that write may not happen before the dialog is accepted.
  void cancellingAProjectLaunchLeavesTheProjectUntouched() {
    Run run;
    const std::string project = run.tmp / "game.php";
    const std::string bytes = "[PEX]\r\nTITLE=Game\r\n";
    WriteBytes(project, bytes);
    WhenModalShows([](QWidget* dialog) {
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kCancelButton), Qt::LeftButton);
    });
    QCOMPARE(run.Start(project), StartupResult::kEnded);
    QCOMPARE(Q(ReadBytes(project)), Q(bytes));
  }

  void anExistingPackagePickedInTheDialogIsLoaded() {
    Run run;
    const std::string package = run.tmp / "demo.pvx";
    // The other files are numbered from 2, and N holds the last number, not a count: N=2 with the
    // single key 2 is one file, which appears as row 0 of the list.
    WriteBytes(package, "[INSTALL]\r\nTITLE=Demo\r\n[FILES]\r\nN=2\r\n2=/a/x.txt\r\n");
    WhenModalShows([&](QWidget* dialog) {
      // The option is chosen before OK because OK acts on the selected side; a path in the field
      // alone does not select it.
      QTest::mouseClick(DialogChild<QRadioButton>(dialog, names::kExistingOption), Qt::LeftButton);
      DialogChild<QLineEdit>(dialog, names::kExistingFileField)->setText(Q(package));
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
    });
    QCOMPARE(run.Start(""), StartupResult::kRunning);
    QCOMPARE(Q(run.session.state.PackagePath), Q(package));
    QCOMPARE(run.Get<QLineEdit>(names::kTitleField)->text(), QStringLiteral("Demo"));
    QCOMPARE(run.Get<QTreeWidget>(names::kOtherFilesList)->topLevelItem(0)->text(0),
             QStringLiteral("/a/x.txt"));
  }

  // The dialog closed by the first OK is gone; it comes back anew, with the project's folder and
  // name filled in and editable and the existing-file side hidden.
  void aProjectPickedInTheDialogBringsTheDialogBackPrefilled() {
    Run run;
    const std::string project = run.tmp / "game.php";
    WriteBytes(project, "[PEX]\r\nTITLE=Game\r\n");
    struct Seen {
      bool fresh, locationShown, existingHidden, optionHidden, selected;
      QString folder, name;
    } seen{};
    WhenModalShows([&](QWidget* dialog) {
      QTest::mouseClick(DialogChild<QRadioButton>(dialog, names::kExistingOption), Qt::LeftButton);
      DialogChild<QLineEdit>(dialog, names::kExistingFileField)->setText(Q(project));
      QTest::mouseClick(DialogChild<QPushButton>(dialog, names::kOkButton), Qt::LeftButton);
      // Set only after OK was clicked on the first dialog, so this script is meant for the one
      // that follows. It may run after the outer lambda has returned: all it captures is seen,
      // which belongs to the slot and lives until Start is done.
      WhenModalShows([&](QWidget* again) {
        // The first dialog's field held the project's path, so an empty field here shows that this
        // is a new dialog and not the old one shown again.
        seen.fresh = DialogChild<QLineEdit>(again, names::kExistingFileField)->text().isEmpty();
        seen.locationShown = DialogChild<QWidget>(again, names::kLocationFrame)->isVisible() &&
                             DialogChild<QWidget>(again, names::kFolderField)->isEnabled();
        seen.existingHidden = !DialogChild<QWidget>(again, names::kExistingFrame)->isVisible();
        seen.optionHidden = !DialogChild<QWidget>(again, names::kExistingOption)->isVisible();
        seen.selected = DialogChild<QRadioButton>(again, names::kNewPackageOption)->isChecked();
        seen.folder = DialogChild<QLineEdit>(again, names::kFolderField)->text();
        seen.name = DialogChild<QLineEdit>(again, names::kInfoNameField)->text();
        // Changing the prefilled name proves that the field is obeyed: the package becomes
        // renamed.pvx instead of game.pvx, while the title "Game" still comes from the project.
        DialogChild<QLineEdit>(again, names::kInfoNameField)->setText(QStringLiteral("renamed"));
        QTest::mouseClick(DialogChild<QPushButton>(again, names::kOkButton), Qt::LeftButton);
      });
    });
    QCOMPARE(run.Start(""), StartupResult::kRunning);
    QVERIFY(seen.fresh);
    QVERIFY(seen.locationShown);
    QVERIFY(seen.existingHidden);
    QVERIFY(seen.optionHidden);
    QVERIFY(seen.selected);
    QCOMPARE(seen.folder, Q(run.tmp.path().string()));
    QCOMPARE(seen.name, QStringLiteral("game"));
    QCOMPARE(Q(run.session.state.PackagePath), Q(run.tmp / "renamed.pvx"));
    QCOMPARE(run.Get<QLineEdit>(names::kTitleField)->text(), QStringLiteral("Game"));
  }

  // Started on a package file, the description is completed by typing and dropping, and
  // "qviファイル作成" leaves the information file the format's own tests fix byte for byte beside
  // copies of every file in the package folder.
  void aFullRunFromAPackageFileToTheFilledPackageFolder() {
    Run run;
    const fs::path dev = run.tmp.path() / "StarHunter";
    fs::create_directories(dev / "Data");
    const std::map<std::string, std::string> sources = {
        {"StarHunter.PEX", "PEX executable"},
        {"ReadMe.txt", "read me\r\n"},
        {"STAGE1.DAT", "stage one"},
        {"stage2.dat", "stage two"},
    };
    // Data files live one folder deeper than the rest: STAGE1.DAT is at
    // StarHunter/Data/STAGE1.DAT, ReadMe.txt at StarHunter/ReadMe.txt. Both spellings of the
    // extension are tested because ends_with is case-sensitive.
    const auto sourcePath = [&](const std::string& name) {
      return (name.ends_with(".DAT") || name.ends_with(".dat") ? dev / "Data" / name : dev / name)
          .string();
    };
    for (const auto& [name, bytes] : sources) WriteBytes(sourcePath(name), bytes);
    const std::string package = (dev / "starhunter.pvx").string();
    // Only the executable and STAGE1.DAT are listed at first. stage2.dat and ReadMe.txt are left
    // out on purpose, so they can reach the package folder only through the drops below.
    WriteBytes(package, "[INSTALL]\r\nTITLE=Star\r\nVERSION=1.02\r\n[FILES]\r\nPEX=" +
                            sourcePath("StarHunter.PEX") +
                            "\r\nN=2\r\n2=" + sourcePath("STAGE1.DAT") + "\r\n");

    QCOMPARE(run.Start(package), StartupResult::kRunning);
    QVERIFY(QTest::qWaitForWindowExposed(run.Window()));
    QCOMPARE(run.Get<QLineEdit>(names::kTitleField)->text(), QStringLiteral("Star"));

    auto* title = run.Get<QLineEdit>(names::kTitleField);
    title->setFocus();
    // Moves the cursor behind "Star" without selecting, so the typed keys are appended and give
    // "Star Hunter".
    title->end(false);
    QTest::keyClicks(title, QStringLiteral(" Hunter"));
    QTest::keyClicks(run.Get<QLineEdit>(names::kBiosField), QStringLiteral("1.20"));
    run.SelectTab(2);
    // A tree widget is a scroll area and receives drops on its viewport, whereas the line edit
    // below takes them itself.
    QVERIFY(DropFiles(run.Get<QTreeWidget>(names::kOtherFilesList)->viewport(),
                      {Q(sourcePath("stage2.dat"))}));
    run.SelectTab(3);
    QVERIFY(DropFiles(run.Get<QLineEdit>(names::kReadmeField), {Q(sourcePath("ReadMe.txt"))}));
    auto* message = run.Get<QPlainTextEdit>(names::kMessageField);
    message->setFocus();
    QTest::keyClicks(message, QStringLiteral("Shoot the stars."));
    // Two returns leave one empty line between the sentences, which the saved message holds as
    // "\r\n\r\n".
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClicks(message, QStringLiteral("Have fun!"));
    run.SelectTab(5);
    QTest::keyClicks(run.Get<QLineEdit>(names::kCreatorNameField), QStringLiteral("Star Team"));

    run.Click(names::kCreateInfoButton, 4);

    const std::string info = (dev / "pkg/starhunter.qvi").string();
    // Every value loaded, typed or dropped above flows into this comparison, so a change to any
    // input text of this slot needs the matching change in the fixture.
    QCOMPARE(Q(ReadBytes(info)), Q(ReadBytes(FixturePath("info/star_hunter.qvi"))));
    // The package folder is flat: files from Data land beside the others under their unchanged
    // names. Comparing whole sets also fails on a file too many, not just on a missing one.
    std::set<std::string> expected{"starhunter.qvi"};
    for (const auto& [name, bytes] : sources) {
      expected.insert(name);
      QCOMPARE(Q(ReadBytes(dev / "pkg" / name)), Q(bytes));
    }
    QCOMPARE(FilesIn(dev / "pkg"), expected);
    // Comparing the full list proves that this was the only box of the run so far, so the save on
    // the way raised neither a question nor a message.
    QCOMPARE(run.ui.fake.Texts(),
             std::vector<std::string>{info + "\r\nファイルを作成しました\r\n" +
                                      "また、以下のディレクトリ下に必要なファイルを集めました\r\n" +
                                      (dev / "pkg").string()});
    QVERIFY(run.Get<QPushButton>(names::kCreateInfoButton)->isEnabled());

    // The package file was saved on the way, with the edits.
    Session reloaded;
    // Read into a fresh session, so the values can come only from the file on disk and not from
    // the running window.
    LoadPackageFile(reloaded, package, Ui());
    QCOMPARE(Q(reloaded.info.Title), QStringLiteral("Star Hunter"));
    QCOMPARE(Q(reloaded.info.Message), QStringLiteral("Shoot the stars.\r\n\r\nHave fun!"));

    // The creator name was typed but never saved to the settings: closing asks first.
    run.ui.fake.answers = {Answer::kDiscard};
    // The answer is queued before the click because the question is asked while the click is being
    // handled. Discarding drops the creator name but still lets the window close and store its
    // placement.
    run.Click(names::kExitButton, 4);
    QCOMPARE(run.ui.fake.messages.back().buttons, MessageButtons::kSaveDiscardCancel);
    QVERIFY(!run.Window()->isVisible());
    QVERIFY(ReadBytes(run.config.SettingsPath()).find("[WINDOW]\r\n") != std::string::npos);
  }

  // Without a settings file the window opens at its designed place, 975 and 1815 twips from the
  // screen's corner, in the normal state.
  void aFirstRunOpensAtTheDesignedPlace() {
    Run run;
    const std::string package = run.tmp / "game.pvx";
    WriteBytes(package, "[INSTALL]\r\nTITLE=Game\r\n");
    QCOMPARE(run.Start(package), StartupResult::kRunning);
    // A twip is 1/1440 inch, so dots per inch divided by 1440 gives pixels per twip. At 96 DPI
    // that is 1/15, and the designed place is (65, 121).
    const double pixelsPerTwip = run.Window()->logicalDpiX() / 1440.0;
    const QPoint designed(qRound(975 * pixelsPerTwip), qRound(1815 * pixelsPerTwip));
    QVERIFY(run.Window()->isVisible());
    QCOMPARE(run.Window()->frameGeometry().topLeft(), designed);
    QVERIFY(!run.Window()->isMinimized() && !run.Window()->isMaximized());
  }

  // The placement saved at the end of one run is where the next run opens the window.
  void theNextRunOpensWhereTheLastOneClosed() {
    // Declared outside the inner block so that the settings file outlives the first run. ToolRun
    // is not used here because each one brings a configuration folder of its own.
    IsolatedConfig config;
    TempDir tmp;
    const std::string package = tmp / "game.pvx";
    WriteBytes(package, "[INSTALL]\r\nTITLE=Game\r\n");
    QPoint closedAt;
    {
      ScriptedQtUi ui;
      Session session;
      // The hosts hold on to what they are given, so the session comes first, then the main
      // window, then the dialog; they are destroyed in the reverse order.
      qt::MainWindowHost mainWindow(session);
      qt::StartDialogHost dialog(session, mainWindow);
      QCOMPARE(Main(package, session, dialog, mainWindow), StartupResult::kRunning);
      mainWindow.Window()->move(210, 170);
      // The position is read back, not assumed to be (210, 170), since a window manager may adjust
      // a move. It has to be taken before the close.
      closedAt = mainWindow.Window()->frameGeometry().topLeft();
      mainWindow.Window()->close();
    }
    ScriptedQtUi ui;
    Session session;
    qt::MainWindowHost mainWindow(session);
    qt::StartDialogHost dialog(session, mainWindow);
    QCOMPARE(Main(package, session, dialog, mainWindow), StartupResult::kRunning);
    QVERIFY(mainWindow.Window()->isVisible());
    QCOMPARE(mainWindow.Window()->frameGeometry().topLeft(), closedAt);
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::StartUpTest)
#include "start_up_test.moc"

// The windows under a real window manager: openbox in an X server of its own (run-under-openbox).
// What the window manager makes of the tool's hints is read back with xprop, keys are typed with
// xdotool through XTEST as a keyboard types them, and the outcome is read back from the windows.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "qt/qt_test_support.h"
#include "ui/control_names.h"
#include "ui/qt/file_drops.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_ui_services.h"
#include "ui/qt/start_dialog.h"
#include "ui/startup.h"

namespace parvelox::testing {
namespace {

namespace names = parvelox::names;

// _MOTIF_WM_HINTS: the functions word and its minimize bit.
constexpr int kMotifFunctionsIndex = 1;
constexpr unsigned kMotifFunctionMinimize = 1U << 3;

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString Xprop(const QWidget* window, const char* property) {
  return Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                       QString::fromLatin1(property)});
}

void Xdotool(const QStringList& arguments) { Run(QStringLiteral("xdotool"), arguments); }

// Keeps the event loop turning until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// openbox has taken the window in once it has told which actions it allows on it.
bool ManagedByWindowManager(const QWidget* window) {
  return WaitFor([window] { return Xprop(window, "_NET_WM_ALLOWED_ACTIONS").contains("ACTION"); });
}

bool MinimizeOffered(const QWidget* window) {
  const QString hints = Xprop(window, "_MOTIF_WM_HINTS");
  const QStringList values = hints.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
  if (values.size() <= kMotifFunctionsIndex) return true;  // no hints: the manager offers all
  bool ok = false;
  const unsigned functions = values[kMotifFunctionsIndex].trimmed().toUInt(&ok, 0);
  return !ok || (functions & kMotifFunctionMinimize) != 0;
}

bool ShownNormally(const QWidget* window) {
  return window->isVisible() && !window->isMinimized() &&
         Xprop(window, "WM_STATE").contains(QStringLiteral("Normal"));
}

// Asks openbox to minimize the window, as its title bar button does, and waits for the tool to
// have it shown again. Returns whether it is back.
bool MinimizedComesBack(QWidget* window, const QList<QWidget*>& alsoBack) {
  // openbox passes over a minimize request for a window it has only just taken in.
  WaitFor([] { return false; }, 500);
  Xdotool({QStringLiteral("windowminimize"), QString::number(window->winId())});
  // Long enough for openbox to unmap the windows and for the tool to be told.
  WaitFor([] { return false; }, 500);
  const bool back = WaitFor([&] {
    if (!ShownNormally(window)) return false;
    for (const QWidget* other : alsoBack) {
      if (!ShownNormally(other)) return false;
    }
    return true;
  });
  return back;
}

QRect FrameOnScreen(const QWidget* window) {
  const QString geometry = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                           QString::number(window->winId())});
  const QString position = geometry.section(QStringLiteral("Position: "), 1).section(u' ', 0, 0);
  const QString size = geometry.section(QStringLiteral("Geometry: "), 1).trimmed();
  return QRect(position.section(u',', 0, 0).toInt(), position.section(u',', 1, 1).toInt(),
               size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt());
}

// The tool's parts with the real message boxes and choosers of the Qt front end.
struct RealRun {
  IsolatedConfig config;
  qt::QtUiServices services;
  UiServices* previous = InstallUiServices(&services);
  TempDir tmp;
  Session session;
  qt::MainWindowHost mainWindow{session};
  qt::StartDialogHost dialog{session, mainWindow};

  ~RealRun() { InstallUiServices(previous); }

  // Opens a package on the command line; the main window is shown, active, in the middle of the
  // screen.
  qt::MainWindow* OpenPackage() {
    WriteBytes(tmp / "game.pex", "pex");
    WriteBytes(tmp / "game.pvx",
               "[INSTALL]\r\nTITLE=Game\r\nVERSION=1\r\n[FILES]\r\nPEX=game.pex\r\n");
    if (Main(tmp / "game.pvx", session, dialog, mainWindow) != StartupResult::kRunning) {
      return nullptr;
    }
    qt::MainWindow* window = mainWindow.Window();
    if (!ManagedByWindowManager(window)) return nullptr;
    window->move(450, 400);
    Activate(window);
    return window;
  }

  static bool Activate(QWidget* window) {
    Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(window->winId())});
    return WaitFor([window] { return window->isActiveWindow(); });
  }
};

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
             "run through run-under-openbox");
  }

  // Minimizing the start dialog would hide the only window of the program.
  void theStartDialogOffersNoMinimizeAndComesBackFromOne() {
    RealRun run;
    bool managed = false, offered = true, back = false;
    WhenModalShows([&](QWidget* dialog) {
      managed = ManagedByWindowManager(dialog);
      offered = MinimizeOffered(dialog);
      back = MinimizedComesBack(dialog, {});
      Child<QPushButton>(dialog, names::kCancelButton)->click();
    });

    QCOMPARE(Main("", run.session, run.dialog, run.mainWindow), StartupResult::kEnded);

    QVERIFY(managed);
    QVERIFY2(!offered, "the hints offer minimize");
    QVERIFY2(back, "the start dialog stayed minimized");
  }

  // A box minimized under openbox takes its owner, the main window, with it.
  void aMessageBoxOffersNoMinimizeShowsItsTitleAndComesBackWithItsOwner() {
    RealRun run;
    qt::MainWindow* window = run.OpenPackage();
    QVERIFY(window != nullptr);
    bool managed = false, offered = true, back = false;
    int width = 0;
    int needed = 0;
    WhenModalShows([&](QWidget* box) {
      managed = ManagedByWindowManager(box);
      offered = MinimizeOffered(box);
      width = box->width();
      needed = qt::MinimumBoxWidth(box->windowTitle(), box->fontMetrics());
      back = MinimizedComesBack(box, {window});
      qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });

    Ui().Inform("保存しました");

    QVERIFY(managed);
    QVERIFY2(!offered, "the hints offer minimize");
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    QVERIFY2(back, "the box or the main window stayed minimized");
  }

  // The field's "ファイルを選択..." opens the chooser over the main window, not in a corner.
  void aChooserOpensCentredOnTheMainWindowAndOffersNoMinimize() {
    RealRun run;
    qt::MainWindow* window = run.OpenPackage();
    QVERIFY(window != nullptr);
    QRect chooser, owner;
    bool offered = true;
    WhenModalShows([&](QWidget* dialog) {
      if (ManagedByWindowManager(dialog)) {
        chooser = FrameOnScreen(dialog);
        owner = FrameOnScreen(window);
        offered = MinimizeOffered(dialog);
      }
      qobject_cast<QDialog*>(dialog)->reject();
    });
    Child<QTabBar>(window, names::kTabStrip)->setCurrentIndex(1);
    auto* pex = Child<qt::PathDropLineEdit>(window, names::kPexField);
    pex->setFocus();
    QVERIFY(WaitFor([pex] { return pex->hasFocus(); }));

    // As the keyboard reaches it: the field's menu, its last entry "ファイルを選択...".
    Xdotool({QStringLiteral("key"), QStringLiteral("Menu")});
    QVERIFY(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    Xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
    WaitFor([&] { return chooser.isValid(); });

    QVERIFY(chooser.isValid());
    const QPoint offset = chooser.center() - owner.center();
    QVERIFY2(offset.manhattanLength() <= 60,
             qPrintable(QStringLiteral("chooser at %1,%2, main window at %3,%4")
                            .arg(chooser.x())
                            .arg(chooser.y())
                            .arg(owner.x())
                            .arg(owner.y())));
    QVERIFY2(!offered, "the hints offer minimize");
  }

  // Typed on the keyboard through the X server, not sent to the widget.
  void ctrlShiftTabBringsThePreviousTabAndCtrlTabTheNext() {
    RealRun run;
    qt::MainWindow* window = run.OpenPackage();
    QVERIFY(window != nullptr);
    Child<QLineEdit>(window, names::kTitleField)->setFocus();
    // Each key is given time to arrive; the tab it leaves is the outcome.
    const auto tabAfter = [window](const char* keys) {
      const int before = window->CurrentTab();
      Xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
      WaitFor([&] { return window->CurrentTab() != before; }, 3000);
      return window->CurrentTab();
    };

    const int afterBack = tabAfter("ctrl+shift+Tab");
    const int afterSecondBack = tabAfter("ctrl+shift+Tab");
    const int afterForward = tabAfter("ctrl+Tab");
    const int afterPageUp = tabAfter("ctrl+Prior");

    QCOMPARE(afterBack, 5);
    QCOMPARE(afterSecondBack, 4);
    QCOMPARE(afterForward, 5);
    QCOMPARE(afterPageUp, 4);
  }

  void shiftF10AndTheMenuKeyOpenTheListsMenu_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("Shift+F10") << "shift+F10";
    QTest::newRow("Menu") << "Menu";
  }

  void shiftF10AndTheMenuKeyOpenTheListsMenu() {
    QFETCH(QString, keys);
    RealRun run;
    qt::MainWindow* window = run.OpenPackage();
    QVERIFY(window != nullptr);
    Child<QTabBar>(window, names::kTabStrip)->setCurrentIndex(1);
    auto* list = Child<QTreeWidget>(window, names::kOtherFilesList);
    list->setFocus();
    QVERIFY(WaitFor([list] { return list->hasFocus(); }));

    // The menu may run a loop of its own: it is read and closed from inside it.
    QStringList captions;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (const QAction* action : menu->actions()) captions << action->text();
      menu->close();
    });
    poll.start(20);

    Xdotool({QStringLiteral("key"), keys});

    QVERIFY(WaitFor([&] { return !captions.isEmpty(); }));
    QCOMPARE(captions, (QStringList{QStringLiteral("ファイルを追加..."), QStringLiteral("削除")}));
  }

  // The program itself: Qt would take "-style game.pvx" for its own option and leave no path.
  void theWholeTailIsThePathEvenWhereQtHasAnOptionOfThatName() {
    TempDir tmp;
    WriteBytes(tmp / "-style game.pvx", "[INSTALL]\r\nTITLE=Styled\r\n");
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(tmp / "config"));
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(Q(tmp.path().string()));
    tool.start(QStringLiteral(PARVELOX_PROGRAM),
               {QStringLiteral("-style"), QStringLiteral("game.pvx")});
    QVERIFY(tool.waitForStarted());
    const QString pid = QString::number(tool.processId());
    const auto windowNamed = [&pid](const char* name) {
      return Run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"), pid,
                  QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QString::fromUtf8(name)})
          .trimmed();
    };

    const bool mainWindowShown =
        WaitFor([&] { return !windowNamed("^Parvelox Ver ").isEmpty(); }, 20000);
    const bool startDialogShown = !windowNamed("^Parvelox$").isEmpty();
    tool.terminate();
    if (!tool.waitForFinished(10000)) tool.kill();

    QVERIFY2(mainWindowShown, "the package named by the whole tail did not open");
    QVERIFY(!startDialogShown);
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::WindowManagerTest)
#include "window_manager_test.moc"

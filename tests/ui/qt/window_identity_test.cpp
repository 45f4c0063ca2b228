// The Linux window's part of the comparison with the Windows window: the same author's session
// (tests/support/window_identity) through the Qt widgets, its files left in
// PARVELOX_WINDOW_IDENTITY_DIR for scripts/check-window-identity.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "app/package_paths.h"
#include "platform/native_path.h"
#include "profile/package_file.h"
#include "qt/qt_test_support.h"
#include "support/window_identity.h"
#include "ui/control_names.h"
#include "ui/qt/main_window.h"

namespace parvelox::testing {

// Sets up the session by hand instead of going through Main, so no start dialog takes part, then
// replays the shared list of actions on the real widgets.
class WindowIdentityTest : public QObject {
  Q_OBJECT

 private slots:
  void theSessionWritesItsFiles() {
    const char* out = std::getenv("PARVELOX_WINDOW_IDENTITY_DIR");
    // Checked before the value is used: building a std::string from a null pointer is undefined,
    // and the folder is about to be deleted.
    QVERIFY2(out != nullptr, "PARVELOX_WINDOW_IDENTITY_DIR is not set");
    const std::string folder = out;
    // Removes the whole folder, so the existence checks at the end cannot be met by files of an
    // earlier run. The input package must therefore be written after it.
    std::filesystem::remove_all(platform::PathFromUtf8(folder));
    WriteIdentityPackage(folder);

    IsolatedConfig config;
    ScriptedQtUi ui;
    Session session;
    session.state.SettingsPath = config.SettingsPath();
    session.state.PackagePath = IdentityPackageFile(folder);
    LoadPackageFile(session, session.state.PackagePath, ui);
    // Works from PackagePath, so that has to be set before, and the window is created only once
    // the session is complete.
    DerivePackagePaths(session.state);
    qt::MainWindowHost host(session);
    host.Load();
    host.ShowPackageInfo();
    qt::MainWindow* window = host.Window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ui.fake.fileAnswers = {IdentityArchive(folder)};

    auto* tabs = Child<QTabBar>(window, names::kTabStrip);
    for (const WindowAction& action : IdentityActions()) {
      switch (action.kind) {
        case WindowAction::Kind::kType:
          // Setting the text needs neither focus nor a visible page, so this action switches no
          // tab.
          Child<QLineEdit>(window, action.control)->setText(Q(action.text));
          break;
        case WindowAction::Kind::kTypeDescription:
          Child<QPlainTextEdit>(window, action.control)->setPlainText(Q(action.text));
          break;
        case WindowAction::Kind::kSelectRow: {
          // Actions count tabs from 1 and QTabBar from 0: tab 4 is index 3.
          tabs->setCurrentIndex(action.tab - 1);
          auto* list = Child<QTreeWidget>(window, action.control);
          list->setCurrentItem(list->topLevelItem(action.row));
          break;
        }
        case WindowAction::Kind::kClick:
          // The button's page has to be in front for the click to reach it.
          tabs->setCurrentIndex(action.tab - 1);
          QTest::mouseClick(Child<QPushButton>(window, action.control), Qt::LeftButton);
          break;
      }
    }
    for (const std::string& file : IdentityOutputs()) {
      QVERIFY2(std::filesystem::exists(platform::PathFromUtf8(folder + "/" + file)), file.c_str());
    }
    QCOMPARE(ui.fake.messages.size(), std::size_t{4});  // the question, then three completions
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::WindowIdentityTest)
#include "window_identity_test.moc"

// The start dialog driven through its real widgets while it runs modally.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <filesystem>

#include "qt/qt_test_support.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/main_window.h"
#include "ui/qt/start_dialog.h"

namespace parvelox::testing {
namespace {

using qt::StartDialog;

const std::string kIncomplete = "必要な項目が入力されていません\r\n又はディレクトリ指定が不正です";
const std::string kNotFound = "指定されたファイルが見つかりません";

const char* const kNewPackageSide[] = {"Text1",    "Text2",    "Command1",
                                       "Label1_0", "Label1_1", "Label2"};
const char* const kExistingSide[] = {"Text3", "Command4"};

// Both windows loaded as the start-up loads them, on a fresh session.
struct Fixture {
  IsolatedConfig config;
  ScriptedQtUi ui;
  TempDir tmp;
  Session session;
  qt::MainWindowHost mainWindow{session};
  qt::StartDialogHost dialog{session, mainWindow};

  Fixture() {
    session.state.SettingsPath = config.SettingsPath();
    std::filesystem::create_directories(std::filesystem::path(config.SettingsPath()).parent_path());
    dialog.Load();
    mainWindow.Load();
  }

  StartDialog* Dialog() const { return dialog.Dialog(); }

  template <typename T>
  T* Get(const char* name) const {
    return Child<T>(dialog.Dialog(), name);
  }

  void SetText(const char* field, const std::string& text) {
    Get<QLineEdit>(field)->setText(Q(text));
  }

  void Click(const char* name) { QTest::mouseClick(Get<QAbstractButton>(name), Qt::LeftButton); }

  // Shows the dialog modally; `script` runs inside its event loop once it is on the screen and
  // must end with OK or "キャンセル".
  DialogOutcome Run(const std::function<void()>& script) {
    WhenModalShows([script](QWidget*) { script(); });
    return dialog.ShowModal();
  }

  bool AllEnabled(const char* const* begin, const char* const* end) const {
    for (auto it = begin; it != end; ++it) {
      if (!Get<QWidget>(*it)->isEnabled()) return false;
    }
    return true;
  }

  bool NoneEnabled(const char* const* begin, const char* const* end) const {
    for (auto it = begin; it != end; ++it) {
      if (Get<QWidget>(*it)->isEnabled()) return false;
    }
    return true;
  }

  bool NewPackageSideEnabled() const {
    return AllEnabled(std::begin(kNewPackageSide), std::end(kNewPackageSide)) &&
           NoneEnabled(std::begin(kExistingSide), std::end(kExistingSide));
  }

  bool ExistingSideEnabled() const {
    return NoneEnabled(std::begin(kNewPackageSide), std::end(kNewPackageSide)) &&
           AllEnabled(std::begin(kExistingSide), std::end(kExistingSide));
  }
};

}  // namespace

class StartDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void isFixedWithoutCloseBoxSystemMenuOrDefaultButton() {
    Fixture f;
    StartDialog* d = f.Dialog();
    QCOMPARE(d->objectName(), QStringLiteral("Form2"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Parvelox"));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint}) {
      QVERIFY(!flags.testFlag(hint));
    }
    for (QPushButton* button : d->findChildren<QPushButton*>()) {
      QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    }
    QCOMPARE(f.Get<QLabel>("Label2")->text(), QStringLiteral(".qvi"));
    QCOMPARE(f.Get<QPushButton>("Command3")->text(), QStringLiteral("キャンセル"));
  }

  void opensOnANewPackageWithTheExistingFileSideDisabled() {
    Fixture f;
    QVERIFY(f.Get<QRadioButton>("Option1")->isChecked());
    QVERIFY(!f.Get<QRadioButton>("Option2")->isChecked());
    QVERIFY(f.NewPackageSideEnabled());
    for (const char* field : {"Text1", "Text2", "Text3"}) {
      QVERIFY(f.Get<QLineEdit>(field)->text().isEmpty());
    }
  }

  void theOptionsSwitchSidesAndKeepEveryEntry() {
    Fixture f;
    f.Dialog()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Dialog()));
    f.SetText("Text1", "/dev");
    f.SetText("Text2", "game");
    f.Click("Option2");
    QVERIFY(f.Get<QRadioButton>("Option2")->isChecked());
    QVERIFY(f.ExistingSideEnabled());
    f.SetText("Text3", "/dev/demo.pvx");
    f.Click("Option1");
    QVERIFY(f.NewPackageSideEnabled());
    QCOMPARE(f.Get<QLineEdit>("Text1")->text(), QStringLiteral("/dev"));
    QCOMPARE(f.Get<QLineEdit>("Text2")->text(), QStringLiteral("game"));
    QCOMPARE(f.Get<QLineEdit>("Text3")->text(), QStringLiteral("/dev/demo.pvx"));
    QVERIFY(f.Get<QWidget>("Frame1")->isEnabled() && f.Get<QWidget>("Frame2")->isEnabled());
  }

  // Each option button lies over its frame's top edge, above the frame, and the frame's top line
  // runs through the button.
  void theOptionButtonsTitleTheirFrames() {
    Fixture f;
    const QObjectList& stacking = f.Dialog()->children();
    for (auto [optionName, frameName] : {std::pair{"Option1", "Frame1"}, {"Option2", "Frame2"}}) {
      auto* option = f.Get<QRadioButton>(optionName);
      auto* frame = f.Get<qt::CaptionFrame>(frameName);
      const QRect o = option->geometry();
      const QRect r = frame->geometry();
      QVERIFY2(o.top() <= r.top() + o.height() / 2 && o.bottom() >= r.top(), optionName);
      QVERIFY2(o.left() > r.left() && o.right() < r.right(), optionName);
      QVERIFY2(stacking.indexOf(option) > stacking.indexOf(frame), optionName);
      QVERIFY2(option->autoFillBackground(), optionName);
    }
  }

  void isCentredAndStartsWithTheFocusInTheFolderField() {
    Fixture f;
    QPoint offset;
    QString focused;
    f.Run([&] {
      const QRect screen = f.Dialog()->screen()->availableGeometry();
      offset = f.Dialog()->frameGeometry().center() - screen.center();
      if (QWidget* widget = QApplication::focusWidget()) focused = widget->objectName();
      f.Click("Command3");
    });
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(focused, QStringLiteral("Text1"));
  }

  void okRefusesIncompleteEntriesThenTakesTheNewPackage() {
    Fixture f;
    const std::string folder = f.tmp.path().string();
    struct Entry {
      std::string folder;
      std::string name;
    };
    const Entry refused[] = {{"", "game"}, {folder + "/missing", "game"}, {folder, ""}};
    std::vector<bool> stayedOpen;
    const DialogOutcome outcome = f.Run([&] {
      for (const Entry& e : refused) {
        f.SetText("Text1", e.folder);
        f.SetText("Text2", e.name);
        f.Click("Command2");
        stayedOpen.push_back(f.Dialog()->isVisible() && f.session.state.PackagePath.empty());
      }
      f.SetText("Text1", folder);
      f.SetText("Text2", "game");
      f.Click("Command2");
    });
    QCOMPARE(outcome, DialogOutcome::Ok);
    QCOMPARE(stayedOpen, std::vector<bool>(3, true));
    QCOMPARE(f.ui.fake.Texts(), std::vector<std::string>(3, kIncomplete));
    QCOMPARE(Q(f.session.state.PackagePath), Q(folder + "/game.pvx"));
    QVERIFY(f.session.state.LaunchPath.empty());
    QVERIFY(!f.dialog.IsLoaded());
    QVERIFY(f.mainWindow.IsLoaded());
  }

  void okTakesAnExistingFileOnlyWhenItIsFound() {
    Fixture f;
    const std::string existing = f.tmp / "demo.pvx";
    WriteBytes(existing, "[INSTALL]\r\n");
    bool stayedOpen = false;
    const DialogOutcome outcome = f.Run([&] {
      f.Click("Option2");
      f.SetText("Text3", f.tmp / "missing.pvx");
      f.Click("Command2");
      stayedOpen = f.Dialog()->isVisible();
      f.SetText("Text3", existing);
      f.Click("Command2");
    });
    QCOMPARE(outcome, DialogOutcome::Ok);
    QVERIFY(stayedOpen);
    QCOMPARE(f.ui.fake.Texts(), std::vector<std::string>{kNotFound});
    QCOMPARE(Q(f.session.state.LaunchPath), Q(existing));
    QVERIFY(f.session.state.PackagePath.empty());
  }

  void enterEscapeAndTheWindowSystemCannotCloseIt() {
    Fixture f;
    f.SetText("Text1", f.tmp.path().string());
    f.SetText("Text2", "game");
    bool stayedOpen = false;
    const DialogOutcome outcome = f.Run([&] {
      auto* folder = f.Get<QLineEdit>("Text1");
      folder->setFocus();
      QTest::keyClick(folder, Qt::Key_Return);
      QTest::keyClick(folder, Qt::Key_Enter);
      QTest::keyClick(folder, Qt::Key_Escape);
      auto* ok = f.Get<QPushButton>("Command2");
      ok->setFocus();
      QTest::keyClick(ok, Qt::Key_Return);
      f.Dialog()->close();
      f.Dialog()->reject();
      QApplication::processEvents();
      stayedOpen = f.Dialog()->isVisible();
      f.Click("Command3");
    });
    QVERIFY(stayedOpen);
    QCOMPARE(outcome, DialogOutcome::Cancel);
    QVERIFY(f.ui.fake.messages.empty());
    QVERIFY(f.session.state.PackagePath.empty());
  }

  void theFolderButtonBrowsesFromTheFieldAndACancelKeepsIt() {
    Fixture f;
    f.SetText("Text1", "/start");
    f.ui.fake.folderAnswers = {"/picked", ""};
    f.Click("Command1");
    QCOMPARE(f.Get<QLineEdit>("Text1")->text(), QStringLiteral("/picked"));
    f.Click("Command1");
    QCOMPARE(f.Get<QLineEdit>("Text1")->text(), QStringLiteral("/picked"));
    const auto& requests = f.ui.fake.folderRequests;
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(requests[0].owner, static_cast<WindowHandle>(f.Dialog()));
    QCOMPARE(Q(requests[0].title),
             QStringLiteral("パッケージ情報格納ディレクトリを指定して下さい"));
    QCOMPARE(Q(requests[0].initialDir), QStringLiteral("/start"));
    QCOMPARE(Q(requests[1].initialDir), QStringLiteral("/picked"));
  }

  void theFileButtonPicksAPackageOrProjectAndACancelEmptiesTheField() {
    Fixture f;
    f.Dialog()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Dialog()));
    f.Click("Option2");
    f.ui.fake.fileAnswers = {"/a/demo.pvx", ""};
    f.Click("Command4");
    QCOMPARE(f.Get<QLineEdit>("Text3")->text(), QStringLiteral("/a/demo.pvx"));
    f.Click("Command4");
    QVERIFY(f.Get<QLineEdit>("Text3")->text().isEmpty());
    const auto& requests = f.ui.fake.fileRequests;
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(Q(requests[0].filter), QStringLiteral("*.pvx;*.php|*.pvx;*.php"));
    QCOMPARE(Q(requests[0].iomode), QStringLiteral("OPEN"));
    QVERIFY(requests[0].fileName.empty());
  }

  void cancelUnloadsTheMainWindowFirstAndSavesItsPlacement() {
    Fixture f;
    bool mainWindowGoneBeforeTheDialog = false;
    const DialogOutcome outcome = f.Run([&] {
      QObject::connect(f.Get<QPushButton>("Command3"), &QPushButton::clicked, [&] {
        mainWindowGoneBeforeTheDialog = !f.mainWindow.IsLoaded() && f.dialog.IsLoaded();
      });
      f.Click("Command3");
    });
    QCOMPARE(outcome, DialogOutcome::Cancel);
    QVERIFY(mainWindowGoneBeforeTheDialog);
    QVERIFY(!f.mainWindow.IsLoaded());
    QVERIFY(!f.dialog.IsLoaded());
    QVERIFY(ReadBytes(f.config.SettingsPath()).find("[WINDOW]\r\n") != std::string::npos);
  }

  void noCaptionIsCutOff() {
    Fixture f;
    for (QWidget* control : f.Dialog()->findChildren<QWidget*>()) {
      const int width = qt::CaptionWidthNeeded(control);
      if (width == 0) continue;
      QVERIFY2(width <= control->width(), qPrintable(control->objectName()));
      QVERIFY2(qt::CaptionHeightNeeded(control) <= control->height(),
               qPrintable(control->objectName()));
    }
    for (const QString& line : f.Dialog()->LayoutAdjustments()) qInfo("%s", qPrintable(line));
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::StartDialogTest)
#include "start_dialog_test.moc"

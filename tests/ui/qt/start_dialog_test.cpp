// The start dialog driven through its real widgets while it runs modally.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "qt/qt_test_support.h"
#include "qt/tool_run.h"
#include "ui/control_names.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/main_window.h"
#include "ui/qt/start_dialog.h"
#include "ui/qt/window_decorations.h"

namespace parvelox::testing {
namespace {

using qt::StartDialog;
namespace names = parvelox::names;

// The expected refusal texts are put together from these: the general line first, then one line
// for each field to correct, folder before name.
const std::string kIncomplete = "必要な項目が入力されていません";
const std::string kFolderLine = "\r\nパッケージ情報格納ディレクトリ";
const std::string kNameLine = "\r\nOrvanta情報ファイル名";
const std::string kNotFound = "指定されたファイルが見つかりません";

// The controls that must be enabled together while a new package is chosen, and disabled while an
// existing file is. The option buttons and frames belong to neither list.
const char* const kNewPackageSide[] = {names::kFolderField,        names::kInfoNameField,
                                       names::kBrowseFolderButton, names::kFolderLabel,
                                       names::kInfoNameLabel,      names::kInfoExtensionLabel};
const char* const kExistingSide[] = {names::kExistingFileField, names::kPickFileButton};

// Both windows loaded as the start-up loads them, on a fresh session, driven through the start
// dialog.
struct Fixture : ToolParts {
  // The settings path is set before either window loads, so that loading sees the temporary folder
  // and not the user's. The parent folder is created here so that a test can write a settings file
  // straight away.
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

  // Replaces the whole entry at once, without key events. Where the typing itself matters, a test
  // uses QTest::keyClicks.
  void SetText(const char* field, const std::string& text) {
    Get<QLineEdit>(field)->setText(Q(text));
  }

  void Click(const char* name) { QTest::mouseClick(Get<QAbstractButton>(name), Qt::LeftButton); }

  // Shows the dialog modally; `script` runs inside its event loop once it is on the screen and
  // must end with OK or "キャンセル".
  DialogOutcome Run(const std::function<void()>& script) {
    // Armed before ShowModal, which returns only when the dialog has ended. Scripts store what
    // they see in locals for checking after Run: a failing QVERIFY inside one would return from
    // the lambda alone, leaving the dialog open and the test waiting.
    WhenModalShows([script](QWidget*) { script(); });
    return dialog.ShowModal();
  }

  bool AllEnabled(const char* const* begin, const char* const* end) const {
    for (auto it = begin; it != end; ++it) {
      if (!Get<QWidget>(*it)->isEnabled()) return false;
    }
    return true;
  }

  // Not the negation of AllEnabled: with one control of a side enabled and another disabled, both
  // functions return false, so a half-switched side fails either way.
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

// QTest::qExec runs the private slots as tests, except the one ending in _data, which supplies
// rows to the test of the same name. Each test builds its own Fixture, so session, settings folder
// and scripted answers do not carry over from one to the next.
class StartDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void isFixedWithoutCloseBoxSystemMenuOrDefaultButton() {
    Fixture f;
    StartDialog* d = f.Dialog();
    QCOMPARE(d->objectName(), QString::fromUtf8(names::kStartDialog));
    QCOMPARE(d->windowTitle(), QStringLiteral("Parvelox"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    const Qt::WindowFlags flags = d->windowFlags();
    // This hint makes Qt take the title bar buttons from the flags given instead of adding its
    // defaults, so the hints tested below really are absent.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint}) {
      QVERIFY(!flags.testFlag(hint));
    }
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a text
    // field would then press one of them.
    for (QPushButton* button : d->findChildren<QPushButton*>()) {
      QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    }
    QCOMPARE(f.Get<QLabel>(names::kInfoExtensionLabel)->text(), QStringLiteral(".qvi"));
    QCOMPARE(f.Get<QPushButton>(names::kCancelButton)->text(), QStringLiteral("キャンセル"));
  }

  void opensOnANewPackageWithTheExistingFileSideDisabled() {
    Fixture f;
    QVERIFY(f.Get<QRadioButton>(names::kNewPackageOption)->isChecked());
    QVERIFY(!f.Get<QRadioButton>(names::kExistingOption)->isChecked());
    QVERIFY(f.NewPackageSideEnabled());
    for (const char* field :
         {names::kFolderField, names::kInfoNameField, names::kExistingFileField}) {
      QVERIFY(f.Get<QLineEdit>(field)->text().isEmpty());
    }
  }

  void theOptionsSwitchSidesAndKeepEveryEntry() {
    Fixture f;
    // Shown without Run, so that control stays in the test body and the checks can stand between
    // the clicks.
    f.Dialog()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Dialog()));
    f.SetText(names::kFolderField, "/dev");
    f.SetText(names::kInfoNameField, "game");
    f.Click(names::kExistingOption);
    QVERIFY(f.Get<QRadioButton>(names::kExistingOption)->isChecked());
    QVERIFY(f.ExistingSideEnabled());
    f.SetText(names::kExistingFileField, "/dev/demo.pvx");
    f.Click(names::kNewPackageOption);
    QVERIFY(f.NewPackageSideEnabled());
    QCOMPARE(f.Get<QLineEdit>(names::kFolderField)->text(), QStringLiteral("/dev"));
    QCOMPARE(f.Get<QLineEdit>(names::kInfoNameField)->text(), QStringLiteral("game"));
    QCOMPARE(f.Get<QLineEdit>(names::kExistingFileField)->text(), QStringLiteral("/dev/demo.pvx"));
    // Switching sides disables the single controls and leaves both frames enabled.
    QVERIFY(f.Get<QWidget>(names::kLocationFrame)->isEnabled() &&
            f.Get<QWidget>(names::kExistingFrame)->isEnabled());
  }

  // Each option button lies over its frame's top edge, above the frame, and the frame's top line
  // runs through the button.
  void theOptionButtonsTitleTheirFrames() {
    Fixture f;
    // Sibling widgets are stacked in the order of the child list, later ones on top, so a higher
    // index means drawn above.
    const QObjectList& stacking = f.Dialog()->children();
    for (auto [optionName, frameName] : {std::pair{names::kNewPackageOption, names::kLocationFrame},
                                         {names::kExistingOption, names::kExistingFrame}}) {
      auto* option = f.Get<QRadioButton>(optionName);
      auto* frame = f.Get<qt::CaptionFrame>(frameName);
      const QRect o = option->geometry();
      const QRect r = frame->geometry();
      // For example, a frame top at 100 and a button 20 high with its top at 96: 96 is at most 110
      // and its bottom, 115, is at least 100, so the button straddles the edge.
      QVERIFY2(o.top() <= r.top() + o.height() / 2 && o.bottom() >= r.top(), optionName);
      QVERIFY2(o.left() > r.left() && o.right() < r.right(), optionName);
      QVERIFY2(stacking.indexOf(option) > stacking.indexOf(frame), optionName);
      // The button has to paint its own background, or the frame's line would show through behind
      // its text.
      QVERIFY2(option->autoFillBackground(), optionName);
      // The line is drawn where the option's middle is, right of the option and above any caption
      // inside the frame.
      const QImage picture = frame->grab().toImage();
      const int lineY = frame->TopLineOffset();
      // Offsets count from the frame's top edge. With the button from 96 to 115 the centre is 105,
      // and for a frame top at 100 the line must be 5 pixels down.
      QCOMPARE(lineY, o.center().y() - r.top());
      // The grab holds the frame and its children but not the option button, a sibling. Any colour
      // other than the window background counts as the line, whatever shade the style uses.
      QVERIFY2(picture.pixel(picture.width() - 20, lineY) !=
                   f.Dialog()->palette().color(QPalette::Window).rgb(),
               optionName);
    }
    QVERIFY(f.Get<qt::CaptionFrame>(names::kLocationFrame)->TopLineOffset() <
            f.Get<QLabel>(names::kFolderLabel)->geometry().top());
  }

  void isCentredAndStartsWithTheFocusInTheFolderField() {
    Fixture f;
    QPoint offset;
    QString focused;
    f.Run([&] {
      const QRect screen = f.Dialog()->screen()->availableGeometry();
      // Measured while the dialog is on the screen, as placement and focus are settled only by
      // showing it. The window frame is included, so a title bar counts towards the centring.
      offset = f.Dialog()->frameGeometry().center() - screen.center();
      if (QWidget* widget = QApplication::focusWidget()) focused = widget->objectName();
      f.Click(names::kCancelButton);
    });
    // Four pixels in all, both directions added, leave room for rounding: an offset of 2,-2 gives
    // 4 and passes, 3,2 gives 5 and fails.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(focused, QString::fromUtf8(names::kFolderField));
  }

  // Each refusal keeps its first line, names the field to correct and puts the focus in it.
  void okRefusesIncompleteEntriesThenTakesTheNewPackage() {
    Fixture f;
    const std::string folder = f.tmp.path().string();
    struct Entry {
      std::string folder;
      std::string name;
      std::string message;
      const char* focus;
    };
    // Tried in this order within a single run of the dialog. With both fields empty, one message
    // names both and the focus goes to the first of them, the folder.
    const Entry refused[] = {
        {"", "game", kIncomplete + kFolderLine, names::kFolderField},
        {folder + "/missing", "game",
         kIncomplete + "\r\n又はディレクトリ指定が不正です" + kFolderLine, names::kFolderField},
        {folder, "", kIncomplete + kNameLine, names::kInfoNameField},
        {"", "", kIncomplete + kFolderLine + kNameLine, names::kFolderField},
    };
    std::vector<bool> stayedOpen;
    QStringList focused;
    const DialogOutcome outcome = f.Run([&] {
      for (const Entry& e : refused) {
        f.SetText(names::kFolderField, e.folder);
        f.SetText(names::kInfoNameField, e.name);
        f.Click(names::kOkButton);
        // A refusal must neither close the dialog nor leave a path in the session.
        stayedOpen.push_back(f.Dialog()->isVisible() && f.session.state.PackagePath.empty());
        const QWidget* widget = QApplication::focusWidget();
        focused << (widget != nullptr ? widget->objectName() : QString());
      }
      f.SetText(names::kFolderField, folder);
      f.SetText(names::kInfoNameField, "game");
      f.Click(names::kOkButton);
    });
    QCOMPARE(outcome, DialogOutcome::kOk);
    QCOMPARE(stayedOpen, std::vector<bool>(std::size(refused), true));
    std::vector<std::string> messages;
    QStringList focus;
    for (const Entry& e : refused) {
      messages.push_back(e.message);
      focus << QString::fromUtf8(e.focus);
    }
    // Compares the whole list in order, so a message shown by the final, accepted OK would fail
    // here too.
    QCOMPARE(f.ui.fake.Texts(), messages);
    QCOMPARE(focused, focus);
    // The path is made of the folder, the name as entered and the .pvx extension. LaunchPath stays
    // empty, as it is used for an existing file instead.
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
      f.Click(names::kExistingOption);
      // The missing file comes first, so the same dialog has to recover from a refusal and then
      // accept the corrected entry.
      f.SetText(names::kExistingFileField, f.tmp / "missing.pvx");
      f.Click(names::kOkButton);
      stayedOpen = f.Dialog()->isVisible();
      f.SetText(names::kExistingFileField, existing);
      f.Click(names::kOkButton);
    });
    QCOMPARE(outcome, DialogOutcome::kOk);
    QVERIFY(stayedOpen);
    QCOMPARE(f.ui.fake.Texts(), std::vector<std::string>{kNotFound});
    // The mirror image of a new package: the chosen file goes to LaunchPath and PackagePath stays
    // empty.
    QCOMPARE(Q(f.session.state.LaunchPath), Q(existing));
    QVERIFY(f.session.state.PackagePath.empty());
  }

  void enterAndEscapeInAFieldPressNothingAndEnterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    // The outcome travels as an int, a type QTest can already store in a column and print; the
    // test casts its own result to match.
    QTest::addColumn<int>("outcome");
    QTest::newRow("OK") << QString::fromUtf8(names::kOkButton)
                        << static_cast<int>(DialogOutcome::kOk);
    QTest::newRow("キャンセル") << QString::fromUtf8(names::kCancelButton)
                                << static_cast<int>(DialogOutcome::kCancel);
  }

  void enterAndEscapeInAFieldPressNothingAndEnterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, outcome);
    Fixture f;
    // Both entries are valid, so if a key in the field did press OK, the dialog would accept them
    // and the check below would notice.
    f.SetText(names::kFolderField, f.tmp.path().string());
    f.SetText(names::kInfoNameField, "game");
    bool stayedOpen = false;
    const DialogOutcome ended = f.Run([&] {
      auto* folder = f.Get<QLineEdit>(names::kFolderField);
      folder->setFocus();
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(folder, key);
      }
      // Calls directly what Escape leads to in a QDialog; the dialog has to stay open even then.
      // Pending events are processed before looking, so that a delayed close is not missed.
      f.Dialog()->reject();
      QApplication::processEvents();
      stayedOpen = f.Dialog()->isVisible() && f.session.state.PackagePath.empty();
      auto* pressed = f.Get<QPushButton>(button.toUtf8().constData());
      pressed->setFocus();
      // The same key that did nothing in the field now ends the dialog, because the focus is on a
      // button.
      QTest::keyClick(pressed, Qt::Key_Return);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(static_cast<int>(ended), outcome);
    QVERIFY(f.ui.fake.messages.empty());
    // Both ways in one line each: OK leaves a package path and the main window loaded, "キャンセル"
    // leaves neither.
    QCOMPARE(f.session.state.PackagePath.empty(), ended == DialogOutcome::kCancel);
    QCOMPARE(f.mainWindow.IsLoaded(), ended == DialogOutcome::kOk);
  }

  // A window manager may offer a close box although the dialog asks for none.
  void theWindowManagersCloseActsAsCancel() {
    Fixture f;
    f.SetText(names::kFolderField, f.tmp.path().string());
    f.SetText(names::kInfoNameField, "game");
    // Unlike reject(), which leaves the dialog open, close() has to end it. The entries are valid,
    // so a close treated as OK would show up as a stored path.
    const DialogOutcome outcome = f.Run([&] { f.Dialog()->close(); });
    QCOMPARE(outcome, DialogOutcome::kCancel);
    QVERIFY(!f.mainWindow.IsLoaded());
    QVERIFY(!f.dialog.IsLoaded());
    QVERIFY(f.session.state.PackagePath.empty());
    // As after "キャンセル": the main window was never shown, so no placement is stored.
    const std::string settings = f.config.SettingsPath();
    // Either no settings file was written or it has no placement section; the existence test comes
    // first so that a missing file is not read.
    QVERIFY(!std::filesystem::exists(settings) ||
            ReadBytes(settings).find("[WINDOW]") == std::string::npos);
  }

  void asksForNoControlBoxTakesAnyLengthAndMarksTheFocus() {
    Fixture f;
    // Functions and decorations given: moving alone; a border and a title.
    QCOMPARE(qt::MotifHintsFor(qt::WindowControls::kNoControlBox),
             (std::array<std::uint32_t, 5>{1 | 2, 4, 2 | 8, 0, 0}));
    // A QLineEdit stops at 32767 characters by default, so the limit must have been raised on each
    // field.
    for (QLineEdit* field : f.Dialog()->findChildren<QLineEdit*>()) {
      QCOMPARE(field->maxLength(), std::numeric_limits<int>::max());
    }
    bool focusMarked = false;
    f.Run([&] {
      // Styles that draw the focus mark only after keyboard use go by this attribute of the
      // window. It is read while the dialog runs, before a mouse click can play a part.
      focusMarked = f.Dialog()->testAttribute(Qt::WA_KeyboardFocusChange);
      f.Click(names::kCancelButton);
    });
    QVERIFY(focusMarked);
  }

  void aPathTypedWithATildeStartsInTheHomeFolder() {
    Fixture f;
    // Declared after the fixture and so destroyed before it: HOME is restored before the temporary
    // folder it points to goes away.
    const ScopedHome home(f.tmp.path().string());
    // The folder has to exist, since OK refuses a missing one. With HOME at the temporary folder,
    // "~/games" becomes its games subfolder and the package path ends in games/star.pvx.
    std::filesystem::create_directories(f.tmp / "games");
    const DialogOutcome outcome = f.Run([&] {
      auto* folder = f.Get<QLineEdit>(names::kFolderField);
      folder->setFocus();
      QTest::keyClicks(folder, QStringLiteral("~/games"));
      f.SetText(names::kInfoNameField, "star");
      f.Click(names::kOkButton);
    });
    QCOMPARE(outcome, DialogOutcome::kOk);
    QCOMPARE(Q(f.session.state.PackagePath), Q(f.tmp / "games/star.pvx"));
  }

  void theFolderButtonBrowsesFromTheFieldAndACancelKeepsIt() {
    Fixture f;
    f.SetText(names::kFolderField, "/start");
    // One answer for each click, in order; the empty string stands for a cancelled picker.
    f.ui.fake.folderAnswers = {"/picked", ""};
    f.Click(names::kBrowseFolderButton);
    QCOMPARE(f.Get<QLineEdit>(names::kFolderField)->text(), QStringLiteral("/picked"));
    f.Click(names::kBrowseFolderButton);
    QCOMPARE(f.Get<QLineEdit>(names::kFolderField)->text(), QStringLiteral("/picked"));
    const auto& requests = f.ui.fake.folderRequests;
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(requests[0].owner, static_cast<WindowHandle>(f.Dialog()));
    QCOMPARE(Q(requests[0].title),
             QStringLiteral("パッケージ情報格納ディレクトリを指定して下さい"));
    QCOMPARE(Q(requests[0].initialDir), QStringLiteral("/start"));
    // The second request starts from the folder picked first, which shows that the field is read
    // at each click.
    QCOMPARE(Q(requests[1].initialDir), QStringLiteral("/picked"));
  }

  void theFileButtonPicksAPackageOrProjectAndACancelEmptiesTheField() {
    Fixture f;
    f.Dialog()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Dialog()));
    // The pick button is disabled until this option is chosen.
    f.Click(names::kExistingOption);
    f.ui.fake.fileAnswers = {"/a/demo.pvx", ""};
    f.Click(names::kPickFileButton);
    QCOMPARE(f.Get<QLineEdit>(names::kExistingFileField)->text(), QStringLiteral("/a/demo.pvx"));
    f.Click(names::kPickFileButton);
    // The reverse of the folder button, where a cancel keeps the entry.
    QVERIFY(f.Get<QLineEdit>(names::kExistingFileField)->text().isEmpty());
    const auto& requests = f.ui.fake.fileRequests;
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(Q(requests[0].filter), QStringLiteral("*.pvx;*.php|*.pvx;*.php"));
    QCOMPARE(Q(requests[0].iomode), QStringLiteral("OPEN"));
    QVERIFY(requests[0].fileName.empty());
  }

  // The main window was never shown, so the placement stored by an earlier run stays.
  void cancelUnloadsTheMainWindowFirstAndKeepsTheStoredPlacement() {
    Fixture f;
    const std::string stored = "[WINDOW]\r\nNPL=150\r\nNPT=120\r\nNPR=700\r\nNPB=500\r\n";
    // Written after both windows have loaded, so the comparison at the end covers what the run and
    // its cancel do to the file.
    WriteBytes(f.config.SettingsPath(), stored);
    bool mainWindowGoneBeforeTheDialog = false;
    const DialogOutcome outcome = f.Run([&] {
      // Qt calls slots in the order they were connected. This one is connected while the dialog is
      // already running, so it sees the state left by slots connected earlier: main window gone,
      // dialog still loaded.
      QObject::connect(f.Get<QPushButton>(names::kCancelButton), &QPushButton::clicked, [&] {
        mainWindowGoneBeforeTheDialog = !f.mainWindow.IsLoaded() && f.dialog.IsLoaded();
      });
      f.Click(names::kCancelButton);
    });
    QCOMPARE(outcome, DialogOutcome::kCancel);
    QVERIFY(mainWindowGoneBeforeTheDialog);
    QVERIFY(!f.mainWindow.IsLoaded());
    QVERIFY(!f.dialog.IsLoaded());
    // Compared as a whole, so even a rewrite with the same values in another layout would fail.
    QCOMPARE(Q(ReadBytes(f.config.SettingsPath())), Q(stored));
  }

  void noCaptionIsCutOff() {
    Fixture f;
    for (QWidget* control : f.Dialog()->findChildren<QWidget*>()) {
      const int width = qt::CaptionWidthNeeded(control);
      // Zero means that there is no caption to measure, so the control is skipped.
      if (width == 0) continue;
      QVERIFY2(width <= control->width(), qPrintable(control->objectName()));
      QVERIFY2(qt::CaptionHeightNeeded(control) <= control->height(),
               qPrintable(control->objectName()));
    }
    // Only logged, as a help when reading a test run; adjustments do not make the test fail.
    for (const QString& line : f.Dialog()->LayoutAdjustments()) qInfo("%s", qPrintable(line));
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::StartDialogTest)
#include "start_dialog_test.moc"

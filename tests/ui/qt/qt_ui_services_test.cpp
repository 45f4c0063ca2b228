// The Qt window-system services with real message boxes and file dialogs, answered by key
// presses from inside their event loops.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "qt/qt_test_support.h"

namespace parvelox::testing {
namespace {

using qt::QtUiServices;

// What a message box showed and how it answered.
struct BoxSeen {
  // ShowBox fills these from inside the box's event loop, except for the answer, which is known
  // once the call has returned. The defaults remain if no message box was seen.
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  QStringList buttons;
  QString defaultButton;
  int answer = 0;
};

// Shows a box and answers it with `key` once it is up.
// `buttons` is the box's numeric code: the button set plus 256 when the second is the default.
// The codes the tool's messages are written with.
constexpr int kQuestionCode = 32;
constexpr int kExclamationCode = 48;
constexpr int kInformationCode = 64;
constexpr int kOkCode = 0;
constexpr int kOkCancelCode = 1;
// Added to a button set: 1 + 256 = 257 is OK and Cancel with the second button as the default.
constexpr int kSecondDefaultCode = 256;
constexpr int kOkAnswerCode = 1;
constexpr int kCancelAnswerCode = 2;

// The answer has to be armed before MessageBox is called, because that call blocks until the box
// closes. The lambda may hold a reference to the local `seen` for the same reason: this function
// cannot return while the box is up.
BoxSeen ShowBox(const std::string& text, int icon, int buttons, Qt::Key key) {
  QtUiServices services;
  BoxSeen seen;
  WhenModalShows([&seen, key](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.text = box->text();
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
    // The key goes to the box and not to a button, so Return reaches the default button and Escape
    // the cancelling one, as the dialog itself decides.
    QTest::keyClick(box, key);
  });
  // The low four bits are the button set and the rest is the default button: 257 splits into 1 and
  // 256, and 0 into 0 and 0.
  const auto set = static_cast<MessageButtons>(buttons & 0xF);
  const auto defaultButton = static_cast<DefaultButton>(buttons & ~0xF);
  seen.answer = static_cast<int>(
      services.MessageBox(text, static_cast<MessageIcon>(icon), set, defaultButton));
  return seen;
}

// What a file dialog was set up with.
struct DialogSeen {
  QString title;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
  QStringList nameFilters;
  QString directory;
  QString typedName;
  QStringList selected;
  // Starts as true so that the save test, which expects false, cannot pass unless a dialog was
  // really recorded.
  bool confirmsOverwrite = true;
  // Set by the delayed check in WhenFileDialogShows when a message box is found on top of the file
  // dialog.
  bool askedAnything = false;
  QWidget* parent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  QString filterShown;
  QString defaultSuffix;
};

// Records the dialog, then runs `answer` on it; any further box that shows is noted and closed.
void WhenFileDialogShows(DialogSeen& seen, const std::function<void(QFileDialog*)>& answer) {
  // `seen` is held by reference and must outlive the dialog, while `answer` is copied, because the
  // caller's function object may be a temporary that is gone when the timer fires.
  WhenModalShows([&seen, answer](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return;
    seen.title = dialog->windowTitle();
    seen.acceptMode = dialog->acceptMode();
    seen.fileMode = dialog->fileMode();
    seen.nameFilters = dialog->nameFilters();
    seen.directory = dialog->directory().absolutePath();
    // The object name belongs to Qt's own widget dialog, so this works with native dialogs turned
    // off, as the test main does. Without such a child the field stays empty.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      seen.typedName = name->text();
    }
    seen.selected = dialog->selectedFiles();
    // Qt's option is the negative one, hence the inversion: the option set means that no question
    // is asked.
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.parent = dialog->parentWidget();
    seen.modality = dialog->windowModality();
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      seen.filterShown = types->currentText();
    }
    seen.defaultSuffix = dialog->defaultSuffix();
    // A question would open inside the answer's key press; the timer dies with the dialog.
    QTimer::singleShot(300, dialog, [&seen, dialog] {
      if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen.askedAnything = true;
        question->close();
        // Queued, since the dialog is still in the middle of accepting beneath the question. The
        // question's loop can end first, and then the dialog closes as cancelled instead of
        // blocking the test.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      }
    });
    // Comes last because it normally ends the dialog: all the recording above has to be done
    // before.
    answer(dialog);
  });
}

// Replaces whatever name was preset, then presses Return in the name field, which accepts the
// dialog the way a typed name does. A relative name is taken from the dialog's current folder.
void TypeNameAndAccept(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  edit->setText(name);
  QTest::keyClick(edit, Qt::Key_Return);
}

// Return is pressed without touching the name, so the dialog's answer shows what the service had
// preset.
void AcceptAsItStands(QFileDialog* dialog) {
  QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
}

// Tidies the path as text alone, without looking at the disk, so that it can be compared with the
// absolute path a QDir reports.
QString Native(const std::filesystem::path& path) {
  return QString::fromStdString(path.lexically_normal().string());
}

}  // namespace

// Qt Test runs the private slots in turn. A slot whose name ends in _data fills a table for the
// slot named before it, which then runs once per row and reads the columns with QFETCH by their
// names.
class QtUiServicesTest : public QObject {
  Q_OBJECT

 private slots:
  void aMessageBoxShowsCaptionIconAndLines() {
    // The text mixes both line endings: a CR LF pair and a lone CR each have to come out as one
    // LF. The tags must come through unchanged in the box's text.
    const BoxSeen seen = ShowBox("一行目\r\n二行目\r三行目 <b>そのまま</b>", kInformationCode,
                                 kOkCode, Qt::Key_Return);
    QCOMPARE(seen.title, QStringLiteral("Parvelox"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.text, QStringLiteral("一行目\n二行目\n三行目 <b>そのまま</b>"));
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(seen.answer, kOkAnswerCode);
  }

  void aMessageBoxAnswersWithTheButtonPressed_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("qtIcon");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<int>("answer");
    const QString ok = QStringLiteral("OK");
    const QString cancel = QStringLiteral("キャンセル");
    QTest::newRow("warning, OK alone") << kExclamationCode << kOkCode << int{Qt::Key_Return}
                                       << int{QMessageBox::Warning} << ok << kOkAnswerCode;
    QTest::newRow("question, Enter on the first button")
        << kQuestionCode << kOkCancelCode << int{Qt::Key_Return} << int{QMessageBox::Question} << ok
        << kOkAnswerCode;
    // The code is 1 + 256 = 257, so the same Return key that gave 1 in the row above now lands on
    // the second button and gives 2.
    QTest::newRow("question, Enter on the second button")
        << kQuestionCode << kOkCancelCode + kSecondDefaultCode << int{Qt::Key_Return}
        << int{QMessageBox::Question} << cancel << kCancelAnswerCode;
    // The default is still the first button here, yet Escape has to answer 2, which shows that the
    // key does not simply press the default.
    QTest::newRow("question, Escape") << kQuestionCode << kOkCancelCode << int{Qt::Key_Escape}
                                      << int{QMessageBox::Question} << ok << kCancelAnswerCode;
  }

  void aMessageBoxAnswersWithTheButtonPressed() {
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, qtIcon);
    QFETCH(QString, defaultButton);
    QFETCH(int, answer);
    const BoxSeen seen = ShowBox("よろしいですか？", icon, buttons, static_cast<Qt::Key>(key));
    QCOMPARE(int{seen.icon}, qtIcon);
    QCOMPARE(seen.defaultButton, defaultButton);
    QCOMPARE(seen.answer, answer);
    // The order of the captions matters as well as their text. The row with OK alone is left out,
    // as the test before this one compares its single button.
    if ((buttons & 0xF) == kOkCancelCode) {
      QCOMPARE(seen.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")}));
    }
  }

  void theOpenFormReturnsATypedNameOfAMissingFile() {
    TempDir tmp;
    WriteBytes(tmp / "demo.pvx", "");
    QtUiServices services;
    // The mode is matched without regard to case, so all three spellings have to give an open
    // form.
    for (const char* iomode : {"OPEN", "open", "Open"}) {
      DialogSeen seen;
      // The folder is set in the dialog because the service gets an empty file name. The typed
      // name then resolves to tmp/missing.pvx, which never exists; the any-file mode lets the
      // dialog return it all the same.
      WhenFileDialogShows(seen, [&tmp](QFileDialog* dialog) {
        dialog->setDirectory(Q(tmp.path().string()));
        TypeNameAndAccept(dialog, QStringLiteral("missing.pvx"));
      });
      const std::string chosen = services.FileGet("*.pvx;*.php|*.pvx;*.php", iomode, "");
      QCOMPARE(Q(chosen), Q(tmp / "missing.pvx"));
      QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
      QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
      // Each pattern is followed by its other case, since file names on Linux are case-sensitive:
      // *.pvx alone would hide DEMO.PVX.
      QCOMPARE(seen.nameFilters,
               QStringList{QStringLiteral("*.pvx;*.php (*.pvx *.PVX *.php *.PHP)")});
      QVERIFY(!seen.askedAnything);
    }
  }

  void theSaveFormStartsOnThePresetNameAndReplacesWithoutAQuestion() {
    TempDir tmp;
    const std::string archive = tmp / "game.lzh";
    WriteBytes(archive, "old archive");
    QtUiServices services;
    // An empty mode has to give the save form too, like both spellings of SAVE.
    for (const char* iomode : {"SAVE", "save", ""}) {
      DialogSeen seen;
      WhenFileDialogShows(seen, AcceptAsItStands);
      // The full path is passed as the preset. The checks below expect it split: the folder
      // becomes the dialog's directory and game.lzh the text in the name field. The file exists,
      // so an overwrite question would show up in askedAnything.
      const std::string chosen = services.FileGet("アプリ格納書庫[*.LZH]|*.LZH", iomode, archive);
      QCOMPARE(Q(chosen), Q(archive));
      QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
      QCOMPARE(seen.directory, Native(tmp.path()));
      QCOMPARE(seen.typedName, QStringLiteral("game.lzh"));
      QCOMPARE(seen.nameFilters,
               QStringList{QStringLiteral("アプリ格納書庫[*.LZH] (*.LZH *.lzh)")});
      QVERIFY(!seen.confirmsOverwrite);
      QVERIFY(!seen.askedAnything);
      QVERIFY2(!seen.title.isEmpty(), "the form's own default title");
    }
  }

  void cancellingEitherPickerGivesNothing() {
    TempDir tmp;
    QtUiServices services;
    // Used for both pickers, but WhenFileDialogShows acts on one dialog per call and so has to be
    // armed again before the second.
    const auto escape = [](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
    DialogSeen seen;
    WhenFileDialogShows(seen, escape);
    QCOMPARE(Q(services.FileGet("*.pvx|*.pvx", "OPEN", tmp / "x.pvx")), QString());
    WhenFileDialogShows(seen, escape);
    QCOMPARE(Q(services.BrowseFolder(nullptr, "フォルダ", tmp.path().string())), QString());
  }

  void theFolderChooserShowsTheTitleAndStartsOnTheGivenFolder() {
    TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "dev");
    QWidget owner;
    owner.show();
    QtUiServices services;
    DialogSeen seen;
    // QFileDialog declares accept as protected, so the lambda cannot call it directly; invoking it
    // by name goes through the meta-object instead.
    WhenFileDialogShows(seen,
                        [](QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "accept"); });
    const std::string chosen = services.BrowseFolder(
        &owner, "パッケージ情報格納ディレクトリを指定して下さい", tmp / "dev");
    QCOMPARE(Q(chosen), Q(tmp / "dev"));
    QCOMPARE(seen.title, QStringLiteral("パッケージ情報格納ディレクトリを指定して下さい"));
    QCOMPARE(seen.fileMode, QFileDialog::Directory);
    // The dialog stands in the parent folder with "dev" selected in it, so accepting at once
    // returns the given folder and not its parent.
    QCOMPARE(seen.directory, Native(tmp.path()));
    QCOMPARE(seen.selected, QStringList{Q(tmp / "dev")});
    QCOMPARE(seen.parent, &owner);
    // Blocks the owner's window alone, not the whole application.
    QCOMPARE(seen.modality, Qt::WindowModal);
  }

  void aTypedArchiveNameGetsTheExtensionAndTheFormStartsInThePackagesFolder() {
    TempDir tmp;
    std::filesystem::create_directories(tmp / "star");
    QtUiServices services;
    // Must be alive while the dialog runs, since "~/mine" is resolved through HOME. With HOME at
    // tmp it leads to tmp/mine.
    const ScopedHome home(tmp.path().string());
    // "release" gets the suffix and lands in the starting folder as star/release.lzh;
    // "release.LZH" already has an extension and keeps its upper case; "~/mine" leaves the
    // starting folder and still gets the suffix.
    for (const auto& [typed, chosen] : {std::pair{"release", "star/release.lzh"},
                                        {"release.LZH", "star/release.LZH"},
                                        {"~/mine", "mine.lzh"}}) {
      DialogSeen seen;
      WhenFileDialogShows(seen, [typed](QFileDialog* dialog) {
        TypeNameAndAccept(dialog, QString::fromUtf8(typed));
      });
      const std::string answer =
          services.FileGet("アプリ格納書庫[*.LZH]|*.LZH", "SAVE", tmp / "star/star.lzh");
      QCOMPARE(Q(answer), Q(tmp / chosen));
      QCOMPARE(seen.directory, Native(tmp / "star"));
      QCOMPARE(seen.defaultSuffix, QStringLiteral("lzh"));
      QCOMPARE(seen.filterShown, QStringLiteral("アプリ格納書庫[*.LZH]"));
    }
  }

  void theOpenFormForSeveralFilesGivesEveryChosenFile() {
    TempDir tmp;
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) WriteBytes(tmp / name, "");
    QtUiServices services;
    DialogSeen seen;
    WhenFileDialogShows(seen, [](QFileDialog* dialog) {
      // Several names are typed each in its own quotes, the form Qt's dialog reads as a list.
      // b.dat exists too but is not named, so it must not be in the result.
      TypeNameAndAccept(dialog, QStringLiteral("\"a.dat\" \"c.dat\""));
    });
    // The trailing slash makes the argument a folder with no name after it, so the dialog starts
    // inside tmp rather than beside it.
    const std::vector<std::string> chosen =
        services.FileGetMany("すべてのファイル(*.*)|*", tmp.path().string() + "/");
    QCOMPARE(chosen, (std::vector<std::string>{tmp / "a.dat", tmp / "c.dat"}));
    QCOMPARE(seen.fileMode, QFileDialog::ExistingFiles);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(seen.directory, Native(tmp.path()));
    QCOMPARE(seen.filterShown, QStringLiteral("すべてのファイル(*.*)"));
    // The pattern "*" names no extension, so there is nothing to append to a typed name.
    QCOMPARE(seen.defaultSuffix, QString());
  }

  void everyBoxAndChooserBelongsToTheWindowAndIsCentredOnIt() {
    QWidget window;
    window.setFixedSize(600, 400);
    window.move(300, 200);
    window.show();
    window.activateWindow();
    // No call below names an owner: MessageBox takes none and BrowseFolder gets a null one. The
    // services have to find the window themselves, which needs it to be the active one first.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QtUiServices services;
    QWidget* boxParent = nullptr;
    QPoint offset;
    Qt::WindowFlags boxFlags;
    WhenModalShows([&](QWidget* modal) {
      boxParent = modal->parentWidget();
      offset = modal->frameGeometry().center() - window.frameGeometry().center();
      boxFlags = modal->windowFlags();
      QTest::keyClick(modal, Qt::Key_Return);
    });
    services.MessageBox("アプリ格納書庫が作成されました", MessageIcon::kInformation,
                        MessageButtons::kOk, DefaultButton::kFirst);
    QCOMPARE(boxParent, &window);
    // The horizontal and vertical distances are added, so an offset of (2, -2) gives 4 and passes
    // while (3, 2) gives 5 and fails. The slack allows for rounding and for window frames of
    // different sizes.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QVERIFY(boxFlags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!boxFlags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!boxFlags.testFlag(Qt::WindowMaximizeButtonHint));

    // Each chooser is opened through a function so that the same recording and Escape can be armed
    // freshly before it.
    for (const auto& open : std::initializer_list<std::function<void()>>{
             [&] { services.FileGet("*.pvx|*.pvx", "SAVE", ""); },
             [&] { services.FileGetMany("*.pvx|*.pvx", ""); },
             [&] { services.BrowseFolder(nullptr, "フォルダ", ""); }}) {
      DialogSeen seen;
      WhenFileDialogShows(seen,
                          [](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
      open();
      QCOMPARE(seen.parent, &window);
    }
    QCOMPARE(qt::DialogOwner(), &window);
  }

  void theSuffixOfASaveFormIsTheFiltersFirstExtension_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("upper case") << "アプリ格納書庫[*.LZH]|*.LZH"
                                << "lzh";
    // The first extension is taken even when the filter offers more, so a name typed without one
    // becomes a .pvx and not a .php.
    QTest::newRow("the first of two") << "*.pvx;*.php|*.pvx;*.php"
                                      << "pvx";
    QTest::newRow("any file") << "すべてのファイル(*.*)|*"
                              << "";
    QTest::newRow("a wildcard extension") << "All|*.*"
                                          << "";
    QTest::newRow("no pattern") << "Text"
                                << "";
  }

  void theSuffixOfASaveFormIsTheFiltersFirstExtension() {
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QCOMPARE(qt::DefaultSuffixOf(filter.toStdString()), suffix);
  }

  void filtersTakeQtsForm_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("two patterns") << "*.pvx;*.php|*.pvx;*.php"
                                  << "*.pvx;*.php (*.pvx *.PVX *.php *.PHP)";
    // The spelling given in the filter comes first and the other case second: *.LZH *.lzh here,
    // but *.pvx *.PVX in the row above.
    QTest::newRow("upper case") << "アプリ格納書庫[*.LZH]|*.LZH"
                                << "アプリ格納書庫[*.LZH] (*.LZH *.lzh)";
    // The filter text alternates between description and patterns, and what follows the first pair
    // is dropped.
    QTest::newRow("only the first pair") << "Text|*.txt|All|*.*"
                                         << "Text (*.txt *.TXT)";
    // Blanks on either side of a pattern are trimmed before it is doubled, otherwise they would
    // become part of the match.
    QTest::newRow("blanks around patterns") << "Any| *.a ; *.b "
                                            << "Any (*.a *.A *.b *.B)";
  }

  void filtersTakeQtsForm() {
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    // The local variable `qt` does not hide the namespace, because a lookup of the name before ::
    // ignores variables.
    QCOMPARE(qt::QtFilterOf(filter.toStdString()), qt);
  }

  void theShownPlacementIsTheNormalFrameAndTheShowState() {
    QWidget window;
    window.setFixedSize(300, 200);
    window.move(120, 90);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtUiServices services;
    const WindowPlacement p = services.GetWindowPlacement(&window);
    const QRect frame = window.frameGeometry();
    QCOMPARE(p.normalLeft, 120);
    QCOMPARE(p.normalTop, 90);
    // Right and bottom lie one past the frame, so the difference is the full width. QRect::right()
    // would be one less: a frame 300 wide at 120 ends at 420 here, but at 419 in QRect.
    QCOMPARE(p.normalRight - p.normalLeft, frame.width());
    QCOMPARE(p.normalBottom - p.normalTop, frame.height());
    QCOMPARE(p.showCmd, kShowNormal);
  }

  void applyingAPlacementMovesAndShowsTheWindow() {
    QWidget window;
    window.setFixedSize(300, 200);
    QtUiServices services;
    // The window has not been shown yet; the placement is read for its size alone, so that the
    // move below asks for no resize.
    WindowPlacement p = services.GetWindowPlacement(&window);
    const int width = p.normalRight - p.normalLeft;
    const int height = p.normalBottom - p.normalTop;
    p.normalLeft = 200;
    p.normalTop = 150;
    p.normalRight = 200 + width;
    p.normalBottom = 150 + height;
    p.showCmd = 0;  // a stored hidden state would leave a window nobody can reach
    services.SetWindowPlacement(&window, p);
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(200, 150));
    // The placement describes the outer frame, so the service has to take the decorations off
    // again, or the window would grow by them.
    QCOMPARE(window.size(), QSize(300, 200));
  }

  void aPlacementOutsideEveryScreenComesBackOntoOne() {
    QWidget window;
    window.setFixedSize(300, 200);
    QtUiServices services;
    WindowPlacement p = services.GetWindowPlacement(&window);
    // Left of and below any usual desktop. The size is kept at 300 by 200, so the position alone
    // has to be corrected.
    p.normalLeft = -5000;
    p.normalTop = 9000;
    p.normalRight = p.normalLeft + 300;
    p.normalBottom = p.normalTop + 200;
    services.SetWindowPlacement(&window, p);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // An overlap is enough here; the exact position is checked with made-up screens in the next
    // test.
    QVERIFY(screen.intersects(window.frameGeometry()));
  }

  void theNearestScreenTakesAFrameThatIsOnNone_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("on a screen: unchanged")
        << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
    // A part of 200 by 150 is still on the first screen, and that is enough for the frame to stay
    // where it is.
    QTest::newRow("partly on a screen: unchanged")
        << QRect(-100, -50, 300, 200) << QRect(-100, -50, 300, 200);
    QTest::newRow("above and left of the first")
        << QRect(-900, -900, 300, 200) << QRect(0, 0, 300, 200);
    // The second screen ends at 1024 + 1280 = 2304, so the left edge becomes 2304 - 300 = 2004.
    // The height of 300 already fits and does not change.
    QTest::newRow("right of the second")
        << QRect(4000, 300, 300, 200) << QRect(2004, 300, 300, 200);
    // The first screen is nearer, 232 below its edge against 524 to the left of the second. The
    // top becomes 768 - 200 = 568.
    QTest::newRow("below the first") << QRect(200, 1000, 300, 200) << QRect(200, 568, 300, 200);
    // At 1500 the frame cannot fit into 1024, so the left edge wins and the rest hangs out on the
    // right, which keeps the start of the title bar in reach.
    QTest::newRow("larger than the screen") << QRect(-3000, 0, 1500, 200) << QRect(0, 0, 1500, 200);
  }

  void theNearestScreenTakesAFrameThatIsOnNone() {
    QFETCH(QRect, frame);
    QFETCH(QRect, placed);
    const QList<QRect> screens{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    QCOMPARE(qt::BroughtOntoScreen(frame, screens), placed);
  }
};

}  // namespace parvelox::testing

// The class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found.
PARVELOX_QTEST_MAIN(parvelox::testing::QtUiServicesTest)
#include "qt_ui_services_test.moc"

// The main window driven through its real widgets, found by their control names.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>

#include "packaging/archive_rules.h"
#include "profile/info_file.h"
#include "qt/qt_test_support.h"
#include "ui/control_names.h"
#include "ui/qt/design_layout.h"
#include "ui/qt/file_drops.h"
#include "ui/qt/main_window.h"
#include "ui/qt/window_decorations.h"
#include "ui/window_design.h"

namespace parvelox::testing {
namespace {

using qt::MainWindow;
namespace names = parvelox::names;

// One main window on a fresh session, with its settings file in a folder of its own.
struct Fixture {
  // The order of these members matters: the host is built on the session and so comes after it,
  // and as members are destroyed in reverse, host and window are gone before the session, the
  // scripted boxes and the settings folder.
  IsolatedConfig config;
  ScriptedQtUi ui;
  Session session;
  qt::MainWindowHost host{session};
  MainWindow* window = nullptr;

  // The settings path and its folder are set up before Load(), so that loading and later saving
  // stay inside the isolated folder. The window pointer is borrowed from the host; tests must not
  // delete it.
  Fixture() {
    session.state.SettingsPath = config.SettingsPath();
    std::filesystem::create_directories(std::filesystem::path(config.SettingsPath()).parent_path());
    host.Load();
    window = host.Window();
  }

  // Returns false if the window does not appear in time, so callers wrap it in QVERIFY instead of
  // going on with a hidden window.
  bool Show() {
    window->show();
    return QTest::qWaitForWindowExposed(window);
  }

  // Shown and active, so that its keys reach it.
  bool ShowActive() {
    if (!Show()) return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
  }

  // Finds an action by its exact visible text, trailing dots included, and gives nullptr if there
  // is none.
  QAction* ListAction(const QString& text) const {
    for (QAction* action : Get<QWidget>(names::kOtherFilesList)->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  // Tabs are counted from 1 in these tests, as in CurrentTab(), while QTabBar counts from 0.
  int TabShown() const { return Get<QTabBar>(names::kTabStrip)->currentIndex() + 1; }

  // Callers such as Click() use the result unchecked, so the warning is what tells which control
  // was missing before a null pointer ends the run.
  template <typename T>
  T* Get(const char* name) const {
    T* child = Child<T>(window, name);
    if (child == nullptr) qWarning("no control named %s", name);
    return child;
  }

  // Clicks the middle of the tab with the mouse, so the switch runs through the tab bar's own
  // handling rather than through a call on the window.
  void SelectTab(int tab) {
    auto* tabs = Get<QTabBar>(names::kTabStrip);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab - 1).center());
  }

  // The tab comes first because the button's panel has to be showing for the click to be a real
  // one.
  void Click(const char* button, int tab) {
    SelectTab(tab);
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }

  // Reads what the widget shows. ModelRows() reads what the session holds; tests compare both, as
  // a change that reaches just one of them would leave window and package file apart.
  QStringList ListRows() const {
    QStringList rows;
    auto* list = Get<QTreeWidget>(names::kOtherFilesList);
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
    return rows;
  }

  QStringList ModelRows() const {
    QStringList rows;
    for (const std::string& row : session.state.ListedNames.Rows()) rows << Q(row);
    return rows;
  }

  // isVisible() also needs the window itself to be shown, so the result is empty before Show().
  // Panels count from 1 and the name table from 0, hence i - 1.
  QStringList VisiblePanels() const {
    QStringList visible;
    for (int i = 1; i <= MainWindow::kPanelCount; ++i) {
      const QString name = QString::fromUtf8(names::kPanels[i - 1]);
      if (window->findChild<QWidget*>(name)->isVisible()) visible << name;
    }
    return visible;
  }
};

const std::string kDuplicateNotice = "は同名のファイルが既に登録されているので除外しました";

// Rounds to the nearest pixel. At 96 dpi one pixel is 15 twips, so a height of 2550 twips gives
// 170 and a width of 5685 gives 379.
int Pixels(double twips, double pixelsPerTwip) {
  return static_cast<int>(std::lround(twips * pixelsPerTwip));
}

// Starts at the widget itself and climbs its parents, so the viewport of the list counts as part
// of the list.
bool IsInside(const QWidget* widget, const std::set<QString>& names) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (names.count(w->objectName()) != 0) return true;
  }
  return false;
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for the slot of the same name. Each test builds its own Fixture, so no session, window
// or settings file passes from one to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void isAFixedWindowWithItsCaptionAndIcon() {
    Fixture f;
    QVERIFY(f.ShowActive());
    MainWindow* w = f.window;
    QCOMPARE(w->objectName(), QString::fromUtf8(names::kMainWindow));
    QCOMPARE(w->windowTitle(), QStringLiteral("Parvelox Ver 0.15"));
    QVERIFY(!w->windowIcon().isNull());
    // Equal minimum and maximum sizes are what keep Qt from resizing the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The window manager is asked for moving and closing only: no resizing, no maximize.
    QCOMPARE(qt::MotifHintsFor(qt::WindowControls::kCloseBoxOnly),
             (std::array<std::uint32_t, 5>{1 | 2, 4 | 32, 2 | 8, 0, 0}));
    // The focus is marked from the start, before any key has moved it.
    QVERIFY(w->testAttribute(Qt::WA_KeyboardFocusChange));
  }

  void startsOnTheFirstTabAndEachTabShowsExactlyItsPanelInOnePlace() {
    Fixture f;
    QVERIFY(f.Show());
    QCOMPARE(f.Get<QTabBar>(names::kTabStrip)->currentIndex(), 0);
    QCOMPARE(f.window->CurrentTab(), 1);
    QCOMPARE(f.VisiblePanels(), QStringList{QString::fromUtf8(names::kBasicPanel)});
    const QRect place = f.Get<QWidget>(names::kBasicPanel)->geometry();
    // Visits the five tabs out of order and ends with a second click on the tab already showing,
    // which must leave its panel visible.
    for (int tab : {4, 2, 5, 3, 1, 1}) {
      f.SelectTab(tab);
      const QString panel = QString::fromUtf8(names::kPanels[tab - 1]);
      QCOMPARE(f.window->CurrentTab(), tab);
      QCOMPARE(f.VisiblePanels(), QStringList{panel});
      QCOMPARE(f.window->findChild<QWidget*>(panel)->geometry(), place);
    }
    // The four command buttons belong to the fourth panel, so they can be visible only while that
    // tab is chosen.
    f.SelectTab(4);
    for (const char* button : {names::kCreateInfoButton, names::kCreateArchiveButton,
                               names::kSaveButton, names::kExitButton}) {
      QVERIFY2(f.Get<QPushButton>(button)->isVisible(), button);
    }
  }

  // Vertical measures follow the design exactly; horizontal ones may be widened in proportion,
  // and a control whose caption needs it may be wider still.
  void everyControlStandsWhereTheDesignPutsIt() {
    Fixture f;
    const double pixelsPerTwip = f.window->logicalDpiX() / 1440.0;
    const int designedWidth = Pixels(5685, pixelsPerTwip);
    QCOMPARE(f.window->height(), Pixels(2550, pixelsPerTwip));
    QVERIFY(f.window->width() >= designedWidth);
    // The widening is measured from the real window: if it is 400 pixels wide where the design
    // gives 379, the factor is about 1.055, and lefts and widths are expected to be stretched by
    // the same amount.
    const double factor = static_cast<double>(f.window->width()) / designedWidth;
    for (const design::DesignedControl& c : design::MainWindowDesign()) {
      const QWidget* control = f.Get<QWidget>(c.name);
      QVERIFY2(control != nullptr, c.name);
      // Positions are relative to the parent widget, so the right container has to be confirmed
      // before the coordinates mean anything.
      QCOMPARE(control->parentWidget()->objectName(), QString::fromUtf8(c.container));
      const QRect r = control->geometry();
      QVERIFY2(r.top() == Pixels(c.rect.top, pixelsPerTwip), c.name);
      // Going through string_view compares the text of the names; two plain char pointers would be
      // compared by address.
      if (std::string_view(c.name) == names::kOtherFilesList) {
        // The list gives up the part of a row that would show cut: less than a row, which is
        // less than two lines of its font.
        const int designed = Pixels(c.rect.height, pixelsPerTwip);
        QVERIFY2(
            r.height() <= designed && designed - r.height() < 2 * control->fontMetrics().height(),
            c.name);
        continue;
      }
      QVERIFY2(r.height() == Pixels(c.rect.height, pixelsPerTwip), c.name);
      // One pixel either way is allowed because the factor comes from a width already rounded to
      // whole pixels. The width has a lower bound only, as captions may need more room.
      QVERIFY2(std::abs(r.left() - Pixels(c.rect.left, pixelsPerTwip * factor)) <= 1, c.name);
      QVERIFY2(r.width() >= Pixels(c.rect.width, pixelsPerTwip * factor) - 1, c.name);
    }
  }

  // However many rows, the last one in view is shown whole, never cut in half by the list's edge.
  void theListsLastRowInViewIsNeverCut() {
    Fixture f;
    for (int i = 0; i < 12; ++i) {
      RegisterListedFile(f.session.state, "/data/stage" + std::to_string(i) + ".dat", Ui());
    }
    // The rows were registered straight in the session, so the window has to be told to show them.
    f.window->ShowPackageInfo();
    QVERIFY(f.Show());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    const QRect view = list->viewport()->rect();
    int whole = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QRect row = list->visualItemRect(list->topLevelItem(i));
      // Rows scrolled out of view are skipped; a row that touches the viewport must lie in it
      // completely.
      if (!row.intersects(view)) continue;
      QVERIFY2(view.contains(row), qPrintable(QStringLiteral("row %1 is cut").arg(i + 1)));
      ++whole;
    }
    // Without this the test would pass on a list that shows no row at all.
    QVERIFY(whole >= 2);
  }

  // An empty list has no row to draw the focus on: it shows the focus around its hint.
  void anEmptyListShowsItsFocus() {
    Fixture f;
    QVERIFY(f.ShowActive());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    // Focus is first moved elsewhere and the change awaited, so that the first picture is certain
    // to show the list without it.
    f.Get<QWidget>(names::kPexField)->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return !list->hasFocus(); }));
    const QImage unfocused = list->viewport()->grab().toImage();
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }));
    const QImage focused = list->viewport()->grab().toImage();
    // Compares two pictures of the viewport, so the way the focus is drawn may change as long as
    // something differs.
    QVERIFY(focused != unfocused);
  }

  void noCaptionIsCutOff() {
    Fixture f;
    QVERIFY(f.Show());
    for (QWidget* control : f.window->findChildren<QWidget*>()) {
      // A width of 0 marks a control without a caption to measure, and such a control is skipped.
      const int width = qt::CaptionWidthNeeded(control);
      if (width == 0) continue;
      const QString name = control->objectName();
      QVERIFY2(width <= control->width(), qPrintable(name));
      QVERIFY2(qt::CaptionHeightNeeded(control) <= control->height(), qPrintable(name));
      // A control may be wide enough for its caption and still be clipped by its parent, so its
      // whole rectangle must lie inside.
      QVERIFY2(control->parentWidget()->rect().contains(control->geometry()), qPrintable(name));
    }
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("ファイル名"));
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  }

  // Compares the window's real focus chain with the order given by the design, leaving aside
  // widgets the design does not list.
  void focusMovesInTheDesignsOrder() {
    Fixture f;
    QVERIFY(f.Show());
    std::set<QString> wanted;
    const std::vector<const design::DesignedControl*> focusOrder =
        design::FocusOrder(design::MainWindowDesign());
    for (const design::DesignedControl* c : focusOrder) wanted.insert(QString::fromUtf8(c->name));
    QStringList order;
    QWidget* start = f.Get<QWidget>(names::kTabStrip);
    QWidget* w = start;
    // The focus chain is a ring, so the walk ends when it is back at the tab strip. Helper widgets
    // of Qt's own are passed over because their names are not wanted.
    do {
      const QString name = w->objectName();
      if (wanted.count(name) != 0 && !order.contains(name)) order << name;
      w = w->nextInFocusChain();
    } while (w != start);
    QStringList expected;
    for (const design::DesignedControl* c : focusOrder) expected << QString::fromUtf8(c->name);
    QCOMPARE(order, expected);
    // A label and a panel stand for the controls that must not take the focus.
    for (const char* name : {names::kTitleLabel, names::kBasicPanel}) {
      QCOMPARE(f.Get<QWidget>(name)->focusPolicy(), Qt::NoFocus);
    }
  }

  void versionAndBiosAreRightAligned() {
    Fixture f;
    for (const char* name : {names::kVersionField, names::kBiosField}) {
      QVERIFY(f.Get<QLineEdit>(name)->alignment().testFlag(Qt::AlignRight));
    }
    for (const char* name :
         {names::kCreatorUrlLabel, names::kCreatorNameLabel, names::kCreatorEmailLabel}) {
      QVERIFY(f.Get<QLabel>(name)->alignment().testFlag(Qt::AlignRight));
    }
    QCOMPARE(f.Get<QPlainTextEdit>(names::kMessageField)->verticalScrollBarPolicy(),
             Qt::ScrollBarAlwaysOn);
  }

  // A fresh fixture for each field keeps one drop from affecting the next. The second and third
  // file are dropped silently: no message, and no row in the list.
  void aPathFieldTakesTheFirstOfTheDroppedFiles() {
    for (const char* name : {names::kPexField, names::kReadmeField, names::kIconField}) {
      Fixture f;
      QVERIFY(f.Show());
      auto* field = f.Get<QLineEdit>(name);
      field->setText(QStringLiteral("/old/path"));
      QVERIFY(DropFiles(field, {"/w/1.pex", "/w/2.pex", "/w/3.pex"}));
      QCOMPARE(field->text(), QStringLiteral("/w/1.pex"));
      QVERIFY(f.ListRows().isEmpty());
      QVERIFY(f.session.state.ListedNames.Rows().empty());
      QVERIFY(f.ui.fake.messages.empty());
    }
  }

  // The session is checked here, not the widget: a dropped path must reach the description without
  // any further edit. In Shift JIS both ソ and 表 end in the byte of a backslash, so such a name
  // shows up careless byte handling.
  void aDropOnThePexFieldGoesIntoTheDescription() {
    Fixture f;
    QVERIFY(DropFiles(f.Get<QLineEdit>(names::kPexField), {"/w/ソース表.pex"}));
    QCOMPARE(Q(f.session.info.Pex), QStringLiteral("/w/ソース表.pex"));
  }

  void aFileDroppedOnTheTitleChangesNothing() {
    Fixture f;
    QVERIFY(f.Show());
    auto* title = f.Get<QLineEdit>(names::kTitleField);
    title->setText(QStringLiteral("Star"));
    // DropFiles() reports whether the drop was accepted. A refusal must leave the text in the
    // field and its copy in the session alone.
    QVERIFY(!DropFiles(title, {"/w/1.pex"}));
    QCOMPARE(title->text(), QStringLiteral("Star"));
    QCOMPARE(Q(f.session.info.Title), QStringLiteral("Star"));
  }

  void noOtherControlTakesADrop() {
    Fixture f;
    QVERIFY(f.Show());
    const std::set<QString> dropTargets{names::kPexField, names::kReadmeField, names::kIconField,
                                        names::kOtherFilesList};
    // Hidden controls are skipped, so the test goes through the tabs to reach the controls of each
    // panel.
    for (int tab = 1; tab <= MainWindow::kPanelCount; ++tab) {
      f.SelectTab(tab);
      for (QWidget* control : f.window->findChildren<QWidget*>()) {
        if (!control->isVisible() || IsInside(control, dropTargets)) continue;
        QVERIFY2(!DropFiles(control, {"/w/1.pex"}), qPrintable(control->objectName()));
      }
    }
    // The window is not among its own children, so it is tried separately.
    QVERIFY(!DropFiles(f.window, {"/w/1.pex"}));
    QVERIFY(f.ListRows().isEmpty());
  }

  void aDropWithoutALocalFileIsRefused() {
    Fixture f;
    QVERIFY(f.Show());
    auto* pex = f.Get<QLineEdit>(names::kPexField);
    pex->setText(QStringLiteral("/kept.pex"));
    // Item views receive their drops on the viewport, which is why the list is tested through it.
    auto* listArea = f.Get<QTreeWidget>(names::kOtherFilesList)->viewport();
    QMimeData text;
    text.setText(QStringLiteral("/dragged/as/text.pex"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/remote.pex"))});
    // Two kinds of data that name no local file: plain text that looks like a path, and a URL with
    // a web scheme. Both must be refused by the path field as well as by the list.
    for (QMimeData* mime : {&text, &remote}) {
      QVERIFY(!Drop(pex, mime));
      QVERIFY(!Drop(listArea, mime));
    }
    QCOMPARE(pex->text(), QStringLiteral("/kept.pex"));
    QVERIFY(f.ListRows().isEmpty());
  }

  void theListRefusesASecondFileOfTheSameNameWithOneWarning() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QVERIFY(DropFiles(list->viewport(), {"/a/x.txt", "/b/x.txt", "/a/y.txt"}));
    const QStringList rows{"/a/x.txt", "/a/y.txt"};
    // The rows are compared in the widget and in the session: both keep the first x.txt and the
    // y.txt that follows the refused file.
    QCOMPARE(f.ListRows(), rows);
    QCOMPARE(f.ModelRows(), rows);
    QCOMPARE(f.ui.fake.messages.size(), std::size_t{1});
    QCOMPARE(Q(f.ui.fake.messages[0].text), Q("/b/x.txt\r\n" + kDuplicateNotice));
    QCOMPARE(f.ui.fake.messages[0].icon, MessageIcon::kExclamation);
  }

  void clearAnsweredCancelKeepsTheListAndOkEmptiesIt() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(2);
    QVERIFY(DropFiles(f.Get<QTreeWidget>(names::kOtherFilesList)->viewport(),
                      {"/a/x.txt", "/a/y.txt"}));
    // The answers are queued right before the click that uses them. Cancel must leave widget and
    // session as they were; after OK both must be empty.
    f.ui.fake.answers = {Answer::kCancel};
    f.Click(names::kClearListButton, 2);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ModelRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    f.ui.fake.answers = {Answer::kOk};
    f.Click(names::kClearListButton, 2);
    QVERIFY(f.ListRows().isEmpty());
    QVERIFY(f.ModelRows().isEmpty());
    // The name must be free as well, or a file called x.txt could not be listed again.
    QVERIFY(!f.session.state.ListedNames.Contains("x.txt"));
    QCOMPARE(f.ui.fake.messages.size(), std::size_t{2});
    QCOMPARE(f.ui.fake.messages[1].buttons, MessageButtons::kOkCancel);
    QCOMPARE(f.ui.fake.messages[1].defaultButton, DefaultButton::kSecond);
  }

  void delRemovesTheSelectedRowAndFreesItsName() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QVERIFY(DropFiles(list->viewport(), {"/a/readme.txt", "/a/x.txt", "/a/y.txt"}));

    // Makes the row current, which in this single-selection list also selects it. No answer is
    // queued for the click, so the fake's own answer confirms.
    list->setCurrentItem(list->topLevelItem(0));
    f.Click(names::kDeleteRowButton, 2);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ModelRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ui.fake.messages.back().buttons, MessageButtons::kOkCancel);
    QCOMPARE(f.ui.fake.messages.back().defaultButton, DefaultButton::kFirst);

    // The same name as the removed row in other letter case. It is appended at the end and raises
    // no message.
    QVERIFY(DropFiles(list->viewport(), {"/b/README.TXT"}));
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt", "/b/README.TXT"}));
    QCOMPARE(f.ui.fake.messages.size(), std::size_t{1});  // the question alone, no refusal
  }

  void delWithoutASelectionOrAnsweredCancelRemovesNothing() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QVERIFY(DropFiles(list->viewport(), {"/a/x.txt", "/a/y.txt"}));
    // The first click finds no row selected, so the confirmed question must remove nothing. The
    // second has row 1 selected and is answered with Cancel.
    list->clearSelection();
    f.Click(names::kDeleteRowButton, 2);
    list->setCurrentItem(list->topLevelItem(1));
    f.ui.fake.answers = {Answer::kCancel};
    f.Click(names::kDeleteRowButton, 2);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ModelRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ui.fake.messages.size(), std::size_t{2});  // asked both times
  }

  void everyEditGoesIntoTheDescriptionAtOnce() {
    Fixture f;
    QVERIFY(f.Show());
    // The design's table binds a control name to a member of the description, so a field added
    // there is covered here without a change to the test.
    for (const design::FieldBinding& field : design::OneLineFields()) {
      auto* edit = f.Get<QLineEdit>(field.name);
      edit->setFocus();
      QTest::keyClicks(edit, QStringLiteral("ab"));
      // Compared right after typing, while the field still has the focus: the description must not
      // wait for the field to be left.
      QCOMPARE(Q(f.session.info.*field.member), QStringLiteral("ab"));
    }
    f.SelectTab(3);
    auto* message = f.Get<QPlainTextEdit>(names::kMessageField);
    QTest::keyClicks(message, QStringLiteral("one"));
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClicks(message, QStringLiteral("two"));
    // Two presses of Return make one blank line, and each break is stored as CR LF although the
    // widget itself holds a bare LF.
    QCOMPARE(Q(f.session.info.Message), QStringLiteral("one\r\n\r\ntwo"));
  }

  void showPackageInfoShowsTheDescriptionWithoutChangingIt() {
    Fixture f;
    // Each field gets its own control's name as text, so two fields bound the wrong way round
    // would be noticed.
    for (const design::FieldBinding& field : design::OneLineFields())
      f.session.info.*field.member = field.name;
    f.session.info.Message = "first\r\nsecond\rthird";
    QVERIFY(RegisterListedFile(f.session.state, "/a/x.txt", f.ui));
    f.host.ShowPackageInfo();
    for (const design::FieldBinding& field : design::OneLineFields()) {
      QCOMPARE(f.Get<QLineEdit>(field.name)->text(), QString::fromUtf8(field.name));
    }
    QCOMPARE(f.Get<QPlainTextEdit>(names::kMessageField)->toPlainText(),
             QStringLiteral("first\nsecond\nthird"));
    // Filling the text box must not write back into the description. Read back from the editor,
    // the lone CR before "third" would become CR LF and the package would count as changed.
    QCOMPARE(Q(f.session.info.Message), QStringLiteral("first\r\nsecond\rthird"));
    QCOMPARE(f.ListRows(), QStringList{QStringLiteral("/a/x.txt")});
  }

  // The fields are filled by typing and dropping, as an author would; the file must be the one
  // the package file's own tests fix byte for byte.
  void saveWritesThePackageFileAndConfirms() {
    Fixture f;
    TempDir tmp;
    QVERIFY(f.Show());
    f.session.state.PackagePath = tmp / "star.pvx";
    // CommitText() enters the Japanese text as an input method would; QTest::keyClicks is kept for
    // plain ASCII.
    CommitText(f.Get<QLineEdit>(names::kTitleField), QStringLiteral("星の狩人"));
    QTest::keyClicks(f.Get<QLineEdit>(names::kVersionField), QStringLiteral("1.00"));
    QTest::keyClicks(f.Get<QLineEdit>(names::kBiosField), QStringLiteral("1.20"));
    QVERIFY(DropFiles(f.Get<QLineEdit>(names::kIconField), {"/work/star/icon.pgx"}));
    f.SelectTab(2);
    QVERIFY(DropFiles(f.Get<QLineEdit>(names::kPexField), {"/work/star/star.pex"}));
    QVERIFY(DropFiles(
        f.Get<QTreeWidget>(names::kOtherFilesList)->viewport(),
        {"/work/star/data/stage1.dat", "/work/star/data/ソース表.txt", "/work/star/music.pmd"}));
    f.SelectTab(3);
    QVERIFY(DropFiles(f.Get<QLineEdit>(names::kReadmeField), {"/work/star/readme.txt"}));
    auto* message = f.Get<QPlainTextEdit>(names::kMessageField);
    CommitText(message, QStringLiteral("宇宙を駆ける"));
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClick(message, Qt::Key_Return);
    CommitText(message, QStringLiteral("シューティング"));
    // Typed so that the comparison below also proves that creator fields stay out of the package
    // file: the fixture holds no such name.
    QTest::keyClicks(f.Get<QLineEdit>(names::kCreatorNameField), QStringLiteral("not saved"));

    f.Click(names::kSaveButton, 4);

    // The fixture is the one the window-less save test uses, so both ways to the file must give
    // the same bytes. A change of the format has to update it for both.
    QCOMPARE(ReadBytes(f.session.state.PackagePath),
             ReadBytes(FixturePath("profile/package_file/full.pvx")));
    QCOMPARE(f.ui.fake.messages.size(), std::size_t{1});
    QCOMPARE(Q(f.ui.fake.messages[0].text), QStringLiteral("保存しました"));
    QCOMPARE(f.ui.fake.messages[0].icon, MessageIcon::kInformation);
  }

  void saveCreatorInformationStoresTheThreeFields() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(5);
    QTest::keyClicks(f.Get<QLineEdit>(names::kCreatorNameField), QStringLiteral("Star Team"));
    f.Click(names::kSaveCreatorButton, 5);
    QCOMPARE(Q(f.ui.fake.messages.back().text), QStringLiteral("製作者情報を保存しました"));
    // Looks for the whole line, CR LF included, in the settings file of this fixture's own folder.
    QVERIFY(ReadBytes(f.config.SettingsPath()).find("NAME=Star Team\r\n") != std::string::npos);
  }

  void theArchiveButtonIsUsableOnlyWithTheArchiver() {
    Fixture f;
    // Compared with the function's answer and not with a fixed value, so the test holds on
    // machines with and without the archiver.
    QCOMPARE(f.Get<QPushButton>(names::kCreateArchiveButton)->isEnabled(), ArchiverAvailable());
  }

  void theCloseBoxSavesThePlacementExactlyAsExit() {
    // Gives the settings file's text after the window was ended in the given way. A lambda that
    // returns a value cannot use QVERIFY, so failures come back as words. Each call has its own
    // Fixture, so the second run cannot find the first one's file.
    const auto settingsAfter = [](const std::function<void(Fixture&)>& end) {
      Fixture f;
      // Moved before it is shown, so the position is known and can be looked for in the file.
      f.window->move(150, 120);
      if (!f.Show()) return std::string("not shown");
      end(f);
      if (f.window->isVisible() || f.host.IsLoaded()) return std::string("still open");
      return ReadBytes(f.config.SettingsPath());
    };
    const std::string byExit = settingsAfter([](Fixture& f) { f.Click(names::kExitButton, 4); });
    const std::string byCloseBox = settingsAfter([](Fixture& f) { f.window->close(); });
    QCOMPARE(Q(byCloseBox), Q(byExit));
    // Needed besides the comparison: had both runs failed in the same way, their texts would be
    // equal, but these lines would be missing. 150 and 120 are the position given to move().
    for (const char* line : {"[WINDOW]\r\n", "NPL=150\r\n", "NPT=120\r\n", "SHOWCMD=1\r\n"}) {
      QVERIFY2(byExit.find(line) != std::string::npos, line);
    }
  }

  void theListsMenuAndKeysAddFilesAndRemoveTheSelectedRow() {
    Fixture f;
    TempDir tmp;
    f.session.state.PackagePath = tmp / "game.pvx";
    QVERIFY(f.ShowActive());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* add = f.ListAction(QStringLiteral("ファイルを追加..."));
    QAction* remove = f.ListAction(QStringLiteral("削除"));
    QVERIFY(add != nullptr && remove != nullptr);

    // One list of chosen files for each opening of the dialog: the first for the menu entry, the
    // second for the Insert key. In the second, /b/x.txt repeats a name already listed and is
    // refused, while z.txt is added.
    f.ui.fake.fileListAnswers = {{"/a/x.txt", "/a/y.txt"}, {"/b/x.txt", "/a/z.txt"}};
    add->trigger();
    // The key works on the list, so the list needs the focus first.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Insert);
    const QStringList rows{"/a/x.txt", "/a/y.txt", "/a/z.txt"};
    QCOMPARE(f.ListRows(), rows);
    QCOMPARE(f.ModelRows(), rows);
    QCOMPARE(f.ui.fake.Texts(), std::vector<std::string>{"/b/x.txt\r\n" + kDuplicateNotice});
    QCOMPARE(f.ui.fake.fileRequests.size(), std::size_t{2});
    // The dialog starts in the folder of the package file. The closing slash marks it as a folder
    // with no file name suggested.
    QCOMPARE(Q(f.ui.fake.fileRequests[0].fileName), Q(tmp.path().string() + "/"));
    QCOMPARE(Q(f.ui.fake.fileRequests[0].iomode), QStringLiteral("OPEN"));

    // Row 1 is y.txt, so the Delete key leaves x and z; the menu entry then removes row 0, x.txt.
    // Key and menu both go through the same question.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/z.txt"}));
    QCOMPARE(Q(f.ui.fake.messages.back().text),
             QStringLiteral("選択されたファイルをリストから削除します\r\nよろしいですか？"));
    list->setCurrentItem(list->topLevelItem(0));
    remove->trigger();
    QCOMPARE(f.ListRows(), QStringList{"/a/z.txt"});
    QCOMPARE(f.ModelRows(), QStringList{"/a/z.txt"});
  }

  void anEmptyListShowsAHintInItsViewport() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(2);
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    // True as soon as one pixel of the viewport differs from the list's background colour. It
    // tells that something is drawn, not what, so the hint's text is checked on its own as well.
    const auto painted = [list] {
      const QImage image = list->viewport()->grab().toImage();
      const QRgb base = list->palette().color(QPalette::Base).rgb();
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y) != base) return true;
        }
      }
      return false;
    };
    QVERIFY(painted());
    QVERIFY(!qt::EmptyListHint().isEmpty());
  }

  // The columns must be declared in the order, and with the types, in which each row streams its
  // values. "startsOn" is the path the dialog should open with: a whole path as it stands, an
  // empty field as the package file's folder, a bare name joined to that folder, and a leading ~/
  // put in the home folder.
  void chooseFileFillsThePathFieldAsADropDoes_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("startsOn");
    const QString any = QStringLiteral("すべてのファイル(*.*)|*");
    QTest::newRow("Text5 with a whole path")
        << QString::fromUtf8(names::kPexField) << 2 << "/work/old/game.pex"
        << QStringLiteral("pexファイル(*.pex)|*.pex") << "/work/old/game.pex";
    QTest::newRow("Text6 empty: the package file's folder")
        << QString::fromUtf8(names::kReadmeField) << 3 << "" << any << "/work/pkg/";
    QTest::newRow("Text7 with a bare name")
        << QString::fromUtf8(names::kIconField) << 1 << "icon.pgx" << any << "/work/pkg/icon.pgx";
    QTest::newRow("a typed ~/") << QString::fromUtf8(names::kPexField) << 2 << "~/game.pex"
                                << QStringLiteral("pexファイル(*.pex)|*.pex")
                                << "/home/author/game.pex";
  }

  void chooseFileFillsThePathFieldAsADropDoes() {
    QFETCH(QString, field);
    QFETCH(int, tab);
    QFETCH(QString, current);
    QFETCH(QString, filter);
    QFETCH(QString, startsOn);
    // Fixes the home folder, so that the row with ~/ has a known result whoever runs the test.
    const ScopedHome home("/home/author");
    Fixture f;
    f.session.state.PackagePath = "/work/pkg/game.pvx";
    QVERIFY(f.Show());
    f.SelectTab(tab);
    // Fetched by its own class because CreateContextMenu() is not part of QLineEdit.
    auto* edit = f.Get<qt::PathDropLineEdit>(field.toUtf8().constData());
    edit->setText(current);
    // The menu is handed over to the caller, and the unique_ptr deletes it. The action found in it
    // is valid only as long as the menu lives.
    std::unique_ptr<QMenu> menu(edit->CreateContextMenu());
    QAction* choose = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("ファイルを選択...")) choose = action;
    }
    QVERIFY(choose != nullptr);
    // The first answer is a chosen file, the second an empty path, which is how the fake reports a
    // cancelled dialog.
    f.ui.fake.fileAnswers = {"/work/star/chosen.dat", ""};
    choose->trigger();
    QCOMPARE(edit->text(), QStringLiteral("/work/star/chosen.dat"));
    choose->trigger();
    QCOMPARE(edit->text(), QStringLiteral("/work/star/chosen.dat"));  // a cancel keeps it
    QCOMPARE(f.ui.fake.fileRequests.size(), std::size_t{2});
    // The first request is the one to compare: by the second, the field already holds the chosen
    // path and the dialog would start from there.
    QCOMPARE(Q(f.ui.fake.fileRequests[0].filter), filter);
    QCOMPARE(Q(f.ui.fake.fileRequests[0].iomode), QStringLiteral("OPEN"));
    QCOMPARE(Q(f.ui.fake.fileRequests[0].fileName), startsOn);
    if (field == QString::fromUtf8(names::kPexField)) {
      QCOMPARE(Q(f.session.info.Pex), QStringLiteral("/work/star/chosen.dat"));
    }
  }

  void aTildeTypedInAPathFieldIsTheHomeFolderOnceTheFieldIsLeft() {
    const ScopedHome home("/home/author");
    Fixture f;
    // The window must be active, because the Tab key below has to move the focus out of the field.
    QVERIFY(f.ShowActive());
    f.SelectTab(2);
    auto* pex = f.Get<QLineEdit>(names::kPexField);
    pex->setFocus();
    QTest::keyClicks(pex, QStringLiteral("~/star/star.pex"));
    // Leaving the field is what triggers the expansion. Field and description must then both hold
    // the whole path, so the tilde does not end up in the package file.
    QTest::keyClick(pex, Qt::Key_Tab);
    QCOMPARE(pex->text(), QStringLiteral("/home/author/star/star.pex"));
    QCOMPARE(Q(f.session.info.Pex), QStringLiteral("/home/author/star/star.pex"));
  }

  void aLongPathShowsWholeAsATooltipAndARowKeepsItsFileName() {
    Fixture f;
    QVERIFY(f.Show());
    f.SelectTab(2);
    // Eight folders of 21 characters with "/work/" and the file name make a path of 184
    // characters.
    const QString deep =
        QStringLiteral("/work/") + QStringLiteral("a-rather-long-folder/").repeated(8);
    const QString row = deep + QStringLiteral("stage1.dat");
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QVERIFY(DropFiles(list->viewport(), {row, "/a/short.txt"}));
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    // A precondition: if the path fitted the column, nothing would be shortened and the check
    // below would prove nothing.
    QVERIFY(list->fontMetrics().horizontalAdvance(row) > list->columnWidth(0));
    QCOMPARE(list->topLevelItem(0)->toolTip(0), row);
    QCOMPARE(list->topLevelItem(1)->toolTip(0), QStringLiteral("/a/short.txt"));
    // Repeats the shortening with the list's own font, mode and column width. Cutting in the
    // middle keeps the end of the path, which is where the file name stands.
    const QString shown =
        list->fontMetrics().elidedText(row, list->textElideMode(), list->columnWidth(0));
    QVERIFY2(shown.endsWith(QStringLiteral("stage1.dat")), qPrintable(shown));

    auto* pex = f.Get<QLineEdit>(names::kPexField);
    // A field differs from a row here: a row has its tooltip whatever its length, while a field
    // has one just when the path is too long for it, and a shorter path must clear it again.
    pex->setText(row);
    QCOMPARE(pex->toolTip(), row);
    pex->setText(QStringLiteral("/a/star.pex"));
    QVERIFY(pex->toolTip().isEmpty());
  }

  // QLineEdit stops at 32767 characters by default. The 40000 used here lie beyond that, so a
  // field left at the default would cut the text short.
  void textBoxesTakeAnyLength() {
    Fixture f;
    const QString longText(40000, u'x');
    for (QLineEdit* field : f.window->findChildren<QLineEdit*>()) {
      QCOMPARE(field->maxLength(), std::numeric_limits<int>::max());
    }
    f.Get<QLineEdit>(names::kTitleField)->setText(longText);
    QCOMPARE(f.session.info.Title.size(), std::size_t{40000});
  }

  void enterPressesTheFocusedButton() {
    Fixture f;
    TempDir tmp;
    f.session.state.PackagePath = tmp / "star.pvx";
    QVERIFY(f.ShowActive());
    f.SelectTab(4);
    auto* save = f.Get<QPushButton>(names::kSaveButton);
    // Outside a dialog a plain QPushButton answers to Space but not to Return, so the window has
    // to add this itself. The saved file shows that the command really ran.
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(f.ui.fake.Texts(), std::vector<std::string>{"保存しました"});
    QVERIFY(std::filesystem::exists(f.session.state.PackagePath));
  }

  void ctrlTabAndCtrlPageKeysCycleTheFiveTabs() {
    Fixture f;
    QVERIFY(f.ShowActive());
    // Sends the key to whatever has the focus at that moment, since changing the tab may move it.
    // It needs an active window; otherwise there is no focus widget to send to.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
      press(Qt::Key_Tab, Qt::ControlModifier);
      shown.push_back(f.TabShown());
    }
    // Starting from tab 1, five presses pass through 2 to 5 and wrap round to 1. The step back
    // that follows wraps the other way, from 1 to 5.
    QCOMPARE(shown, (std::vector<int>{2, 3, 4, 5, 1}));
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.TabShown(), 5);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(f.TabShown(), 4);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(f.TabShown(), 5);
    QCOMPARE(f.window->CurrentTab(), 5);
    // From inside the description's text box too.
    f.SelectTab(3);
    f.Get<QWidget>(names::kMessageField)->setFocus();
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(f.TabShown(), 4);
    // The text box must not take the key as input: a tab character would have ended up in the
    // description.
    QVERIFY(f.session.info.Message.empty());
  }

  // "filled" names the fields that get a text; "lines" lists the captions of the others in the
  // order title, version, pex, creator. Tab and focus belong to the first empty one: with version
  // (tab 1) and creator (tab 5) empty, tab 1 is shown and the version field has the focus.
  void theRequiredFieldsRefusalNamesTheEmptyFieldsAndShowsTheFirst_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focused");
    const QString info = QString::fromUtf8(names::kCreateInfoButton);
    QTest::newRow("all empty")
        << info << QStringList{}
        << "アプリケーション名(*)\r\nバージョン番号(*)\r\n転送するpexファイル(*)\r\n製作者(*)" << 1
        << QString::fromUtf8(names::kTitleField);
    QTest::newRow("version and creator")
        << info << QStringList{names::kTitleField, names::kPexField}
        << "バージョン番号(*)\r\n製作者(*)" << 1 << QString::fromUtf8(names::kVersionField);
    QTest::newRow("pex alone") << info
                               << QStringList{names::kTitleField, names::kVersionField,
                                              names::kCreatorNameField}
                               << "転送するpexファイル(*)" << 2
                               << QString::fromUtf8(names::kPexField);
    QTest::newRow("creator alone, from the archive button")
        << QString::fromUtf8(names::kCreateArchiveButton)
        << QStringList{names::kTitleField, names::kVersionField, names::kPexField} << "製作者(*)"
        << 5 << QString::fromUtf8(names::kCreatorNameField);
  }

  void theRequiredFieldsRefusalNamesTheEmptyFieldsAndShowsTheFirst() {
    QFETCH(QString, button);
    QFETCH(QStringList, filled);
    QFETCH(QString, lines);
    QFETCH(int, tab);
    QFETCH(QString, focused);
    Fixture f;
    TempDir tmp;
    f.session.state.PackagePath = tmp / "star.pvx";
    QVERIFY(f.Show());
    for (const QString& name : filled) f.Get<QLineEdit>(name.toUtf8().constData())->setText("x");
    // Used by the archive button's row, where the command may ask for the archive's path; the
    // other rows leave it unused.
    f.ui.fake.fileAnswers = {tmp / "star.lzh"};
    f.Click(button.toUtf8().constData(), 4);
    const std::vector<std::string> texts = f.ui.fake.Texts();
    QCOMPARE(texts.size(), std::size_t{1});
    QCOMPARE(Q(texts[0]), QStringLiteral("必須項目で入力されていない場所があります\r\n") + lines);
    QCOMPARE(f.TabShown(), tab);
    QCOMPARE(f.window->CurrentTab(), tab);
    // Asks the window, not the application, for its focus widget, which works even if the window
    // is not the active one.
    QCOMPARE(f.window->focusWidget()->objectName(), focused);
    // The refusal has to come before anything is saved, so no package file may exist yet.
    QVERIFY(!std::filesystem::exists(f.session.state.PackagePath));
  }

  // The captions in the message are kept apart from the labels in the window. This ties them
  // together, (*) included, so rewording one without the other fails here.
  void theRefusalNamesTheFieldsByTheirCaptions() {
    Fixture f;
    const std::pair<RequiredField, const char*> labels[] = {
        {RequiredField::kTitle, names::kTitleLabel},
        {RequiredField::kVersion, names::kVersionLabel},
        {RequiredField::kPex, names::kPexLabel},
        {RequiredField::kCreatorName, names::kCreatorNameLabel}};
    for (auto [field, label] : labels) {
      QCOMPARE(Q(RequiredFieldCaption(field)), f.Get<QLabel>(label)->text());
    }
  }
};

}  // namespace parvelox::testing

// Stands outside the namespace, hence the full name. The .moc include after it is needed because a
// Q_OBJECT class defined in a .cpp file gets its meta-object code that way, and it must follow the
// class.
PARVELOX_QTEST_MAIN(parvelox::testing::MainWindowTest)
#include "main_window_test.moc"

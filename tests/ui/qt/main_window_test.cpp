// The main window driven through its real widgets, found by their control names.
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <set>

#include "packaging/archive_rules.h"
#include "qt/qt_test_support.h"
#include "ui/qt/control_names.h"
#include "ui/qt/design_layout.h"
#include "ui/qt/main_window.h"

namespace parvelox::testing {
namespace {

using qt::MainWindow;
namespace names = qt::names;

// One main window on a fresh session, with its settings file in a folder of its own.
struct Fixture {
  IsolatedConfig config;
  ScriptedQtUi ui;
  Session session;
  qt::MainWindowHost host{session};
  MainWindow* window = nullptr;

  Fixture() {
    session.state.SettingsPath = config.SettingsPath();
    std::filesystem::create_directories(std::filesystem::path(config.SettingsPath()).parent_path());
    host.Load();
    window = host.Window();
  }

  bool Show() {
    window->show();
    return QTest::qWaitForWindowExposed(window);
  }

  template <typename T>
  T* Get(const char* name) const {
    T* child = Child<T>(window, name);
    if (child == nullptr) qWarning("no control named %s", name);
    return child;
  }

  void SelectTab(int tab) {
    auto* tabs = Get<QTabBar>(names::kTabStrip);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab - 1).center());
  }

  void Click(const char* button, int tab) {
    SelectTab(tab);
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }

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

  QStringList VisiblePanels() const {
    QStringList visible;
    for (int i = 1; i <= MainWindow::kPanelCount; ++i) {
      const QString name = QString::fromUtf8(names::kPanels[i - 1]);
      if (window->findChild<QWidget*>(name)->isVisible()) visible << name;
    }
    return visible;
  }
};

// The design of every control: container, left, top, width and height in twips.
struct DesignedControl {
  const char* name;
  const char* container;
  int left;
  int top;
  int width;
  int height;
};

const DesignedControl kDesign[] = {
    {names::kTabStrip, names::kMainWindow, 0, 120, 5655, 375},
    {names::kBasicPanel, names::kMainWindow, 120, 600, 5415, 1935},
    {names::kTransferPanel, names::kMainWindow, 120, 600, 5415, 1935},
    {names::kDescriptionPanel, names::kMainWindow, 120, 600, 5415, 1935},
    {names::kCommandPanel, names::kMainWindow, 120, 600, 5415, 1935},
    {names::kCreatorPanel, names::kMainWindow, 120, 600, 5415, 1935},
    {names::kTitleLabel, names::kBasicPanel, 0, 0, 1815, 255},
    {names::kTitleField, names::kBasicPanel, 120, 240, 5175, 270},
    {names::kVersionLabel, names::kBasicPanel, 120, 645, 1455, 255},
    {names::kVersionField, names::kBasicPanel, 1680, 600, 975, 270},
    {names::kBiosLabel, names::kBasicPanel, 120, 1000, 1575, 255},
    {names::kBiosField, names::kBasicPanel, 1680, 960, 975, 270},
    {names::kIconLabel, names::kBasicPanel, 0, 1320, 1575, 255},
    {names::kIconField, names::kBasicPanel, 120, 1560, 5175, 270},
    {names::kPexLabel, names::kTransferPanel, 0, 0, 1935, 255},
    {names::kPexField, names::kTransferPanel, 120, 240, 5175, 270},
    {names::kOtherFilesLabel, names::kTransferPanel, 0, 600, 1695, 255},
    {names::kOtherFilesList, names::kTransferPanel, 120, 840, 4335, 1095},
    {names::kClearListButton, names::kTransferPanel, 4560, 840, 735, 615},
    {names::kDeleteRowButton, names::kTransferPanel, 4560, 1560, 735, 375},
    {names::kReadmeLabel, names::kDescriptionPanel, 0, 0, 975, 255},
    {names::kReadmeField, names::kDescriptionPanel, 120, 240, 5175, 270},
    {names::kMessageLabel, names::kDescriptionPanel, 0, 720, 975, 255},
    {names::kMessageField, names::kDescriptionPanel, 120, 960, 3975, 735},
    {names::kCreateInfoButton, names::kCommandPanel, 600, 120, 1695, 375},
    {names::kCreateArchiveButton, names::kCommandPanel, 600, 720, 1695, 375},
    {names::kSaveButton, names::kCommandPanel, 3120, 120, 1695, 375},
    {names::kExitButton, names::kCommandPanel, 1920, 1320, 1575, 375},
    {names::kCreatorNameLabel, names::kCreatorPanel, 0, 300, 1095, 255},
    {names::kCreatorNameField, names::kCreatorPanel, 1200, 240, 4095, 270},
    {names::kCreatorUrlLabel, names::kCreatorPanel, 0, 645, 1095, 255},
    {names::kCreatorUrlField, names::kCreatorPanel, 1200, 600, 4095, 270},
    {names::kCreatorEmailLabel, names::kCreatorPanel, 0, 1000, 1095, 255},
    {names::kCreatorEmailField, names::kCreatorPanel, 1200, 960, 4095, 270},
    {names::kSaveCreatorButton, names::kCreatorPanel, 1920, 1440, 1695, 375},
};

const char* const kFocusOrder[] = {
    names::kTabStrip,        names::kTitleField,        names::kVersionField,
    names::kBiosField,       names::kPexField,          names::kReadmeField,
    names::kMessageField,    names::kCreateInfoButton,  names::kCreateArchiveButton,
    names::kSaveButton,      names::kExitButton,        names::kClearListButton,
    names::kOtherFilesList,  names::kIconField,         names::kCreatorNameField,
    names::kCreatorUrlField, names::kCreatorEmailField, names::kSaveCreatorButton,
    names::kDeleteRowButton};

struct TextField {
  const char* name;
  std::string PackageInfo::*member;
};

const TextField kTextFields[] = {
    {names::kTitleField, &PackageInfo::Title},
    {names::kVersionField, &PackageInfo::Version},
    {names::kBiosField, &PackageInfo::Bios},
    {names::kPexField, &PackageInfo::Pex},
    {names::kReadmeField, &PackageInfo::Readme},
    {names::kIconField, &PackageInfo::Icon},
    {names::kCreatorNameField, &PackageInfo::CreatorName},
    {names::kCreatorUrlField, &PackageInfo::CreatorUrl},
    {names::kCreatorEmailField, &PackageInfo::CreatorEmail},
};

const std::string kDuplicateNotice = "は同名のファイルが既に登録されているので除外しました";

int Pixels(double twips, double pixelsPerTwip) {
  return static_cast<int>(std::lround(twips * pixelsPerTwip));
}

bool IsInside(const QWidget* widget, const std::set<QString>& names) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (names.count(w->objectName()) != 0) return true;
  }
  return false;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void isAFixedWindowWithItsCaptionAndIcon() {
    Fixture f;
    QVERIFY(f.Show());
    MainWindow* w = f.window;
    QCOMPARE(w->objectName(), QString::fromUtf8(names::kMainWindow));
    QCOMPARE(w->windowTitle(), QStringLiteral("Parvelox Ver 0.15"));
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  }

  void startsOnTheFirstTabAndEachTabShowsExactlyItsPanelInOnePlace() {
    Fixture f;
    QVERIFY(f.Show());
    QCOMPARE(f.Get<QTabBar>(names::kTabStrip)->currentIndex(), 0);
    QCOMPARE(f.window->CurrentTab(), 1);
    QCOMPARE(f.VisiblePanels(), QStringList{QString::fromUtf8(names::kBasicPanel)});
    const QRect place = f.Get<QWidget>(names::kBasicPanel)->geometry();
    for (int tab : {4, 2, 5, 3, 1, 1}) {
      f.SelectTab(tab);
      const QString panel = QString::fromUtf8(names::kPanels[tab - 1]);
      QCOMPARE(f.window->CurrentTab(), tab);
      QCOMPARE(f.VisiblePanels(), QStringList{panel});
      QCOMPARE(f.window->findChild<QWidget*>(panel)->geometry(), place);
    }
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
    const double factor = static_cast<double>(f.window->width()) / designedWidth;
    for (const DesignedControl& c : kDesign) {
      const QWidget* control = f.Get<QWidget>(c.name);
      QVERIFY2(control != nullptr, c.name);
      QCOMPARE(control->parentWidget()->objectName(), QString::fromUtf8(c.container));
      const QRect r = control->geometry();
      QVERIFY2(r.top() == Pixels(c.top, pixelsPerTwip), c.name);
      QVERIFY2(r.height() == Pixels(c.height, pixelsPerTwip), c.name);
      QVERIFY2(std::abs(r.left() - Pixels(c.left, pixelsPerTwip * factor)) <= 1, c.name);
      QVERIFY2(r.width() >= Pixels(c.width, pixelsPerTwip * factor) - 1, c.name);
    }
  }

  void noCaptionIsCutOff() {
    Fixture f;
    QVERIFY(f.Show());
    for (QWidget* control : f.window->findChildren<QWidget*>()) {
      const int width = qt::CaptionWidthNeeded(control);
      if (width == 0) continue;
      const QString name = control->objectName();
      QVERIFY2(width <= control->width(), qPrintable(name));
      QVERIFY2(qt::CaptionHeightNeeded(control) <= control->height(), qPrintable(name));
      QVERIFY2(control->parentWidget()->rect().contains(control->geometry()), qPrintable(name));
    }
    auto* list = f.Get<QTreeWidget>(names::kOtherFilesList);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("ファイル名"));
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  }

  void focusMovesInTheDesignsOrder() {
    Fixture f;
    QVERIFY(f.Show());
    std::set<QString> wanted;
    for (const char* name : kFocusOrder) wanted.insert(QString::fromUtf8(name));
    QStringList order;
    QWidget* start = f.Get<QWidget>(names::kTabStrip);
    QWidget* w = start;
    do {
      const QString name = w->objectName();
      if (wanted.count(name) != 0 && !order.contains(name)) order << name;
      w = w->nextInFocusChain();
    } while (w != start);
    QStringList expected;
    for (const char* name : kFocusOrder) expected << QString::fromUtf8(name);
    QCOMPARE(order, expected);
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
    QVERIFY(!DropFiles(title, {"/w/1.pex"}));
    QCOMPARE(title->text(), QStringLiteral("Star"));
    QCOMPARE(Q(f.session.info.Title), QStringLiteral("Star"));
  }

  void noOtherControlTakesADrop() {
    Fixture f;
    QVERIFY(f.Show());
    const std::set<QString> dropTargets{names::kPexField, names::kReadmeField, names::kIconField,
                                        names::kOtherFilesList};
    for (int tab = 1; tab <= MainWindow::kPanelCount; ++tab) {
      f.SelectTab(tab);
      for (QWidget* control : f.window->findChildren<QWidget*>()) {
        if (!control->isVisible() || IsInside(control, dropTargets)) continue;
        QVERIFY2(!DropFiles(control, {"/w/1.pex"}), qPrintable(control->objectName()));
      }
    }
    QVERIFY(!DropFiles(f.window, {"/w/1.pex"}));
    QVERIFY(f.ListRows().isEmpty());
  }

  void aDropWithoutALocalFileIsRefused() {
    Fixture f;
    QVERIFY(f.Show());
    auto* pex = f.Get<QLineEdit>(names::kPexField);
    pex->setText(QStringLiteral("/kept.pex"));
    auto* listArea = f.Get<QTreeWidget>(names::kOtherFilesList)->viewport();
    QMimeData text;
    text.setText(QStringLiteral("/dragged/as/text.pex"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/remote.pex"))});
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
    f.ui.fake.answers = {Answer::kCancel};
    f.Click(names::kClearListButton, 2);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ModelRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    f.ui.fake.answers = {Answer::kOk};
    f.Click(names::kClearListButton, 2);
    QVERIFY(f.ListRows().isEmpty());
    QVERIFY(f.ModelRows().isEmpty());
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

    list->setCurrentItem(list->topLevelItem(0));
    f.Click(names::kDeleteRowButton, 2);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ModelRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ui.fake.messages.back().buttons, MessageButtons::kOkCancel);
    QCOMPARE(f.ui.fake.messages.back().defaultButton, DefaultButton::kFirst);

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
    for (const TextField& field : kTextFields) {
      auto* edit = f.Get<QLineEdit>(field.name);
      edit->setFocus();
      QTest::keyClicks(edit, QStringLiteral("ab"));
      QCOMPARE(Q(f.session.info.*field.member), QStringLiteral("ab"));
    }
    f.SelectTab(3);
    auto* message = f.Get<QPlainTextEdit>(names::kMessageField);
    QTest::keyClicks(message, QStringLiteral("one"));
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClicks(message, QStringLiteral("two"));
    QCOMPARE(Q(f.session.info.Message), QStringLiteral("one\r\n\r\ntwo"));
  }

  void showPackageInfoShowsTheDescriptionWithoutChangingIt() {
    Fixture f;
    for (const TextField& field : kTextFields) f.session.info.*field.member = field.name;
    f.session.info.Message = "first\r\nsecond\rthird";
    QVERIFY(RegisterListedFile(f.session.state, "/a/x.txt", f.ui));
    f.host.ShowPackageInfo();
    for (const TextField& field : kTextFields) {
      QCOMPARE(f.Get<QLineEdit>(field.name)->text(), QString::fromUtf8(field.name));
    }
    QCOMPARE(f.Get<QPlainTextEdit>(names::kMessageField)->toPlainText(),
             QStringLiteral("first\nsecond\nthird"));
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
    QTest::keyClicks(f.Get<QLineEdit>(names::kCreatorNameField), QStringLiteral("not saved"));

    f.Click(names::kSaveButton, 4);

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
    QVERIFY(ReadBytes(f.config.SettingsPath()).find("NAME=Star Team\r\n") != std::string::npos);
  }

  void theArchiveButtonIsUsableOnlyWithTheArchiver() {
    Fixture f;
    QCOMPARE(f.Get<QPushButton>(names::kCreateArchiveButton)->isEnabled(), ArchiverAvailable());
  }

  void theCloseBoxSavesThePlacementExactlyAsExit() {
    const auto settingsAfter = [](const std::function<void(Fixture&)>& end) {
      Fixture f;
      f.window->move(150, 120);
      if (!f.Show()) return std::string("not shown");
      end(f);
      if (f.window->isVisible() || f.host.IsLoaded()) return std::string("still open");
      return ReadBytes(f.config.SettingsPath());
    };
    const std::string byExit = settingsAfter([](Fixture& f) { f.Click(names::kExitButton, 4); });
    const std::string byCloseBox = settingsAfter([](Fixture& f) { f.window->close(); });
    QCOMPARE(Q(byCloseBox), Q(byExit));
    for (const char* line : {"[WINDOW]\r\n", "NPL=150\r\n", "NPT=120\r\n", "SHOWCMD=1\r\n"}) {
      QVERIFY2(byExit.find(line) != std::string::npos, line);
    }
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::MainWindowTest)
#include "main_window_test.moc"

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
#include "ui/qt/design_layout.h"
#include "ui/qt/main_window.h"

namespace parvelox::testing {
namespace {

using qt::MainWindow;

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
    auto* tabs = Get<QTabBar>("TabStrip1");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab - 1).center());
  }

  void Click(const char* button, int tab) {
    SelectTab(tab);
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }

  QStringList ListRows() const {
    QStringList rows;
    auto* list = Get<QTreeWidget>("ListView1");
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
      const QString name = QStringLiteral("Picture1_%1").arg(i);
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
    {"TabStrip1", "Form1", 0, 120, 5655, 375},
    {"Picture1_1", "Form1", 120, 600, 5415, 1935},
    {"Picture1_2", "Form1", 120, 600, 5415, 1935},
    {"Picture1_3", "Form1", 120, 600, 5415, 1935},
    {"Picture1_4", "Form1", 120, 600, 5415, 1935},
    {"Picture1_5", "Form1", 120, 600, 5415, 1935},
    {"Label1_0", "Picture1_1", 0, 0, 1815, 255},
    {"Text1", "Picture1_1", 120, 240, 5175, 270},
    {"Label1_1", "Picture1_1", 120, 645, 1455, 255},
    {"Text2", "Picture1_1", 1680, 600, 975, 270},
    {"Label1_2", "Picture1_1", 120, 1000, 1575, 255},
    {"Text3", "Picture1_1", 1680, 960, 975, 270},
    {"Label1_7", "Picture1_1", 0, 1320, 1575, 255},
    {"Text7", "Picture1_1", 120, 1560, 5175, 270},
    {"Label1_5", "Picture1_2", 0, 0, 1935, 255},
    {"Text5", "Picture1_2", 120, 240, 5175, 270},
    {"Label1_6", "Picture1_2", 0, 600, 1695, 255},
    {"ListView1", "Picture1_2", 120, 840, 4335, 1095},
    {"Command6", "Picture1_2", 4560, 840, 735, 615},
    {"Command8", "Picture1_2", 4560, 1560, 735, 375},
    {"Label1_4", "Picture1_3", 0, 0, 975, 255},
    {"Text6", "Picture1_3", 120, 240, 5175, 270},
    {"Label1_3", "Picture1_3", 0, 720, 975, 255},
    {"Text4", "Picture1_3", 120, 960, 3975, 735},
    {"Command1", "Picture1_4", 600, 120, 1695, 375},
    {"Command2", "Picture1_4", 600, 720, 1695, 375},
    {"Command3", "Picture1_4", 3120, 120, 1695, 375},
    {"Command5", "Picture1_4", 1920, 1320, 1575, 375},
    {"Label1_9", "Picture1_5", 0, 300, 1095, 255},
    {"Text8", "Picture1_5", 1200, 240, 4095, 270},
    {"Label1_8", "Picture1_5", 0, 645, 1095, 255},
    {"Text9", "Picture1_5", 1200, 600, 4095, 270},
    {"Label1_10", "Picture1_5", 0, 1000, 1095, 255},
    {"Text10", "Picture1_5", 1200, 960, 4095, 270},
    {"Command7", "Picture1_5", 1920, 1440, 1695, 375},
};

const char* const kFocusOrder[] = {"TabStrip1", "Text1",    "Text2",     "Text3",    "Text5",
                                   "Text6",     "Text4",    "Command1",  "Command2", "Command3",
                                   "Command5",  "Command6", "ListView1", "Text7",    "Text8",
                                   "Text9",     "Text10",   "Command7",  "Command8"};

struct TextField {
  const char* name;
  std::string PackageInfo::*member;
};

const TextField kTextFields[] = {
    {"Text1", &PackageInfo::Title},         {"Text2", &PackageInfo::Version},
    {"Text3", &PackageInfo::Bios},          {"Text5", &PackageInfo::Pex},
    {"Text6", &PackageInfo::Readme},        {"Text7", &PackageInfo::Icon},
    {"Text8", &PackageInfo::CreatorName},   {"Text9", &PackageInfo::CreatorUrl},
    {"Text10", &PackageInfo::CreatorEmail},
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
    QCOMPARE(w->objectName(), QStringLiteral("Form1"));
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
    QCOMPARE(f.Get<QTabBar>("TabStrip1")->currentIndex(), 0);
    QCOMPARE(f.window->CurrentTab(), 1);
    QCOMPARE(f.VisiblePanels(), QStringList{QStringLiteral("Picture1_1")});
    const QRect place = f.Get<QWidget>("Picture1_1")->geometry();
    for (int tab : {4, 2, 5, 3, 1, 1}) {
      f.SelectTab(tab);
      const QString panel = QStringLiteral("Picture1_%1").arg(tab);
      QCOMPARE(f.window->CurrentTab(), tab);
      QCOMPARE(f.VisiblePanels(), QStringList{panel});
      QCOMPARE(f.window->findChild<QWidget*>(panel)->geometry(), place);
    }
    f.SelectTab(4);
    for (const char* button : {"Command1", "Command2", "Command3", "Command5"}) {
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
    auto* list = f.Get<QTreeWidget>("ListView1");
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
    QWidget* start = f.Get<QWidget>("TabStrip1");
    QWidget* w = start;
    do {
      const QString name = w->objectName();
      if (wanted.count(name) != 0 && !order.contains(name)) order << name;
      w = w->nextInFocusChain();
    } while (w != start);
    QStringList expected;
    for (const char* name : kFocusOrder) expected << QString::fromUtf8(name);
    QCOMPARE(order, expected);
    for (const char* name : {"Label1_0", "Picture1_1"}) {
      QCOMPARE(f.Get<QWidget>(name)->focusPolicy(), Qt::NoFocus);
    }
  }

  void versionAndBiosAreRightAligned() {
    Fixture f;
    for (const char* name : {"Text2", "Text3"}) {
      QVERIFY(f.Get<QLineEdit>(name)->alignment().testFlag(Qt::AlignRight));
    }
    for (const char* name : {"Label1_8", "Label1_9", "Label1_10"}) {
      QVERIFY(f.Get<QLabel>(name)->alignment().testFlag(Qt::AlignRight));
    }
    QCOMPARE(f.Get<QPlainTextEdit>("Text4")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }

  void aPathFieldTakesTheFirstOfTheDroppedFiles() {
    for (const char* name : {"Text5", "Text6", "Text7"}) {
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
    QVERIFY(DropFiles(f.Get<QLineEdit>("Text5"), {"/w/ソース表.pex"}));
    QCOMPARE(Q(f.session.info.Pex), QStringLiteral("/w/ソース表.pex"));
  }

  void aFileDroppedOnTheTitleChangesNothing() {
    Fixture f;
    QVERIFY(f.Show());
    auto* title = f.Get<QLineEdit>("Text1");
    title->setText(QStringLiteral("Star"));
    QVERIFY(!DropFiles(title, {"/w/1.pex"}));
    QCOMPARE(title->text(), QStringLiteral("Star"));
    QCOMPARE(Q(f.session.info.Title), QStringLiteral("Star"));
  }

  void noOtherControlTakesADrop() {
    Fixture f;
    QVERIFY(f.Show());
    const std::set<QString> dropTargets{"Text5", "Text6", "Text7", "ListView1"};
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
    auto* pex = f.Get<QLineEdit>("Text5");
    pex->setText(QStringLiteral("/kept.pex"));
    auto* listArea = f.Get<QTreeWidget>("ListView1")->viewport();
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
    auto* list = f.Get<QTreeWidget>("ListView1");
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
    QVERIFY(DropFiles(f.Get<QTreeWidget>("ListView1")->viewport(), {"/a/x.txt", "/a/y.txt"}));
    f.ui.fake.answers = {Answer::kCancel};
    f.Click("Command6", 2);
    QCOMPARE(f.ListRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    QCOMPARE(f.ModelRows(), (QStringList{"/a/x.txt", "/a/y.txt"}));
    f.ui.fake.answers = {Answer::kOk};
    f.Click("Command6", 2);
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
    auto* list = f.Get<QTreeWidget>("ListView1");
    QVERIFY(DropFiles(list->viewport(), {"/a/readme.txt", "/a/x.txt", "/a/y.txt"}));

    list->setCurrentItem(list->topLevelItem(0));
    f.Click("Command8", 2);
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
    auto* list = f.Get<QTreeWidget>("ListView1");
    QVERIFY(DropFiles(list->viewport(), {"/a/x.txt", "/a/y.txt"}));
    list->clearSelection();
    f.Click("Command8", 2);
    list->setCurrentItem(list->topLevelItem(1));
    f.ui.fake.answers = {Answer::kCancel};
    f.Click("Command8", 2);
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
    auto* message = f.Get<QPlainTextEdit>("Text4");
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
    QCOMPARE(f.Get<QPlainTextEdit>("Text4")->toPlainText(), QStringLiteral("first\nsecond\nthird"));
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
    CommitText(f.Get<QLineEdit>("Text1"), QStringLiteral("星の狩人"));
    QTest::keyClicks(f.Get<QLineEdit>("Text2"), QStringLiteral("1.00"));
    QTest::keyClicks(f.Get<QLineEdit>("Text3"), QStringLiteral("1.20"));
    QVERIFY(DropFiles(f.Get<QLineEdit>("Text7"), {"/work/star/icon.pgx"}));
    f.SelectTab(2);
    QVERIFY(DropFiles(f.Get<QLineEdit>("Text5"), {"/work/star/star.pex"}));
    QVERIFY(DropFiles(
        f.Get<QTreeWidget>("ListView1")->viewport(),
        {"/work/star/data/stage1.dat", "/work/star/data/ソース表.txt", "/work/star/music.pmd"}));
    f.SelectTab(3);
    QVERIFY(DropFiles(f.Get<QLineEdit>("Text6"), {"/work/star/readme.txt"}));
    auto* message = f.Get<QPlainTextEdit>("Text4");
    CommitText(message, QStringLiteral("宇宙を駆ける"));
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClick(message, Qt::Key_Return);
    CommitText(message, QStringLiteral("シューティング"));
    QTest::keyClicks(f.Get<QLineEdit>("Text8"), QStringLiteral("not saved"));

    f.Click("Command3", 4);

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
    QTest::keyClicks(f.Get<QLineEdit>("Text8"), QStringLiteral("Star Team"));
    f.Click("Command7", 5);
    QCOMPARE(Q(f.ui.fake.messages.back().text), QStringLiteral("製作者情報を保存しました"));
    QVERIFY(ReadBytes(f.config.SettingsPath()).find("NAME=Star Team\r\n") != std::string::npos);
  }

  void theArchiveButtonIsUsableOnlyWithTheArchiver() {
    Fixture f;
    QCOMPARE(f.Get<QPushButton>("Command2")->isEnabled(), ArchiverAvailable());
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
    const std::string byExit = settingsAfter([](Fixture& f) { f.Click("Command5", 4); });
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

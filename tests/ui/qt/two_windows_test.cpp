// Two windows of the tool on one package, each in a process of its own as the desktop starts
// them, driven in turn through their real widgets: nothing one saved is overwritten by the other
// without a question. The test program runs each window as a child of itself ("--window"), which
// takes one command a line on its standard input and answers with the boxes it showed.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <iostream>
#include <string>
#include <vector>

#include "profile/package_file.h"
#include "qt/qt_test_support.h"
#include "qt/tool_run.h"
#include "ui/control_names.h"

namespace parvelox::testing {
namespace {

namespace names = parvelox::names;

// Boxes are answered as the child is told; their texts go back one line, boxes apart by RS and
// their lines by US.
constexpr char kBoxSeparator = '\x1e';
constexpr char kLineSeparator = '\x1f';

std::string Encoded(const std::vector<FakeUi::Message>& messages) {
  std::string line;
  for (const FakeUi::Message& message : messages) {
    if (!line.empty()) line += kBoxSeparator;
    line += ReplaceAll(message.text, "\r\n", std::string(1, kLineSeparator));
  }
  return line;
}

Answer AnswerNamed(const std::string& name) {
  if (name == "yes") return Answer::kYes;
  if (name == "no") return Answer::kNo;
  if (name == "save") return Answer::kSave;
  if (name == "discard") return Answer::kDiscard;
  if (name == "cancel") return Answer::kCancel;
  return Answer::kOk;
}

// One window process: "start PATH", "answer NAME" (scripts the next box), "title TEXT" (typed into
// the title field), "delete ROW" (selects it, then "Del"), "click BUTTON TAB", "close". Each line
// is answered with the boxes shown meanwhile, then "closed" or "open" for a close.
int RunWindowProcess() {
  ToolRun run;
  std::string command;
  while (std::getline(std::cin, command)) {
    const std::string verb = command.substr(0, command.find(' '));
    const std::string rest = command.size() > verb.size() ? command.substr(verb.size() + 1) : "";
    std::string state;
    if (verb == "start") {
      state = run.Start(rest) == StartupResult::kRunning ? "running" : "ended";
    } else if (verb == "answer") {
      run.ui.fake.answers.push_back(AnswerNamed(rest));
    } else if (verb == "title") {
      run.SelectTab(1);
      auto* title = run.Get<QLineEdit>(names::kTitleField);
      title->selectAll();
      QTest::keyClicks(title, QString::fromStdString(rest));
    } else if (verb == "delete") {
      run.SelectTab(2);
      auto* list = run.Get<QTreeWidget>(names::kOtherFilesList);
      list->setCurrentItem(list->topLevelItem(std::stoi(rest)));
      QTest::mouseClick(run.Get<QPushButton>(names::kDeleteRowButton), Qt::LeftButton);
    } else if (verb == "click") {
      const std::string button = rest.substr(0, rest.find(' '));
      run.Click(button.c_str(), std::stoi(rest.substr(button.size() + 1)));
    } else if (verb == "close") {
      run.Window()->close();
      state = run.Window()->IsUnloaded() ? "closed" : "open";
    }
    QApplication::processEvents();
    std::cout << state << '\t' << Encoded(run.ui.fake.messages) << std::endl;
    run.ui.fake.messages.clear();
  }
  return 0;
}

// The parent's handle on one window process.
class WindowProcess {
 public:
  WindowProcess() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window")});
  }
  ~WindowProcess() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) process_.kill();
  }
  WindowProcess(const WindowProcess&) = delete;
  WindowProcess& operator=(const WindowProcess&) = delete;

  struct Reply {
    std::string state;
    std::vector<std::string> boxes;
  };

  Reply Send(const std::string& command) {
    process_.write(QByteArray::fromStdString(command + "\n"));
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(30000)) return {"no answer", {}};
    }
    QByteArray read = process_.readLine();
    if (read.endsWith('\n')) read.chop(1);
    const std::string line = read.toStdString();
    Reply reply;
    reply.state = line.substr(0, line.find('\t'));
    std::string boxes =
        line.find('\t') == std::string::npos ? "" : line.substr(line.find('\t') + 1);
    boxes = ReplaceAll(boxes, std::string(1, kLineSeparator), "\r\n");
    for (std::size_t start = 0; start < boxes.size();) {
      const std::size_t end = std::min(boxes.find(kBoxSeparator, start), boxes.size());
      reply.boxes.push_back(boxes.substr(start, end - start));
      start = end + 1;
    }
    return reply;
  }

  std::vector<std::string> Boxes(const std::string& command) { return Send(command).boxes; }

 private:
  QProcess process_;
};

const std::string kDeleteQuestion = "選択されたファイルをリストから削除します\r\nよろしいですか？";

}  // namespace

class TwoWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // The case that lost work: the first window edits the title, the second deletes a row and
  // saves; the first window's 保存, and its 保存 on closing, ask before they replace that.
  void neitherWindowSavesOverTheOthersWorkWithoutAsking() {
    TempDir tmp;
    const std::string package = tmp / "game.pvx";
    const std::string original =
        "[INSTALL]\r\nTITLE=Game\r\n[FILES]\r\nN=3\r\n2=/data/a.dat\r\n3=/data/b.dat\r\n";
    WriteBytes(package, original);
    const std::string opened = package + "\r\nは他のウィンドウでも開かれています";
    const std::string changed =
        package + "\r\nは他のプログラムで変更されています\r\n上書きしますか？";
    const std::string unsaved = package + "\r\nの内容が変更されています\r\n保存しますか？";

    WindowProcess first;
    WindowProcess second;
    const WindowProcess::Reply firstStart = first.Send("start " + package);
    const WindowProcess::Reply secondStart = second.Send("start " + package);
    QCOMPARE(Q(firstStart.state), QStringLiteral("running"));
    QVERIFY(firstStart.boxes.empty());
    QCOMPARE(secondStart.boxes, std::vector<std::string>{opened});

    first.Send("title Game by the first");
    QCOMPARE(second.Boxes("delete 0"), std::vector<std::string>{kDeleteQuestion});
    QCOMPARE(second.Boxes("click Command3 4"), std::vector<std::string>{"保存しました"});
    const std::string secondSaved = ReadBytes(package);
    QVERIFY(secondSaved.find("a.dat") == std::string::npos);

    first.Send("answer no");
    QCOMPARE(first.Boxes("click Command3 4"), std::vector<std::string>{changed});
    QCOMPARE(Q(ReadBytes(package)), Q(secondSaved));

    // Closing: 保存, then いいえ to the overwrite: the window stays and nothing is written.
    first.Send("answer save");
    first.Send("answer no");
    const WindowProcess::Reply refusedClose = first.Send("close");
    QCOMPARE(refusedClose.boxes, (std::vector<std::string>{unsaved, changed}));
    QCOMPARE(Q(refusedClose.state), QStringLiteral("open"));
    QCOMPARE(Q(ReadBytes(package)), Q(secondSaved));

    // はい overwrites: the author chose it.
    first.Send("answer save");
    first.Send("answer yes");
    QCOMPARE(Q(first.Send("close").state), QStringLiteral("closed"));
    Session reloaded;
    SilentSink silent;
    LoadPackageFile(reloaded, package, silent);
    QCOMPARE(Q(reloaded.info.Title), QStringLiteral("Game by the first"));
    QCOMPARE(second.Send("close").state, std::string("closed"));
  }

  // A window that has saved knows what it wrote: its next save asks nothing, and the other
  // window's next save asks.
  void aWindowsOwnSaveIsNoChangeByAnotherProgram() {
    TempDir tmp;
    const std::string package = tmp / "game.pvx";
    WriteBytes(package, "[INSTALL]\r\nTITLE=Game\r\n");
    WindowProcess first;
    WindowProcess second;
    first.Send("start " + package);
    second.Send("start " + package);

    first.Send("title One");
    QCOMPARE(first.Boxes("click Command3 4"), std::vector<std::string>{"保存しました"});
    first.Send("title Two");
    QCOMPARE(first.Boxes("click Command3 4"), std::vector<std::string>{"保存しました"});
    second.Send("answer no");
    QCOMPARE(second.Boxes("click Command3 4").size(), std::size_t{1});
    Session reloaded;
    SilentSink silent;
    LoadPackageFile(reloaded, package, silent);
    QCOMPARE(Q(reloaded.info.Title), QStringLiteral("Two"));
  }
};

}  // namespace parvelox::testing

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  parvelox::qt::PrepareApplication(app);
  if (argc > 1 && std::string(argv[1]) == "--window") {
    return parvelox::testing::RunWindowProcess();
  }
  parvelox::testing::TwoWindowsTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "two_windows_test.moc"

// The built window started where it has no display: one line that names DISPLAY and
// WAYLAND_DISPLAY, in Japanese and English, status 1, and nothing written, instead of Qt's abort.
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "qt/qt_test_support.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

// An X display number that no server on this machine answers.
std::string DeadDisplay() {
  for (int number = 87;; ++number) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
      return ":" + std::to_string(number);
  }
}

}  // namespace

class NoDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void saysInOneLineWhatIsMissingAndEndsWithStatusOne_data() {
    QTest::addColumn<QStringList>("prefix");  // run before the program: env -u ...
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("named");  // what the line must name
    const QStringList unset = {
        "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    QTest::newRow("neither variable set") << unset << ""
                                          << ""
                                          << "WAYLAND_DISPLAY";
    QTest::newRow("both empty") << QStringList() << ""
                                << ""
                                << "WAYLAND_DISPLAY";
    QTest::newRow("xcb asked for, no DISPLAY") << QStringList() << ""
                                               << "xcb"
                                               << "WAYLAND_DISPLAY";
    // The tail is the tool's path: "-platform offscreen" there asks Qt for nothing.
    QTest::newRow("a tail of -platform offscreen, no DISPLAY") << QStringList() << ""
                                                               << "-platform offscreen"
                                                               << "WAYLAND_DISPLAY";
    QTest::newRow("DISPLAY that nobody answers")
        << QStringList() << QString::fromStdString(DeadDisplay()) << ""
        << "DISPLAY";
  }

  void saysInOneLineWhatIsMissingAndEndsWithStatusOne() {
    QFETCH(QStringList, prefix);
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, named);
    TempDir home;
    std::vector<std::string> argv;
    for (const QString& word : prefix) argv.push_back(word.toStdString());
    argv.push_back(PARVELOX_WINDOW_PROGRAM);
    ProgramOptions options;
    options.env = {{"HOME", home.path().string()},
                   {"XDG_CONFIG_HOME", home / "config"},
                   {"DISPLAY", display.toStdString()},
                   {"WAYLAND_DISPLAY", ""},
                   {"QT_QPA_PLATFORM", ""}};
    if (platform.startsWith("-platform ")) {
      argv.push_back("-platform");
      argv.push_back(platform.mid(10).toStdString());
    } else {
      options.env["QT_QPA_PLATFORM"] = platform.toStdString();
    }
    const ProgramResult run = RunProgram(argv, options);

    QCOMPARE(run.status, 1);
    QCOMPARE(QString::fromStdString(run.out), QString());
    const QString err = QString::fromStdString(run.err);
    QVERIFY2(err.endsWith('\n') && err.count('\n') == 1, qPrintable(err));
    QVERIFY2(err.contains(named) && err.contains("DISPLAY"), qPrintable(err));
    QVERIFY2(err.contains(QString::fromUtf8("ディスプレイ")) && err.contains("display"),
             qPrintable(err));
    if (!display.isEmpty()) QVERIFY2(err.contains(display), qPrintable(err));
    // Stopped before the start-up: no tool registry, no settings.
    QVERIFY(fs::is_empty(home.path()));
  }
};

}  // namespace parvelox::testing

PARVELOX_QTEST_MAIN(parvelox::testing::NoDisplayTest)
#include "no_display_test.moc"

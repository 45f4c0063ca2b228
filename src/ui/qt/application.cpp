/*
 * Brings up the Qt front end and runs it to its exit code. The command tail is taken and the
 * display checked before a QApplication exists; after that come the application-wide settings, the
 * UI services, and one session shared by the start dialog and the main window. The event loop
 * starts only when the start-up sequence reports that it is running; otherwise the exit code stays
 * 0.
 */
#include "ui/qt/application.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <iostream>
#include <string>
#include <vector>

#include "app/session.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/display_check.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_ui_services.h"
#include "ui/qt/screenshot_tour.h"
#include "ui/qt/start_dialog.h"
#include "ui/qt/window_decorations.h"
#include "ui/startup.h"

namespace parvelox::qt {
namespace {

// The windows were designed for a 9-point Japanese interface font.
constexpr int kDesignPointSize = 9;
const char* const kJapaneseFonts[] = {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic",
                                      "TakaoPGothic"};

// The tool speaks Japanese whatever the desktop's language, and so do Qt's own buttons.
void LoadQtJapaneseTexts(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    // A translator that loaded nothing is never installed, so it need not live as long as its
    // parent, the application.
    delete translator;
  }
}

void UseDesignFont() {
  QFont font = QApplication::font();
  const QStringList installed = QFontDatabase::families();
  // The list's order is the preference: the first installed family wins. With none installed, the
  // desktop's family stays and only the size changes.
  for (const char* family : kJapaneseFonts) {
    if (installed.contains(QString::fromUtf8(family))) {
      font.setFamilies({QString::fromUtf8(family)});
      break;
    }
  }
  font.setPointSize(kDesignPointSize);
  QApplication::setFont(font);
}

}  // namespace

std::string TakeCommandTail(int& argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // The arguments are copied out before the count shrinks: an `argc` of 3 yields two arguments and
  // becomes 1, while 0 stays 0.
  argc = argc > 0 ? 1 : 0;
  return CommandTailOf(arguments);
}

void PrepareApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("parvelox"));
  QApplication::setDesktopFileName(QStringLiteral("parvelox"));
  QApplication::setWindowIcon(AppIcon());
  LoadQtJapaneseTexts(app);
  UseDesignFont();
  UndoMinimizeWhileModal(app);
}

int RunApplication(int argc, char** argv) {
  const std::string tail = TakeCommandTail(argc, argv);
  // Qt's settings, the platform among them, come from its environment variables only.
  if (const std::string missing = MissingDisplayText(); !missing.empty()) {
    std::cerr << missing << '\n';
    return 1;
  }
  QApplication app(argc, argv);
  PrepareApplication(app);
  QtUiServices services;
  UiServices* previous = InstallUiServices(&services);
  ScreenshotTour* tour = ScreenshotTour::FromEnvironment(&app);

  // The inner block destroys both window hosts and the session while `services` is still
  // installed; only then are the previous services put back.
  int exitCode = 0;
  {
    Session session;
    MainWindowHost mainWindow(session);
    StartDialogHost dialog(session, mainWindow);
    if (Main(tail, session, dialog, mainWindow) == StartupResult::kRunning) {
      if (tour != nullptr) tour->TourMainWindow(mainWindow.Window());
      exitCode = QApplication::exec();
    }
  }
  InstallUiServices(previous);
  return exitCode;
}

}  // namespace parvelox::qt

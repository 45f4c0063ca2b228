/*
 * Photographs the program's windows into a folder and prints their font and layout facts to
 * standard output. The start dialog is caught by an event filter on the application, while the
 * main window has to be handed over through TourMainWindow. Both paths wait on a single-shot
 * timer, so the work runs later from the event loop, and both end by closing what they
 * photographed.
 */
#include "ui/qt/screenshot_tour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontInfo>
#include <QPixmap>
#include <QTabBar>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "ui/control_names.h"
#include "ui/qt/main_window.h"
#include "ui/qt/start_dialog.h"

namespace parvelox::qt {
namespace {

// Long enough for the window system to map the window and for the fonts to be rendered.
constexpr int kSettleMilliseconds = 400;

// TourMainWindow indexes this by tab position, so a tab added to or moved in the strip needs its
// entry here at the same place.
const char* const kTabPictures[] = {"tab1-basic", "tab2-transfer", "tab3-description",
                                    "tab4-commands", "tab5-creator"};

// Several passes, because handling one round of events can post the next: a tab change leads to a
// layout, which leads to a repaint.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

ScreenshotTour* ScreenshotTour::FromEnvironment(QObject* parent) {
  const QString folder = qEnvironmentVariable("PARVELOX_SCREENSHOT_DIR");
  if (folder.isEmpty()) return nullptr;
  auto* tour = new ScreenshotTour(folder, parent);
  qApp->installEventFilter(tour);
  return tour;
}

ScreenshotTour::ScreenshotTour(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder) {
  // A folder that cannot be made stops nothing here; it shows later as "could not save" lines.
  QDir().mkpath(folder_);
}

bool ScreenshotTour::eventFilter(QObject* watched, QEvent* event) {
  // The flag limits the tour to the first show, and the event is passed on so that the dialog
  // still appears normally.
  if (event->type() == QEvent::Show && !dialogDone_ &&
      watched->objectName() == QLatin1String(names::kStartDialog)) {
    dialogDone_ = true;
    TourStartDialog(static_cast<QWidget*>(watched));
  }
  return QObject::eventFilter(watched, event);
}

void ScreenshotTour::TourStartDialog(QWidget* dialog) {
  // With the dialog as the timer's context, the call is dropped if the dialog is destroyed during
  // the wait.
  QTimer::singleShot(kSettleMilliseconds, dialog, [this, dialog] {
    Settle();
    ReportLayout(dialog);
    Save(dialog, QStringLiteral("start-dialog"));
    if (auto* cancel =
            dialog->findChild<QAbstractButton*>(QString::fromUtf8(names::kCancelButton))) {
      cancel->click();
    }
  });
}

void ScreenshotTour::TourMainWindow(QWidget* mainWindow) {
  QTimer::singleShot(kSettleMilliseconds, mainWindow, [this, mainWindow] {
    ReportLayout(mainWindow);
    auto* tabs = mainWindow->findChild<QTabBar*>(QString::fromUtf8(names::kTabStrip));
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      Settle();
      Save(mainWindow, QString::fromLatin1(kTabPictures[i]));
    }
    if (tabs != nullptr) tabs->setCurrentIndex(0);
    mainWindow->close();
  });
}

void ScreenshotTour::Save(QWidget* widget, const QString& name) const {
  const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
  // grab() renders the widget itself, so neither the title bar nor a window lying over it gets
  // into the picture.
  const bool saved = widget->grab().save(path);
  std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
}

void ScreenshotTour::ReportLayout(QWidget* window) const {
  QStringList adjustments;
  if (const auto* main = qobject_cast<const MainWindow*>(window)) {
    adjustments = main->LayoutAdjustments();
  } else if (const auto* dialog = qobject_cast<const StartDialog*>(window)) {
    adjustments = dialog->LayoutAdjustments();
  }
  const QFontInfo font(window->font());
  std::printf("font: %s %d pt, %d dpi\n", qPrintable(font.family()), font.pointSize(),
              window->logicalDpiX());
  for (const QString& line : adjustments) std::printf("layout: %s\n", qPrintable(line));
  std::fflush(stdout);
}

}  // namespace parvelox::qt

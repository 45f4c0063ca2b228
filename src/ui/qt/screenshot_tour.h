#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace parvelox::qt {

// A developer's aid for the documentation: with PARVELOX_SCREENSHOT_DIR set, the start dialog is
// saved as a picture as soon as it shows and then cancelled, and the main window saves a picture
// of each tab and closes. Nothing of it runs otherwise.
class ScreenshotTour final : public QObject {
  Q_OBJECT

 public:
  // nullptr unless the environment asks for a tour.
  static ScreenshotTour* FromEnvironment(QObject* parent);

  explicit ScreenshotTour(const QString& folder, QObject* parent = nullptr);

  // Called once the main window is shown.
  void TourMainWindow(QWidget* mainWindow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TourStartDialog(QWidget* dialog);
  void Save(QWidget* widget, const QString& name) const;
  void ReportLayout(QWidget* window) const;

  QString folder_;
  bool dialogDone_ = false;
};

}  // namespace parvelox::qt

/*
 * Turns a window's designed twips rectangles into pixel geometry. `Place` only records widgets;
 * `Apply` measures their captions, hands everything to `design::FitCaptions`, then sizes the
 * window and moves each widget. Captions, fonts and parents must therefore be set before `Apply`,
 * since it measures them as they are at that moment.
 */
#include "ui/qt/design_layout.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "ui/qt/tab_strip.h"

namespace parvelox::qt {
namespace {

constexpr double kTwipsPerInch = 1440.0;
// Room for a push button's bevel on each side of its caption.
constexpr int kButtonBevel = 4;

QString NameOf(const QWidget* widget) { return widget->objectName(); }

}  // namespace

const design::DesignedControl& Designed(std::span<const design::DesignedControl> design,
                                        const char* name) {
  // The caller must pass a name the design contains: a missing one is a programming error, caught
  // by the assertion in debug builds.
  const design::DesignedControl* control = design::FindControl(design, name);
  Q_ASSERT_X(control != nullptr, "Designed", name);
  return *control;
}

int CaptionWidthNeeded(const QWidget* widget) {
  if (const auto* tabs = qobject_cast<const TabStrip*>(widget)) return tabs->WidthNeeded();
  if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
    // The size hint comes from the style and includes the round indicator and its gap, which the
    // text's width alone would miss.
    return radio->sizeHint().width();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    // A caption 50 pixels wide needs 58: the bevel counts once on each side.
    return button->fontMetrics().horizontalAdvance(button->text()) + 2 * kButtonBevel;
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->text().isEmpty()) return 0;
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() +
           2 * label->frameWidth();
  }
  return 0;
}

int CaptionHeightNeeded(const QWidget* widget) {
  if (const auto* tabs = qobject_cast<const TabStrip*>(widget)) return tabs->HeightNeeded();
  if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
    return radio->sizeHint().height();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    return button->fontMetrics().height() + 2;
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->text().isEmpty()) return 0;
    return label->fontMetrics().height();
  }
  return 0;
}

DesignLayout::DesignLayout(QWidget* window, int clientWidthTwips, int clientHeightTwips)
    : window_(window), client_{0, 0, clientWidthTwips, clientHeightTwips} {
  // At 96 dpi this is 96 / 1440, so 1500 twips become 100 pixels. The horizontal dpi serves both
  // directions.
  pixelsPerTwip_ = window->logicalDpiX() / kTwipsPerInch;
}

void DesignLayout::Place(QWidget* widget, const TwipsRect& rect) {
  entries_.push_back({widget, rect, QRect()});
}

void DesignLayout::Apply() {
  std::vector<design::FitEntry> fit;
  for (const Entry& entry : entries_) {
    // -1 stands for the window itself; otherwise this is the index of the recorded parent, in
    // whose coordinates the designed rectangle is given.
    int container = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].widget == entry.widget->parentWidget()) container = static_cast<int>(i);
    }
    fit.push_back({NameOf(entry.widget).toStdString(),
                   container,
                   entry.design,
                   CaptionWidthNeeded(entry.widget),
                   CaptionHeightNeeded(entry.widget),
                   {}});
  }
  // `fit` has the same order as `entries_`, so index i means the same widget in both when the
  // fitted pixels are read back below.
  const design::FitResult result =
      design::FitCaptions(fit, client_, pixelsPerTwip_, NameOf(window_).toStdString());
  factor_ = result.factor;
  // A second `Apply` starts again from the designed rectangles, so its adjustments replace the
  // earlier ones instead of adding to them.
  adjustments_.clear();
  for (const std::string& line : result.adjustments) adjustments_ << QString::fromStdString(line);
  window_->setFixedSize(result.client.width, result.client.height);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const design::PixelRect& pixels = fit[i].pixels;
    entries_[i].pixels = QRect(pixels.left, pixels.top, pixels.width, pixels.height);
    // `setGeometry` counts from the parent widget's corner, as the recorded rectangles do.
    entries_[i].widget->setGeometry(entries_[i].pixels);
  }
}

}  // namespace parvelox::qt

/*
 * Turns recorded twips rectangles into pixel geometry and stretches them where measured captions
 * do not fit. Place only collects entries; Apply does the work, so it has to come after the last
 * Place and after captions and fonts are set. Within Apply the order matters: ComputeFactor
 * settles one widening factor for the window, GrowWhereRoom then widens single controls from the
 * rectangles it left, and GrowHeights corrects the heights. These steps change only the entries'
 * pixels; the widgets themselves are resized at the very end.
 */
#include "ui/qt/design_layout.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "ui/qt/tab_strip.h"

namespace parvelox::qt {
namespace {

constexpr double kTwipsPerInch = 1440.0;
// Room for a push button's bevel on each side of its caption.
constexpr int kButtonBevel = 4;

int ScaledEdge(int twips, double pixelsPerTwip, double factor) {
  // Rounds to the nearest pixel: at 96 dpi, 1000 twips are 66.67 pixels and become 67.
  return static_cast<int>(std::lround(twips * pixelsPerTwip * factor));
}

QString NameOf(const QWidget* widget) { return widget->objectName(); }

}  // namespace

// The answer depends on the widget's class. A radio button is asked for its sizeHint, since its
// indicator takes room besides the text, while a push button counts its text and bevel: a 50-pixel
// caption needs 58. A class not tested for here, such as a line edit, gives 0 and so asks for no
// widening.
int CaptionWidthNeeded(const QWidget* widget) {
  if (const auto* tabs = qobject_cast<const TabStrip*>(widget)) return tabs->WidthNeeded();
  if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
    return radio->sizeHint().width();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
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
  pixelsPerTwip_ = window->logicalDpiX() / kTwipsPerInch;
}

void DesignLayout::Place(QWidget* widget, const TwipsRect& rect) {
  entries_.push_back({widget, rect, QRect()});
}

int DesignLayout::ToPixels(int twips) const { return ScaledEdge(twips, pixelsPerTwip_, 1.0); }

// Horizontal edges are scaled by the widening factor, vertical ones are not; scaling the edges
// rather than the sizes keeps controls that touch in the design touching on the screen.
QRect DesignLayout::ScaledRect(const TwipsRect& rect) const {
  // At 96 dpi, edges at 0, 100 and 200 twips land on pixels 0, 7 and 13, so two neighbours get
  // widths of 7 and 6 and still meet at 7.
  const int left = ScaledEdge(rect.left, pixelsPerTwip_, factor_);
  const int right = ScaledEdge(rect.left + rect.width, pixelsPerTwip_, factor_);
  const int top = ToPixels(rect.top);
  const int bottom = ToPixels(rect.top + rect.height);
  return QRect(left, top, right - left, bottom - top);
}

// Recorded containers are measured by their scaled rectangle, because the widget itself keeps its
// old size until Apply sets the geometry. A container that was not recorded falls back to its
// current width.
int DesignLayout::ParentWidthOf(const Entry& entry) const {
  const QWidget* parent = entry.widget->parentWidget();
  if (parent == window_) return ScaledRect(client_).width();
  for (const Entry& other : entries_) {
    if (other.widget == parent) return other.pixels.width();
  }
  return parent != nullptr ? parent->width() : 0;
}

// True when the strip a wider control would newly cover lies inside its container and over no
// sibling but the frame it sits on.
bool DesignLayout::RoomToTheRight(const Entry& entry, int wantedWidth) const {
  const QRect& now = entry.pixels;
  if (now.x() + wantedWidth > ParentWidthOf(entry)) return false;
  const QRect strip(now.x() + now.width(), now.y(), wantedWidth - now.width(), now.height());
  for (const Entry& other : entries_) {
    if (other.widget == entry.widget) continue;
    // Rectangles are relative to the parent, so only those of siblings can be compared.
    if (other.widget->parentWidget() != entry.widget->parentWidget()) continue;
    if (other.pixels.contains(now)) continue;  // the frame or panel under the control
    if (other.pixels.intersects(strip)) return false;
  }
  return true;
}

void DesignLayout::ComputeFactor() {
  factor_ = 1.0;
  // All rectangles are computed before the first test, since RoomToTheRight reads those of the
  // siblings and the container.
  for (Entry& entry : entries_) entry.pixels = ScaledRect(entry.design);
  double needed = 1.0;
  QString tightest;
  for (const Entry& entry : entries_) {
    const int wanted = CaptionWidthNeeded(entry.widget);
    const int width = entry.pixels.width();
    if (wanted <= width || width <= 0) continue;
    const bool room = RoomToTheRight(entry, wanted);
    adjustments_ << QStringLiteral("%1: caption needs %2 px, designed %3 px%4")
                        .arg(NameOf(entry.widget))
                        .arg(wanted)
                        .arg(width)
                        .arg(room ? QStringLiteral(" (room beside it)") : QString());
    if (room) continue;
    // One pixel more than the caption needs, so that rounding the edges never cuts it.
    const double ratio = static_cast<double>(wanted + 1) / width;
    // A 60-pixel control whose caption needs 65 asks for 66 / 60 = 1.1. The largest ratio wins,
    // because one factor has to serve the whole window.
    if (ratio > needed) {
      needed = ratio;
      tightest = NameOf(entry.widget);
    }
  }
  if (needed <= 1.0) return;
  factor_ = needed;
  adjustments_ << QStringLiteral("%1: window and every control widened by %2 % (tightest: %3)")
                      .arg(NameOf(window_))
                      .arg((factor_ - 1.0) * 100.0, 0, 'f', 1)
                      .arg(tightest);
  for (Entry& entry : entries_) entry.pixels = ScaledRect(entry.design);
}

void DesignLayout::GrowWhereRoom() {
  for (Entry& entry : entries_) {
    const int wanted = CaptionWidthNeeded(entry.widget);
    // The widened rectangles are measured afresh: a control that fits after the common factor is
    // left alone, and one that had room gets just the width its caption needs, its left edge
    // staying put.
    if (wanted <= entry.pixels.width()) continue;
    adjustments_ << QStringLiteral("%1: %2 px wide for %3 px designed, grown to the right")
                        .arg(NameOf(entry.widget))
                        .arg(wanted)
                        .arg(entry.pixels.width());
    entry.pixels.setWidth(wanted);
  }
}

// A caption taller than its control (an option button of 12 pixels, say) grows about its middle,
// so that it stays centred where it was designed.
void DesignLayout::GrowHeights() {
  for (Entry& entry : entries_) {
    const int wanted = CaptionHeightNeeded(entry.widget);
    const int height = entry.pixels.height();
    if (wanted <= height) continue;
    adjustments_ << QStringLiteral("%1: %2 px high for %3 px designed, grown about its middle")
                        .arg(NameOf(entry.widget))
                        .arg(wanted)
                        .arg(height);
    // setTop moves the top edge alone, and setHeight then sets the bottom from it: a 12-pixel
    // control that needs 17 moves up by 2 pixels and gains 3 below.
    entry.pixels.setTop(entry.pixels.top() - (wanted - height) / 2);
    entry.pixels.setHeight(wanted);
  }
}

void DesignLayout::Apply() {
  // Apply can run again: the notes are cleared here, and ComputeFactor resets the factor and
  // rebuilds each rectangle from the design.
  adjustments_.clear();
  ComputeFactor();
  GrowWhereRoom();
  GrowHeights();
  const QRect client = ScaledRect(client_);
  window_->setFixedSize(client.size());
  for (const Entry& entry : entries_) entry.widget->setGeometry(entry.pixels);
}

}  // namespace parvelox::qt

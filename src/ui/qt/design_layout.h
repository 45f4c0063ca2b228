#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <span>
#include <vector>

#include "ui/design_fit.h"
#include "ui/window_design.h"

namespace parvelox::qt {

// A control's place and size as designed, in twips (1/1440 inch) relative to its container.
using TwipsRect = design::TwipsRect;

// Places a window's controls at their designed twips positions, converted to pixels at the
// screen's logical dpi (15 twips per pixel at 96 dpi), with every caption measured and fitted by
// the rule of ui/design_fit.h, which the Win32 window follows too.
class DesignLayout {
 public:
  // `window` is the top-level widget; the two sizes are its designed client area.
  DesignLayout(QWidget* window, int clientWidthTwips, int clientHeightTwips);

  // Records `widget` (a child of `window` or of a recorded container) at `rect`.
  void Place(QWidget* widget, const TwipsRect& rect);

  // Sizes the window and places every recorded widget.
  void Apply();

  // One line per adjustment made to the design, for the developer; empty when the design fit.
  const QStringList& Adjustments() const { return adjustments_; }
  // The factor by which the horizontal measures were widened (1 when none was needed).
  double WideningFactor() const { return factor_; }

 private:
  struct Entry {
    QWidget* widget;
    TwipsRect design;
    QRect pixels;  // after Apply
  };

  QWidget* window_;
  TwipsRect client_;
  std::vector<Entry> entries_;
  double pixelsPerTwip_ = 1.0 / 15.0;
  double factor_ = 1.0;
  QStringList adjustments_;
};

// The design's control named `name`; the windows build only what their design has.
const design::DesignedControl& Designed(std::span<const design::DesignedControl> design,
                                        const char* name);

// The width a control's caption needs to show in full, 0 for controls without one.
int CaptionWidthNeeded(const QWidget* widget);
// The height its caption needs, 0 for controls without one.
int CaptionHeightNeeded(const QWidget* widget);

}  // namespace parvelox::qt

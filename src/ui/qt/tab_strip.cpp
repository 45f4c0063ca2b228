/*
 * Keeps tabs at their natural size, without stretching, eliding or scrolling, and reports the
 * summed width and greatest height of their size hints, both 0 without tabs.
 */
#include "ui/qt/tab_strip.h"

#include <algorithm>

namespace parvelox::qt {

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
  setExpanding(false);
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(false);
  setDrawBase(true);
}

int TabStrip::WidthNeeded() const {
  int width = 0;
  for (int i = 0; i < count(); ++i) width += tabSizeHint(i).width();
  return width;
}

int TabStrip::HeightNeeded() const {
  int height = 0;
  for (int i = 0; i < count(); ++i) height = std::max(height, tabSizeHint(i).height());
  return height;
}

}  // namespace parvelox::qt

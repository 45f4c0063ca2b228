#pragma once

#include <QTabBar>

namespace parvelox::qt {

// The main window's tab strip. It tells how wide its tabs want to be, so that the layout can
// make room for every caption instead of letting the bar scroll or elide.
class TabStrip final : public QTabBar {
  Q_OBJECT

 public:
  explicit TabStrip(QWidget* parent = nullptr);

  // The width all tabs need side by side at their natural size.
  int WidthNeeded() const;
  // The height a tab needs.
  int HeightNeeded() const;
};

}  // namespace parvelox::qt

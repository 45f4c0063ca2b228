#pragma once

#include <QTabBar>
#include <QWidget>
#include <functional>

class QAction;

namespace parvelox::qt {

// The file list's context menu: "ファイルを追加..." (also the Insert key) and "削除" (also the
// Delete key), the keys taken while the list has the focus. Returns the two actions, in that order.
std::pair<QAction*, QAction*> GiveListItsMenu(QWidget* list, const std::function<void()>& add,
                                              const std::function<void()>& remove);

// Ctrl+Tab and Ctrl+PageDown bring the next tab to the front, Ctrl+Shift+Tab and Ctrl+PageUp the
// previous one, wrapping around, wherever the focus is in `window`.
void GiveTabKeys(QWidget* window, QTabBar* tabs);

}  // namespace parvelox::qt

#include "ui/qt/list_context_menu.h"

#include <QAction>
#include <QShortcut>

#include "ui/window_design.h"

namespace parvelox::qt {
namespace {

QAction* AddListAction(QWidget* list, const char* caption, Qt::Key key,
                       const std::function<void()>& run) {
  auto* action = new QAction(QString::fromUtf8(caption), list);
  action->setShortcut(QKeySequence(key));
  // Limits the key to the list's own focus, so that Delete in a text field still deletes text.
  action->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(action, &QAction::triggered, list, [run] { run(); });
  list->addAction(action);
  return action;
}

void StepTab(QTabBar* tabs, int step) {
  tabs->setCurrentIndex(design::SteppedTab(tabs->currentIndex(), tabs->count(), step));
}

// On X11 the keyboard's Ctrl+Shift+Tab arrives as Backtab with Ctrl and Shift, which Qt matches
// both as Ctrl+Shift+Backtab and as Ctrl+Backtab: two keys of this one shortcut, which Qt calls
// ambiguous and tells as such, once. Either way it is this shortcut's step.
void AddTabKeys(QWidget* window, QTabBar* tabs, const QList<QKeySequence>& keys, int step) {
  auto* shortcut = new QShortcut(window);
  shortcut->setKeys(keys);
  shortcut->setContext(Qt::WindowShortcut);
  const auto stepTab = [tabs, step] { StepTab(tabs, step); };
  QObject::connect(shortcut, &QShortcut::activated, tabs, stepTab);
  QObject::connect(shortcut, &QShortcut::activatedAmbiguously, tabs, stepTab);
}

}  // namespace

std::pair<QAction*, QAction*> GiveListItsMenu(QWidget* list, const std::function<void()>& add,
                                              const std::function<void()>& remove) {
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  QAction* addAction = AddListAction(list, design::kAddFilesCaption, Qt::Key_Insert, add);
  QAction* removeAction = AddListAction(list, design::kRemoveRowCaption, Qt::Key_Delete, remove);
  return {addAction, removeAction};
}

// Shift+Tab arrives as Backtab, with or without Shift among the modifiers.
void GiveTabKeys(QWidget* window, QTabBar* tabs) {
  AddTabKeys(window, tabs,
             {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
  AddTabKeys(
      window, tabs,
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
       QKeySequence(Qt::CTRL | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
       QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
      -1);
}

}  // namespace parvelox::qt

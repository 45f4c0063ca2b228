/*
 * Gives a line edit and a one-column list the same way of taking files. Drag events pass through
 * shared helpers that accept only drags with a local file, and a drop leaves the widget as a
 * `PathsDropped` signal; neither widget changes its own content on a drop, so the receiver decides
 * what happens to the paths. The rest keeps long paths readable, opens menus from mouse and
 * keyboard, and draws the empty list's hint.
 */
#include "ui/qt/file_drops.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QUrl>
#include <algorithm>

#include "ui/window_design.h"
#include "ui/window_file_commands.h"

namespace parvelox::qt {
namespace {

bool CarriesLocalFile(const QMimeData* mime) { return !LocalPathsOf(mime).empty(); }

// Enter and move are answered alike: a drop is offered only where it will be taken.
void AnswerDrag(QDragMoveEvent* event) {
  if (CarriesLocalFile(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// The local paths of a drop, the drop accepted; none (and the drop ignored) when it carries no
// local file.
std::vector<std::string> TakeDroppedPaths(QDropEvent* event) {
  std::vector<std::string> paths = LocalPathsOf(event->mimeData());
  if (paths.empty()) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
  return paths;
}

}  // namespace

std::vector<std::string> LocalPathsOf(const QMimeData* mime) {
  std::vector<std::string> paths;
  // Null data or data without URLs gives an empty list, which the callers treat as a drag to
  // refuse.
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

PathDropLineEdit::PathDropLineEdit(QWidget* parent) : QLineEdit(parent) {
  setAcceptDrops(true);
  // `textChanged` also fires for text set by code, so the tooltip follows both typing and
  // `setText`.
  connect(this, &QLineEdit::textChanged, this, [this] { ShowWholeTextWhenCut(); });
}

QMenu* PathDropLineEdit::CreateContextMenu() {
  QMenu* menu = createStandardContextMenu();
  menu->addSeparator();
  QAction* choose = menu->addAction(QString::fromUtf8(design::kChooseFileCaption));
  // The field only reports the wish for a chooser; whoever listens to the signal opens it and
  // fills in the result.
  connect(choose, &QAction::triggered, this, [this] { emit FileChoiceRequested(); });
  return menu;
}

void PathDropLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  // `popup` returns at once, so the menu cannot be deleted here; it deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void PathDropLineEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // The same text may fit or be cut after a change of width, so the tooltip is decided anew.
  ShowWholeTextWhenCut();
}

// QLineEdit keeps 2 pixels free on either side of its text, inside the contents rectangle.
void PathDropLineEdit::ShowWholeTextWhenCut() {
  constexpr int kTextPadding = 4;
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  // With a contents rectangle of 200 pixels and no text margins, 196 remain: a text of 196 gets no
  // tooltip, one of 197 does. An empty tooltip shows nothing.
  const int room = contents.marginsRemoved(textMargins()).width() - kTextPadding;
  setToolTip(fontMetrics().horizontalAdvance(text()) > room ? text() : QString());
}
void PathDropLineEdit::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(event); }

void PathDropLineEdit::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(event); }

void PathDropLineEdit::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = TakeDroppedPaths(event);
  if (!paths.empty()) emit PathsDropped(paths);
}

FileDropList::FileDropList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("ファイル名")});
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::DropOnly);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setTextElideMode(Qt::ElideMiddle);
}

void ReadHomeFolderWhenLeft(QLineEdit* field) {
  // `field` is also the connection's context object, so the connection ends with it and the
  // captured pointer is not used after its deletion.
  QObject::connect(field, &QLineEdit::editingFinished, field, [field] {
    const QString typed = QString::fromStdString(TypedPath(field->text().toStdString()));
    // Writing only a changed path matters because `setText` drops the undo history and moves the
    // cursor to the end, even for the same text.
    if (typed != field->text()) field->setText(typed);
  });
}

QString EmptyListHint() { return QString::fromUtf8(design::kEmptyListHint); }

void FileDropList::SetRows(const std::vector<std::string>& rows) {
  // `clear` deletes the old items and with them the selection, so `SelectedRow` gives -1 until a
  // row is selected again. The header stays.
  clear();
  QList<QTreeWidgetItem*> items;
  for (const std::string& row : rows) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(row)});
    item->setToolTip(0, item->text(0));
    items << item;
  }
  // Adding the rows in one call spares the view an insertion for each; the tree owns the items
  // from here on.
  addTopLevelItems(items);
}

int FileDropList::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return -1;
  return indexOfTopLevelItem(selected.front());
}

void FileDropList::dragEnterEvent(QDragEnterEvent* event) { AnswerDrag(event); }

void FileDropList::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(event); }

void FileDropList::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = TakeDroppedPaths(event);
  if (!paths.empty()) emit PathsDropped(paths);
}

// Without a row there is no current row to draw the focus on, so the hint carries it.
void FileDropList::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the hint is drawn over the empty background instead of being
  // covered by it.
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0) return;
  QPainter painter(viewport());
  const QColor hint = palette().color(QPalette::PlaceholderText);
  painter.setPen(hint);
  painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                   EmptyListHint());
  // The hint shows with or without the focus; only the frame around it depends on the focus, which
  // is why both focus events ask for a repaint.
  if (!hasFocus()) return;
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = viewport()->rect().adjusted(1, 1, -1, -1);
  focus.backgroundColor = palette().color(QPalette::Base);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void FileDropList::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  viewport()->update();
}

void FileDropList::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  viewport()->update();
}

// Shift+F10 is the menu key where a keyboard has none, as the desktops' own lists take it.
void FileDropList::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu ||
                       (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (!menuKey) {
    QTreeWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  ShowMenuFromKeyboard();
}

void FileDropList::ShowMenuFromKeyboard() {
  // Without actions there would be only an empty menu, so none opens.
  if (actions().isEmpty()) return;
  const QTreeWidgetItem* current = currentItem();
  // `visualItemRect` answers in viewport coordinates, so the point is mapped to the screen from
  // the viewport, not from the list with its frame and header.
  const QPoint at = current != nullptr ? visualItemRect(current).bottomLeft() : QPoint(0, 0);
  auto* menu = new QMenu(this);
  // The menu only refers to the actions; they outlive it when it deletes itself on closing.
  menu->addActions(actions());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(viewport()->mapToGlobal(at));
}

// Measured on a row of its own, as the delegate sizes every row alike (uniform row heights).
int FileDropList::RowHeight() {
  const bool wasEmpty = topLevelItemCount() == 0;
  // An empty list has no row 0 to measure, so a temporary one is added. `takeTopLevelItem` hands
  // it back to the caller, hence the `delete`.
  if (wasEmpty) addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Ag")}));
  const int height = sizeHintForRow(0);
  if (wasEmpty) delete takeTopLevelItem(0);
  // At least 1, because `HeightShowingWholeRows` divides by it.
  return std::max(1, height);
}

int FileDropList::HeightShowingWholeRows(int height) {
  const int chrome = 2 * frameWidth() + header()->sizeHint().height();
  const int row = RowHeight();
  // With 30 pixels of frame and header and rows of 20, a height of 125 has room for 4 whole rows
  // and gives 110. One row is kept at the least, so a height of 40 gives 50, more than was asked
  // for.
  const int rows = std::max(1, (height - chrome) / row);
  return chrome + rows * row;
}

}  // namespace parvelox::qt

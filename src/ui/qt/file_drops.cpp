#include "ui/qt/file_drops.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QUrl>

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
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

PathDropLineEdit::PathDropLineEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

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
}

void FileDropList::SetRows(const std::vector<std::string>& rows) {
  clear();
  QList<QTreeWidgetItem*> items;
  for (const std::string& row : rows) {
    items << new QTreeWidgetItem(QStringList{QString::fromStdString(row)});
  }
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

}  // namespace parvelox::qt

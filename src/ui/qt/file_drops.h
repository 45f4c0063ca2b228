#pragma once

#include <QLineEdit>
#include <QMimeData>
#include <QStringList>
#include <QTreeWidget>
#include <string>
#include <vector>

namespace parvelox::qt {

// The local file paths a drag carries, in the order it delivers them; URLs that name no local
// file are left out.
std::vector<std::string> LocalPathsOf(const QMimeData* mime);

// A text field that takes files dropped from the file manager. A stock QLineEdit takes dragged
// text but turns away drags that carry only URLs; this one takes drags with at least one local
// file and refuses everything else, text included.
class PathDropLineEdit final : public QLineEdit {
  Q_OBJECT

 public:
  explicit PathDropLineEdit(QWidget* parent = nullptr);

 signals:
  void PathsDropped(const std::vector<std::string>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The list of other files: a one-column report list with one selectable row, taking files
// dropped on it. The drag events reach it through its viewport.
class FileDropList final : public QTreeWidget {
  Q_OBJECT

 public:
  explicit FileDropList(QWidget* parent = nullptr);

  // Replaces every row by `rows`, in order.
  void SetRows(const std::vector<std::string>& rows);
  // The selected row, counted from 0; -1 when none is selected.
  int SelectedRow() const;

 signals:
  void PathsDropped(const std::vector<std::string>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace parvelox::qt

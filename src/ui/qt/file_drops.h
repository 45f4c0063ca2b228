#pragma once

#include <QLineEdit>
#include <QMenu>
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
// file and refuses everything else, text included. Its context menu offers a file chooser too, and
// a path too long for the field shows in full as its tooltip.
class PathDropLineEdit final : public QLineEdit {
  Q_OBJECT

 public:
  explicit PathDropLineEdit(QWidget* parent = nullptr);

  // The standard edit menu with "ファイルを選択..." after it; the caller owns it.
  QMenu* CreateContextMenu();

 signals:
  void PathsDropped(const std::vector<std::string>& paths);
  void FileChoiceRequested();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowWholeTextWhenCut();
};

// The list of other files: a one-column report list with one selectable row, taking files
// dropped on it. The drag events reach it through its viewport. A long path is cut in the middle,
// so that its file name stays in view, and shows in full as the row's tooltip; an empty list says
// in its viewport how files get in, and shows the focus around that hint. Shift+F10 and the Menu
// key open its menu (its actions) at the current row.
class FileDropList final : public QTreeWidget {
  Q_OBJECT

 public:
  explicit FileDropList(QWidget* parent = nullptr);

  // Replaces every row by `rows`, in order.
  void SetRows(const std::vector<std::string>& rows);
  // The selected row, counted from 0; -1 when none is selected.
  int SelectedRow() const;

  // The height at most `height` that shows a whole number of rows below the header, so that the
  // last row in view is never cut.
  int HeightShowingWholeRows(int height);
  // The menu the keys open, at the current row (the top of the list when there is none).
  void ShowMenuFromKeyboard();

 signals:
  void PathsDropped(const std::vector<std::string>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int RowHeight();
};

// A path typed into `field` with a leading "~/" is read from the home folder once the field is
// left: the field then shows the path that is used.
void ReadHomeFolderWhenLeft(QLineEdit* field);

// The hint an empty list shows.
QString EmptyListHint();

}  // namespace parvelox::qt

#include "ui/qt/qt_ui_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QWidget>

#include "build_info.h"
#include "ui/file_filter.h"
#include "ui/qt/window_decorations.h"
#include "util/path_text.h"

namespace parvelox::qt {
namespace {

QMessageBox::Icon QtIconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kExclamation:
      return QMessageBox::Warning;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Null is accepted because QApplication::activeWindow may return it. The type test keeps popups,
// tooltips and splash screens, which are top-level widgets too, from becoming an owner.
bool IsToolWindow(const QWidget* widget) {
  if (widget == nullptr || !widget->isVisible()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

// The spelling as written comes first, then its lower and upper case forms: "*.lzh; *.Zip" gives
// *.lzh, *.LZH, *.Zip, *.zip, *.ZIP.
QStringList PatternsOf(const QString& patterns) {
  QStringList result;
  for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
    const QString trimmed = pattern.trimmed();
    for (const QString& variant : {trimmed, trimmed.toLower(), trimmed.toUpper()}) {
      // Drops a piece that was only blanks and a variant equal to an earlier one, so "*.*", which
      // has no letters, is listed once.
      if (!variant.isEmpty() && !result.contains(variant)) result << variant;
    }
  }
  return result;
}

// The open form takes any name, also one of a file that does not exist; the save form never asks
// before a file is replaced.
// The label shows the filter's description alone: it names its patterns already.
void SetUpFileDialog(QFileDialog& dialog, const std::string& filter, const std::string& iomode) {
  // OPEN counts in any letter case; every other mode gives the save form.
  const bool open = EqualsIgnoringAsciiCase(iomode, "OPEN");
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilter(QtFilterOf(filter));
  // Set for saving alone, so that a name typed in the open form is not extended.
  if (!open) dialog.setDefaultSuffix(DefaultSuffixOf(filter));
}

void PresetFileName(QFileDialog& dialog, const std::string& fileName) {
  if (fileName.empty()) return;
  const QFileInfo preset(QString::fromStdString(fileName));
  // For a bare name absolutePath would be the working directory, so the dialog's own starting
  // directory is kept instead.
  if (!DirOf(fileName).empty()) dialog.setDirectory(preset.absolutePath());
  dialog.selectFile(preset.fileName());
}

// A folder that exists is selected in its parent, so that choosing at once gives that folder.
void PreselectFolder(QFileDialog& dialog, const std::string& initialDir) {
  if (initialDir.empty()) return;
  const QFileInfo folder(QString::fromStdString(initialDir));
  // A folder that is missing, or a path that names a file, leaves the dialog where it would open
  // anyway.
  if (!folder.isDir()) return;
  const QString path = folder.absoluteFilePath();
  const QFileInfo parent(folder.absolutePath());
  // A root has no parent to be selected in, so it is opened itself.
  if (folder.isRoot() || !parent.isDir()) {
    dialog.setDirectory(path);
    return;
  }
  dialog.setDirectory(parent.absoluteFilePath());
  dialog.selectFile(path);
}

// A chooser offers no minimize, and opens centred on the window it belongs to: a dialog without a
// position of its own is put wherever the window manager likes, the screen's corner for some. Qt's
// own dialog, not the desktop's: only it takes these hints, and it speaks the tool's Japanese.
class Chooser final : public QFileDialog {
 public:
  explicit Chooser(QWidget* owner, const QString& caption = {}) : QFileDialog(owner, caption) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowFlags(WindowFlagsFor(WindowControls::kResizableDialog, Qt::Dialog));
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    if (!event->spontaneous()) {
      CentreOnOwner();
      AskWindowManagerFor(this, WindowControls::kResizableDialog);
    }
  }

 private:
  void CentreOnOwner() {
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr || !owner->isVisible() || !ClientMayPlaceWindows()) return;
    move(CentredOn(frameGeometry().size(), owner->frameGeometry(), owner->screen()));
  }
};

// Runs the dialog and gives the first chosen path, or an empty string when it was cancelled or
// nothing was selected.
std::string ChosenPath(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return chosen.front().toStdString();
}

// The captions are the tool's own, whatever language Qt's standard buttons speak.
Answer AskYesNoIn(QMessageBox& box, DefaultButton defaultButton) {
  QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
  box.setDefaultButton(defaultButton == DefaultButton::kSecond ? no : yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes ? Answer::kYes : Answer::kNo;
}

// The window manager's title bar holds the icon and its buttons beside the title; a box as narrow
// as its text would have its title cut to "Pa… lox".
void MakeRoomForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(MinimumBoxWidth(box.windowTitle(), box.fontMetrics()), 0,
                                QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// The captions are the tool's own, whatever language Qt's standard buttons speak.
Answer AskSaveDiscardCancelIn(QMessageBox& box) {
  QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("保存しない"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  // The buttons are compared by pointer, since exec's return value has no defined meaning for
  // custom buttons. Whatever is neither save nor discard, such as Escape or the close box, counts
  // as cancel, so closing the box does not discard anything.
  if (box.clickedButton() == save) return Answer::kSave;
  if (box.clickedButton() == discard) return Answer::kDiscard;
  return Answer::kCancel;
}

}  // namespace

QWidget* DialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow(); IsToolWindow(active)) return active;
  // Qt gives this list in no particular order; the first visible window that fits is taken.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (IsToolWindow(widget)) return widget;
  }
  return nullptr;
}

int MinimumBoxWidth(const QString& title, const QFontMetrics& metrics) {
  // Room for the title bar's icon, minimize, maximize, shade and close buttons and the gaps
  // between them, each about a line high, whichever of them the window manager shows.
  constexpr int kTitleBarButtons = 6;
  return metrics.horizontalAdvance(title) + kTitleBarButtons * (metrics.height() + 8);
}

QPoint CentredOn(const QSize& size, const QRect& owner, const QScreen* screen) {
  const QRect frame(owner.center() - QPoint(size.width() / 2, size.height() / 2), size);
  if (screen == nullptr) return frame.topLeft();
  return BroughtOntoScreen(frame, {screen->availableGeometry()}).topLeft();
}

QString DefaultSuffixOf(const std::string& filter) {
  return QString::fromStdString(DefaultExtensionOf(filter));
}

QString MessageTextForQt(const std::string& text) {
  QString qtext = QString::fromStdString(text);
  // Pairs go first; replacing single CRs before them would turn each CR LF into two line breaks.
  qtext.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  qtext.replace(u'\r', u'\n');
  return qtext;
}

// "Text|*.txt|All|*.*" becomes "Text (*.txt *.TXT)". Text without a bar serves as both description
// and pattern list.
QString QtFilterOf(const std::string& filter) {
  const QString text = QString::fromStdString(filter);
  const qsizetype bar = text.indexOf(u'|');
  const QString description = bar < 0 ? text : text.left(bar);
  QString patterns = bar < 0 ? text : text.mid(bar + 1);
  // Only the first pair is used: every caller passes one.
  const qsizetype nextPair = patterns.indexOf(u'|');
  if (nextPair >= 0) patterns.truncate(nextPair);
  // Both values go into one arg call, so a "%2" inside the description is not taken for a
  // placeholder.
  return QStringLiteral("%1 (%2)").arg(description, PatternsOf(patterns).join(u' '));
}

Answer QtUiServices::MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                                DefaultButton defaultButton) {
  QMessageBox box(QtIconOf(icon), QString::fromUtf8(kProductName), MessageTextForQt(text),
                  QMessageBox::NoButton, DialogOwner(),
                  WindowFlagsFor(WindowControls::kCloseBoxOnly, Qt::Dialog));
  box.setTextFormat(Qt::PlainText);
  MakeRoomForTitle(box);
  AskWindowManagerFor(&box, WindowControls::kCloseBoxOnly);
  if (buttons == MessageButtons::kSaveDiscardCancel) return AskSaveDiscardCancelIn(box);
  if (buttons == MessageButtons::kYesNo) return AskYesNoIn(box, defaultButton);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = nullptr;
  if (buttons == MessageButtons::kOkCancel) {
    cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
  }
  box.setDefaultButton(cancel != nullptr && defaultButton == DefaultButton::kSecond ? cancel : ok);
  box.exec();
  return cancel != nullptr && box.clickedButton() != ok ? Answer::kCancel : Answer::kOk;
}

std::string QtUiServices::FileGet(const std::string& filter, const std::string& iomode,
                                  const std::string& fileName) {
  Chooser dialog(DialogOwner());
  SetUpFileDialog(dialog, filter, iomode);
  PresetFileName(dialog, fileName);
  return ChosenPath(dialog);
}

std::vector<std::string> QtUiServices::FileGetMany(const std::string& filter,
                                                   const std::string& fileName) {
  Chooser dialog(DialogOwner());
  SetUpFileDialog(dialog, filter, "OPEN");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  PresetFileName(dialog, fileName);
  std::vector<std::string> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& path : dialog.selectedFiles()) chosen.push_back(path.toStdString());
  return chosen;
}

std::string QtUiServices::BrowseFolder(WindowHandle owner, const std::string& title,
                                       const std::string& initialDir) {
  auto* ownerWidget = static_cast<QWidget*>(owner);
  Chooser dialog(ownerWidget != nullptr ? ownerWidget : DialogOwner(),
                 QString::fromStdString(title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowModality(Qt::WindowModal);
  PreselectFolder(dialog, initialDir);
  return ChosenPath(dialog);
}

}  // namespace parvelox::qt

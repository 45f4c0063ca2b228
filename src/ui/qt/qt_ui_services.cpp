#include "ui/qt/qt_ui_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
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

bool IsToolWindow(const QWidget* widget) {
  if (widget == nullptr || !widget->isVisible()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

QStringList PatternsOf(const QString& patterns) {
  QStringList result;
  for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
    const QString trimmed = pattern.trimmed();
    for (const QString& variant : {trimmed, trimmed.toLower(), trimmed.toUpper()}) {
      if (!variant.isEmpty() && !result.contains(variant)) result << variant;
    }
  }
  return result;
}

// The open form takes any name, also one of a file that does not exist; the save form never asks
// before a file is replaced.
// The label shows the filter's description alone: it names its patterns already.
void SetUpFileDialog(QFileDialog& dialog, const std::string& filter, const std::string& iomode) {
  const bool open = EqualsIgnoringAsciiCase(iomode, "OPEN");
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilter(QtFilterOf(filter));
  if (!open) dialog.setDefaultSuffix(DefaultSuffixOf(filter));
}

void PresetFileName(QFileDialog& dialog, const std::string& fileName) {
  if (fileName.empty()) return;
  const QFileInfo preset(QString::fromStdString(fileName));
  if (!DirOf(fileName).empty()) dialog.setDirectory(preset.absolutePath());
  dialog.selectFile(preset.fileName());
}

// A folder that exists is selected in its parent, so that choosing at once gives that folder.
void PreselectFolder(QFileDialog& dialog, const std::string& initialDir) {
  if (initialDir.empty()) return;
  const QFileInfo folder(QString::fromStdString(initialDir));
  if (!folder.isDir()) return;
  const QString path = folder.absoluteFilePath();
  const QFileInfo parent(folder.absolutePath());
  if (folder.isRoot() || !parent.isDir()) {
    dialog.setDirectory(path);
    return;
  }
  dialog.setDirectory(parent.absoluteFilePath());
  dialog.selectFile(path);
}

std::string ChosenPath(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return chosen.front().toStdString();
}

// The captions are the tool's own, whatever language Qt's standard buttons speak.
Answer AskSaveDiscardCancelIn(QMessageBox& box) {
  QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("保存しない"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return Answer::kSave;
  if (box.clickedButton() == discard) return Answer::kDiscard;
  return Answer::kCancel;
}

}  // namespace

QWidget* DialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow(); IsToolWindow(active)) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (IsToolWindow(widget)) return widget;
  }
  return nullptr;
}

QString DefaultSuffixOf(const std::string& filter) {
  return QString::fromStdString(DefaultExtensionOf(filter));
}

QString MessageTextForQt(const std::string& text) {
  QString qtext = QString::fromStdString(text);
  qtext.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  qtext.replace(u'\r', u'\n');
  return qtext;
}

QString QtFilterOf(const std::string& filter) {
  const QString text = QString::fromStdString(filter);
  const qsizetype bar = text.indexOf(u'|');
  const QString description = bar < 0 ? text : text.left(bar);
  QString patterns = bar < 0 ? text : text.mid(bar + 1);
  // Only the first pair is used: every caller passes one.
  const qsizetype nextPair = patterns.indexOf(u'|');
  if (nextPair >= 0) patterns.truncate(nextPair);
  return QStringLiteral("%1 (%2)").arg(description, PatternsOf(patterns).join(u' '));
}

Answer QtUiServices::MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                                DefaultButton defaultButton) {
  QMessageBox box(QtIconOf(icon), QString::fromUtf8(kProductName), MessageTextForQt(text),
                  QMessageBox::NoButton, DialogOwner(),
                  WindowFlagsFor(WindowControls::kCloseBoxOnly, Qt::Dialog));
  box.setTextFormat(Qt::PlainText);
  AskWindowManagerFor(&box, WindowControls::kCloseBoxOnly);
  if (buttons == MessageButtons::kSaveDiscardCancel) return AskSaveDiscardCancelIn(box);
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
  QFileDialog dialog(DialogOwner());
  SetUpFileDialog(dialog, filter, iomode);
  PresetFileName(dialog, fileName);
  return ChosenPath(dialog);
}

std::vector<std::string> QtUiServices::FileGetMany(const std::string& filter,
                                                   const std::string& fileName) {
  QFileDialog dialog(DialogOwner());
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
  QFileDialog dialog(ownerWidget != nullptr ? ownerWidget : DialogOwner(),
                     QString::fromStdString(title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowModality(Qt::WindowModal);
  PreselectFolder(dialog, initialDir);
  return ChosenPath(dialog);
}

}  // namespace parvelox::qt

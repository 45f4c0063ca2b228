#include "ui/qt/start_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <limits>

#include "build_info.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/control_names.h"
#include "ui/qt/file_drops.h"
#include "ui/qt/window_decorations.h"
#include "ui/start_dialog_logic.h"

namespace parvelox::qt {
namespace {

constexpr int kClientWidth = 4725;
constexpr int kClientHeight = 3105;

Qt::WindowFlags DialogFlags() { return WindowFlagsFor(WindowControls::kNoControlBox, Qt::Dialog); }

std::string TextOf(const QLineEdit* field) { return field->text().toStdString(); }

bool IsEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool IsEnterOrEscape(const QKeyEvent* event) {
  return IsEnter(event) || event->key() == Qt::Key_Escape;
}

}  // namespace

StartDialog::StartDialog(Session& session, MainWindowView& mainWindow, QWidget* parent)
    : QDialog(parent, DialogFlags()), session_(session), mainWindow_(mainWindow) {
  setObjectName(QString::fromUtf8(names::kStartDialog));
  setWindowTitle(QString::fromUtf8(kProductName));
  setSizeGripEnabled(false);
  DesignLayout layout(this, kClientWidth, kClientHeight);
  BuildLocationFrame(layout);
  BuildExistingFrame(layout);
  BuildButtons(layout);
  layout.Apply();
  layoutAdjustments_ = layout.Adjustments();
  LineFramesUpWithOptions();
  SetFocusOrder();
  ConnectControls();
  SetInitialState();
}

StartDialog::~StartDialog() = default;

QLabel* StartDialog::AddLabel(DesignLayout& layout, QWidget* parent, const char* name,
                              const char* caption, const TwipsRect& rect) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout.Place(label, rect);
  return label;
}

QLineEdit* StartDialog::AddField(DesignLayout& layout, QWidget* parent, const char* name,
                                 const TwipsRect& rect, int focus) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromUtf8(name));
  field->setAcceptDrops(false);
  field->setMaxLength(std::numeric_limits<int>::max());
  layout.Place(field, rect);
  focusPlaces_.push_back({focus, field});
  return field;
}

QPushButton* StartDialog::AddButton(DesignLayout& layout, QWidget* parent, const char* name,
                                    const char* caption, const TwipsRect& rect, int focus) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  // No button is the default: Enter presses nothing.
  button->setAutoDefault(false);
  button->setDefault(false);
  layout.Place(button, rect);
  focusPlaces_.push_back({focus, button});
  return button;
}

// An option button lies over the top edge of its frame and serves as the frame's title, so it is
// made after the frame and paints its own background over the frame's line.
QRadioButton* StartDialog::AddOption(DesignLayout& layout, const char* name, const char* caption,
                                     const TwipsRect& rect, int focus) {
  auto* option = new QRadioButton(QString::fromUtf8(caption), this);
  option->setObjectName(QString::fromUtf8(name));
  option->setAutoFillBackground(true);
  layout.Place(option, rect);
  focusPlaces_.push_back({focus, option});
  return option;
}

void StartDialog::BuildLocationFrame(DesignLayout& layout) {
  locationFrame_ = new CaptionFrame(this);
  locationFrame_->setObjectName(QString::fromUtf8(names::kLocationFrame));
  layout.Place(locationFrame_, {120, 120, 4455, 1455});
  folderLabel_ = AddLabel(layout, locationFrame_, names::kFolderLabel,
                          "パッケージ情報格納ディレクトリ", {120, 240, 3015, 255});
  folder_ = AddField(layout, locationFrame_, names::kFolderField, {240, 480, 3615, 270}, 1);
  browseFolder_ = AddButton(layout, locationFrame_, names::kBrowseFolderButton, "...",
                            {3960, 480, 255, 255}, 3);
  nameLabel_ = AddLabel(layout, locationFrame_, names::kInfoNameLabel, "Orvanta情報ファイル名",
                        {120, 1020, 2775, 255});
  name_ = AddField(layout, locationFrame_, names::kInfoNameField, {2760, 960, 1095, 270}, 2);
  extensionLabel_ =
      AddLabel(layout, locationFrame_, names::kInfoExtensionLabel, ".qvi", {3885, 1020, 375, 255});
  newPackage_ = AddOption(layout, names::kNewPackageOption, "新規作成", {240, 120, 1095, 180}, 9);
}

void StartDialog::BuildExistingFrame(DesignLayout& layout) {
  existingFrame_ = new CaptionFrame(this);
  existingFrame_->setObjectName(QString::fromUtf8(names::kExistingFrame));
  layout.Place(existingFrame_, {120, 1680, 4455, 855});
  existingFile_ =
      AddField(layout, existingFrame_, names::kExistingFileField, {240, 360, 3615, 270}, 12);
  pickFile_ =
      AddButton(layout, existingFrame_, names::kPickFileButton, "...", {3960, 360, 255, 255}, 13);
  existing_ = AddOption(layout, names::kExistingOption, "既存のファイルから読込",
                        {240, 1680, 2175, 255}, 11);
}

void StartDialog::BuildButtons(DesignLayout& layout) {
  ok_ = AddButton(layout, this, names::kOkButton, "OK", {600, 2640, 1215, 375}, 8);
  cancel_ = AddButton(layout, this, names::kCancelButton, "キャンセル", {2880, 2640, 1215, 375}, 7);
}

void StartDialog::LineFramesUpWithOptions() {
  for (auto [frame, option] :
       {std::pair{locationFrame_, newPackage_}, std::pair{existingFrame_, existing_}}) {
    frame->SetTopLineOffset(option->geometry().center().y() - frame->geometry().top());
    option->raise();
  }
}

void StartDialog::SetFocusOrder() {
  std::vector<FocusPlace> order = focusPlaces_;
  std::stable_sort(order.begin(), order.end(),
                   [](const FocusPlace& a, const FocusPlace& b) { return a.place < b.place; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1].widget, order[i].widget);
  }
}

void StartDialog::ConnectControls() {
  connect(newPackage_, &QRadioButton::clicked, this, [this] { ChooseNewPackage(); });
  connect(existing_, &QRadioButton::clicked, this, [this] { ChooseExistingFile(); });
  connect(browseFolder_, &QPushButton::clicked, this, [this] { BrowseFolder(); });
  connect(pickFile_, &QPushButton::clicked, this, [this] { PickFile(); });
  connect(ok_, &QPushButton::clicked, this, [this] { AcceptEntries(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelRun(); });
  ReadHomeFolderWhenLeft(folder_);
  ReadHomeFolderWhenLeft(existingFile_);
}

void StartDialog::SetInitialState() {
  newPackage_->setChecked(true);
  existingFile_->setEnabled(false);
  pickFile_->setEnabled(false);
}

// Switching sides changes no text: the other side's entries wait for the author to come back.
void StartDialog::ChooseNewPackage() {
  for (QWidget* control : std::initializer_list<QWidget*>{
           folder_, name_, browseFolder_, folderLabel_, nameLabel_, extensionLabel_}) {
    control->setEnabled(true);
  }
  existingFile_->setEnabled(false);
  pickFile_->setEnabled(false);
}

void StartDialog::ChooseExistingFile() {
  for (QWidget* control : std::initializer_list<QWidget*>{
           folder_, name_, browseFolder_, folderLabel_, nameLabel_, extensionLabel_}) {
    control->setEnabled(false);
  }
  existingFile_->setEnabled(true);
  pickFile_->setEnabled(true);
}

void StartDialog::BrowseFolder() {
  folder_->setText(QString::fromStdString(BrowsePackageFolder(this, TextOf(folder_))));
}

void StartDialog::PickFile() {
  existingFile_->setText(QString::fromStdString(PickExistingFile(TextOf(existingFile_))));
}

void StartDialog::AcceptEntries() {
  StartDialogEntries entries;
  entries.newPackage = newPackage_->isChecked();
  entries.folder = TextOf(folder_);
  entries.name = TextOf(name_);
  entries.existingFile = TextOf(existingFile_);
  const auto showField = [this](StartField field) { ShowField(field); };
  if (AcceptStartDialog(session_.state, entries, showField)) CloseByCode(DialogOutcome::kOk);
}

// A hidden field (the location frame of a project launch) cannot take the focus; it stays.
void StartDialog::ShowField(StartField field) {
  QLineEdit* target = field == StartField::kFolder ? folder_
                      : field == StartField::kName ? name_
                                                   : existingFile_;
  if (target->isVisibleTo(this) && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

// The main window goes first, its unload handling run as at every end of a run; never shown, it
// stores no placement and asks nothing.
void StartDialog::CancelRun() {
  mainWindow_.Unload();
  CloseByCode(DialogOutcome::kCancel);
}

void StartDialog::CloseByCode(DialogOutcome outcome) {
  outcome_ = outcome;
  closingByCode_ = true;
  done(outcome == DialogOutcome::kOk ? QDialog::Accepted : QDialog::Rejected);
  closingByCode_ = false;
}

void StartDialog::SetFolderAndName(const std::string& folder, const std::string& name) {
  folder_->setText(QString::fromStdString(folder));
  name_->setText(QString::fromStdString(name));
}

void StartDialog::HideLocationFrame() { locationFrame_->hide(); }

void StartDialog::HideExistingFrame() { existingFrame_->hide(); }

void StartDialog::HideExistingOption() { existing_->hide(); }

void StartDialog::reject() {
  if (closingByCode_) QDialog::reject();
}

// Enter presses the focused button, as Space does; elsewhere Enter and Escape do nothing. The
// buttons are not auto-default, so that none looks like the dialog's default button.
void StartDialog::keyPressEvent(QKeyEvent* event) {
  if (IsEnterOrEscape(event)) {
    event->accept();
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (IsEnter(event) && focused != nullptr && focused->isEnabled()) focused->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// A window manager that offers a close box anyway gets what "キャンセル" does.
void StartDialog::closeEvent(QCloseEvent* event) {
  if (closingByCode_) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  CancelRun();
}

// The focus starts in the first control of the design's order that can take it: the folder field
// when the location frame is shown.
void StartDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  AskWindowManagerFor(this, WindowControls::kNoControlBox);
  setAttribute(Qt::WA_KeyboardFocusChange);
  std::vector<FocusPlace> order = focusPlaces_;
  std::stable_sort(order.begin(), order.end(),
                   [](const FocusPlace& a, const FocusPlace& b) { return a.place < b.place; });
  for (const FocusPlace& place : order) {
    QWidget* widget = place.widget;
    if (widget->isVisibleTo(this) && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
      widget->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

StartDialogHost::StartDialogHost(Session& session, MainWindowView& mainWindow)
    : session_(session), mainWindow_(mainWindow) {}

StartDialogHost::~StartDialogHost() { delete dialog_.data(); }

void StartDialogHost::Load() {
  if (dialog_) return;
  dialog_ = new StartDialog(session_, mainWindow_);
}

void StartDialogHost::Unload() { delete dialog_.data(); }

bool StartDialogHost::IsLoaded() const { return !dialog_.isNull(); }

void StartDialogHost::SetFolderAndName(const std::string& folder, const std::string& name) {
  Load();
  dialog_->SetFolderAndName(folder, name);
}

void StartDialogHost::HideLocationFrame() {
  if (dialog_) dialog_->HideLocationFrame();
}

void StartDialogHost::HideExistingFrame() {
  if (dialog_) dialog_->HideExistingFrame();
}

void StartDialogHost::HideExistingOption() {
  if (dialog_) dialog_->HideExistingOption();
}

// OK and "キャンセル" both unload the dialog; a modal loop ended any other way (the application
// quitting under it) counts as "キャンセル".
DialogOutcome StartDialogHost::ShowModal() {
  Load();
  dialog_->exec();
  const DialogOutcome outcome = dialog_ ? dialog_->Outcome() : DialogOutcome::kCancel;
  if (outcome == DialogOutcome::kCancel && mainWindow_.IsLoaded()) mainWindow_.Unload();
  Unload();
  return outcome;
}

StartDialog* StartDialogHost::Dialog() const { return dialog_.data(); }

}  // namespace parvelox::qt

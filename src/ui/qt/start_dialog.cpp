/*
 * Builds the start dialog from its design table, runs it modally and reports how it ended. Each
 * Add method creates a control, places it through the shared DesignLayout and, if it can take the
 * focus, records its place for the tab order and the first focus. OK sends the entries to
 * AcceptStartDialog, cancelling unloads the main window, and both then end in CloseByCode.
 * StartDialogHost creates the dialog on demand and hands its outcome to EndStartDialogRun.
 */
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
#include "ui/control_names.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/file_drops.h"
#include "ui/qt/window_decorations.h"
#include "ui/start_dialog_logic.h"
#include "ui/window_design.h"

namespace parvelox::qt {
namespace {

Qt::WindowFlags DialogFlags() { return WindowFlagsFor(WindowControls::kNoControlBox, Qt::Dialog); }

std::string TextOf(const QLineEdit* field) { return field->text().toStdString(); }

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
bool IsEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool IsEnterOrEscape(const QKeyEvent* event) {
  return IsEnter(event) || event->key() == Qt::Key_Escape;
}

}  // namespace

// The order of the steps matters: the frames are lined up from the controls' geometry, so that
// follows Apply, and the focus order and the connections need every control to exist. The
// adjustments are copied out because the layout object lives only as long as this constructor.
StartDialog::StartDialog(Session& session, MainWindowView& mainWindow, QWidget* parent)
    : QDialog(parent, DialogFlags()), session_(session), mainWindow_(mainWindow) {
  setObjectName(QString::fromUtf8(names::kStartDialog));
  setWindowTitle(QString::fromUtf8(kProductName));
  setSizeGripEnabled(false);
  DesignLayout layout(this, design::kStartClientWidth, design::kStartClientHeight);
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

QLabel* StartDialog::AddLabel(DesignLayout& layout, QWidget* parent, const char* name) {
  const design::DesignedControl& designed = Designed(design::StartDialogDesign(), name);
  auto* label = new QLabel(QString::fromUtf8(designed.caption), parent);
  label->setObjectName(QString::fromUtf8(name));
  // Without this QLabel guesses the format and would render a caption that looks like markup as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout.Place(label, designed.rect);
  return label;
}

QLineEdit* StartDialog::AddField(DesignLayout& layout, QWidget* parent, const char* name) {
  const design::DesignedControl& designed = Designed(design::StartDialogDesign(), name);
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromUtf8(name));
  // QLineEdit takes drops by default and would insert the dropped text at the cursor. Switched
  // off, a drag over the field goes to the nearest ancestor that accepts drops.
  field->setAcceptDrops(false);
  // QLineEdit otherwise cuts its text at 32767 characters.
  field->setMaxLength(std::numeric_limits<int>::max());
  layout.Place(field, designed.rect);
  focusPlaces_.push_back({designed.focus, field});
  return field;
}

QPushButton* StartDialog::AddButton(DesignLayout& layout, QWidget* parent, const char* name) {
  const design::DesignedControl& designed = Designed(design::StartDialogDesign(), name);
  auto* button = new QPushButton(QString::fromUtf8(designed.caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  // No button is the default: Enter presses nothing.
  button->setAutoDefault(false);
  button->setDefault(false);
  layout.Place(button, designed.rect);
  focusPlaces_.push_back({designed.focus, button});
  return button;
}

// An option button lies over the top edge of its frame and serves as the frame's title, so it is
// made after the frame and paints its own background over the frame's line.
QRadioButton* StartDialog::AddOption(DesignLayout& layout, const char* name) {
  const design::DesignedControl& designed = Designed(design::StartDialogDesign(), name);
  auto* option = new QRadioButton(QString::fromUtf8(designed.caption), this);
  option->setObjectName(QString::fromUtf8(name));
  option->setAutoFillBackground(true);
  layout.Place(option, designed.rect);
  focusPlaces_.push_back({designed.focus, option});
  return option;
}

void StartDialog::BuildLocationFrame(DesignLayout& layout) {
  locationFrame_ = new CaptionFrame(this);
  locationFrame_->setObjectName(QString::fromUtf8(names::kLocationFrame));
  layout.Place(locationFrame_, Designed(design::StartDialogDesign(), names::kLocationFrame).rect);
  folderLabel_ = AddLabel(layout, locationFrame_, names::kFolderLabel);
  folder_ = AddField(layout, locationFrame_, names::kFolderField);
  browseFolder_ = AddButton(layout, locationFrame_, names::kBrowseFolderButton);
  nameLabel_ = AddLabel(layout, locationFrame_, names::kInfoNameLabel);
  name_ = AddField(layout, locationFrame_, names::kInfoNameField);
  extensionLabel_ = AddLabel(layout, locationFrame_, names::kInfoExtensionLabel);
  // The option's parent is the dialog, not the frame. Hiding the frame therefore hides the labels,
  // fields and button inside it but leaves the option, and the two options, being siblings,
  // exclude each other without a button group.
  newPackage_ = AddOption(layout, names::kNewPackageOption);
}

void StartDialog::BuildExistingFrame(DesignLayout& layout) {
  existingFrame_ = new CaptionFrame(this);
  existingFrame_->setObjectName(QString::fromUtf8(names::kExistingFrame));
  layout.Place(existingFrame_, Designed(design::StartDialogDesign(), names::kExistingFrame).rect);
  existingFile_ = AddField(layout, existingFrame_, names::kExistingFileField);
  pickFile_ = AddButton(layout, existingFrame_, names::kPickFileButton);
  existing_ = AddOption(layout, names::kExistingOption);
}

void StartDialog::BuildButtons(DesignLayout& layout) {
  ok_ = AddButton(layout, this, names::kOkButton);
  cancel_ = AddButton(layout, this, names::kCancelButton);
}

// Moves each frame's top line to the middle of its option button. Both are children of the dialog,
// so their coordinates compare directly: an option with top 10 and height 17 has its centre at 18,
// and a frame with top 16 then gets an offset of 2. Raising the option keeps it painted over the
// line.
void StartDialog::LineFramesUpWithOptions() {
  for (auto [frame, option] :
       {std::pair{locationFrame_, newPackage_}, std::pair{existingFrame_, existing_}}) {
    frame->SetTopLineOffset(option->geometry().center().y() - frame->geometry().top());
    option->raise();
  }
}

// Chains neighbours in ascending place: places 3, 1, 2 become the calls (1, 2) and (2, 3). The
// stable sort leaves controls of equal place in the order they were built, and sorting a copy
// leaves focusPlaces_ as it was.
void StartDialog::SetFocusOrder() {
  std::vector<FocusPlace> order = focusPlaces_;
  std::stable_sort(order.begin(), order.end(),
                   [](const FocusPlace& a, const FocusPlace& b) { return a.place < b.place; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1].widget, order[i].widget);
  }
}

void StartDialog::ConnectControls() {
  // clicked, unlike toggled, is not emitted by setChecked, so checking an option from code enables
  // or disables nothing by itself.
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
  // This does not run ChooseNewPackage, so the existing side is disabled by hand below; the
  // location side needs nothing, since widgets start enabled.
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

// The option buttons are in neither method's list: disabling one would bar the way back to its
// side.
void StartDialog::ChooseExistingFile() {
  for (QWidget* control : std::initializer_list<QWidget*>{
           folder_, name_, browseFolder_, folderLabel_, nameLabel_, extensionLabel_}) {
    control->setEnabled(false);
  }
  existingFile_->setEnabled(true);
  pickFile_->setEnabled(true);
}

void StartDialog::BrowseFolder() {
  // The result replaces the field's text unconditionally, so what remains after a cancelled choice
  // is decided by BrowsePackageFolder.
  folder_->setText(QString::fromStdString(BrowsePackageFolder(this, TextOf(folder_))));
}

void StartDialog::PickFile() {
  existingFile_->setText(QString::fromStdString(PickExistingFile(TextOf(existingFile_))));
}

// Both sides' texts are handed over, and newPackage tells which side counts. When
// AcceptStartDialog returns false the dialog stays open with its entries untouched; the callback
// lets that logic put the focus in a field without knowing the widgets.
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

// Both regular ways out end here. The outcome is stored before done(), because ShowModal reads it
// once exec() returns. While closingByCode_ is set, reject and closeEvent let QDialog act; at
// other times they hold it back.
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

// QDialog calls this by itself for Escape and from its own closeEvent. Dropping such calls keeps
// the dialog from ending without CancelRun having unloaded the main window.
void StartDialog::reject() {
  if (closingByCode_) QDialog::reject();
}

// Enter presses the focused button, as Space does; elsewhere Enter and Escape do nothing. The
// buttons are not auto-default, so that none looks like the dialog's default button.
void StartDialog::keyPressEvent(QKeyEvent* event) {
  if (IsEnterOrEscape(event)) {
    event->accept();
    // An option button is not a QPushButton, so the cast gives nullptr for it as for a text field,
    // and Enter is swallowed there.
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
  // The event is refused because the closing is done by CancelRun, whose done() ends exec() with
  // the outcome set.
  event->ignore();
  CancelRun();
}

// The focus starts in the first control of the design's order that can take it: the folder field
// when the location frame is shown.
void StartDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  AskWindowManagerFor(this, WindowControls::kNoControlBox);
  // Qt normally sets this on the first Tab press. Set from the start, it lets styles that wait for
  // keyboard use draw the focus mark on the first control at once.
  setAttribute(Qt::WA_KeyboardFocusChange);
  std::vector<FocusPlace> order = focusPlaces_;
  std::stable_sort(order.begin(), order.end(),
                   [](const FocusPlace& a, const FocusPlace& b) { return a.place < b.place; });
  // The choice is made at show time because frames may have been hidden since construction.
  // isVisibleTo looks only at hiding below the dialog, so a field in a hidden frame is passed
  // over.
  for (const FocusPlace& place : order) {
    QWidget* widget = place.widget;
    if (widget->isVisibleTo(this) && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
      widget->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

// Only references are kept, so the session and the main window must outlive the host; the dialog
// itself is made by Load.
StartDialogHost::StartDialogHost(Session& session, MainWindowView& mainWindow)
    : session_(session), mainWindow_(mainWindow) {}

StartDialogHost::~StartDialogHost() { delete dialog_.data(); }

void StartDialogHost::Load() {
  if (dialog_) return;
  dialog_ = new StartDialog(session_, mainWindow_);
}

// The QPointer turns null when the dialog is deleted, here or elsewhere, and deleting nullptr does
// nothing, so a repeated Unload or the destructor after it is harmless.
void StartDialogHost::Unload() { delete dialog_.data(); }

bool StartDialogHost::IsLoaded() const { return !dialog_.isNull(); }

void StartDialogHost::SetFolderAndName(const std::string& folder, const std::string& name) {
  // Filling in the fields creates the dialog if need be, whereas the Hide methods do nothing
  // without one: a hide requested before Load is not remembered.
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

// Blocks in exec() until the dialog closes. The dialog may be deleted while that loop runs, hence
// the second look at the pointer, with a vanished dialog counting as cancelled. The outcome is
// read before EndStartDialogRun, which receives this host and can unload it.
DialogOutcome StartDialogHost::ShowModal() {
  Load();
  dialog_->exec();
  const DialogOutcome outcome = dialog_ ? dialog_->Outcome() : DialogOutcome::kCancel;
  return EndStartDialogRun(outcome, *this, mainWindow_);
}

StartDialog* StartDialogHost::Dialog() const { return dialog_.data(); }

}  // namespace parvelox::qt

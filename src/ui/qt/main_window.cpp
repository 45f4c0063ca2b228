/*
 * Builds a fixed-size window whose tabbed panels edit the session's package description, and ties
 * its controls to commands working on that session. The constructor creates the controls, lays
 * them out, and then connects signals, since the connections need finished widgets. Edits flow
 * from a field's change signal into the session; ShowPackageInfo carries values the other way,
 * with a flag that stops them from echoing back. Files that are dropped or chosen take one shared
 * path into a field or the list. Closing and unloading meet in one handler that runs once, and a
 * host object creates, replaces and deletes the window.
 */
#include "ui/qt/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "packaging/archive_rules.h"
#include "ui/control_names.h"
#include "ui/main_window_commands.h"
#include "ui/package_presence.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/file_drops.h"
#include "ui/qt/list_context_menu.h"
#include "ui/qt/tab_strip.h"
#include "ui/qt/window_decorations.h"
#include "ui/window_design.h"

namespace parvelox::qt {
namespace {

// The design measures in twips, so at 96 dpi one pixel is 1440 / 96 = 15 twips.
constexpr double kTwipsPerInch = 1440.0;

// Takes the 1-based panel number, as currentTab_ does, while the name table counts from 0: panel 1
// reads entry 0.
QString PanelName(int index) { return QString::fromUtf8(names::kPanels[index - 1]); }

Qt::WindowFlags FixedWindowFlags() {
  return WindowFlagsFor(WindowControls::kCloseBoxOnly, Qt::Window);
}

std::string TextOf(const QLineEdit* field) { return field->text().toStdString(); }

}  // namespace

// The order matters: Apply needs the controls placed by the Build methods, the widening factor and
// the list's height are read after Apply, and the connections need the widgets to exist.
MainWindow::MainWindow(Session& session, QWidget* parent)
    : QWidget(parent, FixedWindowFlags()), session_(session) {
  setObjectName(QString::fromUtf8(names::kMainWindow));
  setWindowIcon(AppIcon());
  DesignLayout layout(this, design::kMainClientWidth, design::kMainClientHeight);
  BuildTabStrip(layout);
  BuildPanels(layout);
  layout.Apply();
  layoutAdjustments_ = layout.Adjustments();
  // Twips become pixels and then grow by the layout's widening: 1440 twips at 96 dpi are 96
  // pixels, or 106 with a factor of 1.1. Rounding comes last, so no error is multiplied.
  list_->setColumnWidth(0, static_cast<int>(std::lround(design::kListColumnWidth * logicalDpiX() /
                                                        kTwipsPerInch * layout.WideningFactor())));
  // The designed height holds three and a half rows at 96 dpi: the half row would look cut.
  list_->resize(list_->width(), list_->HeightShowingWholeRows(list_->height()));
  SetFocusOrder();
  ConnectFields();
  ConnectCommands();
  ConnectDrops();
  ConnectFileChoosers();
  GiveTabKeys(this, tabStrip_);
  PlaceAtDesignedPosition();
  RunLoadHandling();
}

MainWindow::~MainWindow() = default;

// The caption, alignment, rectangle and focus place come from the design entry found by name; the
// parent panel owns the label.
QLabel* MainWindow::AddLabel(DesignLayout& layout, QWidget* parent, const char* name) {
  const design::DesignedControl& designed = Designed(design::MainWindowDesign(), name);
  auto* label = new QLabel(QString::fromUtf8(designed.caption), parent);
  label->setObjectName(QString::fromUtf8(name));
  // Plain text keeps Qt from reading a caption with angle brackets as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (designed.align == design::TextAlign::kRight)
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  layout.Place(label, designed.rect);
  // Labels keep their place in the design's order but never take the focus.
  focusPlaces_.push_back({designed.focus, nullptr});
  return label;
}

// A control made apart (the list, the description box) takes its place and focus place from the
// design by its object name.
void MainWindow::PlaceDesigned(DesignLayout& layout, QWidget* widget) {
  // The object name must be set before this call, because it is the key into the design.
  const design::DesignedControl& designed =
      Designed(design::MainWindowDesign(), widget->objectName().toUtf8().constData());
  layout.Place(widget, designed.rect);
  focusPlaces_.push_back({designed.focus, widget});
}

// The caller creates the field, so that it can pass a plain line edit or a PathDropLineEdit;
// setParent then hands ownership to the panel. The object name given here is what ConnectFields
// later searches for.
QLineEdit* MainWindow::AddField(DesignLayout& layout, QWidget* parent, QLineEdit* field,
                                const char* name) {
  const design::DesignedControl& designed = Designed(design::MainWindowDesign(), name);
  field->setParent(parent);
  field->setObjectName(QString::fromUtf8(name));
  // Lifts QLineEdit's default limit of 32767 characters. A longer value would be shown cut, and
  // the next edit would write the cut text into the session.
  field->setMaxLength(std::numeric_limits<int>::max());
  // Only the path fields take drops; a stock QLineEdit would take dragged text.
  if (qobject_cast<PathDropLineEdit*>(field) == nullptr) field->setAcceptDrops(false);
  if (designed.align == design::TextAlign::kRight) {
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  layout.Place(field, designed.rect);
  focusPlaces_.push_back({designed.focus, field});
  return field;
}

// Sets up looks and place only; what a click does is connected in ConnectCommands, once all the
// buttons exist.
QPushButton* MainWindow::AddButton(DesignLayout& layout, QWidget* parent, const char* name) {
  const design::DesignedControl& designed = Designed(design::MainWindowDesign(), name);
  auto* button = new QPushButton(QString::fromUtf8(designed.caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  // Enter presses the focused button, as Space does.
  button->setAutoDefault(true);
  layout.Place(button, designed.rect);
  focusPlaces_.push_back({designed.focus, button});
  return button;
}

void MainWindow::BuildTabStrip(DesignLayout& layout) {
  tabStrip_ = new TabStrip(this);
  tabStrip_->setObjectName(QString::fromUtf8(names::kTabStrip));
  // Adding the first tab makes it current and emits currentChanged, which nobody hears yet:
  // ConnectFields connects that signal after the panels are built.
  for (const char* caption : design::kTabCaptions) tabStrip_->addTab(QString::fromUtf8(caption));
  tabStrip_->setAcceptDrops(false);
  const design::DesignedControl& designed = Designed(design::MainWindowDesign(), names::kTabStrip);
  layout.Place(tabStrip_, designed.rect);
  focusPlaces_.push_back({designed.focus, tabStrip_});
}

// All panels are made and placed before any is filled, and each is the parent of its own controls,
// so hiding a panel hides them too.
void MainWindow::BuildPanels(DesignLayout& layout) {
  for (int i = 0; i < kPanelCount; ++i) {
    auto* panel = new QWidget(this);
    panel->setObjectName(PanelName(i + 1));
    panel->setFocusPolicy(Qt::NoFocus);
    // Panel 1 starts visible to match currentTab_, which starts at 1. SwitchTab hides only the
    // panel currentTab_ names, so a second visible panel would stay in view.
    panel->setVisible(i == 0);
    const design::DesignedControl& designed =
        Designed(design::MainWindowDesign(), names::kPanels[i]);
    layout.Place(panel, designed.rect);
    // Panels take a focus entry without a widget, which SetFocusOrder drops.
    focusPlaces_.push_back({designed.focus, nullptr});
    panels_[static_cast<std::size_t>(i)] = panel;
  }
  BuildBasicPanel(layout, panels_[0]);
  BuildTransferPanel(layout, panels_[1]);
  BuildDescriptionPanel(layout, panels_[2]);
  BuildCommandPanel(layout, panels_[3]);
  BuildCreatorPanel(layout, panels_[4]);
}

void MainWindow::BuildBasicPanel(DesignLayout& layout, QWidget* panel) {
  AddLabel(layout, panel, names::kTitleLabel);
  title_ = AddField(layout, panel, new QLineEdit, names::kTitleField);
  AddLabel(layout, panel, names::kVersionLabel);
  version_ = AddField(layout, panel, new QLineEdit, names::kVersionField);
  AddLabel(layout, panel, names::kBiosLabel);
  bios_ = AddField(layout, panel, new QLineEdit, names::kBiosField);
  AddLabel(layout, panel, names::kIconLabel);
  // Stored before AddField, which returns a plain QLineEdit pointer; the drop and file chooser
  // signals need the derived type.
  icon_ = new PathDropLineEdit;
  AddField(layout, panel, icon_, names::kIconField);
}

void MainWindow::BuildTransferPanel(DesignLayout& layout, QWidget* panel) {
  AddLabel(layout, panel, names::kPexLabel);
  pex_ = new PathDropLineEdit;
  AddField(layout, panel, pex_, names::kPexField);
  AddLabel(layout, panel, names::kOtherFilesLabel);
  list_ = new FileDropList(panel);
  // PlaceDesigned looks the list up by this name, so it is set first.
  list_->setObjectName(QString::fromUtf8(names::kOtherFilesList));
  PlaceDesigned(layout, list_);
  clear_ = AddButton(layout, panel, names::kClearListButton);
  deleteRow_ = AddButton(layout, panel, names::kDeleteRowButton);
}

void MainWindow::BuildDescriptionPanel(DesignLayout& layout, QWidget* panel) {
  AddLabel(layout, panel, names::kReadmeLabel);
  readme_ = new PathDropLineEdit;
  AddField(layout, panel, readme_, names::kReadmeField);
  AddLabel(layout, panel, names::kMessageLabel);
  message_ = new QPlainTextEdit(panel);
  message_->setObjectName(QString::fromUtf8(names::kMessageField));
  // With the vertical bar permanently shown, the width left for text does not change when the
  // description outgrows the box.
  message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control instead of putting a tab character into the description.
  message_->setTabChangesFocus(true);
  message_->setAcceptDrops(false);
  // In a scroll area the viewport receives the drag events, so drops are turned off there as well
  // as on the box.
  message_->viewport()->setAcceptDrops(false);
  PlaceDesigned(layout, message_);
}

void MainWindow::BuildCommandPanel(DesignLayout& layout, QWidget* panel) {
  createInfo_ = AddButton(layout, panel, names::kCreateInfoButton);
  createArchive_ = AddButton(layout, panel, names::kCreateArchiveButton);
  save_ = AddButton(layout, panel, names::kSaveButton);
  exit_ = AddButton(layout, panel, names::kExitButton);
}

void MainWindow::BuildCreatorPanel(DesignLayout& layout, QWidget* panel) {
  AddLabel(layout, panel, names::kCreatorNameLabel);
  creatorName_ = AddField(layout, panel, new QLineEdit, names::kCreatorNameField);
  AddLabel(layout, panel, names::kCreatorUrlLabel);
  creatorUrl_ = AddField(layout, panel, new QLineEdit, names::kCreatorUrlField);
  AddLabel(layout, panel, names::kCreatorEmailLabel);
  creatorEmail_ = AddField(layout, panel, new QLineEdit, names::kCreatorEmailField);
  saveCreator_ = AddButton(layout, panel, names::kSaveCreatorButton);
}

// The design numbers every control of the window in one order, across the panels; Qt skips the
// controls of hidden panels by itself.
void MainWindow::SetFocusOrder() {
  // Works on a copy, so focusPlaces_ keeps its entries in the order the controls were added.
  std::vector<FocusPlace> order = focusPlaces_;
  std::erase_if(order, [](const FocusPlace& p) { return p.widget == nullptr; });
  // Places 3, 1, 2 become the chain 1, 2, 3. The stable sort leaves controls with equal places in
  // the order they were added.
  std::stable_sort(order.begin(), order.end(),
                   [](const FocusPlace& a, const FocusPlace& b) { return a.place < b.place; });
  // setTabOrder links two neighbours, so the chain is built pairwise from the front; with fewer
  // than two controls nothing is linked.
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1].widget, order[i].widget);
  }
}

void MainWindow::ConnectFields() {
  for (const design::FieldBinding& binding : design::OneLineFields()) {
    // The search goes down into the panels and relies on the object names AddField has set.
    QLineEdit* field = findChild<QLineEdit*>(QString::fromUtf8(binding.name));
    // The member pointer is copied so that the lambda does not depend on the loop's binding.
    const auto member = binding.member;
    connect(field, &QLineEdit::textChanged, this, [this, field, member] {
      // Skipped while ShowPackageInfo fills the fields: those values come from the session
      // already.
      if (!refreshing_) session_.info.*member = TextOf(field);
    });
  }
  connect(message_, &QPlainTextEdit::textChanged, this, [this] {
    if (!refreshing_) {
      // The editor's text is converted on the way in, the counterpart of DescriptionForEditor in
      // ShowPackageInfo.
      session_.info.Message = DescriptionFromEditor(message_->toPlainText().toStdString());
    }
  });
  // Qt counts tabs from 0 and SwitchTab from 1. An index of -1, which Qt sends when no tab is
  // current, becomes 0 and is ignored there.
  connect(tabStrip_, &QTabBar::currentChanged, this, [this](int index) { SwitchTab(index + 1); });
}

void MainWindow::SetButtonEnabled(QPushButton* button, bool enabled) {
  button->setEnabled(enabled);
  // Draws at once instead of waiting for the event loop, which does not get its turn while a
  // command is still running inside the click handler.
  button->repaint();
}

void MainWindow::ConnectCommands() {
  const auto showField = [this](RequiredField field) { ShowField(field); };
  connect(createInfo_, &QPushButton::clicked, this, [this, showField] {
    // The command reaches the window only through these callbacks: one switches its own button,
    // the other leads the user to a required field.
    CreateInfoFileCommand(
        session_, saved_, [this](bool enabled) { SetButtonEnabled(createInfo_, enabled); },
        showField);
  });
  connect(createArchive_, &QPushButton::clicked, this, [this, showField] {
    CreateArchiveCommand(
        session_, saved_, [this](bool enabled) { SetButtonEnabled(createArchive_, enabled); },
        [this] { repaint(); }, showField);
  });
  connect(save_, &QPushButton::clicked, this, [this] { SaveCommand(session_, saved_); });
  connect(exit_, &QPushButton::clicked, this, [this] { close(); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    // The list widget does not watch the session, so the rows are set again after the command has
    // changed it.
    ClearListCommand(session_);
    ShowListRows();
  });
  connect(deleteRow_, &QPushButton::clicked, this, [this] {
    const int row = list_->SelectedRow();
    // A negative row means no selection and becomes an empty optional; cast directly, -1 would
    // turn into a huge index.
    DeleteRowCommand(session_, row < 0 ? std::nullopt
                                       : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    ShowListRows();
  });
  connect(saveCreator_, &QPushButton::clicked, this,
          [this] { SaveCreatorCommand(session_, saved_); });
}

void MainWindow::ConnectDrops() {
  for (PathDropLineEdit* field : {pex_, readme_, icon_}) {
    connect(
        field, &PathDropLineEdit::PathsDropped, this,
        [this, field](const std::vector<std::string>& paths) { TakeDropOnField(field, paths); });
  }
  connect(list_, &FileDropList::PathsDropped, this,
          [this](const std::vector<std::string>& paths) { TakeDropOnList(paths); });
}

// Files reach the list and the path fields without a drag too; a path typed with "~/" is read
// from the home folder once the field is left.
void MainWindow::ConnectFileChoosers() {
  // Removing from the menu or with the Delete key clicks the button, so all three ways share one
  // handler, and a disabled button would block them all.
  GiveListItsMenu(
      list_,
      [this] {
        AddFilesCommand(session_);
        ShowListRows();
      },
      [this] { deleteRow_->click(); });
  const std::pair<PathDropLineEdit*, PathField> fields[] = {
      {pex_, PathField::kPex}, {readme_, PathField::kReadme}, {icon_, PathField::kIcon}};
  for (auto [field, kind] : fields) {
    connect(field, &PathDropLineEdit::FileChoiceRequested, this,
            [this, field, kind] { ChooseFileFor(field, kind); });
    ReadHomeFolderWhenLeft(field);
  }
}

// The field's present text goes to the chooser; without a result the field stays as it is.
void MainWindow::ChooseFileFor(PathDropLineEdit* field, PathField kind) {
  if (const std::optional<std::string> path = ChooseFieldFile(session_, kind, TextOf(field))) {
    // A chosen file takes the same route as a dropped one, so both get the same treatment in
    // DroppedPathForField.
    TakeDropOnField(field, {*path});
  }
}

// Maps a field to its 1-based tab and its widget.
void MainWindow::ShowField(RequiredField field) {
  const std::pair<int, QWidget*> place = [&]() -> std::pair<int, QWidget*> {
    switch (field) {
      case RequiredField::kTitle:
        return {1, title_};
      case RequiredField::kVersion:
        return {1, version_};
      case RequiredField::kPex:
        return {2, pex_};
      case RequiredField::kCreatorName:
        return {5, creatorName_};
    }
    // Reached only by a value outside the enumeration; the title then stands in.
    return {1, title_};
  }();
  // The tab comes first: its change signal runs SwitchTab directly, so the panel is shown before
  // the field takes the focus. If the tab is already current, no signal comes and none is needed.
  tabStrip_->setCurrentIndex(place.first - 1);
  place.second->setFocus(Qt::OtherFocusReason);
}

void MainWindow::PlaceAtDesignedPosition() {
  const double pixelsPerTwip = logicalDpiX() / kTwipsPerInch;
  const QPoint corner(static_cast<int>(std::lround(design::kMainDesignedLeft * pixelsPerTwip)),
                      static_cast<int>(std::lround(design::kMainDesignedTop * pixelsPerTwip)));
  // setGeometry places the area inside the frame, so the designed corner is that of the contents,
  // not of the title bar; the size stays unchanged.
  setGeometry(QRect(corner, size()));
}

void MainWindow::RunLoadHandling() {
  setWindowTitle(QString::fromStdString(VersionCaption()));
  // The archiver is looked for once; a library added during the run is not noticed.
  if (!ArchiverAvailable()) createArchive_->setEnabled(false);
  // Set directly, because setCurrentIndex emits nothing when the first tab is already current.
  currentTab_ = 1;
  tabStrip_->setCurrentIndex(0);
}

// Going from tab 1 to tab 3 hides panels_[0], sets currentTab_ to 3 and shows panels_[2].
void MainWindow::SwitchTab(int index) {
  if (index < 1 || index > kPanelCount) return;
  panels_[static_cast<std::size_t>(currentTab_ - 1)]->hide();
  currentTab_ = index;
  panels_[static_cast<std::size_t>(currentTab_ - 1)]->show();
}

// After a drag the source program may still be the active one, so the window is activated first.
// Setting the text fires textChanged, which writes the path to the session; with no path the field
// keeps its text.
void MainWindow::TakeDropOnField(QLineEdit* field, const std::vector<std::string>& paths) {
  activateWindow();
  if (const std::optional<std::string> path = DroppedPathForField(session_.state, paths)) {
    field->setText(QString::fromStdString(*path));
  }
}

void MainWindow::TakeDropOnList(const std::vector<std::string>& paths) {
  activateWindow();
  AddPathsToList(session_, paths);
  ShowListRows();
}

void MainWindow::ShowListRows() { list_->SetRows(session_.state.ListedNames.Rows()); }

void MainWindow::ShowPackageInfo() {
  // setText emits textChanged before it returns. Without the flag the handlers would write into
  // session_.info while it is being read through the reference below.
  refreshing_ = true;
  const PackageInfo& info = session_.info;
  title_->setText(QString::fromStdString(info.Title));
  version_->setText(QString::fromStdString(info.Version));
  bios_->setText(QString::fromStdString(info.Bios));
  message_->setPlainText(QString::fromStdString(DescriptionForEditor(info.Message)));
  pex_->setText(QString::fromStdString(info.Pex));
  readme_->setText(QString::fromStdString(info.Readme));
  icon_->setText(QString::fromStdString(info.Icon));
  creatorName_->setText(QString::fromStdString(info.CreatorName));
  creatorUrl_->setText(QString::fromStdString(info.CreatorUrl));
  creatorEmail_->setText(QString::fromStdString(info.CreatorEmail));
  ShowListRows();
  refreshing_ = false;
  // The session just shown becomes the saved state that MayCloseWindow is later given to judge
  // unsaved edits.
  saved_.TakeAll(session_);
}

// Every end of the window saves its placement, but a window that was never shown has none of its
// own: saving it would replace the author's stored placement with the designed one.
void MainWindow::RunUnloadHandling() {
  if (unloaded_) return;
  // Set before the work starts, so a second call arriving in the middle of it returns at once.
  unloaded_ = true;
  if (shown_) SaveWindowPlacementOf(this, session_.state.SettingsPath);
  LeavePackagePresence();
}

// Calls hide, not close, because close would go through closeEvent and its question.
void MainWindow::Unload() {
  RunUnloadHandling();
  hide();
}

// The close box and "終了" ask before unsaved edits are lost; the start dialog's "キャンセル"
// unloads the window without asking.
void MainWindow::closeEvent(QCloseEvent* event) {
  // Once the unload handling has run, a further close asks nothing. Ignoring the event keeps the
  // window open with its edits.
  if (!unloaded_ && !MayCloseWindow(session_, saved_)) {
    event->ignore();
    return;
  }
  RunUnloadHandling();
  event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
  // Lets RunUnloadHandling store the placement from now on.
  shown_ = true;
  QWidget::showEvent(event);
  AskWindowManagerFor(this, WindowControls::kCloseBoxOnly);
  // The focus is marked from the start, not only once the keyboard has moved it.
  setAttribute(Qt::WA_KeyboardFocusChange);
}

MainWindowHost::MainWindowHost(Session& session) : session_(session) {}

// QPointer does not own its window, so it is deleted here; if the window is already gone the
// pointer is null and delete does nothing.
MainWindowHost::~MainWindowHost() { delete window_.data(); }

// An unloaded window still in memory is replaced. deleteLater leaves its destruction to the event
// loop, so a handler of the old window can still finish.
void MainWindowHost::Load() {
  if (IsLoaded()) return;
  // A window closed by its close box is gone for the run; touching it again loads it afresh.
  if (window_) window_->deleteLater();
  // The new window has no parent, so this host must delete it. It stays hidden, and its fields are
  // empty until ShowPackageInfo is called.
  window_ = new MainWindow(session_);
}

// Also works on a window already closed: its unload handling is not repeated, only the object is
// destroyed. Unlike Load it deletes immediately, so no handler of that window may be running.
void MainWindowHost::Unload() {
  if (!window_) return;
  window_->Unload();
  delete window_.data();
}

// False in two cases: no window exists, or one exists but has run its unload handling.
bool MainWindowHost::IsLoaded() const { return window_ && !window_->IsUnloaded(); }

// Asking for the handle loads the window if needed, which also replaces a closed one, so a handle
// kept from earlier may no longer be valid.
WindowHandle MainWindowHost::Handle() {
  if (!IsLoaded()) Load();
  return window_.data();
}

// Does nothing when the window is not loaded; it does not load it, unlike Handle.
void MainWindowHost::ShowPackageInfo() {
  if (IsLoaded()) window_->ShowPackageInfo();
}

MainWindow* MainWindowHost::Window() const { return window_.data(); }

}  // namespace parvelox::qt

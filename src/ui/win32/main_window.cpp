/*
 * Puts the package description on screen and carries edits back into the session. A field's
 * EN_CHANGE runs TakeFieldText, which writes to session_.info; ShowPackageInfo goes the other way
 * under refreshing_, so that filling the fields does not count as typing. Button clicks, keys,
 * menus and dropped files end in command functions that work on the same session, after which the
 * list is refilled where rows may have changed. Procedure links the window to its object,
 * ControlProcedure adds drops and menus to single controls, and Unload ends the window once.
 * MainWindowHost creates the window when it is needed and reports a closed one as not loaded.
 */
#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <functional>
#include <utility>

#include "packaging/archive_rules.h"
#include "ui/control_names.h"
#include "ui/main_window_commands.h"
#include "ui/package_presence.h"
#include "ui/win32/wide.h"
#include "ui/window_design.h"

namespace parvelox::win32 {
namespace {

// There is no sizing border and no minimize or maximize box, so the author cannot resize the
// window. PlaceAtDesignedPosition computes the frame from this same style, so both uses must stay
// in step.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr UINT_PTR kDropSubclass = 1;

// The numbers start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed; a command with the value 0 could not be told from no choice.
enum MenuCommand : UINT {
  kMenuUndo = 1,
  kMenuCut,
  kMenuCopy,
  kMenuPaste,
  kMenuClear,
  kMenuSelectAll,
  kMenuChooseFile,
  kMenuAddFiles,
  kMenuRemoveRow,
};

struct PathFieldOf {
  const char* name;
  PathField field;
};

// Setup, drops, path clean-up and tooltips all walk this table, so a new path field gets the same
// treatment by being added here.
const PathFieldOf kPathFields[] = {{names::kPexField, PathField::kPex},
                                   {names::kReadmeField, PathField::kReadme},
                                   {names::kIconField, PathField::kIcon}};

// The multi-line box wants CR LF between lines; the description keeps CR LF too, but a lone CR or
// LF read from a file is shown as a line break.
std::string EditorTextOf(const std::string& message) {
  // Every LF gets a CR in front, so a CR LF still present after DescriptionForEditor would come
  // out as CR CR LF.
  return ReplaceAll(DescriptionForEditor(message), "\n", "\r\n");
}

std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the terminating null, so a path of 20 characters needs a buffer of 21;
    // the resize below drops the null again before the conversion.
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    ::DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    paths.push_back(Utf8(path));
  }
  return paths;
}

// GetKeyState sets the high bit while a key is down; the low bit is the toggle state and has to be
// masked out.
bool CtrlDown() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool ShiftDown() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }

}  // namespace

void RegisterWindowClasses(HINSTANCE instance) {
  // The static initializer runs on the first call alone, so later calls, one for each MainWindow
  // built, do not register the class again.
  static const bool registered =
      RegisterToolWindowClass(instance, kMainWindowClass, MainWindow::Procedure);
  (void)registered;
}

// Procedure stores window_ during WM_NCCREATE, before CreateWindowExW returns, so messages sent
// while the window is being created already find the handle. The 100 by 100 size is provisional;
// Build lays the window out for its real dpi.
MainWindow::MainWindow(Session& session) : session_(session) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterWindowClasses(instance);
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, L"", kMainStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
  Build();
  RunLoadHandling();
}

// A window that Unload has destroyed is skipped. Otherwise the window goes here, in the
// destructor's body, while the members are still alive, because DestroyWindow sends messages back
// into Handle.
MainWindow::~MainWindow() {
  if (::IsWindow(window_)) {
    unloaded_ = true;
    ::DestroyWindow(window_);
  }
}

// The order matters: the controls must exist before they can be looked up by name, and the list's
// column must be inserted before Relayout can set its width.
void MainWindow::Build() {
  builder_ = std::make_unique<WindowBuilder>(window_, design::MainWindowDesign());
  builder_->CreateControls(::GetModuleHandleW(nullptr));
  FillTabsAndList();
  SubclassDropTargets();
  Relayout(::GetDpiForWindow(window_));
  PlaceAtDesignedPosition();
}

void MainWindow::FillTabsAndList() {
  HWND tabs = Control(names::kTabStrip);
  for (int i = 0; i < design::kPanelCount; ++i) {
    std::wstring caption = Wide(design::kTabCaptions[i]);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    ::SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  HWND list = Control(names::kOtherFilesList);
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_INFOTIP);
  std::wstring heading = Wide(design::kListColumnCaption);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = heading.data();
  // A provisional width, replaced by the first Relayout.
  column.cx = 100;
  ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  tooltip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               0, 0, 0, 0, window_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  for (const PathFieldOf& path : kPathFields) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // With TTF_IDISHWND the tool's id is the field's handle, which OnNotify reads back from
    // idFrom. TTF_SUBCLASS lets the tooltip see the field's mouse messages by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(path.name));
    // The callback value makes the tooltip ask through TTN_GETDISPINFOW each time, so the text
    // follows the field without being updated here.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// Runs at build time and again on every dpi change. The list column is not a control of its own,
// so its width is set separately after Apply.
void MainWindow::Relayout(UINT dpi) {
  builder_->Apply(dpi, design::kMainClientWidth, design::kMainClientHeight);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  // The column grows with the builder's widening factor: 300 pixels at a factor of 1.25 become
  // 375.
  column.cx = static_cast<int>(
      std::lround(PixelsOf(design::kListColumnWidth, dpi) * builder_->WideningFactor()));
  ::SendMessageW(Control(names::kOtherFilesList), LVM_SETCOLUMNW, 0,
                 reinterpret_cast<LPARAM>(&column));
}

// The three path fields and the list take files dropped from the shell; the path fields also
// offer a file chooser in their menu.
void MainWindow::SubclassDropTargets() {
  // The subclass receives this as its data, so the object must outlive the controls; the
  // destructor sees to that by destroying the window first.
  for (const PathFieldOf& path : kPathFields) {
    HWND field = Control(path.name);
    ::DragAcceptFiles(field, TRUE);
    ::SetWindowSubclass(field, ControlProcedure, kDropSubclass, reinterpret_cast<DWORD_PTR>(this));
  }
  HWND list = Control(names::kOtherFilesList);
  ::DragAcceptFiles(list, TRUE);
  ::SetWindowSubclass(list, ControlProcedure, kDropSubclass, reinterpret_cast<DWORD_PTR>(this));
}

void MainWindow::PlaceAtDesignedPosition() {
  const UINT dpi = ::GetDpiForWindow(window_);
  // An empty client rectangle grown by the frame gets a negative left and top. Adding them moves
  // the outer corner up and left, so that the client area, not the frame, starts at the designed
  // position.
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRectExForDpi(&frame, kMainStyle, FALSE, WS_EX_CONTROLPARENT, dpi);
  ::SetWindowPos(window_, nullptr, PixelsOf(design::kMainDesignedLeft, dpi) + frame.left,
                 PixelsOf(design::kMainDesignedTop, dpi) + frame.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::RunLoadHandling() {
  ::SetWindowTextW(window_, Wide(VersionCaption()).c_str());
  // The archiver is looked for once; a library added during the run is not noticed.
  if (!ArchiverAvailable()) ::EnableWindow(Control(names::kCreateArchiveButton), FALSE);
  // Panels count from 1 and the tab strip from 0, so panel 1 goes with selection 0.
  currentTab_ = 1;
  ::SendMessageW(Control(names::kTabStrip), TCM_SETCURSEL, 0, 0);
  for (int i = 1; i <= design::kPanelCount; ++i) {
    const int show = i == currentTab_ ? SW_SHOWNA : SW_HIDE;
    ::ShowWindow(Control(names::kPanels[i - 1]), show);
    // The controls are shown and hidden one by one along with their panel; hiding the panel alone
    // is not relied on. SW_SHOWNA shows them without activating anything.
    for (HWND control : builder_->ControlsIn(names::kPanels[i - 1])) ::ShowWindow(control, show);
  }
  ::ShowWindow(Control(names::kTabStrip), SW_SHOWNA);
}

void MainWindow::SwitchTab(int index) {
  // An index out of range leaves the current panel up. This also covers a tab strip without a
  // selection: its -1 arrives here as 0.
  if (index < 1 || index > design::kPanelCount) return;
  const auto showPanel = [this](int tab, int show) {
    ::ShowWindow(Control(names::kPanels[tab - 1]), show);
    for (HWND control : builder_->ControlsIn(names::kPanels[tab - 1])) ::ShowWindow(control, show);
  };
  // The old panel is hidden before currentTab_ changes, since that field is the sole record of
  // which panel is up.
  showPanel(currentTab_, SW_HIDE);
  currentTab_ = index;
  showPanel(currentTab_, SW_SHOWNA);
}

// TCM_SETCURSEL does not send TCN_SELCHANGE, so the panel has to be switched by hand after the
// strip.
void MainWindow::StepTab(int step) {
  HWND tabs = Control(names::kTabStrip);
  const auto current = static_cast<int>(::SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  const int next = design::SteppedTab(current, design::kPanelCount, step);
  ::SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
  SwitchTab(next + 1);
}

// Each required field is paired with the panel that holds it, counted from 1. The panel is shown
// before the focus is set, because a hidden control is no useful place for the focus.
void MainWindow::ShowField(RequiredField field) {
  const std::pair<int, const char*> place = [&]() -> std::pair<int, const char*> {
    switch (field) {
      case RequiredField::kTitle:
        return {1, names::kTitleField};
      case RequiredField::kVersion:
        return {1, names::kVersionField};
      case RequiredField::kPex:
        return {2, names::kPexField};
      case RequiredField::kCreatorName:
        return {5, names::kCreatorNameField};
    }
    return {1, names::kTitleField};
  }();
  ::SendMessageW(Control(names::kTabStrip), TCM_SETCURSEL, static_cast<WPARAM>(place.first - 1), 0);
  SwitchTab(place.first);
  ::SetFocus(Control(place.second));
}

std::string MainWindow::TextOf(HWND field) const {
  const int length = ::GetWindowTextLengthW(field);
  // One more character than the reported length leaves room for the terminating null that
  // GetWindowTextW writes; an empty field gives a buffer of one and the result "".
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(field, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return Utf8(text);
}

void MainWindow::SetText(HWND field, const std::string& text) {
  ::SetWindowTextW(field, Wide(text).c_str());
}

// Finds the description member bound to the field by comparing handles. The message box is handled
// apart because its line breaks have to be converted back; a control that matches nothing changes
// nothing.
void MainWindow::TakeFieldText(HWND field) {
  // While ShowPackageInfo fills the fields, their EN_CHANGE must not write back into the
  // description that is being read.
  if (refreshing_) return;
  if (field == Control(names::kMessageField)) {
    session_.info.Message = DescriptionFromEditor(TextOf(field));
    return;
  }
  for (const design::FieldBinding& text : design::OneLineFields()) {
    if (field == Control(text.name)) session_.info.*text.member = TextOf(field);
  }
}

void MainWindow::ShowPackageInfo() {
  refreshing_ = true;
  const PackageInfo& info = session_.info;
  for (const design::FieldBinding& text : design::OneLineFields())
    SetText(Control(text.name), info.*text.member);
  SetText(Control(names::kMessageField), EditorTextOf(info.Message));
  ShowListRows();
  refreshing_ = false;
  // Taken after the fields are filled, so the session as shown becomes the state that later edits
  // are compared with.
  saved_.TakeAll(session_);
}

// The list is rebuilt from the session's rows in their order, so a row's index on screen is its
// index in ListedNames. Refilling drops the selection.
void MainWindow::ShowListRows() {
  HWND list = Control(names::kOtherFilesList);
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (const std::string& row : session_.state.ListedNames.Rows()) {
    std::wstring text = Wide(row);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index++;
    item.pszText = text.data();
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// The search starts at -1, before the first row, and yields the first selected one; the control
// answers -1 when nothing is selected.
std::optional<std::size_t> MainWindow::SelectedRow() const {
  const auto row = static_cast<int>(::SendMessageW(Control(names::kOtherFilesList), LVM_GETNEXTITEM,
                                                   static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

// The command gets a switch for its own button. UpdateWindow paints the new state at once, since
// the message loop does not run again until the command returns.
void MainWindow::RunButton(HWND button,
                           const std::function<void(const SetButtonEnabled&)>& command) {
  command([button](bool enabled) {
    ::EnableWindow(button, enabled ? TRUE : FALSE);
    ::UpdateWindow(button);
  });
}

// Files dropped on the list are added to the session and the rows redrawn. On a path field
// DroppedPathForField picks one path or none, and with none the field keeps its text.
void MainWindow::TakeDrop(HWND target, const std::vector<std::string>& paths) {
  ::SetForegroundWindow(window_);
  if (target == Control(names::kOtherFilesList)) {
    AddPathsToList(session_, paths);
    ShowListRows();
    return;
  }
  if (const std::optional<std::string> path = DroppedPathForField(session_.state, paths)) {
    // Setting the text raises EN_CHANGE, and through it TakeFieldText stores the path; nothing
    // needs to be written to the session here.
    SetText(target, *path);
  }
}

void MainWindow::ChooseFileFor(HWND field) {
  for (const PathFieldOf& path : kPathFields) {
    if (field != Control(path.name)) continue;
    if (const std::optional<std::string> chosen =
            ChooseFieldFile(session_, path.field, TextOf(field))) {
      // A chosen file takes the same way as a dropped one, so the checks for drops apply to it
      // too.
      TakeDrop(field, {*chosen});
    }
  }
}

// Commands are told apart by the control's handle, not by its id. EN_CHANGE and EN_KILLFOCUS are
// dealt with first; past them, anything but a click is ignored.
void MainWindow::OnCommand(int id, int code, HWND control) {
  (void)id;
  if (code == EN_CHANGE) {
    TakeFieldText(control);
    return;
  }
  if (code == EN_KILLFOCUS) {
    for (const PathFieldOf& path : kPathFields) {
      if (control != Control(path.name)) continue;
      const std::string typed = TypedPath(TextOf(control));
      // The text is written back only if TypedPath changed it, which spares a needless EN_CHANGE
      // and keeps the field's undo.
      if (typed != TextOf(control)) SetText(control, typed);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  const auto showField = [this](RequiredField field) { ShowField(field); };
  if (control == Control(names::kCreateInfoButton)) {
    // The lambdas capture by reference, which holds because RunButton calls the command before it
    // returns.
    RunButton(control, [&](const SetButtonEnabled& enable) {
      CreateInfoFileCommand(session_, saved_, enable, showField);
    });
  } else if (control == Control(names::kCreateArchiveButton)) {
    RunButton(control, [&](const SetButtonEnabled& enable) {
      CreateArchiveCommand(
          session_, saved_, enable,
          [this] {
            ::RedrawWindow(window_, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          },
          showField);
    });
  } else if (control == Control(names::kSaveButton)) {
    SaveCommand(session_, saved_);
  } else if (control == Control(names::kExitButton)) {
    ::SendMessageW(window_, WM_CLOSE, 0, 0);
  } else if (control == Control(names::kClearListButton)) {
    ClearListCommand(session_);
    ShowListRows();
  } else if (control == Control(names::kDeleteRowButton)) {
    DeleteRowCommand(session_, SelectedRow());
    ShowListRows();
  } else if (control == Control(names::kSaveCreatorButton)) {
    SaveCreatorCommand(session_, saved_);
  }
}

void MainWindow::OnNotify(const NMHDR& header) {
  if (header.hwndFrom == Control(names::kTabStrip) && header.code == TCN_SELCHANGE) {
    // The strip counts from 0 and the panels from 1: selection 2 shows panel 3.
    SwitchTab(static_cast<int>(::SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0)) + 1);
    return;
  }
  if (header.code == TTN_GETDISPINFOW) {
    // The header is the first member of the larger structure for this code, so the cast reaches
    // the field the answer is written to.
    auto& info = *reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(&header));
    const auto field = reinterpret_cast<HWND>(header.idFrom);
    const std::wstring text = Wide(TextOf(field));
    // The whole path shows only when the field cuts it.
    RECT room{};
    ::GetClientRect(field, &room);
    const auto margins = static_cast<DWORD>(::SendMessageW(field, EM_GETMARGINS, 0, 0));
    // The room for text is the client width less both margins. With 200 pixels and margins of 2
    // and 2 that is 196: a text 196 wide gets no tooltip, one 197 wide does.
    const int width = room.right - room.left - LOWORD(margins) - HIWORD(margins);
    HDC dc = ::GetDC(field);
    // Without the dialog's font the text would be measured in the device context's default font
    // and the comparison would be wrong.
    HGDIOBJ old = ::SelectObject(dc, builder_->Font());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(field, dc);
    // The tooltip reads the text after this method has returned, so the string is kept in a
    // member. An empty text shows no tooltip.
    tooltipTexts_.assign(1, size.cx > width ? text : std::wstring());
    info.lpszText = tooltipTexts_.front().data();
  }
}

// An empty list says below its header how files get in.
void MainWindow::PaintEmptyListHint(HWND list) const {
  // Called after the list has painted itself, so it draws over the finished background with a
  // device context of its own. A list with rows gets no hint.
  if (::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0) return;
  RECT area{};
  ::GetClientRect(list, &area);
  RECT header{};
  if (HWND heading = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0))) {
    ::GetWindowRect(heading, &header);
    // The header's height is taken off the top, so the hint starts below it; a list without a
    // header keeps its full area.
    area.top += header.bottom - header.top;
  }
  ::InflateRect(&area, -4, -4);
  HDC dc = ::GetDC(list);
  HGDIOBJ old = ::SelectObject(dc, builder_->Font());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
  std::wstring hint = Wide(design::kEmptyListHint);
  ::DrawTextW(dc, hint.c_str(), static_cast<int>(hint.size()), &area,
              DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(list, dc);
}

// The list's menu. "\tIns" and "\tDel" are mere captions: the keys themselves are handled in
// TakeKey. Removal goes through the button's click, so the button, the key and the menu share one
// path in OnCommand.
void MainWindow::OnContextMenu(HWND control, POINT at) {
  if (control != Control(names::kOtherFilesList)) return;
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, kMenuAddFiles,
                (Wide(design::kAddFilesCaption) + L"\tIns").c_str());
  ::AppendMenuW(menu, MF_STRING, kMenuRemoveRow,
                (Wide(design::kRemoveRowCaption) + L"\tDel").c_str());
  // A menu asked for from the keyboard arrives with -1, -1 and is opened at the mouse pointer.
  if (at.x == -1 && at.y == -1) ::GetCursorPos(&at);
  const auto chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  ::DestroyMenu(menu);
  if (chosen == kMenuAddFiles) {
    AddFilesCommand(session_);
    ShowListRows();
  } else if (chosen == kMenuRemoveRow) {
    ::SendMessageW(Control(names::kDeleteRowButton), BM_CLICK, 0, 0);
  }
}

bool MainWindow::TakeKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || unloaded_) return false;
  // Messages for other windows, such as the start dialog, are left alone; this window and its
  // descendants pass.
  if (message.hwnd != window_ && !::IsChild(window_, message.hwnd)) return false;
  const auto key = static_cast<UINT>(message.wParam);
  if (CtrlDown() && (key == VK_TAB || key == VK_NEXT || key == VK_PRIOR)) {
    // Ctrl+PageUp and Ctrl+Shift+Tab step back, Ctrl+PageDown and Ctrl+Tab step forward.
    const bool back = key == VK_PRIOR || (key == VK_TAB && ShiftDown());
    StepTab(back ? -1 : 1);
    return true;
  }
  // The focused button is clicked whichever button is the default one; a disabled button falls
  // through to the checks below.
  if (key == VK_RETURN && IsPushButton(message.hwnd) && ::IsWindowEnabled(message.hwnd)) {
    ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  if (message.hwnd == Control(names::kOtherFilesList)) {
    if (key == VK_INSERT) {
      AddFilesCommand(session_);
      ShowListRows();
      return true;
    }
    if (key == VK_DELETE) {
      ::SendMessageW(Control(names::kDeleteRowButton), BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

// The close box and "終了" ask before unsaved edits are lost; the start dialog's "キャンセル"
// unloads the window without asking.
void MainWindow::OnClose() {
  if (!unloaded_ && !MayCloseWindow(session_, saved_)) return;
  Unload();
}

// Every end of the window saves its placement, but a window that was never shown has none of its
// own: saving it would replace the author's stored placement with the designed one.
void MainWindow::Unload() {
  if (unloaded_) return;
  // Set before anything else, so a second call made while the window is being destroyed returns at
  // once. The placement is read next because it needs a live window.
  unloaded_ = true;
  if (shown_) SaveWindowPlacementOf(window_, session_.state.SettingsPath);
  LeavePackagePresence();
  ::DestroyWindow(window_);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NOTIFY:
      OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_CONTEXTMENU:
      OnContextMenu(reinterpret_cast<HWND>(wParam),
                    {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_SHOWWINDOW:
      // Remembered for good, even if the window is hidden later; Unload and WM_DESTROY depend on
      // it. The message then goes on to the default handling.
      if (wParam) shown_ = true;
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DPICHANGED: {
      Relayout(HIWORD(wParam));
      // Only the position is taken from the suggested rectangle; the size stays as Relayout left
      // it.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      // The message loop ends with a window that was shown. One destroyed unseen posts no WM_QUIT,
      // which would otherwise wait in the queue for a later loop.
      if (shown_) ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

// WM_NCCREATE carries the object passed to CreateWindowExW, which is kept in the window's user
// data for later messages. Messages that come earlier find null there and get the default
// handling.
LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  // The last message a window gets; clearing the pointer keeps the handle from leading to the
  // object afterwards.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

// Shared by the path fields and the list. Whatever it does not handle goes to DefSubclassProc, so
// the controls otherwise behave as usual.
LRESULT CALLBACK MainWindow::ControlProcedure(HWND control, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<MainWindow*>(data);
  if (message == WM_DROPFILES) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    // The paths are copied out first, since DragFinish frees the drop's memory.
    const std::vector<std::string> paths = DroppedPaths(drop);
    ::DragFinish(drop);
    if (!paths.empty()) self->TakeDrop(control, paths);
    return 0;
  }
  if (message == WM_PAINT && control == self->Control(names::kOtherFilesList)) {
    // The list paints first; drawn earlier, the hint would be covered by the list's own
    // background.
    const LRESULT painted = ::DefSubclassProc(control, message, wParam, lParam);
    self->PaintEmptyListHint(control);
    return painted;
  }
  // For a path field this menu replaces the edit control's own one, so the usual edit commands are
  // offered again and sent to the control as messages. The list is left out: its request reaches
  // the main window and OnContextMenu.
  if (message == WM_CONTEXTMENU && control != self->Control(names::kOtherFilesList)) {
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, kMenuUndo, L"元に戻す(&U)");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kMenuCut, L"切り取り(&T)");
    ::AppendMenuW(menu, MF_STRING, kMenuCopy, L"コピー(&C)");
    ::AppendMenuW(menu, MF_STRING, kMenuPaste, L"貼り付け(&P)");
    ::AppendMenuW(menu, MF_STRING, kMenuClear, L"削除(&D)");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kMenuSelectAll, L"すべて選択(&A)");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kMenuChooseFile, Wide(design::kChooseFileCaption).c_str());
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (at.x == -1 && at.y == -1) ::GetCursorPos(&at);
    const auto chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, control, nullptr));
    ::DestroyMenu(menu);
    switch (chosen) {
      case kMenuUndo:
        ::SendMessageW(control, EM_UNDO, 0, 0);
        break;
      case kMenuCut:
        ::SendMessageW(control, WM_CUT, 0, 0);
        break;
      case kMenuCopy:
        ::SendMessageW(control, WM_COPY, 0, 0);
        break;
      case kMenuPaste:
        ::SendMessageW(control, WM_PASTE, 0, 0);
        break;
      case kMenuClear:
        ::SendMessageW(control, WM_CLEAR, 0, 0);
        break;
      case kMenuSelectAll:
        ::SendMessageW(control, EM_SETSEL, 0, -1);
        break;
      case kMenuChooseFile:
        self->ChooseFileFor(control);
        break;
      default:
        break;
    }
    return 0;
  }
  return ::DefSubclassProc(control, message, wParam, lParam);
}

MainWindowHost::MainWindowHost(Session& session) : session_(session) {}

MainWindowHost::~MainWindowHost() = default;

void MainWindowHost::Load() {
  if (IsLoaded()) return;
  // After an unload the old object is still held here; assigning the new one deletes it, and its
  // destructor finds no window left to destroy.
  window_ = std::make_unique<MainWindow>(session_);
}

// The object is kept after its window is gone, so IsLoaded can still ask it.
void MainWindowHost::Unload() {
  if (!window_) return;
  window_->Unload();
}

// Looks at the window's own flag, so a window the author closed counts as not loaded although the
// host was not called.
bool MainWindowHost::IsLoaded() const { return window_ && !window_->IsUnloaded(); }

// Asking for the handle loads the window if need be, also after an earlier one was unloaded, so
// the caller may trigger a whole build here.
WindowHandle MainWindowHost::Handle() {
  if (!IsLoaded()) Load();
  return window_->Handle();
}

void MainWindowHost::ShowPackageInfo() {
  if (IsLoaded()) window_->ShowPackageInfo();
}

}  // namespace parvelox::win32

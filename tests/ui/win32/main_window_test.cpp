// The Win32 main window driven through its real controls, found by their control IDs, with the
// messages a user's clicks, keys and drops produce.
#include <gtest/gtest.h>

#include "ui/win32/windows_api.h"
// After windows.h.
#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/listed_files.h"
#include "app/package_paths.h"
#include "packaging/archive_rules.h"
#include "platform/native_path.h"
#include "support/temp_dir.h"
#include "ui/control_names.h"
#include "ui/main_window_commands.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"
#include "ui/win32/start_dialog.h"
#include "ui/win32/wide.h"
#include "ui/window_design.h"
#include "win32/win32_test_support.h"

namespace parvelox::testing {
namespace {

using win32::MainWindow;

// The expected warning is the refused path, a line break, then this text; the tests put the three
// together themselves.
const std::string kDuplicateNotice = "は同名のファイルが既に登録されているので除外しました";

// One main window on a fresh session, with its settings file in a folder of its own.
struct Fixture {
  // Members are destroyed in reverse order, so the host goes before the session it refers to, and
  // this folder goes last.
  TempDir config;
  // Never passed to the host here, yet this is where tests queue the answers to the window's
  // questions and read back the messages and file requests it raised.
  ScriptedWin32Ui ui;
  Session session;
  win32::MainWindowHost host{session};
  MainWindow* window = nullptr;

  // The settings path is in place before Load, so the window never runs without it. The window
  // pointer is taken once, after Load, and is not refreshed later.
  Fixture() {
    win32::PrepareApplication();
    session.state.SettingsPath = config / "parvelox.ini";
    host.Load();
    window = host.Window();
  }

  HWND Handle() const { return window->Handle(); }
  // Looks the control up in the window's design by name, so a test never deals in numeric IDs.
  HWND Get(const char* name) const {
    return win32::ControlOf(Handle(), design::MainWindowDesign(), name);
  }

  // Needed before any check of visibility or focus: a child of a hidden window never counts as
  // visible. The pump lets messages queued by showing and activating the window run before the
  // test goes on.
  void Show() {
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
    ::SetForegroundWindow(Handle());
    PumpMessages();
  }

  // A click on the tab, as the tab strip reports it.
  void SelectTab(int tab) {
    ::SendMessageW(Get(names::kTabStrip), TCM_SETCURFOCUS, static_cast<WPARAM>(tab - 1), 0);
  }

  // Tabs count from 1, as in CurrentTab; SelectTab subtracts 1 for the strip's own index. BM_CLICK
  // is sent rather than posted, so the button's handler, with any scripted question in it, has
  // finished when this returns.
  void Click(const char* button, int tab) {
    SelectTab(tab);
    ::SendMessageW(Get(button), BM_CLICK, 0, 0);
  }

  // Replaces the whole text. A multi-line edit sends no EN_CHANGE for WM_SETTEXT, so an edit of
  // the message field has to go through TypeAtCaret instead. The wide temporary lives until
  // SendMessageW has returned.
  void Type(const char* field, const std::string& text) {
    ::SendMessageW(Get(field), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(win32::Wide(text).c_str()));
  }

  // Typed at the caret, as keys arrive in a multi-line box.
  void TypeAtCaret(const char* field, const std::string& text) {
    ::SendMessageW(Get(field), EM_REPLACESEL, TRUE,
                   reinterpret_cast<LPARAM>(win32::Wide(text).c_str()));
  }

  // Goes to DispatchToolMessage instead of straight to the control, so whatever the tool does with
  // a key before the control sees it is tested too. Only the key-down is made; modifier keys have
  // to be set up separately.
  void PressKey(HWND target, UINT key) {
    MSG message{};
    message.hwnd = target;
    message.message = WM_KEYDOWN;
    message.wParam = key;
    win32::DispatchToolMessage(message);
  }

  // Reads the rows back from the list control itself, not from the session, so a test can compare
  // the two.
  std::vector<std::string> ListRows() const {
    HWND list = Get(names::kOtherFilesList);
    std::vector<std::string> rows;
    const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // The size passed below includes the terminating null, so a row comes back with at most 1023
      // characters.
      wchar_t text[1024] = {};
      LVITEMW item{};
      item.iSubItem = 0;
      item.pszText = text;
      item.cchTextMax = 1024;
      ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&item));
      rows.push_back(win32::Utf8(text));
    }
    return rows;
  }

  // Row -1 addresses every row at once and clears both bits, leaving nothing selected. A row from
  // 0 up becomes selected and focused.
  void SelectRow(int row) {
    LVITEMW item{};
    // Only the bits named in the mask are changed, which is what lets a state of 0 deselect.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = row < 0 ? 0 : LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(Get(names::kOtherFilesList), LVM_SETITEMSTATE,
                   static_cast<WPARAM>(row < 0 ? -1 : row), reinterpret_cast<LPARAM>(&item));
  }

  // IsWindowVisible also looks at the parents, so this set is empty until Show has run.
  std::set<std::string> VisiblePanels() const {
    std::set<std::string> visible;
    for (const char* panel : names::kPanels) {
      if (::IsWindowVisible(Get(panel))) visible.insert(panel);
    }
    return visible;
  }
};

// The control's rectangle in its parent's client coordinates. MapWindowPoints is given the RECT as
// two points, left-top and right-bottom, which is why the count is 2.
RECT ClientRectOf(HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The design places a control relative to its container, while the real controls are all direct
// children of the window. Adding the offset of each enclosing container bridges the two: a control
// at left 120 in a panel at left 60 stands at 180. The walk ends when a container's name is not
// itself a control of the design.
design::TwipsRect InWindow(const design::DesignedControl& control) {
  design::TwipsRect rect = control.rect;
  for (const design::DesignedControl* c =
           design::FindControl(design::MainWindowDesign(), control.container);
       c != nullptr; c = design::FindControl(design::MainWindowDesign(), c->container)) {
    rect.left += c->rect.left;
    rect.top += c->rect.top;
  }
  return rect;
}

TEST(Win32MainWindow, IsAFixedWindowWithItsCaptionAndIcon) {
  Fixture f;
  f.Show();
  wchar_t className[16] = {};
  ::GetClassNameW(f.Handle(), className, 16);
  EXPECT_STREQ(className, L"Form1");
  EXPECT_EQ(TextOf(f.Handle()), "Parvelox Ver 0.15");
  // The three bits tested together must all be clear, so the window can be neither resized,
  // minimised nor maximised, while the system menu stays.
  const auto style = ::GetWindowLongPtrW(f.Handle(), GWL_STYLE);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(::GetClassLongPtrW(f.Handle(), GCLP_HICON), 0);
}

// Vertical measures follow the design exactly at the window's dpi; horizontal ones may be widened
// in proportion, and a control whose caption needs it may be wider still (ui/design_fit.h).
TEST(Win32MainWindow, EveryControlStandsWhereTheDesignPutsItAtTheWindowsDpi) {
  Fixture f;
  const UINT dpi = ::GetDpiForWindow(f.Handle());
  RECT client{};
  ::GetClientRect(f.Handle(), &client);
  const int designedWidth = win32::PixelsOf(design::kMainClientWidth, dpi);
  EXPECT_EQ(client.bottom, win32::PixelsOf(design::kMainClientHeight, dpi));
  EXPECT_GE(client.right, designedWidth);
  // Exactly 1 when the window has its designed width. A client area 660 pixels wide against a
  // designed 600 gives 1.1, and every horizontal position is expected to be stretched by that
  // much.
  const double factor = static_cast<double>(client.right) / designedWidth;
  // An inch has 1440 twips, so 1440 twips at 96 dpi are 96 pixels; with a factor of 1.1 that makes
  // 105.6, rounded to 106.
  const auto widened = [&](int twips) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0 * factor));
  };
  for (const design::DesignedControl& c : design::MainWindowDesign()) {
    HWND control = f.Get(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    // Panels are not the parents of the controls drawn on them, so positions can be compared in
    // window coordinates throughout.
    EXPECT_EQ(::GetParent(control), f.Handle()) << c.name;
    const RECT r = ClientRectOf(control);
    const design::TwipsRect t = InWindow(c);
    EXPECT_EQ(r.top, win32::PixelsOf(t.top, dpi)) << c.name;
    // The bottom edge is converted from the summed twips, not by adding a rounded height to a
    // rounded top, which could differ by a pixel.
    EXPECT_EQ(r.bottom, win32::PixelsOf(t.top + t.height, dpi)) << c.name;
    // One pixel of slack, because the factor is itself derived from widths already rounded to
    // pixels.
    EXPECT_LE(std::abs(r.left - widened(t.left)), 1) << c.name;
    // A lower bound only: a control may be wider than its share, never narrower by more than the
    // rounding pixel.
    EXPECT_GE(r.right - r.left, widened(t.left + t.width) - widened(t.left) - 1) << c.name;
    // Controls the design gives no caption are not checked for text.
    if (*c.caption != '\0') {
      EXPECT_EQ(TextOf(control), c.caption) << c.name;
    }
  }
  TCITEMW item{};
  wchar_t text[64] = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  for (int i = 0; i < design::kPanelCount; ++i) {
    ::SendMessageW(f.Get(names::kTabStrip), TCM_GETITEMW, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(win32::Utf8(text), design::kTabCaptions[i]);
  }
}

// Every caption is measured in the window's own font and fits its control.
TEST(Win32MainWindow, NoCaptionIsCutOff) {
  Fixture f;
  HWND window = f.Handle();
  HDC dc = ::GetDC(window);
  for (const design::DesignedControl& c : design::MainWindowDesign()) {
    // Only labels are measured; the captions of other kinds of control are left out here.
    if (c.kind != design::ControlKind::kLabel) continue;
    HWND control = f.Get(c.name);
    // A fresh device context holds the system font, so each label's own font has to be selected
    // before measuring, and the old one put back before the context is released.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font);
    const std::wstring caption = win32::Wide(c.caption);
    SIZE text{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    ::SelectObject(dc, old);
    RECT r{};
    ::GetClientRect(control, &r);
    EXPECT_GE(r.right, text.cx) << c.name;
  }
  ::ReleaseDC(window, dc);
}

TEST(Win32MainWindow, StartsOnTheFirstTabAndEachTabShowsExactlyItsPanel) {
  Fixture f;
  f.Show();
  EXPECT_EQ(f.window->CurrentTab(), 1);
  EXPECT_EQ(f.VisiblePanels(), std::set<std::string>{names::kBasicPanel});
  // The jumps go both forwards and backwards, and the final repeat of 1 checks that choosing the
  // current tab again changes nothing.
  for (int tab : {4, 2, 5, 3, 1, 1}) {
    f.SelectTab(tab);
    EXPECT_EQ(f.window->CurrentTab(), tab);
    EXPECT_EQ(f.VisiblePanels(), std::set<std::string>{names::kPanels[tab - 1]});
    for (const design::DesignedControl& c : design::MainWindowDesign()) {
      // The panels were compared as a set just above and the strip belongs to no tab. Everything
      // else must be visible exactly when its container is the current tab's panel.
      if (c.kind == design::ControlKind::kPanel || c.kind == design::ControlKind::kTabStrip) {
        continue;
      }
      EXPECT_EQ(::IsWindowVisible(f.Get(c.name)) != 0,
                std::string(c.container) == names::kPanels[tab - 1])
          << c.name << " on tab " << tab;
    }
  }
}

// Hidden panels' controls are skipped by the dialog navigation; the order is the creation order.
TEST(Win32MainWindow, FocusMovesInTheDesignsOrder) {
  Fixture f;
  std::vector<std::string> order;
  // Walks the children in Z order, the order in which dialog navigation moves the focus, and keeps
  // those that have WS_TABSTOP.
  for (HWND child = ::GetWindow(f.Handle(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) == 0) continue;
    for (const design::DesignedControl& c : design::MainWindowDesign()) {
      // Turns a window handle back into its design name, so a failure prints names rather than
      // handles.
      if (f.Get(c.name) == child) order.push_back(c.name);
    }
  }
  std::vector<std::string> expected;
  for (const auto* c : design::FocusOrder(design::MainWindowDesign())) expected.push_back(c->name);
  EXPECT_EQ(order, expected);
  // GetNextDlgTabItem passes over hidden and disabled controls, so the window has to be on screen
  // before it is asked.
  f.Show();
  ::SetFocus(f.Get(names::kTitleField));
  EXPECT_EQ(::GetNextDlgTabItem(f.Handle(), f.Get(names::kTitleField), FALSE),
            f.Get(names::kVersionField));
}

TEST(Win32MainWindow, VersionAndBiosAreRightAligned) {
  Fixture f;
  for (const char* name : {names::kVersionField, names::kBiosField}) {
    EXPECT_NE(::GetWindowLongPtrW(f.Get(name), GWL_STYLE) & ES_RIGHT, 0) << name;
  }
  // The counter-check: an ordinary field must not have the style.
  EXPECT_EQ(::GetWindowLongPtrW(f.Get(names::kTitleField), GWL_STYLE) & ES_RIGHT, 0);
}

TEST(Win32MainWindow, APathFieldTakesTheFirstOfTheDroppedFilesIntoTheDescription) {
  Fixture f;
  f.Show();
  // Each field comes with the tab its panel is on, so that the drop lands on a visible control.
  const std::pair<const char*, int> fields[] = {
      {names::kPexField, 2}, {names::kReadmeField, 3}, {names::kIconField, 1}};
  for (auto [name, tab] : fields) {
    f.SelectTab(tab);
    DropFiles(f.Get(name), {"C:\\work\\first.pex", "C:\\work\\second.pex"});
    EXPECT_EQ(TextOf(f.Get(name)), "C:\\work\\first.pex") << name;
  }
  // The same .pex path is accepted by all three fields, so a drop is not judged by its extension.
  EXPECT_EQ(f.session.info.Pex, "C:\\work\\first.pex");
  EXPECT_EQ(f.session.info.Readme, "C:\\work\\first.pex");
  EXPECT_EQ(f.session.info.Icon, "C:\\work\\first.pex");
  // The second dropped file is passed over without any message.
  EXPECT_TRUE(f.ui.fake.messages.empty());
}

TEST(Win32MainWindow, OnlyThePathFieldsAndTheListTakeDrops) {
  Fixture f;
  const std::set<std::string> targets{names::kPexField, names::kReadmeField, names::kIconField,
                                      names::kOtherFilesList};
  for (const design::DesignedControl& c : design::MainWindowDesign()) {
    const bool accepts = (::GetWindowLongPtrW(f.Get(c.name), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    // Checked in both directions: a target must accept drops and every other control must not.
    EXPECT_EQ(accepts, targets.count(c.name) == 1) << c.name;
  }
}

TEST(Win32MainWindow, TheListRefusesASecondFileOfTheSameNameWithOneWarning) {
  Fixture f;
  f.Show();
  f.SelectTab(2);
  // The second path differs from the first in folder and letter case only, so names are compared
  // without either. The third shows that a refusal does not stop the rest of the same drop.
  DropFiles(f.Get(names::kOtherFilesList), {"C:\\a\\x.txt", "C:\\b\\X.TXT", "C:\\a\\y.txt"});
  const std::vector<std::string> rows{"C:\\a\\x.txt", "C:\\a\\y.txt"};
  EXPECT_EQ(f.ListRows(), rows);
  // The session's list must match the control row for row, as both are changed by every add and
  // remove.
  EXPECT_EQ(f.session.state.ListedNames.Rows(), rows);
  EXPECT_EQ(f.ui.fake.Texts(), std::vector<std::string>{"C:\\b\\X.TXT\r\n" + kDuplicateNotice});
  EXPECT_EQ(f.ui.fake.messages[0].icon, MessageIcon::kExclamation);
}

TEST(Win32MainWindow, ClearAnsweredCancelKeepsTheListAndOkEmptiesIt) {
  Fixture f;
  f.Show();
  f.SelectTab(2);
  DropFiles(f.Get(names::kOtherFilesList), {"C:\\a\\x.txt", "C:\\a\\y.txt"});
  // Only one answer is queued. The second click below finds none left and the list is emptied, so
  // an unscripted question counts as answered with OK.
  f.ui.fake.answers = {Answer::kCancel};
  f.Click(names::kClearListButton, 2);
  EXPECT_EQ(f.ListRows().size(), 2u);
  ASSERT_EQ(f.ui.fake.messages.size(), 1u);
  EXPECT_EQ(f.ui.fake.messages[0].text, "リストをクリアします\r\nよろしいですか？");
  EXPECT_EQ(f.ui.fake.messages[0].icon, MessageIcon::kQuestion);
  // Cancel is the default button, so a stray Enter does not lose the list.
  EXPECT_EQ(f.ui.fake.messages[0].defaultButton, DefaultButton::kSecond);
  f.Click(names::kClearListButton, 2);
  EXPECT_TRUE(f.ListRows().empty());
  EXPECT_TRUE(f.session.state.ListedNames.Rows().empty());
  // The name x.txt was taken before the clearing; accepting it again from another folder shows
  // that the names were released along with the rows.
  DropFiles(f.Get(names::kOtherFilesList), {"C:\\b\\X.TXT"});
  EXPECT_EQ(f.ListRows(), std::vector<std::string>{"C:\\b\\X.TXT"});
}

TEST(Win32MainWindow, DelRemovesTheSelectedRowAndFreesItsName) {
  Fixture f;
  f.Show();
  f.SelectTab(2);
  DropFiles(f.Get(names::kOtherFilesList), {"C:\\a\\readme.txt", "C:\\a\\x.txt", "C:\\a\\y.txt"});
  f.SelectRow(0);
  f.Click(names::kDeleteRowButton, 2);
  EXPECT_EQ(f.ListRows(), (std::vector<std::string>{"C:\\a\\x.txt", "C:\\a\\y.txt"}));
  // Unlike clearing, removing a single row has OK as its default.
  EXPECT_EQ(f.ui.fake.messages.back().defaultButton, DefaultButton::kFirst);
  DropFiles(f.Get(names::kOtherFilesList), {"C:\\b\\README.TXT"});
  EXPECT_EQ(f.ListRows().back(), "C:\\b\\README.TXT");
  // Still just the question about the removal: the drop of README.TXT raised no duplicate warning.
  EXPECT_EQ(f.ui.fake.messages.size(), 1u);

  // With nothing selected the button still raises one message. The cancelled removal after it adds
  // another, so the total is 1 + 1 + 1 = 3, and all three rows remain.
  f.SelectRow(-1);
  f.Click(names::kDeleteRowButton, 2);
  f.SelectRow(1);
  f.ui.fake.answers = {Answer::kCancel};
  f.Click(names::kDeleteRowButton, 2);
  EXPECT_EQ(f.ListRows().size(), 3u);
  EXPECT_EQ(f.ui.fake.messages.size(), 3u);
}

TEST(Win32MainWindow, TheListsMenuKeysAddFilesAndRemoveTheSelectedRow) {
  Fixture f;
  TempDir tmp;
  f.session.state.PackagePath = tmp / "game.pvx";
  f.Show();
  f.SelectTab(2);
  HWND list = f.Get(names::kOtherFilesList);
  // One queued answer that holds two paths, as a dialog with multiple selection returns them.
  f.ui.fake.fileListAnswers = {{"C:\\a\\x.txt", "C:\\a\\y.txt"}};
  f.PressKey(list, VK_INSERT);
  EXPECT_EQ(f.ListRows(), (std::vector<std::string>{"C:\\a\\x.txt", "C:\\a\\y.txt"}));
  ASSERT_EQ(f.ui.fake.fileRequests.size(), 1u);
  EXPECT_EQ(f.ui.fake.fileRequests[0].iomode, "OPEN");
  f.SelectRow(1);
  // The key asks the same kind of question as the button; nothing is queued, so it is answered
  // with OK and the row goes.
  f.PressKey(list, VK_DELETE);
  EXPECT_EQ(f.ListRows(), std::vector<std::string>{"C:\\a\\x.txt"});
  EXPECT_EQ(f.ui.fake.messages.back().text,
            "選択されたファイルをリストから削除します\r\nよろしいですか？");
}

// Some pixel of the list's right half below its header differs from the list's background: the
// hint is centred, a short row's text stays at the left.
bool ListShowsHint(HWND list) {
  ::InvalidateRect(list, nullptr, TRUE);
  ::UpdateWindow(list);
  RECT area{};
  ::GetClientRect(list, &area);
  // The header is a child window over the top of the list's client area, so its height is where
  // the scan has to begin.
  RECT header{};
  ::GetWindowRect(reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0)), &header);
  HDC dc = ::GetDC(list);
  // The bottom right corner serves as the background sample. GetPixel gives CLR_INVALID for
  // clipped pixels, so on a hidden list everything would look equal and no hint be found; the
  // window must be shown with tab 2 selected first.
  const COLORREF base = ::GetPixel(dc, area.right - 2, area.bottom - 2);
  bool hint = false;
  for (int y = header.bottom - header.top + 1; y < area.bottom - 2 && !hint; ++y) {
    // In a client area 400 pixels wide this scans x from 200 to 393, which leaves out the left
    // half, where short rows have their text, and a strip at the right edge.
    for (int x = area.right / 2; x < area.right - 6 && !hint; ++x) {
      hint = ::GetPixel(dc, x, y) != base;
    }
  }
  ::ReleaseDC(list, dc);
  return hint;
}

TEST(Win32MainWindow, AnEmptyListShowsAHint) {
  Fixture f;
  f.Show();
  f.SelectTab(2);
  HWND list = f.Get(names::kOtherFilesList);
  EXPECT_TRUE(ListShowsHint(list));
  DropFiles(list, {"C:\\a\\x.txt"});
  EXPECT_FALSE(ListShowsHint(list));
}

// The tooltip a path field's tool asks for: the whole path when the field cuts it, else none.
std::string TooltipOf(HWND window, HWND field) {
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = nullptr;
  // The field's handle stands in for the tool's ID, as it does for tools registered by window, and
  // so tells the window which field is meant. No tooltip control is involved.
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(field);
  info.hdr.code = TTN_GETDISPINFOW;
  ::SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  // The structure starts zeroed, so a pointer still null means that the window offered no text.
  return info.lpszText == nullptr ? std::string() : win32::Utf8(info.lpszText);
}

TEST(Win32MainWindow, APathTooLongForItsFieldShowsWholeAsATooltip) {
  Fixture f;
  f.Show();
  f.SelectTab(2);
  // 9 + 120 + 16 = 145 characters, far more than the field can show.
  const std::string longPath = "C:\\Games\\" + std::string(120, 'x') + "\\data\\stage1.dat";
  f.Type(names::kPexField, "C:\\a\\x.pex");
  EXPECT_EQ(TooltipOf(f.Handle(), f.Get(names::kPexField)), "");
  f.Type(names::kPexField, longPath);
  EXPECT_EQ(TooltipOf(f.Handle(), f.Get(names::kPexField)), longPath);
}

TEST(Win32MainWindow, EveryEditGoesIntoTheDescriptionAtOnce) {
  Fixture f;
  f.Show();
  // Fields on every tab are written without selecting their tab: a hidden field still takes text
  // and reports the change.
  for (const design::FieldBinding& field : design::OneLineFields()) {
    f.Type(field.name, "ab");
    EXPECT_EQ(f.session.info.*field.member, "ab") << field.name;
  }
  f.SelectTab(3);
  f.TypeAtCaret(names::kMessageField, "one\r\n\r\ntwo");
  EXPECT_EQ(f.session.info.Message, "one\r\n\r\ntwo");
}

TEST(Win32MainWindow, ShowPackageInfoShowsTheDescriptionWithoutChangingIt) {
  Fixture f;
  // Each field gets its own name as its value, so two fields bound to each other's members would
  // be noticed.
  for (const design::FieldBinding& field : design::OneLineFields())
    f.session.info.*field.member = field.name;
  f.session.info.Message = "first\r\nsecond\rthird";
  // Put straight into the session, past the control, so the row can appear only if ShowPackageInfo
  // fills the list.
  ASSERT_TRUE(RegisterListedFile(f.session.state, "C:\\a\\x.txt", f.ui));
  f.host.ShowPackageInfo();
  for (const design::FieldBinding& field : design::OneLineFields())
    EXPECT_EQ(TextOf(f.Get(field.name)), field.name);
  // The lone CR is shown as CR LF, as an edit control needs it, while the stored text keeps its
  // CR. Filling the fields must therefore not count as an edit.
  EXPECT_EQ(TextOf(f.Get(names::kMessageField)), "first\r\nsecond\r\nthird");
  EXPECT_EQ(f.session.info.Message, "first\r\nsecond\rthird");
  EXPECT_EQ(f.ListRows(), std::vector<std::string>{"C:\\a\\x.txt"});
}

TEST(Win32MainWindow, SaveWritesThePackageFileAndConfirms) {
  Fixture f;
  TempDir tmp;
  f.Show();
  f.session.state.PackagePath = tmp / "star.pvx";
  f.Type(names::kTitleField, "星の狩人");
  f.Type(names::kVersionField, "1.00");
  f.Click(names::kSaveButton, 4);
  const std::string written = ReadBytes(f.session.state.PackagePath);
  // The four characters typed above arrive as two bytes each, in Shift-JIS rather than UTF-8.
  EXPECT_NE(written.find("TITLE=\x90\xaf\x82\xcc\x8e\xeb\x90\x6c\r\n"), std::string::npos);
  EXPECT_NE(written.find("VERSION=1.00\r\n"), std::string::npos);
  ASSERT_EQ(f.ui.fake.messages.size(), 1u);
  EXPECT_EQ(f.ui.fake.messages[0].text, "保存しました");
  EXPECT_EQ(f.ui.fake.messages[0].icon, MessageIcon::kInformation);
}

TEST(Win32MainWindow, SaveCreatorInformationStoresTheThreeFields) {
  Fixture f;
  f.Show();
  f.Type(names::kCreatorNameField, "作者");
  f.Type(names::kCreatorUrlField, "https://example.org/");
  f.Click(names::kSaveCreatorButton, 5);
  const std::string settings = ReadBytes(f.session.state.SettingsPath);
  // NAME and URL must follow each other directly under the section line. The third field was left
  // empty and gets no line at all.
  EXPECT_NE(settings.find("[CREATOR]\r\nNAME=\x8d\xec\x8e\xd2\r\nURL=https://example.org/\r\n"),
            std::string::npos);
  EXPECT_EQ(settings.find("EMAIL"), std::string::npos);
  EXPECT_EQ(f.ui.fake.Texts(), std::vector<std::string>{"製作者情報を保存しました"});
}

TEST(Win32MainWindow, TheArchiveButtonIsUsableOnlyWithTheArchiver) {
  Fixture f;
  // Passes on machines with and without the archiver, since the expected state is asked for at run
  // time.
  EXPECT_EQ(::IsWindowEnabled(f.Get(names::kCreateArchiveButton)) != 0, ArchiverAvailable());
}

// GetWindowPlacement's own numbers go to the settings file, and the close box does what "終了"
// does.
TEST(Win32MainWindow, TheCloseBoxSavesThePlacementExactlyAsExit) {
  // Runs one window from start to close in a fixture of its own, so the two settings files
  // compared below both come from a fresh start.
  const auto settingsAfter = [](bool byCloseBox) {
    Fixture f;
    f.Show();
    ::SetWindowPos(f.Handle(), nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (byCloseBox) {
      ::SendMessageW(f.Handle(), WM_CLOSE, 0, 0);
    } else {
      f.Click(names::kExitButton, 4);
    }
    EXPECT_FALSE(f.host.IsLoaded());
    EXPECT_FALSE(::IsWindow(f.Handle()));
    // Whatever closing has left in this thread's queue is dealt with here, before the next fixture
    // creates its window on the same thread.
    PumpMessages();
    return ReadBytes(f.session.state.SettingsPath);
  };
  const std::string byExit = settingsAfter(false);
  EXPECT_EQ(settingsAfter(true), byExit);
  // GetWindowPlacement counts from the work area, so 150 and 120 match the SetWindowPos call only
  // where no taskbar sits at the left or top edge. SHOWCMD=1 is SW_SHOWNORMAL.
  for (const char* line : {"[WINDOW]\r\n", "NPL=150\r\n", "NPT=120\r\n", "SHOWCMD=1\r\n"}) {
    EXPECT_NE(byExit.find(line), std::string::npos) << line << byExit;
  }
}

TEST(Win32MainWindow, AStoredPlacementIsAppliedAndShowsTheWindow) {
  Fixture f;
  WriteBytes(f.session.state.SettingsPath,
             "[WINDOW]\r\nNPL=200\r\nNPT=100\r\nNPR=500\r\nNPB=300\r\n");
  RestoreWindowPlacementOf(f.Handle(), f.session.state.SettingsPath);
  // Show was never called, so it is the restoring that made the window visible.
  EXPECT_TRUE(::IsWindowVisible(f.Handle()));
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement needs the length filled in beforehand.
  placement.length = sizeof placement;
  ::GetWindowPlacement(f.Handle(), &placement);
  EXPECT_EQ(placement.rcNormalPosition.left, 200);
  EXPECT_EQ(placement.rcNormalPosition.top, 100);
  // The settings written above have no SHOWCMD line; the window still comes up in its normal
  // state.
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
}

TEST(Win32MainWindow, ClosingWithUnsavedEditsAsksAndCancelKeepsTheWindow) {
  Fixture f;
  TempDir tmp;
  f.session.state.PackagePath = tmp / "game.pvx";
  f.Show();
  f.Type(names::kTitleField, "changed");
  // One answer for each of the two close attempts: the first leaves the window open, the second
  // lets it go.
  f.ui.fake.answers = {Answer::kCancel, Answer::kDiscard};
  ::SendMessageW(f.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(f.host.IsLoaded());
  ASSERT_EQ(f.ui.fake.messages.size(), 1u);
  EXPECT_EQ(f.ui.fake.messages[0].buttons, MessageButtons::kSaveDiscardCancel);
  ::SendMessageW(f.Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(f.host.IsLoaded());
  // Discarding must not write the package file on the way out.
  EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(f.session.state.PackagePath)));
}

TEST(Win32MainWindow, EnterPressesTheFocusedButton) {
  Fixture f;
  TempDir tmp;
  f.session.state.PackagePath = tmp / "game.pvx";
  f.Show();
  f.SelectTab(4);
  ::SetFocus(f.Get(names::kSaveButton));
  // The key-down alone has to press the button, with the same result as a click on it.
  f.PressKey(f.Get(names::kSaveButton), VK_RETURN);
  EXPECT_EQ(f.ui.fake.Texts(), std::vector<std::string>{"保存しました"});
}

TEST(Win32MainWindow, CtrlTabAndCtrlPageKeysCycleTheFiveTabs) {
  Fixture f;
  f.Show();
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  // A key-down message does not say which modifiers are held; that is read from the thread's key
  // state, where 0x80 means down.
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  HWND field = f.Get(names::kTitleField);
  std::vector<int> tabs;
  // From tab 1, Tab twice gives 2 and 3, Page Down three times 4, 5 and round to 1, and Page Up
  // goes back round to 5. With Shift added, Tab steps back to 4.
  for (UINT key : {VK_TAB, VK_TAB, VK_NEXT, VK_NEXT, VK_NEXT, VK_PRIOR}) {
    f.PressKey(field, key);
    tabs.push_back(f.window->CurrentTab());
  }
  keys[VK_SHIFT] = 0x80;
  ::SetKeyboardState(keys);
  f.PressKey(field, VK_TAB);
  tabs.push_back(f.window->CurrentTab());
  // The key state belongs to the thread, so Ctrl and Shift left down would change how later tests'
  // keys are read.
  keys[VK_CONTROL] = 0;
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
  EXPECT_EQ(tabs, (std::vector<int>{2, 3, 4, 5, 1, 5, 4}));
}

struct MissingCase {
  // The fields to fill before the click; null marks an unused place.
  const char* filled[3];
  RequiredField shown;
  const char* focused;
  int tab;
};

TEST(Win32MainWindow, TheRequiredFieldsRefusalShowsTheFirstEmptyField) {
  // Each row fills exactly the fields that come before the one expected to be refused, which pins
  // the order of checking: title, version, pex, creator name.
  const MissingCase cases[] = {
      {{nullptr, nullptr, nullptr}, RequiredField::kTitle, names::kTitleField, 1},
      {{names::kTitleField, nullptr, nullptr}, RequiredField::kVersion, names::kVersionField, 1},
      {{names::kTitleField, names::kVersionField, nullptr},
       RequiredField::kPex,
       names::kPexField,
       2},
      {{names::kTitleField, names::kVersionField, names::kPexField},
       RequiredField::kCreatorName,
       names::kCreatorNameField,
       5},
  };
  for (const MissingCase& c : cases) {
    Fixture f;
    TempDir tmp;
    f.session.state.PackagePath = tmp / "game.pvx";
    // Comes after the package path is set, because the other paths are derived from it.
    DerivePackagePaths(f.session.state);
    f.Show();
    for (const char* name : c.filled) {
      if (name != nullptr) f.Type(name, "x");
    }
    // The click happens on tab 4, so each case also needs the window to switch to the tab of the
    // missing field before focusing it.
    f.Click(names::kCreateInfoButton, 4);
    EXPECT_EQ(f.window->CurrentTab(), c.tab) << c.focused;
    EXPECT_EQ(::GetFocus(), f.Get(c.focused)) << c.focused;
    ASSERT_EQ(f.ui.fake.messages.size(), 1u);
    EXPECT_EQ(f.ui.fake.messages[0].icon, MessageIcon::kExclamation);
    // The button must be usable again after a refusal, so the author can fill the field and retry.
    EXPECT_TRUE(::IsWindowEnabled(f.Get(names::kCreateInfoButton)));
  }
}

}  // namespace
}  // namespace parvelox::testing

// The Win32 start dialog driven through its real controls. Its modal loop runs the messages that
// a test posts before it shows the dialog, as an author's clicks arrive.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "ui/control_names.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"
#include "ui/win32/start_dialog.h"
#include "ui/win32/wide.h"
#include "ui/window_design.h"
#include "win32/win32_test_support.h"

namespace parvelox::testing {
namespace {

// The main window and the dialog share one session, and the dialog's host also gets the main
// window's host, since cancelling the dialog closes that window too. Both hosts are declared after
// the session they refer to and are destroyed before it.
struct Fixture {
  ScriptedWin32Ui ui;
  Session session;
  win32::MainWindowHost mainWindow{session};
  win32::StartDialogHost host{session, mainWindow};

  Fixture() {
    win32::PrepareApplication();
    mainWindow.Load();
    host.Load();
  }

  // Asks the host each time instead of keeping a pointer, so it may be used only while the dialog
  // is loaded.
  HWND Handle() const { return host.Dialog()->Handle(); }
  HWND Get(const char* name) const {
    return win32::ControlOf(Handle(), design::StartDialogDesign(), name);
  }
  void PostType(const char* name, const std::string& text) {
    // Posted as text arrives: the dialog's loop sets it.
    ::SendMessageW(Get(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(win32::Wide(text).c_str()));
  }
  // Only queued: nothing happens until ShowModal runs its loop, which then takes the clicks in the
  // order they were posted. Text set through PostType is already in the field by then.
  void PostClick(const char* name) { ::PostMessageW(Get(name), BM_CLICK, 0, 0); }
};

TEST(Win32StartDialog, HasNoCloseBoxAndItsControlsWhereTheDesignPutsThem) {
  Fixture f;
  wchar_t className[16] = {};
  ::GetClassNameW(f.Handle(), className, 16);
  EXPECT_STREQ(className, L"Form2");
  EXPECT_EQ(TextOf(f.Handle()), "Parvelox");
  const auto style = ::GetWindowLongPtrW(f.Handle(), GWL_STYLE);
  // Without WS_SYSMENU there is no close box, so the dialog is left through its buttons.
  EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME), 0);
  const UINT dpi = ::GetDpiForWindow(f.Handle());
  RECT client{};
  ::GetClientRect(f.Handle(), &client);
  // The width must match exactly here; the main window's may be larger than designed.
  EXPECT_EQ(client.right, win32::PixelsOf(design::kStartClientWidth, dpi));
  EXPECT_EQ(client.bottom, win32::PixelsOf(design::kStartClientHeight, dpi));
  for (const design::DesignedControl& c : design::StartDialogDesign()) {
    HWND control = f.Get(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    if (*c.caption != '\0') {
      EXPECT_EQ(TextOf(control), c.caption) << c.name;
    }
  }
  // The dialog opens on the new-package side, so the controls of the existing-file side start
  // disabled.
  EXPECT_EQ(::SendMessageW(f.Get(names::kNewPackageOption), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(::IsWindowEnabled(f.Get(names::kExistingFileField)));
  EXPECT_FALSE(::IsWindowEnabled(f.Get(names::kPickFileButton)));
}

TEST(Win32StartDialog, OkWithAFolderAndANameSetsThePackagePath) {
  Fixture f;
  TempDir tmp;
  // The trailing backslash must not be doubled when the name is joined on, and the name given
  // without an extension gets .pvx.
  f.PostType(names::kFolderField, tmp.path().string() + "\\");
  f.PostType(names::kInfoNameField, "game");
  f.PostClick(names::kOkButton);
  EXPECT_EQ(f.host.ShowModal(), DialogOutcome::kOk);
  EXPECT_EQ(f.session.state.PackagePath, tmp / "game.pvx");
  EXPECT_FALSE(f.host.IsLoaded());
}

TEST(Win32StartDialog, AMissingNameIsRefusedAndTheDialogKeepsItsEntries) {
  Fixture f;
  TempDir tmp;
  f.PostType(names::kFolderField, tmp.path().string());
  f.PostClick(names::kOkButton);
  // The refused OK leaves the dialog running, so a second click is needed for ShowModal to return
  // at all.
  f.PostClick(names::kCancelButton);
  EXPECT_EQ(f.host.ShowModal(), DialogOutcome::kCancel);
  EXPECT_EQ(f.ui.fake.Texts(),
            std::vector<std::string>{"必要な項目が入力されていません\r\nOrvanta情報ファイル名"});
  EXPECT_TRUE(f.session.state.PackagePath.empty());
  // Cancelling the start dialog unloads the main window as well.
  EXPECT_FALSE(f.mainWindow.IsLoaded());
}

TEST(Win32StartDialog, TheExistingFileSideSwitchesWithoutLosingTheOthersEntries) {
  Fixture f;
  TempDir tmp;
  WriteBytes(tmp / "demo.pvx", "[INSTALL]\r\n");
  f.PostType(names::kFolderField, "C:\\typed");
  // Has to come before the click on the pick button, which is disabled until this option is
  // chosen.
  f.PostClick(names::kExistingOption);
  f.ui.fake.fileAnswers = {tmp / "demo.pvx"};
  f.PostClick(names::kPickFileButton);
  f.PostClick(names::kOkButton);
  EXPECT_EQ(f.host.ShowModal(), DialogOutcome::kOk);
  // An existing file is handed on as LaunchPath, where a new package sets PackagePath.
  EXPECT_EQ(f.session.state.LaunchPath, tmp / "demo.pvx");
  ASSERT_EQ(f.ui.fake.fileRequests.size(), 1u);
  EXPECT_EQ(f.ui.fake.fileRequests[0].filter, "*.pvx;*.php|*.pvx;*.php");
}

TEST(Win32StartDialog, TheFolderButtonAsksTheBrowserStartingAtTheTypedFolder) {
  Fixture f;
  f.PostType(names::kFolderField, "C:\\dev");
  f.ui.fake.folderAnswers = {"C:\\chosen"};
  f.PostClick(names::kBrowseFolderButton);
  f.PostClick(names::kCancelButton);
  f.host.Dialog();
  EXPECT_EQ(f.host.ShowModal(), DialogOutcome::kCancel);
  ASSERT_EQ(f.ui.fake.folderRequests.size(), 1u);
  // The text typed into the folder field is where the browser starts.
  EXPECT_EQ(f.ui.fake.folderRequests[0].initialDir, "C:\\dev");
  EXPECT_EQ(f.ui.fake.folderRequests[0].title, "パッケージ情報格納ディレクトリを指定して下さい");
}

}  // namespace
}  // namespace parvelox::testing

// The Windows window's part of the comparison with the Linux window: the same author's session
// (tests/support/window_identity) through the Win32 controls, its files left in
// PARVELOX_WINDOW_IDENTITY_DIR for scripts/check-window-identity.
#include <gtest/gtest.h>

#include "ui/win32/windows_api.h"
// After windows.h.
#include <commctrl.h>

#include <cstdlib>
#include <filesystem>

#include "app/package_paths.h"
#include "platform/native_path.h"
#include "profile/package_file.h"
#include "support/temp_dir.h"
#include "support/window_identity.h"
#include "ui/control_names.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide.h"
#include "ui/window_design.h"
#include "win32/win32_test_support.h"

namespace parvelox::testing {
namespace {

TEST(Win32WindowIdentity, TheSessionWritesItsFiles) {
  const char* out = std::getenv("PARVELOX_WINDOW_IDENTITY_DIR");
  // A failed ASSERT leaves the test here, before the null pointer reaches the string and before
  // anything is deleted.
  ASSERT_NE(out, nullptr) << "PARVELOX_WINDOW_IDENTITY_DIR is not set";
  const std::string folder = out;
  // An earlier run's files must go first, or the existence checks at the end could pass on stale
  // output.
  std::filesystem::remove_all(platform::PathFromUtf8(folder));
  WriteIdentityPackage(folder);

  win32::PrepareApplication();
  TempDir config;
  ScriptedWin32Ui ui;
  Session session;
  session.state.SettingsPath = config / "parvelox.ini";
  session.state.PackagePath = IdentityPackageFile(folder);
  LoadPackageFile(session, session.state.PackagePath, ui);
  DerivePackagePaths(session.state);
  win32::MainWindowHost host(session);
  host.Load();
  host.ShowPackageInfo();
  HWND window = host.Window()->Handle();
  ::ShowWindow(window, SW_SHOWNORMAL);
  ui.fake.fileAnswers = {IdentityArchive(folder)};

  // Finds a control by its design name under the main window, afresh at each use.
  const auto control = [window](const char* name) {
    return win32::ControlOf(window, design::MainWindowDesign(), name);
  };
  // Tabs count from 1 in the actions and from 0 in the control, so tab 1 is sent as 0.
  // TCM_SETCURFOCUS makes the control notify its parent of the change, which TCM_SETCURSEL would
  // not do.
  const auto selectTab = [&](int tab) {
    ::SendMessageW(control(names::kTabStrip), TCM_SETCURFOCUS, static_cast<WPARAM>(tab - 1), 0);
  };
  for (const WindowAction& action : IdentityActions()) {
    switch (action.kind) {
      case WindowAction::Kind::kType:
        ::SendMessageW(control(action.control), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(win32::Wide(action.text).c_str()));
        break;
      case WindowAction::Kind::kTypeDescription: {
        std::string typed;
        // Edit controls break lines at CR LF, so "a\nb" is typed as "a\r\nb". The text then
        // replaces the whole selection, as typing would; a multiline edit sends no EN_CHANGE for
        // WM_SETTEXT.
        for (char c : action.text) typed += c == '\n' ? std::string("\r\n") : std::string(1, c);
        ::SendMessageW(control(action.control), EM_SETSEL, 0, -1);
        ::SendMessageW(control(action.control), EM_REPLACESEL, TRUE,
                       reinterpret_cast<LPARAM>(win32::Wide(typed).c_str()));
        break;
      }
      case WindowAction::Kind::kSelectRow: {
        selectTab(action.tab);
        LVITEMW item{};
        // The mask names the bits to change and the state gives their new values, so both must be
        // set for the row to become selected and focused.
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(control(action.control), LVM_SETITEMSTATE, static_cast<WPARAM>(action.row),
                       reinterpret_cast<LPARAM>(&item));
        break;
      }
      case WindowAction::Kind::kClick:
        // The button's page is brought up first. BM_CLICK is sent, not posted, so the click is
        // handled before the next action starts.
        selectTab(action.tab);
        ::SendMessageW(control(action.control), BM_CLICK, 0, 0);
        break;
    }
  }
  for (const std::string& file : IdentityOutputs()) {
    EXPECT_TRUE(std::filesystem::exists(platform::PathFromUtf8(folder + "\\" + file))) << file;
  }
  // An unexpected box would make a fifth message and fail here, even when every output file
  // exists.
  EXPECT_EQ(ui.fake.messages.size(), 4u)
      << ui.fake.Texts().back();  // the question, three completions
}

}  // namespace
}  // namespace parvelox::testing

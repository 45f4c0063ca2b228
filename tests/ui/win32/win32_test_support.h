#pragma once

#include <string>
#include <vector>

#include "support/fake_ui.h"
#include "ui/win32/win32_ui_services.h"
#include "ui/win32/windows_api.h"

namespace parvelox::testing {

// Message boxes and pickers answered from FakeUi's scripts, window placement done by the system,
// so that a window placed by the start-up really shows. Installed while it lives.
class ScriptedWin32Ui final : public UiServices {
 public:
  ScriptedWin32Ui();
  ~ScriptedWin32Ui() override;
  ScriptedWin32Ui(const ScriptedWin32Ui&) = delete;
  ScriptedWin32Ui& operator=(const ScriptedWin32Ui&) = delete;

  Answer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                    DefaultButton defaultButton) override;
  std::string FileGet(const std::string& filter, const std::string& iomode,
                      const std::string& fileName) override;
  std::vector<std::string> FileGetMany(const std::string& filter,
                                       const std::string& fileName) override;
  std::string BrowseFolder(WindowHandle owner, const std::string& title,
                           const std::string& initialDir) override;
  WindowPlacement GetWindowPlacement(WindowHandle window) override;
  void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) override;

  FakeUi fake;

 private:
  win32::Win32UiServices system_;
  UiServices* previous_;
};

// The shell's drop of `paths` (UTF-8) on `target`: an HDROP in global memory, a DROPFILES header
// and the wide paths, sent as WM_DROPFILES. The receiver frees it.
void DropFiles(HWND target, const std::vector<std::string>& paths);

// The text of a window or control, as UTF-8.
std::string TextOf(HWND window);

// Runs the pending messages of this thread.
void PumpMessages();

}  // namespace parvelox::testing

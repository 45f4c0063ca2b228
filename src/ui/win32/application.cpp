/*
 * Runs the tool from process setup to exit code. CommandTailOf cuts the program's name off the
 * command line; RunApplication prepares the process, installs the Win32 services, passes the tail
 * to Main and pumps messages while the tool runs. Services must be in place before the session and
 * windows are built, and stay until those are gone.
 */
#include "ui/win32/application.h"

#include "ui/win32/windows_api.h"
// After windows.h.
#include <commctrl.h>
#include <objbase.h>

#include "app/session.h"
#include "ui/startup.h"
#include "ui/win32/main_window.h"
#include "ui/win32/start_dialog.h"
#include "ui/win32/wide.h"
#include "ui/win32/win32_ui_services.h"

namespace parvelox::win32 {

void PrepareApplication() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES;
  ::InitCommonControlsEx(&controls);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

// The program's own name ends at the first blank outside quotes; one run of blanks after it
// separates it from the tail.
std::string CommandTailOf(const wchar_t* commandLine) {
  if (commandLine == nullptr) return {};
  const wchar_t* at = commandLine;
  bool quoted = false;
  // For "C:\my tools\p.exe" /x the blank inside the quotes is passed over, the one after the
  // closing quote stops the loop, and the tail is /x.
  for (; *at != L'\0'; ++at) {
    if (*at == L'"') quoted = !quoted;
    if (!quoted && (*at == L' ' || *at == L'\t')) break;
  }
  while (*at == L' ' || *at == L'\t') ++at;
  return Utf8(at);
}

int RunApplication(const std::string& commandTail) {
  PrepareApplication();
  Win32UiServices services;
  UiServices* previous = InstallUiServices(&services);
  int exitCode = 0;
  {
    // The inner scope destroys dialog, window and session before the services are withdrawn and
    // COM is closed.
    Session session;
    MainWindowHost mainWindow(session);
    StartDialogHost dialog(session, mainWindow);
    if (Main(commandTail, session, dialog, mainWindow) == StartupResult::kRunning) {
      MSG message{};
      while (::GetMessageW(&message, nullptr, 0, 0) > 0) DispatchToolMessage(message);
      exitCode = static_cast<int>(message.wParam);
    }
  }
  InstallUiServices(previous);
  ::CoUninitialize();
  return exitCode;
}

}  // namespace parvelox::win32

#pragma once

#include <string>
#include <vector>

#include "ui/ui_services.h"

// The Win32 message boxes, the common file dialog, the shell's folder browser and the window
// placement of the system. A WindowHandle is an HWND here.
namespace parvelox::win32 {

class Win32UiServices : public UiServices {
 public:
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
};

// The common dialog's filter for the tool's "description|patterns": NUL-separated, twice
// NUL-terminated.
std::wstring CommonDialogFilterOf(const std::string& filter);

// A message box's text with every line break as CR LF, as the system's box wants it.
std::string MessageTextForWindows(const std::string& text);

}  // namespace parvelox::win32

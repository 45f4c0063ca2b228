#include "win32/win32_test_support.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "ui/win32/wide.h"

namespace parvelox::testing {

ScriptedWin32Ui::ScriptedWin32Ui() : previous_(InstallUiServices(this)) {}

ScriptedWin32Ui::~ScriptedWin32Ui() { InstallUiServices(previous_); }

Answer ScriptedWin32Ui::MessageBox(const std::string& text, MessageIcon icon,
                                   MessageButtons buttons, DefaultButton defaultButton) {
  return fake.MessageBox(text, icon, buttons, defaultButton);
}

std::string ScriptedWin32Ui::FileGet(const std::string& filter, const std::string& iomode,
                                     const std::string& fileName) {
  return fake.FileGet(filter, iomode, fileName);
}

std::vector<std::string> ScriptedWin32Ui::FileGetMany(const std::string& filter,
                                                      const std::string& fileName) {
  return fake.FileGetMany(filter, fileName);
}

std::string ScriptedWin32Ui::BrowseFolder(WindowHandle owner, const std::string& title,
                                          const std::string& initialDir) {
  return fake.BrowseFolder(owner, title, initialDir);
}

WindowPlacement ScriptedWin32Ui::GetWindowPlacement(WindowHandle window) {
  return system_.GetWindowPlacement(window);
}

void ScriptedWin32Ui::SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) {
  system_.SetWindowPlacement(window, placement);
}

void DropFiles(HWND target, const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) {
    list += win32::Wide(path);
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  ::SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::string TextOf(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return win32::Utf8(text);
}

void PumpMessages() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace parvelox::testing

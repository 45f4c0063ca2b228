/*
 * Drives real windows from a test: synchronous sends for input, a text reader for checks, and a
 * loop that drains whatever was posted to the queue meanwhile.
 */
#include "win32/win32_test_support.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "ui/win32/wide.h"

namespace parvelox::testing {

void DropFiles(HWND target, const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) {
    list += win32::Wide(path);
    list.push_back(L'\0');
  }
  // A second NUL ends the list: paths a and b are stored as a, NUL, b, NUL, NUL.
  list.push_back(L'\0');
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
  // Offset of the list from the start of the block; it must agree with the memcpy target below.
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  ::SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::string TextOf(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One unit more than the length, for the terminator GetWindowTextW writes; the resize drops it
  // again.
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

#include "ui/win32/win32_ui_services.h"

#include "ui/win32/windows_api.h"
// The shell's headers after windows.h.
#include <commdlg.h>
#include <shlobj.h>

#include "build_info.h"
#include "ui/file_filter.h"
#include "ui/win32/wide.h"
#include "util/path_text.h"

namespace parvelox::win32 {
namespace {

// Room for the chosen paths of the open form for several files.
constexpr DWORD kManyFilesBuffer = 65536;
constexpr DWORD kOneFileBuffer = 32768;

UINT IconFlagOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kQuestion:
      return MB_ICONQUESTION;
    case MessageIcon::kExclamation:
      return MB_ICONEXCLAMATION;
    case MessageIcon::kInformation:
      return MB_ICONINFORMATION;
  }
  return 0;
}

// The box belongs to the window in front of this thread, so that it is modal to it.
HWND BoxOwner() {
  HWND active = ::GetActiveWindow();
  if (active != nullptr && ::IsWindowVisible(active)) return active;
  return nullptr;
}

// The boxes with "はい"/"いいえ" buttons are the system's Yes/No (Cancel) boxes with the tool's own
// captions, set when the box is about to appear, whatever language the system speaks.
struct ButtonCaptions {
  const wchar_t* yes;
  const wchar_t* no;
  const wchar_t* cancel;
};
HHOOK captionHook = nullptr;
ButtonCaptions hookedCaptions{};

LRESULT CALLBACK SetOwnCaptions(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    ::SetDlgItemTextW(box, IDYES, hookedCaptions.yes);
    ::SetDlgItemTextW(box, IDNO, hookedCaptions.no);
    if (hookedCaptions.cancel != nullptr) ::SetDlgItemTextW(box, IDCANCEL, hookedCaptions.cancel);
    ::UnhookWindowsHookEx(captionHook);
    captionHook = nullptr;
    return 0;
  }
  return ::CallNextHookEx(captionHook, code, wParam, lParam);
}

int ShowBoxWithCaptions(const std::wstring& text, UINT flags, const ButtonCaptions& captions) {
  hookedCaptions = captions;
  captionHook = ::SetWindowsHookExW(WH_CBT, SetOwnCaptions, nullptr, ::GetCurrentThreadId());
  const int chosen =
      ::MessageBoxW(BoxOwner(), text.c_str(), Wide(kProductName).c_str(), flags | MB_TASKMODAL);
  if (captionHook != nullptr) {
    ::UnhookWindowsHookEx(captionHook);
    captionHook = nullptr;
  }
  return chosen;
}

Answer AskSaveDiscardCancelBox(const std::wstring& text, UINT iconFlag) {
  const int chosen = ShowBoxWithCaptions(text, MB_YESNOCANCEL | iconFlag | MB_DEFBUTTON1,
                                         {L"保存", L"保存しない", L"キャンセル"});
  if (chosen == IDYES) return Answer::kSave;
  if (chosen == IDNO) return Answer::kDiscard;
  return Answer::kCancel;
}

Answer AskYesNoBox(const std::wstring& text, UINT iconFlag, DefaultButton defaultButton) {
  const UINT defaultFlag = defaultButton == DefaultButton::kSecond ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
  const int chosen =
      ShowBoxWithCaptions(text, MB_YESNO | iconFlag | defaultFlag, {L"はい", L"いいえ", nullptr});
  return chosen == IDYES ? Answer::kYes : Answer::kNo;
}

std::string FolderPartOf(const std::string& path) { return DirOf(path); }

// The chooser starts in the preset's folder with its file name filled in.
void PresetFile(OPENFILENAMEW& dialog, std::wstring& buffer, const std::wstring& folder,
                const std::string& fileName) {
  const std::wstring name = Wide(FileNameOf(fileName));
  std::copy(name.begin(), name.end(), buffer.begin());
  if (!folder.empty()) dialog.lpstrInitialDir = folder.c_str();
}

std::vector<std::string> PathsFromMultiSelect(const std::wstring& buffer) {
  std::vector<std::wstring> parts;
  for (std::size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
    const std::size_t end = buffer.find(L'\0', at);
    parts.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> paths;
  if (parts.size() == 1) {
    paths.push_back(Utf8(parts.front()));
    return paths;
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    paths.push_back(AddBackslash(Utf8(parts.front())) + Utf8(parts[i]));
  }
  return paths;
}

int CALLBACK PreselectFolder(HWND browser, UINT message, LPARAM, LPARAM initialDir) {
  if (message == BFFM_INITIALIZED && initialDir != 0) {
    ::SendMessageW(browser, BFFM_SETSELECTIONW, ~WPARAM{0}, initialDir);
  }
  return 0;
}

}  // namespace

std::string MessageTextForWindows(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      result += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += c;
    }
  }
  return result;
}

std::wstring CommonDialogFilterOf(const std::string& filter) {
  const FilterPair pair = FirstFilterPair(filter);
  std::wstring result = Wide(pair.description);
  result.push_back(L'\0');
  result += Wide(pair.patterns);
  result.push_back(L'\0');
  result.push_back(L'\0');
  return result;
}

Answer Win32UiServices::MessageBox(const std::string& text, MessageIcon icon,
                                   MessageButtons buttons, DefaultButton defaultButton) {
  const std::wstring wideText = Wide(MessageTextForWindows(text));
  if (buttons == MessageButtons::kSaveDiscardCancel) {
    return AskSaveDiscardCancelBox(wideText, IconFlagOf(icon));
  }
  if (buttons == MessageButtons::kYesNo)
    return AskYesNoBox(wideText, IconFlagOf(icon), defaultButton);
  UINT flags = IconFlagOf(icon) | MB_TASKMODAL;
  if (buttons == MessageButtons::kOkCancel) {
    flags |= MB_OKCANCEL;
    if (defaultButton == DefaultButton::kSecond) flags |= MB_DEFBUTTON2;
  } else {
    flags |= MB_OK;
  }
  const int chosen = ::MessageBoxW(BoxOwner(), wideText.c_str(), Wide(kProductName).c_str(), flags);
  return buttons == MessageButtons::kOkCancel && chosen != IDOK ? Answer::kCancel : Answer::kOk;
}

namespace {

// The common dialog's request: the filter, the preset file in its folder, and the buffer the
// chosen path or paths come back in; the texts it points to live as long as it does.
class FileRequest {
 public:
  FileRequest(const std::string& filter, const std::string& fileName, DWORD bufferSize, DWORD flags)
      : filter_(CommonDialogFilterOf(filter)),
        folder_(Wide(FolderPartOf(fileName))),
        extension_(Wide(DefaultExtensionOf(filter))),
        buffer_(bufferSize, L'\0') {
    dialog_.lStructSize = sizeof dialog_;
    dialog_.hwndOwner = BoxOwner();
    dialog_.lpstrFilter = filter_.c_str();
    dialog_.nFilterIndex = 1;
    dialog_.lpstrFile = buffer_.data();
    dialog_.nMaxFile = bufferSize;
    dialog_.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | flags;
    PresetFile(dialog_, buffer_, folder_, fileName);
  }
  // The save form adds the filter's extension to a name typed without one.
  void AddDefaultExtension() {
    if (!extension_.empty()) dialog_.lpstrDefExt = extension_.c_str();
  }
  OPENFILENAMEW* Dialog() { return &dialog_; }
  const std::wstring& Buffer() const { return buffer_; }

 private:
  std::wstring filter_;
  std::wstring folder_;
  std::wstring extension_;
  std::wstring buffer_;
  OPENFILENAMEW dialog_{};
};

}  // namespace

// The chooser makes no checks and asks no questions: the open form takes a typed name of a file
// that does not exist, the save form never asks before a file is replaced.
std::string Win32UiServices::FileGet(const std::string& filter, const std::string& iomode,
                                     const std::string& fileName) {
  FileRequest request(filter, fileName, kOneFileBuffer, 0);
  const bool open = EqualsIgnoringAsciiCase(iomode, "OPEN");
  if (!open) request.AddDefaultExtension();
  const BOOL chosen =
      open ? ::GetOpenFileNameW(request.Dialog()) : ::GetSaveFileNameW(request.Dialog());
  if (!chosen) return {};
  return Utf8(request.Buffer().c_str());
}

std::vector<std::string> Win32UiServices::FileGetMany(const std::string& filter,
                                                      const std::string& fileName) {
  FileRequest request(filter, fileName, kManyFilesBuffer, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  if (!::GetOpenFileNameW(request.Dialog())) return {};
  return PathsFromMultiSelect(request.Buffer());
}

std::string Win32UiServices::BrowseFolder(WindowHandle owner, const std::string& title,
                                          const std::string& initialDir) {
  const std::wstring wideTitle = Wide(title);
  const std::wstring initial = Wide(initialDir);
  BROWSEINFOW info{};
  info.hwndOwner = static_cast<HWND>(owner);
  info.pidlRoot = nullptr;
  info.pszDisplayName = nullptr;
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = 0;
  info.lpfn = PreselectFolder;
  info.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
  PIDLIST_ABSOLUTE list = ::SHBrowseForFolderW(&info);
  if (list == nullptr) return {};
  std::wstring buffer(kOneFileBuffer, L'\0');
  std::string result;
  if (::SHGetPathFromIDListEx(list, buffer.data(), kOneFileBuffer, GPFIDL_DEFAULT)) {
    result = Utf8(buffer.c_str());
  }
  ::CoTaskMemFree(list);
  return result;
}

WindowPlacement Win32UiServices::GetWindowPlacement(WindowHandle window) {
  WINDOWPLACEMENT record{};
  record.length = sizeof record;
  WindowPlacement placement;
  if (window == nullptr || !::GetWindowPlacement(static_cast<HWND>(window), &record)) {
    return placement;
  }
  placement.flags = static_cast<std::int32_t>(record.flags);
  placement.maxX = record.ptMaxPosition.x;
  placement.maxY = record.ptMaxPosition.y;
  placement.minX = record.ptMinPosition.x;
  placement.minY = record.ptMinPosition.y;
  placement.normalBottom = record.rcNormalPosition.bottom;
  placement.normalLeft = record.rcNormalPosition.left;
  placement.normalRight = record.rcNormalPosition.right;
  placement.normalTop = record.rcNormalPosition.top;
  placement.showCmd = static_cast<std::int32_t>(record.showCmd);
  return placement;
}

// A stored state that would keep the window hidden would leave a run nobody can end.
void Win32UiServices::SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) {
  if (window == nullptr) return;
  WINDOWPLACEMENT record{};
  record.length = sizeof record;
  record.flags = static_cast<UINT>(placement.flags);
  record.ptMaxPosition = {placement.maxX, placement.maxY};
  record.ptMinPosition = {placement.minX, placement.minY};
  record.rcNormalPosition = {placement.normalLeft, placement.normalTop, placement.normalRight,
                             placement.normalBottom};
  const bool shows = placement.showCmd == kShowMinimized || placement.showCmd == kShowMaximized;
  record.showCmd = shows ? static_cast<UINT>(placement.showCmd) : SW_SHOWNORMAL;
  ::SetWindowPlacement(static_cast<HWND>(window), &record);
}

}  // namespace parvelox::win32

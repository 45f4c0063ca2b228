#include "ui/win32/start_dialog.h"

#include <commctrl.h>

#include <initializer_list>

#include "build_info.h"
#include "ui/control_names.h"
#include "ui/start_dialog_logic.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide.h"
#include "ui/window_design.h"

namespace parvelox::win32 {
namespace {

// A caption and a frame, but no close box, no minimize or maximize button.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;

const char* const kNewPackageSide[] = {names::kFolderField,        names::kInfoNameField,
                                       names::kBrowseFolderButton, names::kFolderLabel,
                                       names::kInfoNameLabel,      names::kInfoExtensionLabel};
const char* const kExistingSide[] = {names::kExistingFileField, names::kPickFileButton};

StartDialog* running = nullptr;

void RegisterDialogClass(HINSTANCE instance) {
  static const bool registered =
      RegisterToolWindowClass(instance, kStartDialogClass, StartDialog::Procedure);
  (void)registered;
}

}  // namespace

void DispatchToolMessage(MSG& message) {
  HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
  if (running != nullptr && running->TakeKey(message)) return;
  if (auto* main = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(root, GWLP_USERDATA));
      main != nullptr && root != nullptr && [&] {
        wchar_t className[8] = {};
        ::GetClassNameW(root, className, 8);
        return ::lstrcmpW(className, kMainWindowClass) == 0;
      }()) {
    if (main->TakeKey(message)) return;
  }
  if (root != nullptr && ::IsDialogMessageW(root, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

StartDialog::StartDialog(Session& session, MainWindowView& mainWindow)
    : session_(session), mainWindow_(mainWindow) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterDialogClass(instance);
  window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kStartDialogClass,
                              Wide(kProductName).c_str(), kDialogStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
  builder_ = std::make_unique<WindowBuilder>(window_, design::StartDialogDesign());
  builder_->CreateControls(instance);
  builder_->Apply(::GetDpiForWindow(window_), design::kStartClientWidth,
                  design::kStartClientHeight);
  for (const design::DesignedControl& control : design::StartDialogDesign()) {
    ::ShowWindow(Control(control.name), SW_SHOWNA);
  }
  ::SendMessageW(Control(names::kNewPackageOption), BM_SETCHECK, BST_CHECKED, 0);
  ChooseNewPackage(true);
}

StartDialog::~StartDialog() {
  if (running == this) running = nullptr;
  if (::IsWindow(window_)) ::DestroyWindow(window_);
}

std::string StartDialog::TextOf(const char* name) const {
  HWND field = Control(name);
  const int length = ::GetWindowTextLengthW(field);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(field, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return Utf8(text);
}

void StartDialog::SetText(const char* name, const std::string& text) {
  ::SetWindowTextW(Control(name), Wide(text).c_str());
}

void StartDialog::SetFolderAndName(const std::string& folder, const std::string& name) {
  SetText(names::kFolderField, folder);
  SetText(names::kInfoNameField, name);
}

void StartDialog::HideLocationFrame() {
  ::ShowWindow(Control(names::kLocationFrame), SW_HIDE);
  for (HWND control : builder_->ControlsIn(names::kLocationFrame)) ::ShowWindow(control, SW_HIDE);
}

void StartDialog::HideExistingFrame() {
  ::ShowWindow(Control(names::kExistingFrame), SW_HIDE);
  for (HWND control : builder_->ControlsIn(names::kExistingFrame)) ::ShowWindow(control, SW_HIDE);
}

void StartDialog::HideExistingOption() { ::ShowWindow(Control(names::kExistingOption), SW_HIDE); }

// Switching sides changes no text: the other side's entries wait for the author to come back.
void StartDialog::ChooseNewPackage(bool chosen) {
  for (const char* name : kNewPackageSide) ::EnableWindow(Control(name), chosen ? TRUE : FALSE);
  for (const char* name : kExistingSide) ::EnableWindow(Control(name), chosen ? FALSE : TRUE);
}

void StartDialog::AcceptEntries() {
  StartDialogEntries entries;
  entries.newPackage =
      ::SendMessageW(Control(names::kNewPackageOption), BM_GETCHECK, 0, 0) == BST_CHECKED;
  entries.folder = TextOf(names::kFolderField);
  entries.name = TextOf(names::kInfoNameField);
  entries.existingFile = TextOf(names::kExistingFileField);
  const auto showField = [this](StartField field) { ShowField(field); };
  if (!AcceptStartDialog(session_.state, entries, showField)) return;
  outcome_ = DialogOutcome::kOk;
  running_ = false;
}

// A hidden field (the location frame of a project launch) cannot take the focus; it stays.
void StartDialog::ShowField(StartField field) {
  HWND target = Control(field == StartField::kFolder ? names::kFolderField
                        : field == StartField::kName ? names::kInfoNameField
                                                     : names::kExistingFileField);
  if (::IsWindowVisible(target) && ::IsWindowEnabled(target)) ::SetFocus(target);
}

// The main window goes first, its unload handling run as at every end of a run; never shown, it
// stores no placement and asks nothing.
void StartDialog::CancelRun() {
  mainWindow_.Unload();
  outcome_ = DialogOutcome::kCancel;
  running_ = false;
}

void StartDialog::OnCommand(int code, HWND control) {
  if (code != BN_CLICKED) return;
  if (control == Control(names::kNewPackageOption)) {
    ChooseNewPackage(true);
  } else if (control == Control(names::kExistingOption)) {
    ChooseNewPackage(false);
  } else if (control == Control(names::kBrowseFolderButton)) {
    SetText(names::kFolderField, BrowsePackageFolder(window_, TextOf(names::kFolderField)));
  } else if (control == Control(names::kPickFileButton)) {
    SetText(names::kExistingFileField, PickExistingFile(TextOf(names::kExistingFileField)));
  } else if (control == Control(names::kOkButton)) {
    AcceptEntries();
  } else if (control == Control(names::kCancelButton)) {
    CancelRun();
  }
}

// The focus starts in the first control of the design's order that can take it: the folder field
// when the location frame is shown.
void StartDialog::FocusFirstControl() {
  for (const design::DesignedControl* control : design::FocusOrder(design::StartDialogDesign())) {
    HWND window = Control(control->name);
    if (::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
      ::SetFocus(window);
      return;
    }
  }
}

DialogOutcome StartDialog::ShowModal() {
  outcome_ = DialogOutcome::kCancel;
  running_ = true;
  StartDialog* outer = running;
  running = this;
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT own{};
  ::GetWindowRect(window_, &own);
  ::SetWindowPos(window_, HWND_TOP, (area.left + area.right - (own.right - own.left)) / 2,
                 (area.top + area.bottom - (own.bottom - own.top)) / 2, 0, 0, SWP_NOSIZE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  FocusFirstControl();
  MSG message{};
  while (running_) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchToolMessage(message);
  }
  running = outer;
  ::ShowWindow(window_, SW_HIDE);
  return outcome_;
}

bool StartDialog::TakeKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != window_ && !::IsChild(window_, message.hwnd)) return false;
  const auto key = static_cast<UINT>(message.wParam);
  if (key == VK_RETURN) {
    if (IsPushButton(message.hwnd) && ::IsWindowEnabled(message.hwnd)) {
      ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    }
    return true;
  }
  return key == VK_ESCAPE;
}

LRESULT StartDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_CLOSE:
      // A close offered all the same (Alt+F4) gets what "キャンセル" does.
      CancelRun();
      return 0;
    case WM_DPICHANGED: {
      builder_->Apply(HIWORD(wParam), design::kStartClientWidth, design::kStartClientHeight);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK StartDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<StartDialog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<StartDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || message == WM_NCDESTROY) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

StartDialogHost::StartDialogHost(Session& session, MainWindowView& mainWindow)
    : session_(session), mainWindow_(mainWindow) {}

StartDialogHost::~StartDialogHost() = default;

void StartDialogHost::Load() {
  if (!dialog_) dialog_ = std::make_unique<StartDialog>(session_, mainWindow_);
}

void StartDialogHost::Unload() { dialog_.reset(); }

bool StartDialogHost::IsLoaded() const { return dialog_ != nullptr; }

void StartDialogHost::SetFolderAndName(const std::string& folder, const std::string& name) {
  Load();
  dialog_->SetFolderAndName(folder, name);
}

void StartDialogHost::HideLocationFrame() {
  if (dialog_) dialog_->HideLocationFrame();
}

void StartDialogHost::HideExistingFrame() {
  if (dialog_) dialog_->HideExistingFrame();
}

void StartDialogHost::HideExistingOption() {
  if (dialog_) dialog_->HideExistingOption();
}

DialogOutcome StartDialogHost::ShowModal() {
  Load();
  return EndStartDialogRun(dialog_->ShowModal(), *this, mainWindow_);
}

}  // namespace parvelox::win32

#pragma once

#include "ui/win32/windows_api.h"

#include <memory>
#include <string>

#include "app/session.h"
#include "ui/start_dialog_logic.h"
#include "ui/startup.h"
#include "ui/win32/window_builder.h"

// The start dialog (window class Form2): a new package's folder and name, or an existing package
// or project file. It has no close box and no default button, so it is left only through OK or
// "キャンセル" (Alt+F4 is "キャンセル").
namespace parvelox::win32 {

inline constexpr wchar_t kStartDialogClass[] = L"Form2";

class StartDialog {
 public:
  StartDialog(Session& session, MainWindowView& mainWindow);
  ~StartDialog();
  StartDialog(const StartDialog&) = delete;
  StartDialog& operator=(const StartDialog&) = delete;

  HWND Handle() const { return window_; }
  void SetFolderAndName(const std::string& folder, const std::string& name);
  void HideLocationFrame();
  void HideExistingFrame();
  void HideExistingOption();
  // Shows the dialog and runs its own message loop until OK or "キャンセル" closes it.
  DialogOutcome ShowModal();
  // Enter presses the focused button; elsewhere Enter and Escape do nothing. True when taken.
  bool TakeKey(const MSG& message);

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int code, HWND control);
  void ChooseNewPackage(bool chosen);
  void AcceptEntries();
  void ShowField(StartField field);
  void CancelRun();
  void FocusFirstControl();
  std::string TextOf(const char* name) const;
  void SetText(const char* name, const std::string& text);
  HWND Control(const char* name) const { return builder_->Control(name); }

  Session& session_;
  MainWindowView& mainWindow_;
  HWND window_ = nullptr;
  std::unique_ptr<WindowBuilder> builder_;
  bool running_ = false;
  DialogOutcome outcome_ = DialogOutcome::kCancel;
};

class StartDialogHost final : public StartDialogView {
 public:
  StartDialogHost(Session& session, MainWindowView& mainWindow);
  ~StartDialogHost() override;

  void Load() override;
  void Unload() override;
  bool IsLoaded() const override;
  void SetFolderAndName(const std::string& folder, const std::string& name) override;
  void HideLocationFrame() override;
  void HideExistingFrame() override;
  void HideExistingOption() override;
  DialogOutcome ShowModal() override;

  StartDialog* Dialog() const { return dialog_.get(); }

 private:
  Session& session_;
  MainWindowView& mainWindow_;
  std::unique_ptr<StartDialog> dialog_;
};

// The message loop's step for the windows of the tool: their own keys, then the dialog
// navigation (Tab, arrows), then the ordinary dispatch.
void DispatchToolMessage(MSG& message);

}  // namespace parvelox::win32

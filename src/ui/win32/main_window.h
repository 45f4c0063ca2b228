#pragma once

#include "ui/win32/windows_api.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "profile/info_file.h"
#include "ui/command_guard.h"
#include "ui/saved_description.h"
#include "ui/startup.h"
#include "ui/win32/window_builder.h"
#include "ui/window_file_commands.h"

// The main window (window class Form1): a fixed window with a tab strip over five panels that show
// and edit the session's package description. Every edit of a field goes into the description at
// once, so each command reads what the author sees.
namespace parvelox::win32 {

inline constexpr wchar_t kMainWindowClass[] = L"Form1";

class MainWindow {
 public:
  explicit MainWindow(Session& session);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_; }
  // The fields and the list take the description's current values, which count as saved.
  void ShowPackageInfo();
  // Runs the unload handling once (the placement of a window that was shown is saved) and
  // destroys the window; nothing is asked.
  void Unload();
  bool IsUnloaded() const { return unloaded_; }
  // The panel shown, 1 to 5.
  int CurrentTab() const { return currentTab_; }
  // Brings the field's tab to the front with the focus in the field.
  void ShowField(RequiredField field);
  // The window's own keys, looked at before the dialog navigation: Enter on a focused button,
  // Ctrl+Tab and Ctrl+PageDown/PageUp, Insert and Delete in the list. True when taken.
  bool TakeKey(const MSG& message);

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void FillTabsAndList();
  void RunLoadHandling();
  void PlaceAtDesignedPosition();
  void SubclassDropTargets();
  void OnCommand(int id, int code, HWND control);
  void OnNotify(const NMHDR& header);
  void OnClose();
  void OnContextMenu(HWND control, POINT at);
  void SwitchTab(int index);
  void StepTab(int step);
  void TakeFieldText(HWND field);
  void TakeDrop(HWND target, const std::vector<std::string>& paths);
  void ChooseFileFor(HWND field);
  void ShowListRows();
  void PaintEmptyListHint(HWND list) const;
  std::optional<std::size_t> SelectedRow() const;
  void RunButton(HWND button, const std::function<void(const SetButtonEnabled&)>& command);
  void SetText(HWND field, const std::string& text);
  std::string TextOf(HWND field) const;
  HWND Control(const char* name) const { return builder_->Control(name); }
  void Relayout(UINT dpi);

  static LRESULT CALLBACK ControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self);

  Session& session_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  std::unique_ptr<WindowBuilder> builder_;
  SavedDescription saved_;
  bool refreshing_ = false;
  bool unloaded_ = false;
  bool shown_ = false;
  int currentTab_ = 1;
  std::vector<std::wstring> tooltipTexts_;
};

// Form1 as the start-up sequence sees it.
class MainWindowHost final : public MainWindowView {
 public:
  explicit MainWindowHost(Session& session);
  ~MainWindowHost() override;

  void Load() override;
  void Unload() override;
  bool IsLoaded() const override;
  WindowHandle Handle() override;
  void ShowPackageInfo() override;

  // The window, or nullptr when it is not loaded.
  MainWindow* Window() const { return window_.get(); }

 private:
  Session& session_;
  std::unique_ptr<MainWindow> window_;
};

// Registers the window classes of both windows once.
void RegisterWindowClasses(HINSTANCE instance);

}  // namespace parvelox::win32

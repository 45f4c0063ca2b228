#pragma once

#include <string>
#include <vector>

#include "support/fake_ui.h"

namespace parvelox::testing {

// Message boxes and pickers answered from FakeUi's scripts, window placement done by a front
// end's own services (`System`), so that a window placed by the start-up really shows. Installed
// while it lives.
template <typename System>
class ScriptedUi final : public UiServices {
 public:
  ScriptedUi() : previous_(InstallUiServices(this)) {}
  ~ScriptedUi() override { InstallUiServices(previous_); }
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  Answer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                    DefaultButton defaultButton) override {
    return fake.MessageBox(text, icon, buttons, defaultButton);
  }
  std::string FileGet(const std::string& filter, const std::string& iomode,
                      const std::string& fileName) override {
    return fake.FileGet(filter, iomode, fileName);
  }
  std::vector<std::string> FileGetMany(const std::string& filter,
                                       const std::string& fileName) override {
    return fake.FileGetMany(filter, fileName);
  }
  std::string BrowseFolder(WindowHandle owner, const std::string& title,
                           const std::string& initialDir) override {
    return fake.BrowseFolder(owner, title, initialDir);
  }
  WindowPlacement GetWindowPlacement(WindowHandle window) override {
    return system_.GetWindowPlacement(window);
  }
  void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) override {
    system_.SetWindowPlacement(window, placement);
  }

  FakeUi fake;

 private:
  System system_;
  UiServices* previous_;
};

}  // namespace parvelox::testing

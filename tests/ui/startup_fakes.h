#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "profile/settings_file.h"
#include "ui/main_window_commands.h"
#include "ui/start_dialog_logic.h"
#include "ui/startup.h"

// Stand-ins for the two windows of the start-up. The start dialog runs a scripted action at each
// showing, pressing its buttons through the same logic the real dialog calls.
namespace parvelox::testing {

// The main window: records what it was given and runs the real unload handling.
class FakeMainWindow final : public MainWindowView {
 public:
  explicit FakeMainWindow(Session& session) : session_(session) {}

  void Load() override {
    loaded = true;
    ++loads;
  }
  void Unload() override {
    if (!loaded) return;
    SaveWindowPlacementOf(Handle(), session_.state.SettingsPath);
    loaded = false;
    ++unloads;
  }
  bool IsLoaded() const override { return loaded; }
  WindowHandle Handle() override { return this; }
  void ShowPackageInfo() override {
    shownInfo = session_.info;
    shownRows = session_.state.ListedNames.Rows();
  }

  bool loaded = false;
  int loads = 0;
  int unloads = 0;
  PackageInfo shownInfo;
  std::vector<std::string> shownRows;

 private:
  Session& session_;
};

// The start dialog.
class FakeStartDialog final : public StartDialogView {
 public:
  using Action = std::function<DialogOutcome(FakeStartDialog&)>;

  // What the author saw when the dialog was shown.
  struct Showing {
    StartDialogEntries entries;
    bool locationFrameHidden;
    bool existingFrameHidden;
    bool existingOptionHidden;
  };

  FakeStartDialog(AppState& state, MainWindowView& mainWindow)
      : state_(state), mainWindow_(mainWindow) {}

  void Load() override {
    loaded = true;
    ++loads;
    entries = StartDialogEntries{};
    locationFrameHidden = existingFrameHidden = existingOptionHidden = false;
  }
  void Unload() override { loaded = false; }
  bool IsLoaded() const override { return loaded; }
  void SetFolderAndName(const std::string& folder, const std::string& name) override {
    if (!loaded) Load();
    entries.folder = folder;
    entries.name = name;
  }
  void HideLocationFrame() override { locationFrameHidden = true; }
  void HideExistingFrame() override { existingFrameHidden = true; }
  void HideExistingOption() override { existingOptionHidden = true; }

  DialogOutcome ShowModal() override {
    EXPECT_TRUE(loaded) << "a dialog that is not loaded was shown";
    showings.push_back({entries, locationFrameHidden, existingFrameHidden, existingOptionHidden});
    if (script.empty()) {
      ADD_FAILURE() << "the start dialog was shown more often than scripted";
      return PressCancel();
    }
    Action action = std::move(script.front());
    script.pop_front();
    return action(*this);
  }

  // The buttons. OK closes the dialog only when the entries are accepted.
  bool PressOk() {
    if (!AcceptStartDialog(state_, entries)) return false;
    Unload();
    return true;
  }
  DialogOutcome PressCancel() {
    mainWindow_.Unload();
    Unload();
    return DialogOutcome::kCancel;
  }
  void PressFolderButton() { entries.folder = BrowsePackageFolder(this, entries.folder); }
  void PressFileButton() { entries.existingFile = PickExistingFile(); }

  bool loaded = false;
  int loads = 0;
  StartDialogEntries entries;
  bool locationFrameHidden = false;
  bool existingFrameHidden = false;
  bool existingOptionHidden = false;
  std::deque<Action> script;
  std::vector<Showing> showings;

 private:
  AppState& state_;
  MainWindowView& mainWindow_;
};

// Script steps for the common cases. Each expects OK to be accepted.
inline FakeStartDialog::Action OkWithNewPackage(std::string folder, std::string name) {
  return [folder, name](FakeStartDialog& dialog) {
    dialog.entries.newPackage = true;
    dialog.entries.folder = folder;
    dialog.entries.name = name;
    EXPECT_TRUE(dialog.PressOk());
    return DialogOutcome::kOk;
  };
}

inline FakeStartDialog::Action OkWithExistingFile(std::string path) {
  return [path](FakeStartDialog& dialog) {
    dialog.entries.newPackage = false;
    dialog.entries.existingFile = path;
    EXPECT_TRUE(dialog.PressOk());
    return DialogOutcome::kOk;
  };
}

inline FakeStartDialog::Action OkAsShown() {
  return [](FakeStartDialog& dialog) {
    EXPECT_TRUE(dialog.PressOk());
    return DialogOutcome::kOk;
  };
}

inline FakeStartDialog::Action Cancel() {
  return [](FakeStartDialog& dialog) { return dialog.PressCancel(); };
}

}  // namespace parvelox::testing

#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "profile/project_link.h"
#include "ui/ui_services.h"

// The start-up sequence, written against two small window interfaces so that the Qt windows and
// the tests' fakes plug in alike.
namespace parvelox {

enum class DialogOutcome { kOk, kCancel };

// The start dialog (Form2).
class StartDialogView {
 public:
  virtual ~StartDialogView() = default;
  // Creates the dialog hidden, in its initial state, and runs its load handling.
  virtual void Load() = 0;
  // Destroys it; nothing when it is not loaded.
  virtual void Unload() = 0;
  virtual bool IsLoaded() const = 0;
  // Fills the folder (Text1) and name (Text2) fields; an unloaded dialog is loaded anew first.
  virtual void SetFolderAndName(const std::string& folder, const std::string& name) = 0;
  virtual void HideLocationFrame() = 0;   // Frame1 with its fields, button and labels
  virtual void HideExistingFrame() = 0;   // Frame2
  virtual void HideExistingOption() = 0;  // Option2
  // Shows the dialog modally. Ok: its OK accepted the entries, wrote PackagePath or LaunchPath
  // and unloaded the dialog. Cancel: it unloaded the main window, then itself; the run ends.
  virtual DialogOutcome ShowModal() = 0;
};

// The main window (Form1).
class MainWindowView {
 public:
  virtual ~MainWindowView() = default;
  // Creates the window hidden and runs its load handling.
  virtual void Load() = 0;
  // Runs the unload handling (the placement is saved) and destroys the window.
  virtual void Unload() = 0;
  virtual bool IsLoaded() const = 0;
  virtual WindowHandle Handle() = 0;
  // The controls take the current values of the session's description and list rows.
  virtual void ShowPackageInfo() = 0;
};

// Ends a modal run of the start dialog that gave `outcome`: on "キャンセル", or a loop ended any
// other way (the application quitting under it), the main window is unloaded first where a
// cancel has not done so yet; the dialog is unloaded either way. Returns `outcome`.
DialogOutcome EndStartDialogRun(DialogOutcome outcome, StartDialogView& dialog,
                                MainWindowView& mainWindow);

enum class StartupResult {
  kRunning,  // the main window is shown; the event loop takes over
  kEnded,    // the start dialog was cancelled; the program ends at once
};

// The command tail on Linux: the program's arguments joined with single blanks, "" for none.
std::string CommandTailOf(const std::vector<std::string>& arguments);

// The project's title and .pex go into the description, and the package file it proposes into
// the start dialog's folder and name fields.
void ApplyProject(const ProjectInfo& project, Session& session, StartDialogView& dialog);

// Runs the start-up sequence on `session` with the command tail `commandTail`.
StartupResult Main(const std::string& commandTail, Session& session, StartDialogView& dialog,
                   MainWindowView& mainWindow);

}  // namespace parvelox

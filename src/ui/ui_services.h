#pragma once

#include <string>
#include <vector>

#include "app/window_placement.h"
#include "util/notices.h"

namespace parvelox {

// The message box's icon; the numbers are the codes the tool's messages are written with.
enum class MessageIcon : int {
  kQuestion = 32,
  kExclamation = 48,
  kInformation = 64,
};

enum class MessageButtons : int {
  kOk = 0,
  kOkCancel = 1,
  kSaveDiscardCancel = 3,  // "保存", "保存しない", "キャンセル"
  kYesNo = 4,              // "はい", "いいえ"
};

// Which button Enter presses; the number is what the code adds to the buttons' code.
enum class DefaultButton : int {
  kFirst = 0,
  kSecond = 256,
};

enum class Answer : int {
  kOk = 1,
  kCancel = 2,
  kSave = 6,
  kDiscard = 7,
  kYes = 8,
  kNo = 9,
};

// The front end's own window object (a QWidget* in the Qt front end); the core never looks inside.
using WindowHandle = void*;

// The window system, both ways: it shows the notices of the core as message boxes and asks the
// author questions and paths. Texts are UTF-8; lines in a message are separated by CR LF or a
// lone CR. Only the window's layers use it; the core below reports to the NoticeSink it is given.
class UiServices : public NoticeSink {
 public:
  // A notice is a box with OK alone: information, or an exclamation for a warning.
  void Tell(NoticeKind kind, const std::string& text) final;

  // Asks with OK and Cancel; true when the author chose OK.
  bool Confirm(const std::string& question, DefaultButton defaultButton);

  // Asks with "保存" (the default), "保存しない" and "キャンセル": kSave, kDiscard or kCancel.
  // Closing the box without a button is "キャンセル".
  Answer AskSaveDiscardCancel(const std::string& question);

  // Asks with "はい" and "いいえ"; true only when the author chose "はい". Closing the box without
  // a button is "いいえ".
  bool AskYesNo(const std::string& question, DefaultButton defaultButton);

  virtual Answer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                            DefaultButton defaultButton) = 0;

  // filter: "description|patterns" with patterns separated by ";". iomode "OPEN" in any letter
  // case gives the open form, anything else the save form. Returns the chosen path, or "".
  virtual std::string FileGet(const std::string& filter, const std::string& iomode,
                              const std::string& fileName) = 0;

  // The open form taking several existing files at once: the chosen paths in the order given,
  // none on cancel. A front end without such a form offers FileGet's open form, one file.
  virtual std::vector<std::string> FileGetMany(const std::string& filter,
                                               const std::string& fileName);

  // Returns the chosen folder's full path, or "".
  virtual std::string BrowseFolder(WindowHandle owner, const std::string& title,
                                   const std::string& initialDir) = 0;

  virtual WindowPlacement GetWindowPlacement(WindowHandle window) = 0;
  // Moves and sizes the window and shows it in the placement's show state.
  virtual void SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) = 0;
};

// The installed services. Before any front end installs its own, a silent implementation answers
// every box with OK and every picker with "".
UiServices& Ui();

// Installs `services` (not owned) as the process-wide implementation; nullptr restores the silent
// one. Returns the previous implementation.
UiServices* InstallUiServices(UiServices* services);

}  // namespace parvelox

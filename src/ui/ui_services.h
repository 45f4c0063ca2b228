#pragma once

#include <cstdint>
#include <string>

namespace parvelox {

// Message box codes, as the tool's messages use them.
enum MessageIcon : int {
  kIconQuestion = 32,
  kIconExclamation = 48,
  kIconInformation = 64,
};

enum MessageButtons : int {
  kButtonsOk = 0,
  kButtonsOkCancel = 1,
  kDefaultButton2 = 256,  // added to the buttons: the second button is the default
};

enum MessageAnswer : int {
  kAnswerOk = 1,
  kAnswerCancel = 2,
};

// The front end's own window object (a QWidget* in the Qt front end); the core never looks inside.
using WindowHandle = void*;

// The ten values the settings file keeps of a window's placement, in pixels.
struct WindowPlacement {
  std::int32_t flags = 0;
  std::int32_t maxX = 0;
  std::int32_t maxY = 0;
  std::int32_t minX = 0;
  std::int32_t minY = 0;
  std::int32_t normalBottom = 0;
  std::int32_t normalLeft = 0;
  std::int32_t normalRight = 0;
  std::int32_t normalTop = 0;
  std::int32_t showCmd = 1;  // 1 normal, 2 minimized, 3 maximized
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

inline constexpr std::int32_t kShowNormal = 1;
inline constexpr std::int32_t kShowMinimized = 2;
inline constexpr std::int32_t kShowMaximized = 3;

// What the core needs of the window system. Texts are UTF-8; lines in a message are separated
// by CR LF or a lone CR. The front end installs one process-wide implementation.
class UiServices {
 public:
  virtual ~UiServices() = default;

  // icon: one of MessageIcon; buttons: kButtonsOk or kButtonsOkCancel, plus kDefaultButton2.
  // Returns kAnswerOk or kAnswerCancel.
  virtual int MessageBox(const std::string& text, int icon, int buttons) = 0;

  // filter: "description|patterns" with patterns separated by ";". iomode "OPEN" in any letter
  // case gives the open form, anything else the save form. Returns the chosen path, or "".
  virtual std::string FileGet(const std::string& filter, const std::string& iomode,
                              const std::string& fileName) = 0;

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

// Shorthand for the most common box: OK alone.
inline int MessageBox(const std::string& text, int icon) {
  return Ui().MessageBox(text, icon, kButtonsOk);
}

}  // namespace parvelox

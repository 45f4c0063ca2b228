#pragma once

#include <QApplication>
#include <QWidget>
#include <array>
#include <cstdint>

namespace parvelox::qt {

// What a window of the tool lets the window manager offer around it. None has a minimize button:
// a modal window minimized would take its owner with it, and a box hidden that way holds the
// program until found again.
enum class WindowControls {
  kCloseBoxOnly,    // the main window and the message boxes: fixed size
  kNoControlBox,    // the start dialog: no close box, no system menu, fixed size
  kResizableDialog  // the file and folder choosers: resizable and maximizable, with a close box
};

// The Qt flags that ask for `controls`, for a window of `type` (Qt::Window or Qt::Dialog).
Qt::WindowFlags WindowFlagsFor(WindowControls controls, Qt::WindowType type);

// The five values of an X11 window's _MOTIF_WM_HINTS property (flags, functions, decorations,
// input mode, status) that ask for `controls`.
std::array<std::uint32_t, 5> MotifHintsFor(WindowControls controls);

// Qt's own hints leave an X11 window manager free to offer every function (minimize, maximize,
// close) when a window asks for none of them by flags, and allow resizing always; so on X11 the
// hints are written directly, after Qt has written its own and before the window is mapped. Call
// it from the window's showEvent, or before showing. Does nothing on other window systems.
void AskWindowManagerFor(QWidget* window, WindowControls controls);

// Some window managers (openbox among them) offer minimize whatever a window asks for, and
// minimizing a modal window there hides its owner with it. While a modal window is open, a
// minimize of any of the tool's windows is undone at once: the modal window and its owners come
// back. Installed once on the application.
void UndoMinimizeWhileModal(QApplication& app);

}  // namespace parvelox::qt

/*
 * Controls what the window manager offers around the tool's windows, and takes back a minimize
 * while a modal window is open. A WindowControls value is translated twice, into Qt window flags
 * and into Motif hints, and the two translations have to agree. The hints are written only in
 * builds with xcb and on a live X11 connection, while the minimize filter is independent of the
 * platform.
 */
#include "ui/qt/window_decorations.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb) && defined(PARVELOX_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace parvelox::qt {
namespace {

// From the Motif window manager's protocol, which X11 window managers still read.
constexpr std::uint32_t kHintsFunctions = 1U << 0;
constexpr std::uint32_t kHintsDecorations = 1U << 1;
// Functions and decorations number their bits separately: maximize is bit 4 here but bit 6 among
// the decorations, so the constants of the two groups cannot be exchanged.
constexpr std::uint32_t kFunctionResize = 1U << 1;
constexpr std::uint32_t kFunctionMove = 1U << 2;
constexpr std::uint32_t kFunctionMaximize = 1U << 4;
constexpr std::uint32_t kFunctionClose = 1U << 5;
constexpr std::uint32_t kDecorationBorder = 1U << 1;
constexpr std::uint32_t kDecorationResizeHandle = 1U << 2;
constexpr std::uint32_t kDecorationTitle = 1U << 3;
constexpr std::uint32_t kDecorationMaximize = 1U << 6;

#if QT_CONFIG(xcb) && defined(PARVELOX_HAVE_XCB)
// Waits for the server's answer. The 0 asks for the atom to be created if it does not exist yet,
// and the reply belongs to the caller, who releases it with free().
xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}
#endif

}  // namespace

Qt::WindowFlags WindowFlagsFor(WindowControls controls, Qt::WindowType type) {
  // CustomizeWindowHint switches off Qt's default set of title bar controls, so a window gets just
  // what is named here.
  Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (controls != WindowControls::kResizableDialog) flags |= Qt::MSWindowsFixedSizeDialogHint;
  if (controls != WindowControls::kNoControlBox) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if (controls == WindowControls::kResizableDialog) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// Worked through, kNoControlBox gives {3, 4, 10, 0, 0}, kCloseBoxOnly adds close to the functions
// for {3, 36, 10, 0, 0}, and kResizableDialog gives {3, 54, 78, 0, 0}.
std::array<std::uint32_t, 5> MotifHintsFor(WindowControls controls) {
  std::uint32_t functions = kFunctionMove;
  std::uint32_t decorations = kDecorationBorder | kDecorationTitle;
  if (controls != WindowControls::kNoControlBox) functions |= kFunctionClose;
  if (controls == WindowControls::kResizableDialog) {
    functions |= kFunctionResize | kFunctionMaximize;
    decorations |= kDecorationResizeHandle | kDecorationMaximize;
  }
  return {kHintsFunctions | kHintsDecorations, functions, decorations, 0, 0};
}

void AskWindowManagerFor(QWidget* window, WindowControls controls) {
#if QT_CONFIG(xcb) && defined(PARVELOX_HAVE_XCB)
  // The offscreen platform answers for X11 too, without a connection of its own.
  if (window == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const xcb_atom_t atom = AtomNamed(connection, "_MOTIF_WM_HINTS");
  if (atom == XCB_ATOM_NONE) return;
  const std::array<std::uint32_t, 5> hints = MotifHintsFor(controls);
  // The property's type is the same atom as its name, and its data are five 32-bit items. winId()
  // creates the native window if there is none yet, which is why a call before showing works.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      atom, atom, 32, static_cast<std::uint32_t>(hints.size()), hints.data());
  // xcb buffers requests, so without the flush the hints could reach the server late.
  xcb_flush(connection);
#else
  (void)window;
  (void)controls;
#endif
}

namespace {

// The event also reports restoring and maximizing, so the present state is checked too.
bool IsToolWindowMinimized(const QObject* watched, const QEvent* event) {
  if (event->type() != QEvent::WindowStateChange) return false;
  const auto* widget = qobject_cast<const QWidget*>(watched);
  return widget != nullptr && widget->isWindow() && widget->isMinimized();
}

void BringBack(QWidget* window) {
  // Clears just the one bit, so a window that was maximized comes back maximized.
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
}

// Queued, so that the window system has finished minimizing before the windows come back.
class MinimizeUndoer final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (IsToolWindowMinimized(watched, event) && QApplication::activeModalWidget() != nullptr) {
      QMetaObject::invokeMethod(
          this, [] { BringBackModalChain(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void BringBackModalChain() {
    // Asked again, since the modal window may have closed before this queued call ran.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // A dialog's parent can be a widget inside a window, so each step goes on to that parent's
    // top-level window.
    for (QWidget* window = modal; window != nullptr;
         window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
      if (window->isMinimized()) BringBack(window);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // Qt counts a minimized window as visible; the test keeps windows that were hidden on
      // purpose from being shown.
      if (window->isMinimized() && window->isVisible()) BringBack(window);
    }
    // Comes last, so that the modal window ends up above the windows just restored.
    modal->raise();
    modal->activateWindow();
  }
};

}  // namespace

// The application owns the filter and, having it installed on itself, passes it the events of all
// its widgets.
void UndoMinimizeWhileModal(QApplication& app) { app.installEventFilter(new MinimizeUndoer(&app)); }

}  // namespace parvelox::qt

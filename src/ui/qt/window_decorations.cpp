/*
 * Turns a choice of window controls into Qt window flags and, on X11, into a Motif hints property
 * written straight to the window. The flags serve when a window is constructed; the property is
 * sent later, once there is a native window to carry it. Both are derived from the same
 * WindowControls value, so a window should pass the same one to each.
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
constexpr std::uint32_t kFunctionMove = 1U << 2;
constexpr std::uint32_t kFunctionClose = 1U << 5;
constexpr std::uint32_t kDecorationBorder = 1U << 1;
constexpr std::uint32_t kDecorationTitle = 1U << 3;

#if QT_CONFIG(xcb) && defined(PARVELOX_HAVE_XCB)
xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
  // The 0 has the server create the atom if it does not exist yet, so XCB_ATOM_NONE normally means
  // that the request failed.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // xcb hands the reply over to the caller, who must release it with free().
  std::free(reply);
  return atom;
}
#endif

}  // namespace

Qt::WindowFlags WindowFlagsFor(WindowControls controls, Qt::WindowType type) {
  Qt::WindowFlags flags =
      type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (controls == WindowControls::kCloseBoxOnly) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  return flags;
}

std::array<std::uint32_t, 5> MotifHintsFor(WindowControls controls) {
  std::uint32_t functions = kFunctionMove;
  if (controls == WindowControls::kCloseBoxOnly) functions |= kFunctionClose;
  // The first value marks the next two as valid: 1 | 2 = 3. Functions are 4 for moving alone, or 4
  // | 32 = 36 with closing; decorations are 2 | 8 = 10.
  return {kHintsFunctions | kHintsDecorations, functions, kDecorationBorder | kDecorationTitle, 0,
          0};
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
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      atom, atom, 32, static_cast<std::uint32_t>(hints.size()), hints.data());
  // xcb only queues requests, so the property is pushed out at once.
  xcb_flush(connection);
#else
  (void)window;
  (void)controls;
#endif
}

}  // namespace parvelox::qt

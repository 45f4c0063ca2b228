#include "ui/qt/display_check.h"

#include <cstdlib>
#include <string_view>

#if defined(PARVELOX_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace parvelox::qt {
namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The platforms Qt is asked for: a list separated by ";", each entry with options after ":".
std::string_view RequestedPlatforms() { return Environment("QT_QPA_PLATFORM"); }

// True when every platform asked for shows its windows on a display (X11 or Wayland): none asked
// for means Qt's default, which does too.
bool NeedsDisplay(std::string_view platforms) {
  while (!platforms.empty()) {
    const std::size_t end = platforms.find(';');
    std::string_view entry = platforms.substr(0, end);
    entry = entry.substr(0, entry.find(':'));
    if (!entry.empty() && entry != "xcb" && !entry.starts_with("wayland")) return false;
    platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
  }
  return true;
}

// An X display that is named but does not answer ends Qt's run the same way.
bool XDisplayAnswers([[maybe_unused]] std::string_view display) {
#if defined(PARVELOX_HAVE_XCB)
  xcb_connection_t* connection = xcb_connect(std::string(display).c_str(), nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
#else
  return true;
#endif
}

}  // namespace

std::string MissingDisplayText() {
  if (!NeedsDisplay(RequestedPlatforms())) return "";
  const std::string_view display = Environment("DISPLAY");
  const std::string_view wayland = Environment("WAYLAND_DISPLAY");
  if (display.empty() && wayland.empty()) {
    return "parvelox: ディスプレイがないのでウィンドウを開けません (DISPLAY も WAYLAND_DISPLAY も"
           "設定されていません) / no display to open the window on: neither DISPLAY nor "
           "WAYLAND_DISPLAY is set";
  }
  if (wayland.empty() && !XDisplayAnswers(display)) {
    const std::string name(display);
    return "parvelox: ディスプレイ " + name +
           " (DISPLAY) に接続できないのでウィンドウを開けません" +
           " (WAYLAND_DISPLAY は設定されていません) / cannot connect to the display " + name +
           " named by DISPLAY, and WAYLAND_DISPLAY is not set";
  }
  return "";
}

}  // namespace parvelox::qt

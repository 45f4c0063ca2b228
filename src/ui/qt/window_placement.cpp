// The placement of a top-level window as the settings file keeps it: the frame's rectangle in the
// normal state and the show state.
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "ui/qt/qt_ui_services.h"

namespace parvelox::qt {
namespace {

// Placement flag kept when a window was minimized from the maximized state: restoring brings it
// back maximized.
constexpr std::int32_t kRestoreToMaximized = 2;
// Where no minimized or maximized position is known; the window system chooses.
constexpr std::int32_t kNoPosition = -1;

QMargins FrameMarginsOf(const QWidget* window) {
  const QRect client = window->geometry();
  const QRect frame = window->frameGeometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

// The client area in the normal state; a window shown maximized reports its earlier geometry.
QRect NormalClientOf(const QWidget* window) {
  const QRect normal = window->normalGeometry();
  return normal.isValid() ? normal : window->geometry();
}

std::int32_t ShowStateOf(const QWidget* window) {
  if (window->isMinimized()) return kShowMinimized;
  if (window->isMaximized()) return kShowMaximized;
  return kShowNormal;
}

// The stored frame; a rectangle without area keeps the window's own size at the stored corner.
QRect FrameOf(const WindowPlacement& placement, const QWidget* window) {
  const QRect stored(QPoint(placement.normalLeft, placement.normalTop),
                     QPoint(placement.normalRight - 1, placement.normalBottom - 1));
  if (stored.isValid()) return stored;
  return QRect(stored.topLeft(), window->frameGeometry().size());
}

std::int64_t DistanceSquared(const QPoint& point, const QRect& area) {
  const std::int64_t dx = point.x() < area.left()
                              ? area.left() - point.x()
                              : (point.x() > area.right() ? point.x() - area.right() : 0);
  const std::int64_t dy = point.y() < area.top()
                              ? area.top() - point.y()
                              : (point.y() > area.bottom() ? point.y() - area.bottom() : 0);
  return dx * dx + dy * dy;
}

int Clamped(int value, int low, int high) { return std::max(low, std::min(value, high)); }

QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

bool IsResizable(const QWidget* window) { return window->minimumSize() != window->maximumSize(); }

void ShowInState(QWidget* window, const WindowPlacement& placement) {
  switch (placement.showCmd) {
    case kShowMinimized:
      if ((placement.flags & kRestoreToMaximized) != 0) {
        window->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        window->show();
      } else {
        window->showMinimized();
      }
      break;
    case kShowMaximized:
      window->showMaximized();
      break;
    default:
      // A stored state that would keep the window hidden would leave a run nobody can end.
      window->showNormal();
      break;
  }
}

}  // namespace

bool ClientMayPlaceWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect BroughtOntoScreen(const QRect& frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame;
  for (const QRect& area : screens) {
    if (area.intersects(frame)) return frame;
  }
  const QRect* nearest = &screens.front();
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (const QRect& area : screens) {
    const std::int64_t distance = DistanceSquared(frame.center(), area);
    if (distance < best) {
      best = distance;
      nearest = &area;
    }
  }
  const int x = Clamped(frame.x(), nearest->left(), nearest->right() - frame.width() + 1);
  const int y = Clamped(frame.y(), nearest->top(), nearest->bottom() - frame.height() + 1);
  return QRect(std::max(x, nearest->left()), std::max(y, nearest->top()), frame.width(),
               frame.height());
}

WindowPlacement QtUiServices::GetWindowPlacement(WindowHandle handle) {
  const auto* window = static_cast<const QWidget*>(handle);
  WindowPlacement placement;
  if (window == nullptr) return placement;
  const QRect frame = NormalClientOf(window) + FrameMarginsOf(window);
  placement.flags =
      window->isMinimized() && window->isMaximized() ? kRestoreToMaximized : std::int32_t{0};
  placement.maxX = placement.maxY = kNoPosition;
  placement.minX = placement.minY = kNoPosition;
  placement.normalLeft = frame.left();
  placement.normalTop = frame.top();
  placement.normalRight = frame.left() + frame.width();
  placement.normalBottom = frame.top() + frame.height();
  placement.showCmd = ShowStateOf(window);
  return placement;
}

void QtUiServices::SetWindowPlacement(WindowHandle handle, const WindowPlacement& placement) {
  auto* window = static_cast<QWidget*>(handle);
  if (window == nullptr) return;
  const QRect frame = BroughtOntoScreen(FrameOf(placement, window), AvailableScreenAreas());
  if (ClientMayPlaceWindows()) window->move(frame.topLeft());
  if (IsResizable(window)) window->resize(frame.size().shrunkBy(FrameMarginsOf(window)));
  ShowInState(window, placement);
}

}  // namespace parvelox::qt

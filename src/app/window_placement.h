#pragma once

#include <cstdint>

namespace parvelox {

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

}  // namespace parvelox

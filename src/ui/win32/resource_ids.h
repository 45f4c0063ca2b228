#pragma once

// The resources of parvelox.exe, shared by its resource script and its code.
#define PARVELOX_APP_ICON_ID 1

#ifndef RC_INVOKED
namespace parvelox::win32 {
inline constexpr int kAppIconId = PARVELOX_APP_ICON_ID;
}  // namespace parvelox::win32
#endif

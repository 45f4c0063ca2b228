#pragma once

// The icon of parvelox.exe: resource 1, as cmake/windows/program.rc.in writes it.
#define PARVELOX_APP_ICON_ID 1

#ifndef RC_INVOKED
namespace parvelox::win32 {
inline constexpr int kAppIconId = PARVELOX_APP_ICON_ID;
}  // namespace parvelox::win32
#endif

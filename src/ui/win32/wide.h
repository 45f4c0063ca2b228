#pragma once

#include <string>
#include <string_view>

#include "platform/windows/wide_text.h"

// The window's texts are UTF-8 inside the tool and UTF-16 at every Win32 call.
namespace parvelox::win32 {

inline std::wstring Wide(std::string_view utf8) { return platform::windows::WideFromUtf8(utf8); }
inline std::string Utf8(std::wstring_view wide) { return platform::windows::Utf8FromWide(wide); }

}  // namespace parvelox::win32

#pragma once

#include <string>
#include <string_view>
#include <system_error>

// UTF-8 ↔ UTF-16 for the wide Win32 calls, and their error codes in the generic category that the
// rest of the tool compares against. Without windows.h, so that its macros stay in the .cpp files.
namespace parvelox::platform::windows {

// A byte that is not valid UTF-8 becomes U+FFFD, an unpaired surrogate U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The thread's last Win32 error as the errno that means the same.
std::error_code LastSystemError();
std::error_code SystemError(unsigned long win32Error);

}  // namespace parvelox::platform::windows

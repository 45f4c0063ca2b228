#pragma once

#include <string>
#include <string_view>

// Win32 reads a path of MAX_PATH characters or more only behind "\\?\", unless long paths are
// enabled for the whole system (the manifest asks for them, but only the system's setting gives
// them). Behind the prefix nothing is normalised, so a long path is made full first. Private to
// the Windows half of the platform layer; without windows.h.
namespace parvelox::platform::windows {

// The full path GetFullPathNameW gives for `path`, "" when it fails.
std::wstring FullWidePath(std::wstring_view path);

// `path` as a Win32 call reads it whatever its length: a long one full and behind "\\?\" (a UNC
// one behind "\\?\UNC\"), a device path and a short one as they are.
std::wstring ForSystemCalls(std::wstring_view path);

// `path` without the prefix ForSystemCalls puts before a long path, so that the tool's texts never
// carry it; a short path behind "\\?\" is left as it is, since that was given so.
std::wstring WithoutLongPathPrefix(std::wstring_view path);

}  // namespace parvelox::platform::windows

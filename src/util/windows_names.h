#pragma once

#include <string>
#include <string_view>

// Whether a name can be a file or folder of a package on Windows, where its archive is
// extracted. The rule is judged on the name's Shift_JIS bytes, the bytes the archive and the
// information file hold: there 0x5C is the folder separator, also where U+00A5 (¥) became it,
// but not as the trail byte of a double-byte character (ソ, 表), which Windows reads as part of
// that character.
namespace parvelox {

enum class WindowsNameFault {
  kNone,
  kSeparator,           // a 0x5C that is no trail byte, or "/": Windows reads a path
  kReservedCharacter,   // one of : * ? " < > |
  kControlCharacter,    // a byte below 0x20, or 0x7F
  kTrailingDotOrBlank,  // Windows drops a final "." or " ", so the name would change
  kDeviceName,          // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, any case, any extension
};

// The first fault of the Shift_JIS name `shiftJisName` (one name, no folder part), kNone for a
// name Windows can hold as it stands. "" has no fault: it names nothing.
WindowsNameFault FaultOfWindowsName(std::string_view shiftJisName);

// Why the name cannot be used, in the tool's Japanese style, as a phrase ("名前に…があります").
std::string WindowsNameFaultText(WindowsNameFault fault);

}  // namespace parvelox

/*
 * Judges a name in three stages: a scan of its bytes that steps over double-byte characters as
 * pairs, a look at the last byte, and a comparison with the device names. The first stage that
 * finds something decides, so "con?" is reported for its "?" and "con." for its final dot, never
 * as a device. A separate function turns the result into a Japanese phrase. Nothing is kept
 * between calls.
 */
#include "util/windows_names.h"

#include <array>

#include "util/path_text.h"

namespace parvelox {
namespace {

constexpr std::string_view kReservedCharacters = ":*?\"<>|";

constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"com", "lpt"};

// Shift_JIS lead bytes, as code page 932 has them: a trail byte follows, and may be 0x5C.
bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

WindowsNameFault FaultOfSingleByte(unsigned char byte) {
  if (byte == '\\' || byte == '/') return WindowsNameFault::kSeparator;
  if (byte < 0x20 || byte == 0x7F) return WindowsNameFault::kControlCharacter;
  if (kReservedCharacters.find(static_cast<char>(byte)) != std::string_view::npos)
    return WindowsNameFault::kReservedCharacter;
  return WindowsNameFault::kNone;
}

// Windows takes the device for the name before the first dot, trailing blanks aside
// ("nul.dat", "CON .txt").
bool IsDeviceName(std::string_view name) {
  // Without a dot, find gives npos and substr keeps the whole name. The blanks must go after the
  // cut: "CON .txt" becomes "con " and only then "con".
  std::string stem = LowerAscii(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (std::string_view device : kDevices)
    if (stem == device) return true;
  // Exactly three letters and one digit from 1 to 9, so "com1" is a device while "com0" and
  // "com10" are ordinary names.
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  for (std::string_view device : kNumberedDevices)
    if (std::string_view(stem).substr(0, 3) == device) return true;
  return false;
}

}  // namespace

WindowsNameFault FaultOfWindowsName(std::string_view shiftJisName) {
  for (std::size_t i = 0; i < shiftJisName.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shiftJisName[i]);
    // A lead byte that ends the name has no partner and is judged alone below, where it matches no
    // fault.
    if (IsLeadByte(byte) && i + 1 < shiftJisName.size()) {
      ++i;  // the trail byte belongs to the character, whatever its value
      continue;
    }
    if (const WindowsNameFault fault = FaultOfSingleByte(byte); fault != WindowsNameFault::kNone)
      return fault;
  }
  if (shiftJisName.empty()) return WindowsNameFault::kNone;
  // A valid trail byte is 0x40 or higher, so a last byte of 0x2E or 0x20 is a real dot or blank.
  // The empty name has to be gone by here, because back() needs a byte.
  if (shiftJisName.back() == '.' || shiftJisName.back() == ' ')
    return WindowsNameFault::kTrailingDotOrBlank;
  if (IsDeviceName(shiftJisName)) return WindowsNameFault::kDeviceName;
  return WindowsNameFault::kNone;
}

std::string WindowsNameFaultText(WindowsNameFault fault) {
  switch (fault) {
    case WindowsNameFault::kNone:
      return "";
    case WindowsNameFault::kSeparator:
      return "名前に Windows でフォルダの区切りになる文字 (\\ ¥ /) があります";
    case WindowsNameFault::kReservedCharacter:
      return "名前に Windows で使えない文字 (: * ? \" < > |) があります";
    case WindowsNameFault::kControlCharacter:
      return "名前に制御文字があります";
    case WindowsNameFault::kTrailingDotOrBlank:
      return "名前がピリオドか空白で終わっています";
    case WindowsNameFault::kDeviceName:
      return "名前が Windows の予約されたデバイス名です";
  }
  return "";
}

}  // namespace parvelox

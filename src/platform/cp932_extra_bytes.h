#pragma once

#include <array>
#include <optional>

// The five single bytes that Windows code page 932 reads and writes back although they are no
// character of Shift_JIS: 0x80 is U+0080, and 0xA0, 0xFD, 0xFE, 0xFF are the private-use
// characters U+F8F0 to U+F8F3. A Windows program that reads a value holding them gets these
// characters and writes the same bytes back, so every implementation of the conversion must map
// them the same way in both directions; iconv's "CP932" rejects them. Portable on purpose: the
// POSIX and the Windows converter both take the table from here.
namespace parvelox::platform {

struct Cp932ExtraByte {
  unsigned char byte;
  char32_t codePoint;
};

inline constexpr std::array<Cp932ExtraByte, 5> kCp932ExtraBytes = {{
    {0x80, U'\u0080'},
    {0xA0, U'\uF8F0'},
    {0xFD, U'\uF8F1'},
    {0xFE, U'\uF8F2'},
    {0xFF, U'\uF8F3'},
}};

// The character a lone `byte` stands for, or nothing when it is not one of the five.
constexpr std::optional<char32_t> Cp932ExtraByteCharacter(unsigned char byte) {
  for (const Cp932ExtraByte& entry : kCp932ExtraBytes) {
    if (entry.byte == byte) return entry.codePoint;
  }
  return std::nullopt;
}

// The byte that stands for `codePoint`, or nothing when it is not one of the five.
constexpr std::optional<unsigned char> Cp932ExtraByteOf(char32_t codePoint) {
  for (const Cp932ExtraByte& entry : kCp932ExtraBytes) {
    if (entry.codePoint == codePoint) return entry.byte;
  }
  return std::nullopt;
}

}  // namespace parvelox::platform

#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between the tool's UTF-8 texts and Shift_JIS as Windows code page 932 writes it,
// which maps ～ ∥ － ￢ ① Ⅰ ㈱ and the NEC and IBM extensions its own way (on POSIX systems the
// conversion is iconv's "CP932", which maps them as Windows does). The bytes 0x80, 0xA0 and
// 0xFD-0xFF map both ways as code page 932 maps them (platform/cp932_extra_bytes.h).
namespace parvelox::platform {

// Each character CP932 cannot represent (and each byte that is not valid UTF-8) becomes "?", as
// the Windows profile functions write it.
std::string Utf8ToCp932(std::string_view utf8);

// The CP932 bytes, or nothing when a character cannot be represented.
std::optional<std::string> Utf8ToCp932Strict(std::string_view utf8);

// Never fails: a byte sequence that is not valid CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// The characters of `utf8` that CP932 cannot represent, each once, in order; "" when it holds
// all. A byte that is not valid UTF-8 counts as one character.
std::string CharactersWithoutShiftJis(std::string_view utf8);

// True for the first byte of a CP932 double-byte character (0x81–0x9F, 0xE0–0xFC).
constexpr bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace parvelox::platform

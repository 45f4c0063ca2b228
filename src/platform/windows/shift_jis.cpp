#include "platform/shift_jis.h"
#include "util/utf8.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace parvelox::platform {
namespace {

constexpr UINT kCp932 = 932;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The single bytes that CP932 leaves unassigned and Windows carries through its own conversion
// all the same; kept here rather than left to the system's table, so that every build, and Wine,
// agree on them.
struct OddByte {
  unsigned char byte;
  char32_t character;
};
constexpr std::array<OddByte, 5> kOddBytes{{
    {0x80, U'\u0080'},
    {0xA0, U'\uF8F0'},
    {0xFD, U'\uF8F1'},
    {0xFE, U'\uF8F2'},
    {0xFF, U'\uF8F3'},
}};

const OddByte* OddByteOf(unsigned char byte) {
  for (const OddByte& odd : kOddBytes)
    if (odd.byte == byte) return &odd;
  return nullptr;
}

const OddByte* OddByteFor(char32_t character) {
  for (const OddByte& odd : kOddBytes)
    if (odd.character == character) return &odd;
  return nullptr;
}

constexpr bool IsCp932TrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

void AppendUtf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<wchar_t>(c));
  } else {
    const char32_t v = c - 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
  }
}

std::string Utf8FromUtf16(std::wstring_view wide) {
  std::string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char16_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(c, out);
  }
  return out;
}

// One character of UTF-8 at the front of `text`: its code point and length, or nothing (with the
// length to step over) when the bytes are no valid UTF-8, overlong forms and surrogates included.
struct Utf8Character {
  std::optional<char32_t> character;
  std::size_t length = 1;
};

Utf8Character DecodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 1;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
  if (length == 1 || length > text.size()) return {std::nullopt, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {std::nullopt, 1};
    c = (c << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  const bool invalid = overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
  return {invalid ? std::nullopt : std::optional<char32_t>(c), length};
}

// The CP932 bytes of one character, or nothing when the code page has none for it: without
// WC_NO_BEST_FIT_CHARS Windows would write a look-alike (ä as a) that reads back as another text.
std::optional<std::string> Cp932Of(char32_t character) {
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  if (const OddByte* odd = OddByteFor(character))
    return std::string(1, static_cast<char>(odd->byte));
  std::wstring wide;
  AppendUtf16(wide, character);
  char bytes[8];
  BOOL usedDefault = FALSE;
  const int length = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), bytes, sizeof bytes,
                                           nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return std::nullopt;
  return std::string(bytes, static_cast<std::size_t>(length));
}

// The character of one CP932 sequence, or nothing when the code page does not assign one.
std::optional<std::string> Utf8OfCp932(std::string_view sequence) {
  wchar_t wide[4];
  const int length = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, sequence.data(),
                                           static_cast<int>(sequence.size()), wide, 4);
  if (length <= 0) return std::nullopt;
  return Utf8FromUtf16({wide, static_cast<std::size_t>(length)});
}

std::optional<std::string> ConvertUtf8ToCp932(std::string_view utf8, bool replace) {
  std::string result;
  result.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Character next = DecodeUtf8(utf8);
    std::optional<std::string> bytes;
    if (next.character) bytes = Cp932Of(*next.character);
    if (!bytes && !replace) return std::nullopt;
    result.append(bytes ? *bytes : std::string("?"));
    utf8.remove_prefix(next.length);
  }
  return result;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) { return *ConvertUtf8ToCp932(utf8, true); }

std::optional<std::string> Utf8ToCp932Strict(std::string_view utf8) {
  return ConvertUtf8ToCp932(utf8, false);
}

// A lead byte with a byte after it in the trail range is one double-byte character, assigned or
// not; anything else is a single byte.
std::string Cp932ToUtf8(std::string_view cp932) {
  std::string result;
  result.reserve(cp932.size() * 3 / 2);
  while (!cp932.empty()) {
    const auto lead = static_cast<unsigned char>(cp932[0]);
    if (lead < 0x80) {
      result.push_back(static_cast<char>(lead));
      cp932.remove_prefix(1);
      continue;
    }
    if (const OddByte* odd = OddByteOf(lead)) {
      AppendUtf8(odd->character, result);
      cp932.remove_prefix(1);
      continue;
    }
    const bool pair = IsCp932LeadByte(lead) && cp932.size() >= 2 &&
                      IsCp932TrailByte(static_cast<unsigned char>(cp932[1]));
    const std::size_t length = pair ? 2 : 1;
    const std::optional<std::string> character = Utf8OfCp932(cp932.substr(0, length));
    result.append(character ? *character : std::string(kReplacementCharacter));
    cp932.remove_prefix(length);
  }
  return result;
}

}  // namespace parvelox::platform

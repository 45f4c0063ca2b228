#include "profile/profile_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/utf8.h"

namespace parvelox {
namespace {

std::string Utf16Le(const std::vector<std::uint16_t>& units) {
  std::string bytes = "\xFF\xFE";
  for (const std::uint16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Every byte of a UTF-16LE file comes back through the rule bytes, whatever it holds: each code
// unit (lone surrogates, characters Shift_JIS lacks or maps one way only, units that look like
// the escape), then an odd last byte.
TEST(ProfileEncoding, EveryUtf16FileComesBackByteForByte) {
  std::vector<std::uint16_t> everyUnit;
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit)
    everyUnit.push_back(static_cast<std::uint16_t>(unit));
  const std::vector<std::string> files = {
      Utf16Le(everyUnit),
      Utf16Le(everyUnit) + "\x85",
      Utf16Le({0xD83D, 0xDE00, 0x301C, 0xFF5E, 0x2225, 0x2016, 0x0085, 0x00EB}),
      "\xFF\xFE",
      "\xFF\xFE\x00",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.size());
    ASSERT_EQ(EncodingOf(file), ProfileEncoding::kUtf16);
    EXPECT_EQ(FromRuleBytes(ToRuleBytes(file, ProfileEncoding::kUtf16), file), file);
  }
}

// Every byte of a file with the UTF-8 mark comes back too: every character (those Shift_JIS has,
// lacks or maps one way only, like ¥ and ～), and bytes that start no character (a stray
// continuation byte, a cut sequence, an overlong form, an encoded surrogate, 0xFF), also where
// they look like the escape.
TEST(ProfileEncoding, EveryUtf8FileComesBackByteForByte) {
  std::string everyCharacter = "\xEF\xBB\xBF";
  for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x30000 ? 1 : 0x101)) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    AppendUtf8(c, everyCharacter);
  }
  std::string everyByte = "\xEF\xBB\xBF";
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::vector<std::string> files = {
      everyCharacter,
      everyByte,
      "\xEF\xBB\xBF[S]\r\nk=\x80\xC3\xE3\x81\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xFF\r\n",
      "\xEF\xBB\xBF\x85\x40\xEB\x40\x86\x40",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xEF\xBB\xBF",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.size());
    ASSERT_EQ(EncodingOf(file), ProfileEncoding::kUtf8);
    EXPECT_EQ(FromRuleBytes(ToRuleBytes(file, ProfileEncoding::kUtf8), file), file);
  }
}

TEST(ProfileEncoding, Utf8TextsMatchShiftJisRuleBytesAndStrayBytesReadAsReplacements) {
  EXPECT_EQ(TextToRuleBytes("ゲーム", ProfileEncoding::kUtf8), "\x83\x51\x81\x5B\x83\x80");
  EXPECT_EQ(ToRuleBytes("\xEF\xBB\xBF[ゲーム]", ProfileEncoding::kUtf8),
            "[\x83\x51\x81\x5B\x83\x80]");
  const std::optional<std::string> escaped = TextToRuleBytes("é😀", ProfileEncoding::kUtf8);
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(RuleBytesToText(*escaped, ProfileEncoding::kUtf8), "é😀");
  EXPECT_EQ(FromRuleBytes(*escaped, "\xEF\xBB\xBF"), "\xEF\xBB\xBFé😀");
  EXPECT_EQ(RuleBytesToText(ToRuleBytes("\xEF\xBB\xBF"
                                        "a\xFF"
                                        "b",
                                        ProfileEncoding::kUtf8),
                            ProfileEncoding::kUtf8),
            "a\xEF\xBF\xBD"
            "b");
}

// Shift_JIS text is almost never valid UTF-8 (its lead bytes 0x81-0x9F are UTF-8 continuation
// bytes), and ASCII alone is both: only valid UTF-8 with a character of several bytes counts.
TEST(ProfileEncoding, OnlyValidUtf8WithMultiByteCharactersLooksLikeUtf8WithoutAMark) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"[INSTALL]\r\nTITLE=スターハンター\r\n", true},
      {"[INSTALL]\r\nTITLE=caf\xC3\xA9\r\n", true},
      {"[INSTALL]\r\nTITLE=Star Hunter\r\n", false},
      {"[INSTALL]\r\nTITLE=\x83\x58\x83\x5E\x81\x5B\r\n", false},
      {"[INSTALL]\r\nTITLE=スター\x83\x58\r\n", false},
      {"\xEF\xBB\xBF[INSTALL]\r\nTITLE=スター\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeUtf8WithoutMark(c.bytes), c.utf8) << c.bytes;
}

TEST(ProfileEncoding, ShiftJisTextsAreTheRuleBytesAndUtf16TextsMatchThem) {
  EXPECT_EQ(EncodingOf("[S]\r\n"), ProfileEncoding::kShiftJis);
  EXPECT_EQ(EncodingOf("\xFE\xFF"), ProfileEncoding::kShiftJis) << "big-endian is not recognised";
  EXPECT_EQ(TextToRuleBytes("ゲーム", ProfileEncoding::kShiftJis), "\x83\x51\x81\x5B\x83\x80");
  EXPECT_EQ(TextToRuleBytes("ゲーム", ProfileEncoding::kUtf16), "\x83\x51\x81\x5B\x83\x80");
  EXPECT_EQ(TextToRuleBytes("é", ProfileEncoding::kShiftJis), std::nullopt);
  const std::optional<std::string> escaped = TextToRuleBytes("é😀", ProfileEncoding::kUtf16);
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(RuleBytesToText(*escaped, ProfileEncoding::kUtf16), "é😀");
  EXPECT_EQ(RuleBytesToText(ToRuleBytes(Utf16Le({0xD800, 0x41}), ProfileEncoding::kUtf16),
                            ProfileEncoding::kUtf16),
            "\xEF\xBF\xBD"
            "A");
}

// An ANSI program reads at most 255 bytes of Shift_JIS; a character Shift_JIS lacks is one "?".
TEST(ProfileEncoding, AUtf16ValueIsCutAsAnAnsiProgramReadsIt) {
  const std::string a254(254, 'a');
  EXPECT_EQ(CutTextToReadLength(a254 + "éb"), a254 + "é");
  EXPECT_EQ(CutTextToReadLength(a254 + "あ"), a254);
  EXPECT_EQ(CutTextToReadLength(std::string(253, 'a') + "あb"), std::string(253, 'a') + "あ");
  EXPECT_EQ(CutTextToReadLength("😀"), "😀");
}

}  // namespace
}  // namespace parvelox

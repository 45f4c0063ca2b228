#include "profile/profile_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/shift_jis.h"

// The bytes CP932 leaves unassigned but Windows carries through as characters of its own, and
// the characters CP932 cannot hold, as every build converts them (the POSIX and the Win32
// converter alike).
namespace parvelox::platform {
namespace {

struct ByteCase {
  std::string cp932;
  std::string utf8;
};

const std::vector<ByteCase>& SingleBytes() {
  static const std::vector<ByteCase> cases = {
      {"\x80", "\xC2\x80"},                          // U+0080
      {"\xA0", "\xEF\xA3\xB0"},                      // U+F8F0
      {"\xFD", "\xEF\xA3\xB1"},                      // U+F8F1
      {"\xFE", "\xEF\xA3\xB2"},                      // U+F8F2
      {"\xFF", "\xEF\xA3\xB3"},                      // U+F8F3
      {"a\x80z", "a\xC2\x80z"},                      // among ASCII
      {"\x83\x41\xFF\x83\x41", "ア\xEF\xA3\xB3ア"},  // between double-byte characters
      {"\xFD\xFE\xFF", "\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3"},
  };
  return cases;
}

TEST(ShiftJisSingleBytes, ReadAndWriteAsTheirOwnCharacters) {
  for (const ByteCase& c : SingleBytes()) {
    SCOPED_TRACE(::testing::PrintToString(c.cp932));
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Utf8ToCp932Strict(c.utf8), c.cp932);
  }
}

// Bytes that are no CP932 at all still read as U+FFFD, one for each bad sequence.
TEST(ShiftJisSingleBytes, BrokenSequencesStillReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<ByteCase> cases = {
      {"a\x81", "a" + fffd},      // a lead byte at the end
      {"\x81 b", fffd + " b"},    // a lead byte without a trail byte
      {"\x85\x40x", fffd + "x"},  // an unassigned double-byte character is one
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.cp932));
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
}

// No look-alike is written for a character CP932 lacks: strict conversion fails, the other one
// writes "?" for it alone.
TEST(ShiftJisSingleBytes, StrictConversionFailsOnWhatCp932CannotHold) {
  const std::vector<ByteCase> cases = {
      {"a?b",
       "a\xC3\xA4"
       "b"},                        // ä, which a best-fit table would write as a
      {"?", "\xE2\x82\xAC"},        // €
      {"x?", "x\xF0\x9F\x98\x80"},  // an emoji beyond the BMP
      {"?", "\xEF\xA3\xB4"},        // U+F8F4, past the four of the single bytes
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Utf8ToCp932Strict(c.utf8), std::nullopt);
  }
}

}  // namespace
}  // namespace parvelox::platform

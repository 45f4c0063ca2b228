#include "platform/shift_jis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parvelox::platform {
namespace {

struct MappingCase {
  std::string utf8;
  std::string cp932;
};

std::string EveryAsciiByte() {
  std::string bytes;
  for (int c = 0; c < 0x80; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Characters that Windows code page 932 maps its own way (where plain Shift_JIS maps ～ to
// U+301C or lacks the NEC and IBM rows), and bytes that are path separators or letters.
const std::vector<MappingCase>& Mappings() {
  static const std::vector<MappingCase> cases = {
      {"～", "\x81\x60"},  // U+FF5E FULLWIDTH TILDE
      {"∥", "\x81\x61"},   // U+2225 PARALLEL TO
      {"－", "\x81\x7C"},  // U+FF0D FULLWIDTH HYPHEN-MINUS
      {"￢", "\x81\xCA"},  // U+FFE2 FULLWIDTH NOT SIGN
      {"①", "\x87\x40"},   // NEC row 13
      {"Ⅰ", "\x87\x54"},
      {"㈱", "\x87\x8A"},
      {"№", "\x87\x82"},
      {"ⅰ", "\xFA\x40"},   // IBM extension
      {"纊", "\xFA\x5C"},  // IBM extension, preferred over the NEC-selected ED 40
      {"＇", "\xFA\x56"},
      {"―", "\x81\x5C"},             // U+2015
      {"ソ表", "\x83\x5C\x95\x5C"},  // trail byte 0x5C
      {"ア", "\x83\x41"},            // trail byte that is a letter
      {"ｱｲ", "\xB1\xB2"},            // half-width katakana
      {"\\~", "\x5C\x7E"},           // stay ASCII, as Windows keeps them
      {"\u0080", "\x80"},            // the five lone bytes code page 932 reads and writes back
      {"\uF8F0", "\xA0"},
      {"\uF8F1\uF8F2\uF8F3", "\xFD\xFE\xFF"},
      {"a\u0080ア\uF8F3", "a\x80\x83\x41\xFF"},
      {"Game 1.00\r\n", "Game 1.00\r\n"},
      {EveryAsciiByte(), EveryAsciiByte()},  // NUL and the controls too
      {std::string("a\x00表", 5), std::string("a\x00\x95\x5C", 4)},
      {"", ""},
  };
  return cases;
}

TEST(ShiftJis, MapsAsWindowsCodePage932BothWays) {
  for (const MappingCase& c : Mappings()) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Utf8ToCp932Strict(c.utf8), c.cp932);
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
}

TEST(ShiftJis, UnrepresentableCharactersBecomeQuestionMarks) {
  const std::vector<MappingCase> cases = {
      {"é", "?"},
      {"😀", "?"},
      {"a😀表é", "a?\x95\x5C?"},
      {"\xFF"
       "a",
       "?a"},              // a byte that is not UTF-8
      {"\xE3\x81", "??"},  // a character cut off at the end
      {"x\xE3\x81y", "x??y"},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Utf8ToCp932Strict(c.utf8), std::nullopt);
  }
}

TEST(ShiftJis, InvalidBytesReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<MappingCase> cases = {
      {fffd, "\xFC\xFC"},           // an unassigned pair of the last lead byte
      {fffd + "\x7F", "\x81\x7F"},  // a lead byte before a byte that is no trail byte
      {"a" + fffd, "a\x81"},        // a lead byte at the end
      {fffd + " b", "\x81 b"},      // a lead byte without a trail byte
      {fffd + "x", "\x85\x40x"},    // an unassigned double-byte character is one
      {"ア" + fffd + " ア", "\x83\x41\x81 \x83\x41"},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.cp932));
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
}

TEST(CharactersWithoutShiftJisTest, NamesEachCharacterOnceInOrder) {
  struct Case {
    std::string text;
    std::string missing;
  };
  const Case cases[] = {
      {"/a/stage1.dat", ""},  {"/データ/ソース表.txt", ""}, {"/a/café.dat", "é"},
      {"/a/smile😀.dat", "😀"}, {"/a/été😀é.dat", "é😀"},       {"/a/한국어.txt", "한국어"},
  };
  for (const Case& c : cases) EXPECT_EQ(CharactersWithoutShiftJis(c.text), c.missing) << c.text;
}

}  // namespace
}  // namespace parvelox::platform

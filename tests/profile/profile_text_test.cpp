#include "profile/profile_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace parvelox::profile_text {
namespace {

TEST(ProfileText, NamesMatchIgnoringTheCaseOfAsciiLettersOnly) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"INSTALL", "install", true},
      {"Path", "pATH", true},
      {"a1_[", "A1_[", true},
      {"[", "{", false},                // 0x5B and 0x7B differ by the case bit but are no letters
      {"\x83\x41", "\x83\x61", false},  // ア and ヂ: a trail byte is never folded
      {"\x83\x41"
       "a",
       "\x83\x41"
       "A",
       true},
      {"\xE0", "\xC0", false},  // no folding outside A-Z
      {"\x81"
       "a",
       "\x81"
       "A",
       false},                     // 0x81 0x61 is one character
      {"\x81 a", "\x81 A", true},  // 0x20 is no trail byte: the lead byte stands alone
      {"ab", "abc", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(NamesEqual(c.a, c.b), c.equal);
    EXPECT_EQ(NamesEqual(c.b, c.a), c.equal);
  }
}

TEST(ProfileText, LineBreaksAreMendedOneBlankEach) {
  EXPECT_EQ(MendLineBreaks("a\r\nb\rc\nd\n\re\r\n\r\n"), "a b c d  e  ");
  EXPECT_EQ(MendLineBreaks("plain"), "plain");
}

// Random contents built from the bytes that matter to the rules (brackets, "=", ";", blanks,
// every kind of line end, NUL, lead bytes and trail bytes that look like "]" or letters): a key
// set must read back, and no other key may change its value.
std::string RandomContent(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "[",       "]",        "=",    ";",    " ",
      "\t",      "\r",       "\n",   "\r\n", std::string(1, '\0'),
      "a",       "A",        "k",    "K",    "s",
      "S",       "x",        "\x83", "\x5D", "\x41",
      "\x61",    "\x83\x5D", "\xFF", "\"",   "[s]\r\n",
      "k=1\r\n", "[S]",      "K=2"};
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string content;
  for (std::size_t n = length(random); n > 0; --n) content += pieces[pick(random)];
  return content;
}

TEST(ProfileText, EditsOfRandomContentTouchOnlyTheirKey) {
  std::mt19937 random(20240601);
  const std::vector<std::pair<std::string, std::string>> names = {
      {"s", "k"}, {"S", "a"}, {"\x83\x5D", "k"}, {"x", "K"}, {"s", "x"}};
  for (int round = 0; round < 3000; ++round) {
    const std::string content = RandomContent(random);
    const auto& [section, key] = names[static_cast<std::size_t>(round) % names.size()];
    SCOPED_TRACE(::testing::PrintToString(content) + " " + section + "/" + key);
    const std::string set = SetKey(content, section, key, "v1");
    EXPECT_EQ(FindValue(set, section, key), "v1");
    for (const auto& [otherSection, otherKey] : names) {
      if (NamesEqual(otherSection, section) && NamesEqual(otherKey, key)) continue;
      EXPECT_EQ(FindValue(set, otherSection, otherKey), FindValue(content, otherSection, otherKey))
          << otherSection << "/" << otherKey;
    }
    EXPECT_EQ(SetKey(set, section, key, "v1"), set);
    const std::string removed = RemoveSection(set, section);
    EXPECT_LE(removed.size(), set.size());
    EXPECT_EQ(RemoveKey(content, "no such", key), content);
  }
}

}  // namespace
}  // namespace parvelox::profile_text

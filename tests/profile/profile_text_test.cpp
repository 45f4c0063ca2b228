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

// Names and values that exercise every rule an edit depends on: case, double-byte characters, a
// key that makes a header or a comment, a section name cut at "]", a key cut at "=", blanks, line
// breaks to mend, NUL, and the empty name.
std::vector<Edit> RandomEdits(std::mt19937& random) {
  static const std::vector<std::string> sections = {"s",   "S", "\x83\x5D", "x",   "a]b",
                                                    " s ", "",  "k=1",      "\x83"};
  static const std::vector<std::string> keys = {"k",   "K",  "a", "x",        "[s]",    ";k",
                                                "k=1", " k", "",  "\x83\x5D", "s\r\nk", "\x83"};
  static const std::vector<std::string> values = {
      "v", "", "a\r\nb\rc\nd", std::string("n\0ul", 4), " q ", "\"v\"", "=", "[s]"};
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::vector<Edit> edits;
  for (std::size_t n = std::uniform_int_distribution<std::size_t>(0, 30)(random); n > 0; --n) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    Edit edit;
    edit.kind = kind < 6   ? Edit::Kind::kSetKey
                : kind < 8 ? Edit::Kind::kRemoveKey
                           : Edit::Kind::kRemoveSection;
    edit.section = pick(sections);
    edit.key = pick(keys);
    edit.value = pick(values);
    edits.push_back(edit);
  }
  return edits;
}

// Whole lines, each with a random kind of line end (the last one maybe none), so that removals
// often leave a lone CR next to an empty LF line.
std::string RandomLines(std::mt19937& random) {
  static const std::vector<std::string> lines = {"[s]", "[S]", "[\x83\x5D]", "k=1",  "K=2",
                                                 "a=3", ";c",  "",           "[a]b]"};
  static const std::vector<std::string> ends = {"\r\n", "\r", "\n", ""};
  std::uniform_int_distribution<std::size_t> count(0, 16);
  std::uniform_int_distribution<std::size_t> pickLine(0, lines.size() - 1);
  std::uniform_int_distribution<std::size_t> pickEnd(0, ends.size() - 1);
  std::string content;
  for (std::size_t n = count(random); n > 0; --n) {
    const std::string& end = ends[pickEnd(random)];
    content += lines[pickLine(random)] + (end.empty() && n > 1 ? "\r" : end);
  }
  return content;
}

std::string Described(const std::vector<Edit>& edits) {
  static const char* const kinds[] = {"set", "remove key", "remove section"};
  std::string text;
  for (const Edit& edit : edits) {
    text += std::string(kinds[static_cast<int>(edit.kind)]) + " " +
            ::testing::PrintToString(edit.section) + "/" + ::testing::PrintToString(edit.key) +
            "=" + ::testing::PrintToString(edit.value) + "\n";
  }
  return text;
}

TEST(ProfileText, EditsAppliedTogetherGiveTheBytesOfEditsAppliedOneByOne) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 40000; ++round) {
    std::string content = round % 2 == 0 ? RandomLines(random) : RandomContent(random);
    // Longer files too, so that edits meet copies of sections and several keys of a name.
    if (round % 4 == 1) content += RandomContent(random) + RandomContent(random);
    const std::vector<Edit> edits = RandomEdits(random);
    const std::string expected = ApplyEditsOneByOne(content, edits);
    const std::string actual = ApplyEdits(content, edits);
    if (actual != expected) {
      ADD_FAILURE() << "content " << ::testing::PrintToString(content) << "\nedits\n"
                    << Described(edits) << "expected " << ::testing::PrintToString(expected)
                    << "\nactual   " << ::testing::PrintToString(actual);
      return;
    }
  }
}

TEST(ProfileText, EditsAppliedTogetherKeepTheOrderRulesOfSingleEdits) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Edit> edits;
    std::string expected;
  };
  using K = Edit::Kind;
  const std::vector<Case> cases = {
      {"a later copy of a section becomes the first once the first is removed",
       "[s]\r\nk=1\r\n[s]\r\nk=2\r\n",
       {{K::kRemoveSection, "s", "", ""}, {K::kSetKey, "s", "k", "3"}},
       "[s]\r\nk=3\r\n"},
      {"a removed section written again comes back at the end",
       "[s]\r\nk=1\r\n[t]\r\na=1",
       {{K::kRemoveSection, "S", "", ""}, {K::kSetKey, "s", "k", "2"}},
       "[t]\r\na=1\r\n[s]\r\nk=2\r\n"},
      {"a removed key written again follows the last key, before trailing comments",
       "[s]\r\nk=1\r\na=2\r\n;c\r\n\r\n[t]\r\n",
       {{K::kRemoveKey, "s", "k", ""}, {K::kSetKey, "s", "k", "3"}},
       "[s]\r\na=2\r\nk=3\r\n;c\r\n\r\n[t]\r\n"},
      {"removing the last key moves new keys up to the one before",
       "[s]\r\nk=1\r\n;c\r\na=2\r\n",
       {{K::kRemoveKey, "s", "a", ""}, {K::kSetKey, "s", "b", "3"}},
       "[s]\r\nk=1\r\nb=3\r\n;c\r\n"},
      {"a lone CR before a removed line joins the empty line after it",
       "[s]\rk=1\r\n\nx\r\n",
       {{K::kRemoveKey, "s", "k", ""}, {K::kSetKey, "s", "a", "2"}},
       "[s]\r\na=2\r\nx\r\n"},
      {"the last line of a section no edit looked into gains its line end before a new section",
       "[s]\r\nk=1\r\nj=2",
       {{K::kSetKey, "t", "a", "1"}},
       "[s]\r\nk=1\r\nj=2\r\n[t]\r\na=1\r\n"},
      {"so does the text before the first header when there is no header",
       "x=1\r;c",
       {{K::kSetKey, "s", "k", "v"}, {K::kSetKey, "s", "j", "w"}},
       "x=1\r;c\r\n[s]\r\nk=v\r\nj=w\r\n"},
      {"a section removed unread takes all its lines, and its later copy is read in full",
       "[s]\r\nk=1\r\n;c\r\n[t]\r\n[s]\nk=2\nk=3\n;d",
       {{K::kRemoveSection, "s", "", ""},
        {K::kRemoveKey, "s", "k", ""},
        {K::kSetKey, "s", "k", "4"}},
       "[t]\r\n[s]\nk=4\n;d"},
      {"a key that reads as a header starts a section of its own",
       "[s]\r\nk=1\r\n;c\r\n",
       {{K::kSetKey, "s", "[t]", "1"}, {K::kSetKey, "t", "a", "2"}, {K::kSetKey, "s", "b", "3"}},
       "[s]\r\nk=1\r\nb=3\r\n[t]=1\r\na=2\r\n;c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplyEditsOneByOne(c.content, c.edits), c.expected);
    EXPECT_EQ(ApplyEdits(c.content, c.edits), c.expected);
  }
}

}  // namespace
}  // namespace parvelox::profile_text

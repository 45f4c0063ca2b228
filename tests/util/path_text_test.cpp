/*
 * Pins down the text helpers for paths, which work on strings and need no files. The main table is
 * written once in Windows form and run for both path styles, with argument and expectation
 * converted by the same function before the helper is applied. Separate tests cover what that
 * conversion would hide, such as mixed separators, and the helpers for replacement, NULs, letter
 * case and the home folder.
 */
#include "util/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parvelox {
namespace {

// The order matters to readers of a failure, which prints the operation as a number: 0 is
// AddBackslash and 5 is Unquote.
enum class Op { AddBackslash, DirOf, FileNameOf, StripExtension, ExtensionOf, Unquote };

struct PathCase {
  Op op;
  std::string argument;  // written with "\" as the separator; the POSIX run swaps in "/"
  std::string expected;
};

// Only the first three helpers take a style. StripExtension and ExtensionOf cut at the last dot
// wherever it stands, so C:\v1.0\game gives C:\v1 and 0\game, a result that holds for either
// separator.
std::string Apply(Op op, const std::string& argument, PathStyle style) {
  switch (op) {
    case Op::AddBackslash:
      return AddBackslash(argument, style);
    case Op::DirOf:
      return DirOf(argument, style);
    case Op::FileNameOf:
      return FileNameOf(argument, style);
    case Op::StripExtension:
      return StripExtension(argument);
    case Op::ExtensionOf:
      return ExtensionOf(argument);
    case Op::Unquote:
      return Unquote(argument);
  }
  // Reached only by a value outside the enum, as every enumerator returns above.
  return {};
}

// Turns C:\Work\game.pvx into C:/Work/game.pvx for the POSIX run and leaves Windows text alone.
// Comparing single bytes is enough for UTF-8, where no byte of a multibyte character equals a
// backslash.
std::string InStyle(std::string text, PathStyle style) {
  if (style == PathStyle::kPosix) {
    for (char& c : text)
      if (c == '\\') c = '/';
  }
  return text;
}

// Every worked example of the path helpers; Q stands for a double quote in the examples.
const std::vector<PathCase> kWorkedExamples = {
    {Op::AddBackslash, R"(C:\Tools)", R"(C:\Tools\)"},
    {Op::AddBackslash, R"(C:\Tools\)", R"(C:\Tools\)"},
    {Op::AddBackslash, "", R"(\)"},
    {Op::DirOf, R"(C:\Work\game.pvx)", R"(C:\Work)"},
    {Op::DirOf, R"(C:\game.pvx)", "C:"},
    {Op::DirOf, R"(C:\Work\)", R"(C:\Work)"},
    {Op::DirOf, "game.pvx", ""},
    {Op::DirOf, R"(\\server\share\a.pvx)", R"(\\server\share)"},
    {Op::DirOf, R"("C:\Work\game.pvx")", R"(C:\Work)"},
    {Op::FileNameOf, R"(C:\Work\game.pvx)", "game.pvx"},
    {Op::FileNameOf, "game.pvx", "game.pvx"},
    {Op::FileNameOf, R"(C:\Work\)", ""},
    {Op::FileNameOf, R"("C:\Work\game.pvx")", "game.pvx"},
    {Op::StripExtension, "game.pvx", "game"},
    {Op::StripExtension, "data.tar.lzh", "data.tar"},
    {Op::StripExtension, R"(C:\Work\game.pvx)", R"(C:\Work\game)"},
    {Op::StripExtension, R"(C:\v1.0\game)", R"(C:\v1)"},
    {Op::StripExtension, "README", "README"},
    {Op::StripExtension, R"("README")", R"("README")"},
    {Op::StripExtension, R"("game.pvx")", "game"},
    {Op::StripExtension, "game.", "game"},
    {Op::ExtensionOf, R"(C:\Work\game.PHP)", "PHP"},
    {Op::ExtensionOf, "README", ""},
    {Op::ExtensionOf, "game.", ""},
    {Op::ExtensionOf, R"(C:\v1.0\game)", R"(0\game)"},
    {Op::ExtensionOf, R"("C:\Work\game.pvx")", "pvx"},
    {Op::Unquote, R"("abc")", "abc"},
    {Op::Unquote, R"(")", ""},
    {Op::Unquote, R"("")", ""},
    {Op::Unquote, R"(""")", R"(")"},
    // Characters whose Shift_JIS form ends in the byte of "\" are never separators.
    {Op::FileNameOf, R"(C:\ソフト\表.txt)", "表.txt"},
    {Op::DirOf, R"(C:\ソフト\表.txt)", R"(C:\ソフト)"},
    {Op::FileNameOf, R"(C:\表\ソ)", "ソ"},
};

class WorkedExample : public ::testing::TestWithParam<PathStyle> {};

TEST_P(WorkedExample, EveryHelperGivesTheDocumentedResult) {
  PathStyle style = GetParam();
  for (const PathCase& c : kWorkedExamples) {
    // The expectation is converted too; otherwise any result that keeps a separator would fail in
    // the POSIX run.
    std::string argument = InStyle(c.argument, style);
    EXPECT_EQ(Apply(c.op, argument, style), InStyle(c.expected, style))
        << "argument: " << argument << " (operation " << static_cast<int>(c.op) << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(BothStyles, WorkedExample,
                         ::testing::Values(PathStyle::kWindows, PathStyle::kPosix),
                         [](const ::testing::TestParamInfo<PathStyle>& tested) {
                           // Becomes the suffix of the test's name, so it may hold only letters,
                           // digits and underscores.
                           return tested.param == PathStyle::kWindows ? "Windows" : "Posix";
                         });

TEST(PathStyle, EachStyleSplitsOnlyAtItsOwnSeparator) {
  EXPECT_EQ(FileNameOf("a/b\\c", PathStyle::kWindows), "c");
  // A backslash is an ordinary character of a POSIX file name, so it stays in the result.
  EXPECT_EQ(FileNameOf("a/b\\c", PathStyle::kPosix), "b\\c");
  // Windows reads "/" as a separator too, and writes "\".
  EXPECT_EQ(FileNameOf("a\\b/c", PathStyle::kWindows), "c");
  // The slashes already present are kept, not rewritten as backslashes.
  EXPECT_EQ(DirOf("C:/work/game.pvx", PathStyle::kWindows), "C:/work");
  // A trailing slash already counts as the separator, so none is added.
  EXPECT_EQ(AddBackslash("C:/work/", PathStyle::kWindows), "C:/work/");
  EXPECT_EQ(AddBackslash("C:/work", PathStyle::kWindows), "C:/work\\");
  EXPECT_EQ(AddBackslash("/home/me"), "/home/me/") << "the platform's separator by default";
}

TEST(ReplaceAll, WorkedExamples) {
  struct Case {
    std::string text, find, replacement, expected;
  };
  // The scan goes once from left to right and does not look into what it has inserted: "ab" with a
  // to aa gives "aab" instead of growing forever. Matches do not overlap, so "aaa" with aa to b
  // gives "ba", and case counts, so "$N" is not "$n".
  const std::vector<Case> cases = {
      {"a\r\nb", "\r\n", "$n", "a$nb"},   {"A\r\n\r\n\r\nB", "\r\n", "$n", "A$n$n$nB"},
      {"$n$n", "$n", "\r\n", "\r\n\r\n"}, {"$N", "$n", "\r\n", "$N"},
      {"aaa", "a", "b", "bbb"},           {"ab", "a", "aa", "aab"},
      {"aaa", "aa", "b", "ba"},           {"", "a", "b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected);
}

TEST(TextBeforeNul, StopsAtTheFirstNul) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs; a plain literal would already end at the first one when
  // converted to a string, and the test would prove nothing.
  EXPECT_EQ(TextBeforeNul("C:\\Temp\0\0x"s), "C:\\Temp");
  EXPECT_EQ(TextBeforeNul("\0x"s), "");
  EXPECT_EQ(TextBeforeNul("plain"), "plain");
}

TEST(LetterCase, OnlyAsciiLettersAreFolded) {
  EXPECT_EQ(LowerAscii("StarHunter.PEX"), "starhunter.pex");
  // Full-width letters are not ASCII and stay as they are; only the extension changes.
  EXPECT_EQ(LowerAscii("ＡＢＣ表.TXT"), "ＡＢＣ表.txt");
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Readme.TXT", "readme.txt"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("Ａ.txt", "ａ.txt"));
  // A common beginning is not enough: the lengths must match as well.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("a.txt", "a.tx"));
}

TEST(ExpandHome, OnlyALeadingTildeAndSeparatorIsTheHomeFolder) {
  struct Case {
    std::string path, home, expected;
  };
  // The join never doubles a separator: "~/a" with home "/" gives "/a". A tilde followed by a
  // name, or one further along the path, is plain text, and an empty home leaves the path
  // untouched instead of turning "~/a" into "/a".
  const std::vector<Case> cases = {
      {"~/game.pex", "/home/me", "/home/me/game.pex"},
      {"~", "/home/me", "/home/me"},
      {"~/", "/home/me/", "/home/me/"},
      {"~/a", "/", "/a"},
      {"~other/a", "/home/me", "~other/a"},
      {"a/~/b", "/home/me", "a/~/b"},
      {"/abs/~", "/home/me", "/abs/~"},
      {"~/a", "", "~/a"},
      {"", "/home/me", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandHome(c.path, c.home, PathStyle::kPosix), c.expected) << c.path;
  }
  EXPECT_EQ(ExpandHome("~\\x", "C:\\Users\\me", PathStyle::kWindows), "C:\\Users\\me\\x");
  // In Windows style only a backslash after the tilde counts here, although FileNameOf also splits
  // at a slash.
  EXPECT_EQ(ExpandHome("~/x", "C:\\Users\\me", PathStyle::kWindows), "~/x");
}

}  // namespace
}  // namespace parvelox

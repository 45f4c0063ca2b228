// Wrong usage ends with status 2 before anything is read or written.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack_fixture.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

// What follows the first line of an error, under its text, and the hint that ends every mistake
// in the options.
constexpr const char* kMore = "\n        ";
// Starts with kMore and ends the message, so a case appends it straight after its last text. A
// case whose error carries no hint has to write its own closing line break.
const std::string kHint = std::string(kMore) + "使い方は parvelox-pack --help で表示されます\n";

// Each case is one command line with the complete error it must give. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores, as GoogleTest
// requires.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string err;  // standard error, whole; "WORK/" stands for the package's folder
};

// Puts the fixture's real folder into an expected text, since that path is known only once the
// test runs.
std::string InFolder(std::string text, const fs::path& work) {
  const std::string folder = work.string() + "/";
  for (std::size_t at = text.find("WORK/"); at != std::string::npos; at = text.find("WORK/", at)) {
    text.replace(at, 5, folder);
    // Continues after the inserted path. If the folder itself contained "WORK/", searching from
    // the same place would match the inserted text again and never end.
    at += folder.size();
  }
  return text;
}

// GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const UsageCase& usage, std::ostream* out) { *out << usage.name; }

// English words that would have come from the option parser: runs of four or more ASCII letters,
// once the words of the command line and the hint's command are taken out.
std::string EnglishLeftIn(std::string text, const std::vector<std::string>& arguments) {
  std::vector<std::string> quoted = arguments;
  quoted.push_back("parvelox-pack --help");
  // Longest first, because erasing a word can break a longer one that contains it: with "--name"
  // taken out first, "--name=B" would be left as "=B" and no longer match.
  std::sort(quoted.begin(), quoted.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& word : quoted) {
    // An empty word matches everywhere and erases nothing, so the loop below would never end. The
    // EmptyArchiveName case does pass one.
    if (word.empty()) continue;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.erase(at, word.size());
    }
  }
  std::string english;
  std::size_t letters = 0;
  // Goes one step past the last character: that step counts as no letter and so closes a run that
  // reaches the end of the text.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The bytes of Japanese UTF-8 text may be negative as plain char, which isalpha must not be
    // given.
    const bool letter = i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) != 0;
    if (letter) {
      ++letters;
    } else {
      // Here i is one past the run: for "abcde " it is 5 with 5 letters, giving substr(0, 5). The
      // "pvx" in the tool's own messages has three letters and stays below the limit.
      if (letters >= 4) english += text.substr(i - letters, letters) + " ";
      letters = 0;
    }
  }
  return english;
}

class PackUsage : public ::testing::TestWithParam<UsageCase> {};

// Every way of calling the tool wrongly: told in Japanese, like the tool's other messages, with
// one prefix and the further lines under it, status 2, and nothing read or written.
TEST_P(PackUsage, IsToldInJapaneseEndsWithStatusTwoAndWritesNothing) {
  PackageFixture fixture;
  // These two exist so that the cases naming them are refused for what they are, not for being
  // missing.
  WriteBytes(fixture.Work() / "notes.txt", "notes");
  fs::create_directories(fixture.Work() / "folder.pvx");
  // Taken after the files above are made, so that any later difference comes from the run.
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult run = fixture.Pack(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, InFolder(GetParam().err, fixture.Work()));
  std::vector<std::string> quoted = GetParam().arguments;
  quoted.push_back(fixture.Work().string());
  // The comparison above already fixes the whole text, so this guards the table too: an expected
  // text holding the parser's English would pass there and fail here.
  EXPECT_EQ(EnglishLeftIn(run.err, quoted), "") << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);
}

// Several mistakes are told in one error, as for "-x" and "-q". In
// MistypedOptionTakesNoPackageFileAway, "A" is not swallowed as the value of "--nam" but counts as
// the package file, which makes "game.pvx" the surplus one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackUsage,
    ::testing::Values(
        UsageCase{"NoPackageFile", {}, "エラー: パッケージファイル (.pvx) を指定してください\n"},
        UsageCase{
            "UnknownOption",
            {"--frobnicate", "game.pvx"},
            "エラー: --frobnicate" + std::string(kMore) + "というオプションはありません" + kHint},
        UsageCase{"UnknownShortOptions",
                  {"-x", "-q", "game.pvx"},
                  "エラー: -x" + std::string(kMore) + "-q" + kMore +
                      "というオプションはありません" + kHint},
        UsageCase{"OptionWithoutItsValue",
                  {"game.pvx", "--name"},
                  "エラー: --name" + std::string(kMore) + "の後に値がありません" + kHint},
        UsageCase{"ArchiveWithoutItsValue",
                  {"--archive"},
                  "エラー: --archive" + std::string(kMore) + "の後に値がありません" + kHint},
        UsageCase{"OptionGivenTwice",
                  {"--name", "A", "--name=B", "game.pvx"},
                  "エラー: --name" + std::string(kMore) + "は一度だけ指定できます" + kHint},
        UsageCase{"FlagWithAValue",
                  {"--dry-run=perhaps", "game.pvx"},
                  "エラー: --dry-run" + std::string(kMore) + "には値を付けられません" + kHint},
        UsageCase{"TwoPackageFiles",
                  {"game.pvx", "game.pvx"},
                  "エラー: game.pvx" + std::string(kMore) +
                      "は余分です (パッケージファイルは一つだけ指定できます)" + kHint},
        UsageCase{"MistypedOptionTakesNoPackageFileAway",
                  {"--nam", "A", "game.pvx"},
                  "エラー: --nam" + std::string(kMore) + "というオプションはありません" + kMore +
                      "game.pvx" + kMore + "は余分です (パッケージファイルは一つだけ指定できます)" +
                      kHint},
        UsageCase{"ArchiveAndNoArchive",
                  {"--no-archive", "--archive", "x.lzh", "game.pvx"},
                  "エラー: --no-archive と --archive" + std::string(kMore) +
                      "は一緒には指定できません" + kHint},
        UsageCase{"NotAPackageFile",
                  {"notes.txt"},
                  "エラー: notes.txt" + std::string(kMore) +
                      "はパッケージファイル (.pvx) ではありません\n"},
        UsageCase{"MistypedPackageFile",
                  {"gmae.pvx"},
                  "エラー: gmae.pvx" + std::string(kMore) + "が見つかりません\n"},
        UsageCase{"FolderNamedLikeAPackageFile",
                  {"folder.pvx"},
                  "エラー: folder.pvx" + std::string(kMore) + "はファイルではありません\n"},
        UsageCase{
            "OptionAfterTheEndOfOptions",
            {"--", "--name"},
            "エラー: --name" + std::string(kMore) + "はパッケージファイル (.pvx) ではありません\n"},
        UsageCase{
            "EmptyArchiveName", {"--archive", "", "game.pvx"}, "エラー: 書庫のパスが空です\n"},
        UsageCase{"ArchiveInsideThePackageFolder",
                  {"--archive", "pkg/game.lzh", "game.pvx"},
                  "エラー: WORK/pkg/game.lzh" + std::string(kMore) +
                      "はパッケージフォルダの中にあるので書庫にできません\n"},
        UsageCase{"ArchiveOverThePackageFile",
                  {"--archive", "game.pvx", "game.pvx"},
                  "エラー: WORK/game.pvx" + std::string(kMore) +
                      "はパッケージファイルなので書庫にできません\n"},
        UsageCase{
            "ArchiveOverAFileThatIsNoArchive",
            {"--archive", "notes.txt", "game.pvx"},
            "エラー: WORK/notes.txt" + std::string(kMore) + "は書庫ではないので置き換えません\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.name); });

// The cases above run as the suite Cases/PackUsage, so this plain test can share the name without
// mixing two fixture classes in one suite.
TEST(PackUsage, VersionAndHelpEndWithStatusZero) {
  PackageFixture fixture;
  const ProgramResult version = fixture.Pack({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "parvelox-pack 0.15\n");

  // "/?" as Windows users ask for it, also after a package file.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"/?"}, {"game.pvx", "/?"}}) {
    const ProgramResult help = fixture.Pack(arguments);
    EXPECT_EQ(help.status, 0) << arguments.back();
    // Searching for "--archive" is a check of its own, as "--no-archive" does not contain that
    // text.
    for (const char* option :
         {"--no-archive", "--archive", "--dry-run", "--name", "--url", "--email", "--version"}) {
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
  }
  // Holds for the call that names game.pvx before "/?" as well: asking for help must win over
  // making the package.
  EXPECT_FALSE(fs::exists(fixture.PackageDir()));
}

}  // namespace
}  // namespace parvelox::testing

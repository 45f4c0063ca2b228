/*
 * Registers paths in the file list of an AppState and checks which become rows, which are refused
 * and what the user is told. A path goes through RegisterListedFile, which answers whether it was
 * accepted and sends a refusal to the notice sink; the tests then read the rows back and compare
 * the recorded messages. Rows are taken out by bare name, by index or all at once, and the freed
 * names are registered again to show that rows and name lookup stay in step. Each test builds its
 * own state and sink, so none depends on another.
 */
#include "app/listed_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "support/recording_sink.h"
#include "util/windows_names.h"

namespace parvelox {
namespace {

using testing::RecordingSink;

// Holds the path exactly as it was dropped, quotes and letter case included, so a case that
// refuses "\"/b/X.txt\"" expects those quotes in the message.
std::string DuplicateMessage(const std::string& path) {
  return path + "\r\nは同名のファイルが既に登録されているので除外しました";
}

// Registers each path in turn, as a drop or a load does, keeping the accepted ones as rows.
std::vector<bool> RegisterAll(AppState& state, const std::vector<std::string>& paths,
                              NoticeSink& notices) {
  // One answer per path, in the order given. A refusal does not end the loop, so the paths after
  // it are still tried.
  std::vector<bool> accepted;
  for (const std::string& path : paths)
    accepted.push_back(RegisterListedFile(state, path, notices));
  return accepted;
}

// The refused paths are listed apart from the rows because both their order and their exact text
// are checked. `what` also becomes part of the test's name, so it must be unique and hold no
// blanks or punctuation.
struct DropCase {
  const char* what;
  PathStyle style;
  std::vector<std::string> dropped;
  std::vector<std::string> rows;      // what the list holds afterwards
  std::vector<std::string> refusals;  // the paths named by the refusal messages, in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in DropCase's namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.what; }

// The leading "::" is needed: inside parvelox, plain "testing" means parvelox::testing, which
// holds the sink, and not GoogleTest's namespace.
class RegisterListedFileTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(RegisterListedFileTest, KeepsOneRowPerBareName) {
  const DropCase& c = GetParam();
  RecordingSink sink;
  AppState state;
  // Assigning a new list replaces the whole old one, so the style has to be set before the first
  // path is registered.
  state.ListedNames = ListedFiles(c.style);

  const std::vector<bool> accepted = RegisterAll(state, c.dropped, sink);

  EXPECT_EQ(state.ListedNames.Rows(), c.rows);
  std::vector<std::string> expectedTexts;
  for (const std::string& path : c.refusals) expectedTexts.push_back(DuplicateMessage(path));
  EXPECT_EQ(sink.Texts(), expectedTexts);
  for (const testing::Notice& notice : sink.messages) EXPECT_EQ(notice.kind, NoticeKind::kWarning);
  // Ties the answers to the rows: for x.txt, x.txt, y.txt the answers are true, false, true, and
  // two rows remain. The cast matches the signed type std::count returns.
  EXPECT_EQ(std::count(accepted.begin(), accepted.end(), true),
            static_cast<std::ptrdiff_t>(c.rows.size()));
}

// In each case the first path with a given bare name wins. With both separators, the four paths
// have the bare names x.txt, X.txt, y.txt and Y.TXT, so the first and third stay and the other two
// are refused.
INSTANTIATE_TEST_SUITE_P(
    Drops, RegisterListedFileTest,
    ::testing::Values(
        DropCase{"CaseOfAsciiLettersIgnored",
                 PathStyle::kWindows,
                 {R"(C:\a\readme.txt)", R"(D:\b\README.TXT)"},
                 {R"(C:\a\readme.txt)"},
                 {R"(D:\b\README.TXT)"}},
        DropCase{"SameFileTwice",
                 PathStyle::kPosix,
                 {"/a/x.txt", "/a/x.txt"},
                 {"/a/x.txt"},
                 {"/a/x.txt"}},
        DropCase{"RefusalInTheMiddleOfOneDrop",
                 PathStyle::kPosix,
                 {"/a/x.txt", "/b/x.txt", "/a/y.txt"},
                 {"/a/x.txt", "/a/y.txt"},
                 {"/b/x.txt"}},
        DropCase{"PathWithoutSeparatorIsItsOwnName",
                 PathStyle::kPosix,
                 {"notes.txt", "/docs/NOTES.txt"},
                 {"notes.txt"},
                 {"/docs/NOTES.txt"}},
        // Only A-Z fold: full-width letters, accented letters and kana compare exactly.
        DropCase{"OtherCharactersCompareExactly",
                 PathStyle::kPosix,
                 {"/a/ａｂｃ.txt", "/b/ＡＢＣ.txt", "/a/é.txt", "/b/É.txt", "/a/かな.txt",
                  "/b/カナ.txt"},
                 {"/a/ａｂｃ.txt", "/b/ＡＢＣ.txt", "/a/é.txt", "/b/É.txt", "/a/かな.txt",
                  "/b/カナ.txt"},
                 {}},
        // A package file's rows split at "\" and "/" on every system.
        DropCase{"BothSeparatorsEndTheFolderPartByDefault",
                 kPackagePathStyle,
                 {"/a/data/x.txt", "data\\X.txt", "data/y.txt", "C:\\b/Y.TXT"},
                 {"/a/data/x.txt", "data/y.txt"},
                 {"data\\X.txt", "C:\\b/Y.TXT"}},
        // The bare name is what follows the style's separator only.
        DropCase{"QuotedPathSharesTheNameOfTheBarePath",
                 PathStyle::kPosix,
                 {"/a/x.txt", "\"/b/X.txt\""},
                 {"/a/x.txt"},
                 {"\"/b/X.txt\""}}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(ListedFilesTest, ForgetFreesTheNameForAnotherFile) {
  RecordingSink sink;
  AppState state;
  state.ListedNames = ListedFiles(PathStyle::kWindows);
  RegisterAll(state, {R"(C:\a\readme.txt)", R"(C:\a\other.txt)"}, sink);

  // Forgetting goes by bare name, not by path. The style is passed because the native one on Linux
  // would not split at "\" and would give back the whole path.
  ForgetListedFile(state, FileNameOf(R"(C:\a\readme.txt)", PathStyle::kWindows));
  EXPECT_TRUE(RegisterListedFile(state, R"(D:\b\README.TXT)", sink));

  // The remaining row moves up and the new file goes to the end; it does not take the freed place.
  EXPECT_EQ(state.ListedNames.Rows(),
            (std::vector<std::string>{R"(C:\a\other.txt)", R"(D:\b\README.TXT)"}));
  EXPECT_TRUE(sink.messages.empty());
}

TEST(ListedFilesTest, ForgetOfAnUnlistedNameChangesNothing) {
  RecordingSink sink;
  AppState state;
  RegisterAll(state, {"/a/x.txt"}, sink);
  ForgetListedFile(state, "y.txt");
  EXPECT_EQ(state.ListedNames.Rows(), std::vector<std::string>{"/a/x.txt"});
}

TEST(ListedFilesTest, ClearLetsEveryNameBeAddedAgainAndKeepsThePathStyle) {
  RecordingSink sink;
  AppState state;
  state.ListedNames = ListedFiles(PathStyle::kWindows);
  const std::vector<std::string> paths = {R"(C:\a\x.txt)", R"(C:\a\y.txt)"};
  RegisterAll(state, paths, sink);

  ClearListedFiles(state);
  EXPECT_EQ(state.ListedNames.Count(), 0u);
  EXPECT_EQ(state.ListedNames.Style(), PathStyle::kWindows);
  // An empty count alone would not show that the names were forgotten too; registering the same
  // paths again does.
  EXPECT_EQ(RegisterAll(state, paths, sink), (std::vector<bool>{true, true}));
  EXPECT_TRUE(sink.messages.empty());
}

TEST(ListedFilesTest, RemoveRowFreesItsNameAndIgnoresAnIndexPastTheEnd) {
  RecordingSink sink;
  AppState state;
  RegisterAll(state, {"/a/x.txt", "/a/y.txt", "/a/z.txt"}, sink);

  // Index 1 is y.txt, and z.txt then moves from 2 to 1. Index 7 lies past the two rows left and
  // must change nothing.
  state.ListedNames.RemoveRow(1);
  state.ListedNames.RemoveRow(7);

  EXPECT_EQ(state.ListedNames.Rows(), (std::vector<std::string>{"/a/x.txt", "/a/z.txt"}));
  EXPECT_FALSE(state.ListedNames.Contains("Y.TXT"));
  EXPECT_TRUE(state.ListedNames.Contains("Z.TXT"));
  EXPECT_TRUE(RegisterListedFile(state, "/b/y.txt", sink));
}

// On POSIX "\" is no separator, so "b\x.txt" is no duplicate of "x.txt"; but Windows, where the
// package is extracted, reads it as a path, so it is refused for that. A double-byte character
// whose second byte is 0x5C in Shift_JIS (ソ, 表) is no separator anywhere.
TEST(RegisterListedFile, NamesWindowsReadsAsPathsAreRefusedAndTheRestRegistered) {
  RecordingSink sink;
  AppState state;
  state.ListedNames = ListedFiles(PathStyle::kPosix);

  const std::vector<bool> accepted = RegisterAll(
      state, {"/c/x.txt", R"(/a/b\x.txt)", "/a/ソ.txt", "/a/表.txt", "/a/nul.dat"}, sink);

  EXPECT_EQ(accepted, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(state.ListedNames.Rows(),
            (std::vector<std::string>{"/c/x.txt", "/a/ソ.txt", "/a/表.txt"}));
  // The raw literal keeps its backslash, while "\r\n" needs an ordinary literal to become a line
  // break; the compiler joins the two before the "+" applies.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{
                              R"(/a/b\x.txt)"
                              "\r\nは Windows で使えない名前なので除外しました\r\n" +
                                  WindowsNameFaultText(WindowsNameFault::kSeparator),
                              "/a/nul.dat\r\nは Windows で使えない名前なので除外しました\r\n" +
                                  WindowsNameFaultText(WindowsNameFault::kDeviceName)}));
}

// Enough rows that the name lookup grows several times, then rows taken out at the front and in the
// middle: every later row must still be found by its name, and under that name only.
TEST(ListedFilesTest, NamesStayWithTheirRowsAsTheListGrowsAndRowsAreRemoved) {
  RecordingSink sink;
  AppState state;
  std::vector<std::string> expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string path = "/a/File" + std::to_string(i) + ".dat";
    // Stops the test at the first refusal, because the removals below rely on File<i> standing at
    // row i.
    ASSERT_TRUE(RegisterListedFile(state, path, sink));
    expected.push_back(path);
  }
  state.ListedNames.RemoveRow(0);
  // Row 0 is already gone, so index 500 now holds File501.dat.
  state.ListedNames.RemoveRow(500);
  ForgetListedFile(state, "file999.DAT");
  // Erased from the back, so that the original positions 999, 501 and 0 still hold when each is
  // used.
  expected.erase(expected.begin() + 999);
  expected.erase(expected.begin() + 501);
  expected.erase(expected.begin());
  EXPECT_EQ(state.ListedNames.Rows(), expected);

  // Two earlier rows are gone, so File700.dat now stands at index 698; a lookup still holding the
  // old positions would take out another row.
  ForgetListedFile(state, "FILE700.dat");
  expected.erase(std::find(expected.begin(), expected.end(), "/a/File700.dat"));
  EXPECT_EQ(state.ListedNames.Rows(), expected);
  for (const std::string& path : expected) {
    EXPECT_TRUE(state.ListedNames.Contains(FileNameOf(path, PathStyle::kPosix)));
    // The path becomes "/b/a/File1.dat" and the like: another folder with the same bare name, so
    // each is refused with one message.
    EXPECT_FALSE(RegisterListedFile(state, "/b" + path, sink));
  }
  for (const char* freed : {"file0.dat", "file501.dat", "file700.dat", "file999.dat"}) {
    EXPECT_FALSE(state.ListedNames.Contains(freed)) << freed;
    EXPECT_TRUE(RegisterListedFile(state, std::string("/c/") + freed, sink)) << freed;
  }
  // Of 1000 rows four were removed, so 996 refusals are expected; the four freed names must have
  // been accepted without a message.
  EXPECT_EQ(sink.messages.size(), expected.size());
}

}  // namespace
}  // namespace parvelox

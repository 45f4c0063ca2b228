/*
 * Feeds the start dialog's entries to AcceptStartDialog and checks that a call either sets exactly
 * one path or refuses with exactly one message, and what the two browse buttons return. The table
 * test builds the same small folder tree anew for each case, puts the folder's real path in place
 * of "@", makes one call and compares the result, both paths, the focused field and the message.
 * FakeUi is not passed to the code under test, so it must be alive before the call whose messages
 * or requests it collects. The button tests load it with answers first and then read back the
 * requests.
 */
#include "ui/start_dialog_logic.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

using testing::FakeUi;
using testing::TempDir;
using testing::WriteBytes;

// The refusal keeps its first line and names each field to correct.
const std::string kMissing = "必要な項目が入力されていません";
// Starts with its own line break, so field lines can be appended in any number: with both fields
// empty the message is kMissing + kFolderLine + kNameLine, folder first.
const std::string kFolderLine = "\r\nパッケージ情報格納ディレクトリ";
const std::string kNameLine = "\r\nOrvanta情報ファイル名";
// For a folder that was entered but does not exist; an empty folder gets kMissing + kFolderLine
// without the middle line. Built from the constants above, so it must stay below them: constants
// in one source file are initialised from top to bottom.
const std::string kFolderNotFound = kMissing + "\r\n又はディレクトリ指定が不正です" + kFolderLine;
// Begins with a line break because the path of the refused file comes before it in the message.
const std::string kNotPackage = "\r\nはパッケージファイルではありません";
// What an LHA archive renamed to .pvx starts with.
const std::string kArchiveBytes = std::string("\x1c\x00-lh5-", 7) + "archive";
// Expected without a path, for an empty existing-file entry as well as for one that names no file.
const std::string kFileNotFound = "指定されたファイルが見つかりません";
const std::string kWrongKind =
    "パッケージファイル(.pvx)かプロジェクトファイル(.php)を指定して下さい";

// Paths in the cases are relative to a temporary folder holding dev/, dev/demo.pvx,
// dev/game.PHP and dev/notes.txt; "@" stands for that folder.
struct OkCase {
  const char* what;
  StartDialogEntries entries;
  bool accepted;
  std::string packagePath;                         // expected afterwards ("" for untouched)
  std::string launchPath;                          // expected afterwards ("tail" for untouched)
  std::string message;                             // the one message shown, or ""
  std::optional<StartField> focus = std::nullopt;  // the field the focus is put in
};

// Copies the text one character at a time and puts root in for "@", so with root "/tmp/x" the text
// "@/dev" becomes "/tmp/x/dev". Texts without "@", such as "tail" and "", come back unchanged,
// which lets every expected value go through here.
std::string Expand(const std::string& text, const std::string& root) {
  std::string out;
  for (char c : text) out += c == '@' ? root : std::string(1, c);
  return out;
}

// GoogleTest finds this by the type's namespace and prints the case's name in place of a dump of
// its bytes.
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.what; }

class AcceptStartDialogTest : public ::testing::TestWithParam<OkCase> {};

// An accepted new package changes only PackagePath, an accepted existing file only LaunchPath, and
// a refusal leaves both as they were.
TEST_P(AcceptStartDialogTest, WritesOneOutcomeOrTellsWhy) {
  const OkCase& c = GetParam();
  TempDir tmp;
  const std::string root = tmp.path().string();
  std::filesystem::create_directory(tmp / "dev");
  // Empty files are enough: an empty demo.pvx passes as a package, and notes.txt is refused for
  // its kind.
  for (const char* name : {"dev/demo.pvx", "dev/game.PHP", "dev/notes.txt"})
    WriteBytes(tmp / name, "");
  WriteBytes(tmp / "dev/bad.pvx", kArchiveBytes);
  // Readable text with a key but no section header, to show that being text does not make a .pvx
  // file a package.
  WriteBytes(tmp / "dev/prose.pvx", "TITLE=not in a section\r\n");
  FakeUi ui;
  AppState state;
  // A value that is no path, so that a LaunchPath left alone can be told from one that was
  // cleared.
  state.LaunchPath = "tail";
  StartDialogEntries entries = c.entries;
  // Only the folder and the existing file can hold "@"; the name goes in exactly as the case gives
  // it.
  entries.folder = Expand(entries.folder, root);
  entries.existingFile = Expand(entries.existingFile, root);

  // Holds the last field reported and stays empty if the callback is never run, which is what the
  // accepted cases expect.
  std::optional<StartField> focus;
  EXPECT_EQ(AcceptStartDialog(state, entries, [&](StartField field) { focus = field; }),
            c.accepted);

  EXPECT_EQ(state.PackagePath, Expand(c.packagePath, root));
  EXPECT_EQ(state.LaunchPath, Expand(c.launchPath, root));
  EXPECT_EQ(focus, c.focus);
  if (c.message.empty()) {
    EXPECT_TRUE(ui.messages.empty());
  } else {
    // Must stop the test on a wrong count, since the lines below read messages[0].
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, Expand(c.message, root));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kOk);
  }
}

// Entries are listed as new package or not, folder, name, existing file. A new package's path is
// folder, separator, name and ".pvx": "@/dev" and "@/dev/" both give "@/dev/game.pvx", and the
// name "game.pvx" gives "game.pvx.pvx" because a typed extension is not looked for. The text in
// front of each case becomes part of the test's name, so it must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Entries, AcceptStartDialogTest,
    ::testing::Values(
        OkCase{"NewPackage", {true, "@/dev", "game", ""}, true, "@/dev/game.pvx", "tail", ""},
        OkCase{"FolderEndingInSeparator",
               {true, "@/dev/", "game", ""},
               true,
               "@/dev/game.pvx",
               "tail",
               ""},
        OkCase{"NameIsNotExamined",
               {true, "@/dev", "game.pvx", ""},
               true,
               "@/dev/game.pvx.pvx",
               "tail",
               ""},
        OkCase{"EmptyName",
               {true, "@/dev", "", ""},
               false,
               "",
               "tail",
               kMissing + kNameLine,
               StartField::kName},
        OkCase{"MissingFolder",
               {true, "@/nowhere", "game", ""},
               false,
               "",
               "tail",
               kFolderNotFound,
               StartField::kFolder},
        OkCase{"EmptyFolder",
               {true, "", "game", ""},
               false,
               "",
               "tail",
               kMissing + kFolderLine,
               StartField::kFolder},
        OkCase{"BothEmpty",
               {true, "", "", ""},
               false,
               "",
               "tail",
               kMissing + kFolderLine + kNameLine,
               StartField::kFolder},
        // The texts are taken as they stand: a blank after the folder makes it another folder.
        OkCase{"BlankAfterFolder",
               {true, "@/dev ", "game", ""},
               false,
               "",
               "tail",
               kFolderNotFound,
               StartField::kFolder},
        // A new package where a file that is no package stands would be saved into it.
        OkCase{"NewPackageOverAnArchive",
               {true, "@/dev", "bad", ""},
               false,
               "",
               "tail",
               "@/dev/bad.pvx" + kNotPackage,
               StartField::kName},
        // The other side's entries do not matter.
        OkCase{"NewPackageIgnoresExistingFile",
               {true, "@/dev", "game", "@/dev/nowhere.pvx"},
               true,
               "@/dev/game.pvx",
               "tail",
               ""},
        OkCase{
            "ExistingPackage", {false, "", "", "@/dev/demo.pvx"}, true, "", "@/dev/demo.pvx", ""},
        OkCase{"ExistingProjectInCapitals",
               {false, "@/nowhere", "", "@/dev/game.PHP"},
               true,
               "",
               "@/dev/game.PHP",
               ""},
        OkCase{"ExistingFileMissing",
               {false, "", "", "@/dev/missing.pvx"},
               false,
               "",
               "tail",
               kFileNotFound,
               StartField::kExistingFile},
        OkCase{"ExistingFileEmpty",
               {false, "@/dev", "game", ""},
               false,
               "",
               "tail",
               kFileNotFound,
               StartField::kExistingFile},
        OkCase{"ExistingFileOfAnotherKind",
               {false, "", "", "@/dev/notes.txt"},
               false,
               "",
               "tail",
               kWrongKind,
               StartField::kExistingFile},
        OkCase{"ExistingFolderIsNoPackage",
               {false, "", "", "@/dev"},
               false,
               "",
               "tail",
               kWrongKind,
               StartField::kExistingFile},
        OkCase{"ExistingArchiveNamedPvx",
               {false, "", "", "@/dev/bad.pvx"},
               false,
               "",
               "tail",
               "@/dev/bad.pvx" + kNotPackage,
               StartField::kExistingFile},
        OkCase{"ExistingTextWithoutPackageSections",
               {false, "", "", "@/dev/prose.pvx"},
               false,
               "",
               "tail",
               "@/dev/prose.pvx" + kNotPackage,
               StartField::kExistingFile}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(StartDialogButtonsTest, FolderButtonKeepsTheFieldWhenTheBrowserIsCancelled) {
  FakeUi ui;
  // Handed out in order, one for each call; the empty answer plays the cancelled browser.
  ui.folderAnswers = {"/chosen/place", ""};
  // Only its address matters: it serves as a window handle that the requests must carry on.
  int owner = 0;

  EXPECT_EQ(BrowsePackageFolder(&owner, "/typed"), "/chosen/place");
  // The answer is empty this time, so the folder passed in comes back and the field keeps its
  // text.
  EXPECT_EQ(BrowsePackageFolder(&owner, "/chosen/place"), "/chosen/place");

  ASSERT_EQ(ui.folderRequests.size(), 2u);
  for (const FakeUi::FolderRequest& request : ui.folderRequests) {
    EXPECT_EQ(request.owner, &owner);
    EXPECT_EQ(request.title, "パッケージ情報格納ディレクトリを指定して下さい");
  }
  EXPECT_EQ(ui.folderRequests[0].initialDir, "/typed");
  EXPECT_EQ(ui.folderRequests[1].initialDir, "/chosen/place");
}

// Unlike the folder button, PickExistingFile is not given the field's current text, so a cancel
// can only return an empty string, and the caller's field is emptied by it.
TEST(StartDialogButtonsTest, FileButtonOffersPackageAndProjectFilesAndCancelEmpties) {
  FakeUi ui;
  ui.fileAnswers = {"/work/demo.pvx", ""};

  EXPECT_EQ(PickExistingFile(), "/work/demo.pvx");
  EXPECT_EQ(PickExistingFile(), "");

  ASSERT_EQ(ui.fileRequests.size(), 2u);
  EXPECT_EQ(ui.fileRequests[0].filter, "*.pvx;*.php|*.pvx;*.php");
  EXPECT_EQ(ui.fileRequests[0].iomode, "OPEN");
  EXPECT_EQ(ui.fileRequests[0].fileName, "");
}

}  // namespace
}  // namespace parvelox

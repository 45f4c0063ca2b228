/*
 * Imports a development project file and applies it to a session and a fake start dialog, then
 * checks what both hold. ImportProject reads title and pex path from the file and derives folder
 * and name from the path itself, so these two are filled even when the file is missing.
 * ApplyProject then writes the result into the session and loads the dialog anew.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/shift_jis.h"
#include "profile/project_link.h"
#include "support/temp_dir.h"
#include "ui/startup_fakes.h"

// A development project imported at start-up: its fields go to the session and the start dialog.
namespace parvelox {

using platform::Utf8ToCp932;

namespace {

using testing::FakeMainWindow;
using testing::FakeStartDialog;
using testing::FixturePath;
using testing::TempDir;
using testing::WriteBytes;

const std::string kProjectFixture = "profile/project_link/game.php";

struct ImportCase {
  const char* what;
  std::string relativePath;  // below the temporary folder; "" as it stands for a bare name
  std::string content;       // "fixture" for the project fixture, else the file's bytes
  bool exists;
  std::string title, pex, name;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.what; }

class ImportProjectTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportProjectTest, FillsTitlePexAndTheDialogsFolderAndName) {
  const ImportCase& c = GetParam();
  TempDir tmp;
  std::filesystem::create_directory(tmp / "dev");
  const std::string path = tmp / c.relativePath;
  if (c.exists && c.content == "fixture")
    std::filesystem::copy_file(FixturePath(kProjectFixture), path);
  else if (c.exists)
    WriteBytes(path, c.content);
  Session session;
  // An old title shows that an import without a title empties the field instead of keeping what
  // was there.
  session.info.Title = "before";
  FakeMainWindow window(session);
  FakeStartDialog dialog(session.state, window);

  ApplyProject(ImportProject(path), session, dialog);

  EXPECT_EQ(session.info.Title, c.title);
  EXPECT_EQ(session.info.Pex, c.pex);
  EXPECT_TRUE(dialog.loaded) << "filling the fields loads the dialog anew";
  EXPECT_EQ(dialog.entries.folder, tmp / "dev");
  EXPECT_EQ(dialog.entries.name, c.name);
  EXPECT_TRUE(dialog.entries.newPackage);
}

// A title outside the pex section is ignored, and section and key names match in lower case too.
// Just the last extension is cut: "星.v2.php" gives "星.v2", and ".php" gives an empty name, where
// std::filesystem's stem() would return ".php". Shift JIS content arrives as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Projects, ImportProjectTest,
    ::testing::Values(
        ImportCase{"Fixture", "dev/game.php", "fixture", true, "Game", "out/game.pex", "game"},
        ImportCase{"NoPexSection", "dev/game.php", "[PROJECT]\r\nTITLE=Other\r\n", true, "", "",
                   "game"},
        ImportCase{"MissingFile", "dev/ghost.php", "", false, "", "", "ghost"},
        ImportCase{"NameIsOnlyTheExtension", "dev/.php", "[PEX]\r\nTITLE=T\r\n", true, "T", "", ""},
        ImportCase{"ShiftJisValuesAndBaseNameWithDots", "dev/星.v2.php",
                   Utf8ToCp932("[pex]\r\ntitle=星の狩人\r\noutput=C:\\out\\星.pex\r\n"), true,
                   "星の狩人", "C:\\out\\星.pex", "星.v2"}),
    [](const auto& test) { return std::string(test.param.what); });

// The path has no folder part, so the dialog's folder must stay empty and not become the working
// directory.
TEST(ImportProjectTest, ABareNameLeavesTheFolderEmpty) {
  Session session;
  FakeMainWindow window(session);
  FakeStartDialog dialog(session.state, window);

  ApplyProject(ImportProject("nowhere-parvelox-project.php"), session, dialog);

  EXPECT_EQ(dialog.entries.folder, "");
  EXPECT_EQ(dialog.entries.name, "nowhere-parvelox-project");
}

}  // namespace
}  // namespace parvelox

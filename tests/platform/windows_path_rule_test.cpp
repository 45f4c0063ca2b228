// The path rule on Windows, run under Wine: every spelling a Windows user writes into a package
// file or types as an argument leads to the file it names there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/package_paths.h"
#include "platform/native_path.h"
#include "platform/path_rule.h"
#include "support/temp_dir.h"
#include "util/path_text.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The package: game.pvx in a folder "作品" of the temporary folder, beside a data folder, with a
// file of its own content at each place a spelling may lead to.
class WindowsPathRule : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_ / "作品";
    for (const char* file :
         {"作品/データ/ステージ１.dat", "作品/data/stage2.dat", "作品/読んで.txt", "外/共有.dat"}) {
      fs::create_directories(PathFromUtf8(dir_ / file).parent_path());
      WriteBytes(dir_ / file, file);
    }
    package_ = folder_ + "\\game.pvx";
    WriteBytes(package_, "[INSTALL]\r\n");
    // A drive-relative path is read in its drive's current folder.
    previous_ = fs::current_path();
    fs::current_path(PathFromUtf8(dir_ / "外"));
  }
  void TearDown() override { fs::current_path(previous_); }

  // The temporary folder's path without its drive ("\users\…"), and its drive ("C:").
  std::string WithoutDrive(const std::string& path) const { return path.substr(2); }
  std::string Drive() const { return dir_.path().root_name().string(); }

  TempDir dir_;
  std::string folder_;
  std::string package_;
  fs::path previous_;
};

TEST_F(WindowsPathRule, EverySpellingOfARowLeadsToItsFile) {
  struct Case {
    std::string row;
    std::string file;  // the file it must open, below the temporary folder
  };
  const std::string absolute = folder_ + "\\data\\stage2.dat";
  const std::vector<Case> cases = {
      {"データ\\ステージ１.dat", "作品/データ/ステージ１.dat"},
      {"データ/ステージ１.dat", "作品/データ/ステージ１.dat"},
      {"./data\\stage2.dat", "作品/data/stage2.dat"},
      {"..\\外\\共有.dat", "外/共有.dat"},
      {"\"読んで.txt\"", "作品/読んで.txt"},
      {absolute, "作品/data/stage2.dat"},
      {WithSlashes(absolute), "作品/data/stage2.dat"},
      {folder_ + "\\data/stage2.dat", "作品/data/stage2.dat"},
      {"\\\\?\\" + absolute, "作品/data/stage2.dat"},
      {"\\\\.\\" + absolute, "作品/data/stage2.dat"},
      // Root-relative: on the package file's drive, whatever the current drive.
      {WithoutDrive(absolute), "作品/data/stage2.dat"},
      {WithSlashes(WithoutDrive(absolute)), "作品/data/stage2.dat"},
      // Drive-relative: in that drive's current folder, the temporary folder's "外".
      {Drive() + "共有.dat", "外/共有.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string used = Unquote(PathFromPackageFolder(c.row, package_));
    EXPECT_EQ(ReadBytes(used), c.file);
  }
}

// Paths of shares cannot be opened here; what the rule makes of them is the text a Windows system
// opens.
TEST(WindowsPathRuleText, SharesAndDevicesStandAsGivenAndGiveTheirRoot) {
  struct Case {
    std::string row;
    std::string package;
    std::string used;
  };
  const std::vector<Case> cases = {
      {R"(\\server\share\a.dat)", R"(C:\work\game.pvx)", R"(\\server\share\a.dat)"},
      {"//server/share/a.dat", R"(C:\work\game.pvx)", "//server/share/a.dat"},
      {R"(data\a.dat)", R"(\\server\share\work\game.pvx)", R"(\\server\share\work\data\a.dat)"},
      {"data/a.dat", R"(\\server\share\work\game.pvx)", R"(\\server\share\work\data\a.dat)"},
      {R"(\other\a.dat)", R"(\\server\share\work\game.pvx)", R"(\\server\share\other\a.dat)"},
      {"/other/a.dat", R"(D:\work\game.pvx)", R"(D:\other\a.dat)"},
      {R"(\other\a.dat)", R"(\\?\D:\work\game.pvx)", R"(\\?\D:\other\a.dat)"},
      {R"(\other\a.dat)", R"(\\?\UNC\server\share\w\game.pvx)",
       R"(\\?\UNC\server\share\other\a.dat)"},
      // Behind a device path "/" is no separator: the glued part is written with "\".
      {"data/a.dat", R"(\\?\D:\work\game.pvx)", R"(\\?\D:\work\data\a.dat)"},
      {R"(\\?\D:\verbatim/name)", R"(C:\work\game.pvx)", R"(\\?\D:\verbatim/name)"},
      {R"(\\.\COM1)", R"(C:\work\game.pvx)", R"(\\.\COM1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathFromPackageFolder(c.row, c.package), c.used) << c.row << " in " << c.package;
  }
}

TEST_F(WindowsPathRule, ArgumentsAreMadeFullAsTheSystemMakesThem) {
  struct Case {
    std::string given;
    std::string full;
  };
  const std::string gameFile = folder_ + "\\game.pvx";
  const std::vector<Case> cases = {
      {"..\\作品\\game.pvx", gameFile},
      {"../作品/./data/../game.pvx", gameFile},
      {WithSlashes(gameFile), gameFile},
      {WithoutDrive(gameFile), gameFile},
      // A device path stays as it is given: std::filesystem::absolute would give C:\?\C:\….
      {"\\\\?\\" + gameFile, "\\\\?\\" + gameFile},
      {R"(\\server\share\a\..\game.pvx)", R"(\\server\share\game.pvx)"},
      {"//server/share/game.pvx", R"(\\server\share\game.pvx)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FullPathOf(c.given), c.full) << c.given;
  EXPECT_EQ(ReadBytes(PathFromPackageFolder("data\\stage2.dat", FullPathOf("\\\\?\\" + gameFile))),
            "作品/data/stage2.dat");
}

// A folder longer than MAX_PATH: its files are written, found and read through the tool's paths.
TEST_F(WindowsPathRule, APathLongerThanMaxPathIsUsedAsAShortOneIs) {
  std::string deep = folder_;
  while (deep.size() < 300) deep += "\\" + std::string(40, 'x');
  fs::create_directories(PathFromUtf8(deep));
  WriteBytes(deep + "\\長い.dat", "long");
  const std::string used = PathFromPackageFolder("長い.dat", deep + "\\game.pvx");
  EXPECT_EQ(ReadBytes(used), "long");
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(used)), used) << "the text never carries the \\\\?\\";
  EXPECT_EQ(FullPathOf(deep + "\\.\\長い.dat"), used);
}

}  // namespace
}  // namespace parvelox::platform

#include "app/package_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace parvelox {
namespace {

TEST(PathFromPackageFolderTest, TakesARelativePathFromThePackageFilesFolder) {
  struct Case {
    std::string text;
    std::string packagePath;
    std::string used;
  };
  const Case cases[] = {
      {"star.pex", "/games/star/star.pvx", "/games/star/star.pex"},
      {"data/stage1.dat", "/games/star/star.pvx", "/games/star/data/stage1.dat"},
      {"../shared/font.dat", "/games/star/star.pvx", "/games/star/../shared/font.dat"},
      {"\"my star.pex\"", "/games/star/star.pvx", "\"/games/star/my star.pex\""},
      {"/elsewhere/star.pex", "/games/star/star.pvx", "/elsewhere/star.pex"},
      {"\"/elsewhere/star.pex\"", "/games/star/star.pvx", "\"/elsewhere/star.pex\""},
      {"", "/games/star/star.pvx", ""},
      {"star.pex", "star.pvx", "star.pex"},
      // A package file written on Windows: "\" separates here too.
      {"data\\stage1.dat", "/games/star/star.pvx", "/games/star/data/stage1.dat"},
      {"..\\shared/font.dat", "/games/star/star.pvx", "/games/star/../shared/font.dat"},
      {"\"データ\\表.dat\"", "/games/star/star.pvx", "\"/games/star/データ/表.dat\""},
      {"\\elsewhere\\star.pex", "/games/star/star.pvx", "/elsewhere/star.pex"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathFromPackageFolder(c.text, c.packagePath), c.used) << c.text;
  }
}

TEST(PathForPackageTest, AFileInsideThePackageFolderIsStoredRelativeToIt) {
  struct Case {
    std::string path;
    std::string packagePath;
    std::string stored;
  };
  const Case cases[] = {
      {"/games/star/data/stage1.dat", "/games/star/star.pvx", "data/stage1.dat"},
      {"/games/star/star.pex", "/games/star/star.pvx", "star.pex"},
      {"/games/star/./data//stage2.dat", "/games/star/star.pvx", "data/stage2.dat"},
      // Outside the folder: whole, as named.
      {"/games/star/../shared/font.dat", "/games/star/star.pvx", "/games/star/../shared/font.dat"},
      {"/games/starry/x.dat", "/games/star/star.pvx", "/games/starry/x.dat"},
      {"/games/star", "/games/star/star.pvx", "/games/star"},
      {"/elsewhere/x.dat", "/games/star/star.pvx", "/elsewhere/x.dat"},
      // Relative already, nothing named, or no folder to be relative to.
      {"data/typed.dat", "/games/star/star.pvx", "data/typed.dat"},
      {"", "/games/star/star.pvx", ""},
      {"/games/star/x.dat", "star.pvx", "/games/star/x.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathForPackage(c.path, c.packagePath), c.stored) << c.path;
    // Stored relative, it is found again from the package file's folder.
    if (c.stored != c.path) {
      EXPECT_EQ(
          std::filesystem::path(PathFromPackageFolder(c.stored, c.packagePath)).lexically_normal(),
          std::filesystem::path(c.path).lexically_normal());
    }
  }
}

// A package opened through a link to its folder, and a file named by its real path, as a file
// manager that follows links names it.
TEST(PathForPackageTest, AFolderReachedThroughALinkIsTheSameFolder) {
  testing::TempDir tmp;
  std::filesystem::create_directories(tmp / "real/data");
  std::filesystem::create_directory_symlink(tmp / "real", tmp / "link");
  EXPECT_EQ(PathForPackage(tmp / "real/data/x.dat", tmp / "link/game.pvx"), "data/x.dat");
  EXPECT_EQ(PathForPackage(tmp / "link/data/x.dat", tmp / "real/game.pvx"), "data/x.dat");
}

}  // namespace
}  // namespace parvelox

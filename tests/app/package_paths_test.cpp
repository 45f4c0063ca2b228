#include "app/package_paths.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace parvelox

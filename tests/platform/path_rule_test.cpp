/*
 * Runs one table of path spellings through FormOfPath twice, once for each PathStyle, and compares
 * the results with the two forms expected in that row.
 */
#include "platform/path_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parvelox::platform {
namespace {

// How each system reads the form of a path, whichever system the test runs on.
TEST(PathRule, EachSystemReadsTheFormOfAPathItsOwnWay) {
  struct Case {
    std::string path;
    PathForm windows;
    // A leading "/" alone makes a path absolute here; backslashes and drive letters are ordinary
    // name characters, so "C:\work\a.dat" is relative.
    PathForm posix;
  };
  using F = PathForm;
  // The first characters decide the Windows form: "C:\" is absolute, "C:" without a separator is
  // drive-relative, and "1:\a.dat" is relative because a digit names no drive. "\\?" lacks the
  // separator that follows it in the device rows, so it counts as UNC.
  const std::vector<Case> cases = {
      {"", F::kRelative, F::kRelative},
      {"data\\a.dat", F::kRelative, F::kRelative},
      {"data/a.dat", F::kRelative, F::kRelative},
      {"..\\a.dat", F::kRelative, F::kRelative},
      {"データ\\表.dat", F::kRelative, F::kRelative},
      {"C:\\work\\a.dat", F::kAbsolute, F::kRelative},
      {"c:/work/a.dat", F::kAbsolute, F::kRelative},
      {"C:\\", F::kAbsolute, F::kRelative},
      {"C:work\\a.dat", F::kDriveRelative, F::kRelative},
      {"C:", F::kDriveRelative, F::kRelative},
      {"\\work\\a.dat", F::kRootRelative, F::kRelative},
      {"/work/a.dat", F::kRootRelative, F::kAbsolute},
      {"\\", F::kRootRelative, F::kRelative},
      {"\\\\server\\share\\a.dat", F::kUnc, F::kRelative},
      {"//server/share/a.dat", F::kUnc, F::kAbsolute},
      {"\\\\?\\C:\\work\\a.dat", F::kDevice, F::kRelative},
      {"\\\\?\\UNC\\server\\share\\a.dat", F::kDevice, F::kRelative},
      {"\\\\.\\COM1", F::kDevice, F::kRelative},
      {"\\\\?", F::kUnc, F::kRelative},
      {"1:\\a.dat", F::kRelative, F::kRelative},
  };
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, so the streamed path tells which row failed.
    EXPECT_EQ(FormOfPath(c.path, PathStyle::kWindows), c.windows) << c.path;
    EXPECT_EQ(FormOfPath(c.path, PathStyle::kPosix), c.posix) << c.path;
  }
}

}  // namespace
}  // namespace parvelox::platform

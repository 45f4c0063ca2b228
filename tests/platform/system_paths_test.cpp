/*
 * Checks how a file name becomes an absolute path, and which folders count as the program's own,
 * the user's configuration and the home. Each test builds its files in a temporary folder, points
 * PATH, HOME, XDG_CONFIG_HOME or the current folder where it needs them, and compares the strings
 * that come back. Environment and current folder belong to the whole process, so a test must put
 * them back before the next one runs: ScopedEnv does it for variables, and the relative-path test
 * does it by hand.
 */
#include "platform/system_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/home_folder.h"
#include "support/temp_dir.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty())
      unsetenv(name_);
    else
      setenv(name_, old_.c_str(), 1);
  }

 private:
  // Kept as a bare pointer, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
};

TEST(FindOnSearchPath, NamesWithAFolderPartAreFoundWhenTheyExist) {
  TempDir dir;
  WriteBytes(dir.path() / "game.pvx", "x");
  EXPECT_EQ(FindOnSearchPath(dir / "game.pvx"), dir / "game.pvx");
  EXPECT_EQ(FindOnSearchPath(dir.path().string()), dir.path().string()) << "a folder is found";
  // A trailing separator is dropped, so both spellings of the folder give one result.
  EXPECT_EQ(FindOnSearchPath(dir.path().string() + "/"), dir.path().string());
  EXPECT_EQ(FindOnSearchPath(dir / "missing.pvx"), "");
  EXPECT_EQ(FindOnSearchPath(""), "");
}

// The yes-or-no form answers as the lookup does, and tells what stands at a path it examined.
TEST(FindOnSearchPath, IsOnSearchPathAnswersAsTheLookupDoes) {
  TempDir dir;
  WriteBytes(dir.path() / "game.pvx", "x");
  ScopedEnv path("PATH", dir.path().string());
  // Grows by two characters from "/" to 4097 (1 + 2 * 2048). Each "./" stays in the root, so the
  // long spelling still names the temporary folder.
  std::string longSpelling = "/";
  while (longSpelling.size() <= 4096) longSpelling += "./";
  // The loop fixes no answer of its own, only that both functions agree, even for a path that goes
  // on below a regular file.
  for (const std::string& name :
       {dir / "game.pvx", dir.path().string(), dir.path().string() + "/", dir / "./game.pvx",
        dir / "missing.pvx", dir / "game.pvx/inner", std::string(), std::string("game.pvx"),
        std::string("missing.pvx"), longSpelling + dir.path().relative_path().string()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsOnSearchPath(name), !FindOnSearchPath(name).empty());
  }
  fs::file_status examined;
  EXPECT_TRUE(IsOnSearchPath(dir / "game.pvx", &examined));
  EXPECT_TRUE(fs::is_regular_file(examined));
  EXPECT_TRUE(IsOnSearchPath(dir.path().string(), &examined));
  EXPECT_TRUE(fs::is_directory(examined));
  EXPECT_FALSE(IsOnSearchPath(dir / "missing.pvx", &examined));
  EXPECT_EQ(examined.type(), fs::file_type::not_found);
  // A default file_status has type none, for which status_known is false; a missing file would
  // give not_found, which counts as known.
  fs::file_status searched;
  EXPECT_TRUE(IsOnSearchPath("game.pvx", &searched));
  EXPECT_FALSE(fs::status_known(searched)) << "a bare name is searched for, not examined";
}

TEST(FindOnSearchPath, RelativePathsComeBackAbsolute) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  WriteBytes(dir.path() / "sub" / "a.txt", "x");
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // Both lookups run while the current folder is changed, and their results are checked only after
  // it is restored.
  std::string found = FindOnSearchPath("sub/a.txt");
  std::string bare = FindOnSearchPath("sub");
  fs::current_path(before);
  EXPECT_EQ(found, dir / "sub/a.txt");
  EXPECT_EQ(bare, dir / "sub") << "a bare folder name in the current folder";
}

TEST(FindOnSearchPath, BareNamesAreSearchedInTheExecutablesFolderThenCurrentThenPath) {
  TempDir dir;
  fs::create_directory(dir.path() / "bin");
  WriteBytes(dir.path() / "bin" / "only-on-path.dll", "x");
  // The lookup must get past a folder that does not exist and an empty entry to reach the third
  // one.
  ScopedEnv path("PATH", "/nonexistent::" + (dir / "bin"));
  EXPECT_EQ(FindOnSearchPath("only-on-path.dll"), dir / "bin/only-on-path.dll");

  std::string self = ExecutableFileName();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(FindOnSearchPath(self), ExecutablePath()) << "the executable's own folder comes first";
  EXPECT_EQ(FindOnSearchPath("no-such-file-anywhere.dll"), "");
}

TEST(ExecutablePath, ComesFromTheRunningProcess) {
  std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // The join adds the only separator, so ExecutableDir must come without one at its end.
  EXPECT_EQ(ExecutableDir() + "/" + ExecutableFileName(), path);
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(WindowsDir, IsThePerUserConfigurationFolder) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/parvelox-config/");
    EXPECT_EQ(WindowsDir(), "/tmp/parvelox-config") << "no trailing separator";
  }
  ScopedEnv noXdg("XDG_CONFIG_HOME", "relative/is/ignored");
  ScopedEnv home("HOME", "/home/author");
  EXPECT_EQ(WindowsDir(), "/home/author/.config");
  EXPECT_EQ(UserConfigDir(), "/home/author/.config");
}

TEST(HomeFolder, IsHomeWithoutTrailingSeparators) {
  {
    ScopedEnv home("HOME", "/home/author//");
    EXPECT_EQ(HomeFolder(), "/home/author");
  }
  // The root keeps its slash, since stripping it would leave an empty path.
  ScopedEnv root("HOME", "/");
  EXPECT_EQ(HomeFolder(), "/");
}

}  // namespace
}  // namespace parvelox::platform

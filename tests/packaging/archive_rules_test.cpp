#include "packaging/archive_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

// The members are named one by one; an argument with a blank or a quote is quoted, its quotes
// doubled, and the archiver reads each back as it was (LhaArchive tests pack through these).
TEST(ArchiveCommandLine, NamesEachMemberAndQuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* archive;
    const char* folder;
    std::vector<std::string> members;
    const char* line;
  };
  for (const Case& c : {
           Case{"/w/game.lzh",
                "/w/pkg",
                {"game.qvi", "game.pex"},
                "a /w/game.lzh -x1r2a2 /w/pkg/ game.qvi game.pex"},
           Case{"/w/My Games/game.lzh",
                "/w/pkg",
                {"game.qvi"},
                "a \"/w/My Games/game.lzh\" -x1r2a2 /w/pkg/ game.qvi"},
           Case{"/w/game.lzh",
                "/w/My Games/pkg",
                {"my game.qvi", "read me.txt"},
                "a /w/game.lzh -x1r2a2 \"/w/My Games/pkg/\" \"my game.qvi\" \"read me.txt\""},
           Case{"/w/a\"b.lzh",
                "/w/q\"/pkg",
                {"x\"y.dat"},
                "a \"/w/a\"\"b.lzh\" -x1r2a2 \"/w/q\"\"/pkg/\" \"x\"\"y.dat\""},
       }) {
    EXPECT_EQ(BuildArchiverCommandLine(c.archive, c.folder, c.members), c.line);
  }
}

TEST(ArchiveRules, TheArchiverIsAlwaysAvailable) { EXPECT_TRUE(ArchiverAvailable()); }

TEST(ReplaceableArchive, OnlyEmptyFilesAndLhaArchivesAreReplaced) {
  const struct {
    std::string bytes;
    bool replaceable;
  } cases[] = {
      {"", true},
      {std::string(1, '\0'), true},
      {std::string("\x2a\x00-lh5-", 7), true},
      {std::string("\x2a\x00-lh0-\x10\x00", 9), true},
      {std::string("\x2a\x00-lzs-", 7), true},
      {"[INSTALL]\r\nTITLE=x\r\n", false},
      {"ab", false},
      {std::string("\x2a\x00-lh5", 6), false},
  };
  testing::TempDir folder;
  for (const auto& c : cases) {
    const std::string path = folder / "candidate";
    testing::WriteBytes(path, c.bytes);
    EXPECT_EQ(IsReplaceableArchive(path), c.replaceable) << c.bytes;
  }
}

// "Inside the package folder" is decided on where the archive would land, however it is spelled:
// through links (also one made before the folder), "..", a link to the package's own folder.
TEST(ArchiveRules, AnArchivePathIsInsideThePackageFolderWhereverItsLinksLead) {
  struct Case {
    const char* path;  // under the package's folder
    bool inside;
  };
  for (const bool folderMade : {false, true}) {
    testing::TempDir dir;
    Session session;
    AppState& state = session.state;
    state.PackagePath = dir / "game.pvx";
    state.PackageDir = dir / "pkg";
    if (folderMade) std::filesystem::create_directories(state.PackageDir);
    std::filesystem::create_directories(dir / "other");
    std::filesystem::create_symlink("pkg", dir.path() / "viapkg");
    std::filesystem::create_symlink(dir.path(), dir.path() / "self");
    std::filesystem::create_symlink("other", dir.path() / "viaother");
    for (const Case c : {Case{"pkg/out.lzh", true}, Case{"viapkg/out.lzh", true},
                         Case{"other/../pkg/out.lzh", true}, Case{"self/pkg/out.lzh", true},
                         Case{"self/viapkg/deep/out.lzh", true}, Case{"out.lzh", false},
                         Case{"pkgs/out.lzh", false}, Case{"viaother/out.lzh", false},
                         Case{"viapkg/../out.lzh", false}}) {
      SCOPED_TRACE(std::string(c.path) + (folderMade ? ", pkg/ made" : ", pkg/ not made yet"));
      const std::string path = dir / c.path;
      const std::string problem = CheckArchivePath(path, session);
      EXPECT_EQ(problem, c.inside ? path + "\r\nはパッケージフォルダの中にあるので書庫にできません"
                                  : std::string());
    }
  }
}

}  // namespace
}  // namespace parvelox

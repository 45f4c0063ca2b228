#include "packaging/archive_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace parvelox {
namespace {

TEST(ArchiveCommandLine, IsThePlainTextUnlessAPathHoldsABlank) {
  struct Case {
    const char* archive;
    const char* folder;
    const char* line;
  };
  for (const Case& c : {
           Case{"/w/game.lzh", "/w/pkg", "a /w/game.lzh -x1r2a2 /w/pkg/ *.*"},
           Case{"/w/My Games/game.lzh", "/w/pkg", "a \"/w/My Games/game.lzh\" -x1r2a2 /w/pkg/ *.*"},
           Case{"/w/game.lzh", "/w/My Games/pkg", "a /w/game.lzh -x1r2a2 \"/w/My Games/pkg/\" *.*"},
           Case{"/a b/g h.lzh", "/a b/pkg", "a \"/a b/g h.lzh\" -x1r2a2 \"/a b/pkg/\" *.*"},
       }) {
    EXPECT_EQ(BuildArchiverCommandLine(c.archive, c.folder), c.line);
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

}  // namespace
}  // namespace parvelox

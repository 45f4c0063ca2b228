// Wrong usage ends with status 2 before anything is read or written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack_fixture.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

struct UsageCase {
  // Becomes part of the test's name through the generator below, so it must be unique and hold
  // only letters, digits or underscores.
  const char* name;
  std::vector<std::string> arguments;
  // A bare "エラー: " leaves the rest of the wording open.
  std::string errorStart;  // what standard error starts with
};

class PackUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(PackUsage, EndsWithStatusTwoAndWritesNothing) {
  PackageFixture fixture;
  // Two cases name these entries: a file with the wrong extension, and a folder with the right
  // one. They are made before the snapshot, so they don't count as a change.
  WriteBytes(fixture.Work() / "notes.txt", "notes");
  fs::create_directories(fixture.Work() / "folder.pvx");
  const FileTree before = ReadFileTree(fixture.Root());

  const ProgramResult run = fixture.Pack(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with(GetParam().errorStart)) << run.err;
  EXPECT_EQ(run.out, "");
  // The tree covers work/, config/ and tmp/ with their bytes, so a leftover temporary file or a
  // rewritten setting fails as well as a new archive.
  EXPECT_EQ(ReadFileTree(fixture.Root()), before);
}

// Names are relative to work/, where the program runs. "gmae.pvx" is never created, and pkg/ does
// not exist yet when an archive inside it is refused. The last case aims the archive at the
// package file itself, which an accepted run would overwrite.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackUsage,
    ::testing::Values(
        UsageCase{"NoPackageFile", {}, "エラー: パッケージファイル (.pvx) を指定してください\n"},
        UsageCase{"UnknownOption", {"--frobnicate", "game.pvx"}, "エラー: "},
        UsageCase{"OptionWithoutItsValue", {"game.pvx", "--name"}, "エラー: "},
        UsageCase{"TwoPackageFiles", {"game.pvx", "game.pvx"}, "エラー: "},
        UsageCase{"NotAPackageFile",
                  {"notes.txt"},
                  "エラー: notes.txt\nはパッケージファイル (.pvx) ではありません\n"},
        UsageCase{"MistypedPackageFile", {"gmae.pvx"}, "エラー: gmae.pvx\nが見つかりません\n"},
        UsageCase{"FolderNamedLikeAPackageFile",
                  {"folder.pvx"},
                  "エラー: folder.pvx\nはファイルではありません\n"},
        UsageCase{
            "ArchiveAndNoArchive", {"--no-archive", "--archive", "x.lzh", "game.pvx"}, "エラー: "},
        UsageCase{
            "EmptyArchiveName", {"--archive", "", "game.pvx"}, "エラー: 書庫のパスが空です\n"},
        UsageCase{
            "ArchiveInsideThePackageFolder", {"--archive", "pkg/game.lzh", "game.pvx"}, "エラー: "},
        UsageCase{
            "ArchiveOverAFileThatIsNoArchive", {"--archive", "game.pvx", "game.pvx"}, "エラー: "}),
    [](const ::testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.name); });

// A plain TEST may share the name PackUsage, because the cases above are registered under
// Cases/PackUsage.
TEST(PackUsage, VersionAndHelpEndWithStatusZero) {
  PackageFixture fixture;
  const ProgramResult version = fixture.Pack({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "parvelox-pack 0.15\n");

  const ProgramResult help = fixture.Pack({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--no-archive", "--archive", "--dry-run", "--name", "--url", "--email", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // Checked after both runs: neither option may start making the package.
  EXPECT_FALSE(fs::exists(fixture.PackageDir()));
}

}  // namespace
}  // namespace parvelox::testing

// The hostile-package table (tests/support/hostile_packages.h) through parvelox-pack: each
// refusal comes before anything is written, so the package file, pkg/ and the old archive stay
// byte for byte, and no temporary file is left.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pack_fixture.h"
#include "platform/shift_jis.h"
#include "support/hostile_packages.h"
#include "util/path_text.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

ProgramResult PackScene(const HostileScene& scene) {
  ProgramOptions options;
  options.workDir = scene.Work();
  options.env.emplace("XDG_CONFIG_HOME", scene.Config().string());
  options.env.emplace("TMPDIR", scene.Config().string());
  options.env.emplace("LC_ALL", "C.UTF-8");
  return RunProgram({PARVELOX_PACK_PROGRAM, "--name", "星の工房", scene.PackageFile()}, options);
}

TEST(HostilePackages, TheBatchToolRefusesBeforeWritingAnythingOrKeepsThePackageFile) {
  for (const HostilePackage& row : HostilePackages()) {
    SCOPED_TRACE(row.what);
    const HostileScene scene(row.packageName);
    WriteHostilePackageFile(row, scene);
    const FileTree before = ReadFileTree(scene.Work());
    const std::string packageBefore = ReadBytes(scene.PackageFile());

    const ProgramResult run = PackScene(scene);

    EXPECT_EQ(run.status, row.batchStatus);
    const std::string error = row.batchError(scene);
    // The further lines of a message stand under the text of its first.
    // A run that made its archive names the file of an earlier run it did not pack.
    const std::string told =
        row.batchStatus == 0 ? ReplaceAll(EarlierRunNotPackedText(), "\r\n", "\n") + "\n" : "";
    EXPECT_EQ(run.err,
              error.empty() ? told : "エラー: " + ReplaceAll(error, "\r\n", "\n        ") + "\n");
    EXPECT_TRUE(fs::is_empty(scene.Config()));
    if (row.batchStatus != 0) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(ReadFileTree(scene.Work()), before);
      continue;
    }
    // What it read it writes back as it was: the package file keeps every byte.
    EXPECT_EQ(ReadBytes(scene.PackageFile()), packageBefore);
    const std::string info = ReadBytes(scene.PackageDir() + "/game.qvi");
    EXPECT_NE(info.find(platform::Utf8ToCp932("TITLE=スターハンター\r\n")), std::string::npos)
        << info;
    const fs::path extracted = scene.Root() / "extracted";
    ASSERT_EQ(ExtractWithLhasa(scene.Archive(), extracted).status, 0);
    const FileTree folder = ReadFileTree(scene.PackageDir());
    const FileTree archived = ReadFileTree(extracted);
    EXPECT_EQ(archived.count("game.qvi"), 1u);
    EXPECT_EQ(archived.count("earlier.dat"), 0u) << "the archive holds the package alone";
    EXPECT_EQ(folder.at("earlier.dat"), "gathered by an earlier run") << "pkg/ is never emptied";
    for (const auto& [name, bytes] : archived) EXPECT_EQ(folder.at(name), bytes) << name;
  }
}

}  // namespace
}  // namespace parvelox::testing

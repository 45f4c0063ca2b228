// parvelox-pack and the archive: it holds exactly the package, the archive path is taken where
// the system resolves it, and no refusal or failure costs the author the archive of an earlier
// run. Each row of the table says what the run tells and exits with, and what the package file,
// pkg/ and the old archive hold afterwards.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack_fixture.h"
#include "support/archiver_runs.h"
#include "support/extractors.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;

// A further line of an error: it stands under the first line's text.
constexpr const char* kErrorMore = "\n        ";

std::string Canonical(const fs::path& path) { return fs::canonical(path).string(); }

// A case prepares the fixture (after one complete run made pkg/ and game.lzh) and names what the
// run is given and must give.
struct HostileCase {
  const char* name;
  std::function<void(PackageFixture&)> prepare;
  std::vector<std::string> arguments;
  int status;
  std::function<std::string(const PackageFixture&)> err;
};

const HostileCase kRefusedCases[] = {
    {"a listed file at the archive path (2=game.lzh)",
     [](PackageFixture& f) {
       f.WritePackageFile({f.Source("data/stage2.dat"), (f.Work() / "game.lzh").string()});
     },
     {"game.pvx"},
     2,
     [](const PackageFixture& f) {
       return "エラー: " + f.Archive() + kErrorMore + "はパッケージのファイル（" + f.Archive() +
              "）なので書庫にできません\n";
     }},
    {"--archive naming a listed file",
     [](PackageFixture& f) {
       WriteBytes(f.Source("data.lzh"), ReadBytes(f.Archive()));
       f.WritePackageFile({f.Source("data.lzh")});
     },
     {"--archive", "src/data.lzh", "game.pvx"},
     2,
     [](const PackageFixture& f) {
       const std::string archive = Canonical(f.Work() / "src") + "/data.lzh";
       return "エラー: " + archive + kErrorMore + "はパッケージのファイル（" +
              f.Source("data.lzh") + "）なので書庫にできません\n";
     }},
    // l/.. is src, where l leads: the listed file, although "l/../data.lzh" reads as work/data.lzh.
    {"--archive through a link and .. reaching a listed file",
     [](PackageFixture& f) {
       WriteBytes(f.Source("data.lzh"), ReadBytes(f.Archive()));
       f.WritePackageFile({f.Source("data.lzh")});
       fs::create_directory_symlink(f.Work() / "src" / "data", f.Work() / "l");
     },
     {"--archive", "l/../data.lzh", "game.pvx"},
     2,
     [](const PackageFixture& f) {
       const std::string archive = Canonical(f.Work() / "src") + "/data.lzh";
       return "エラー: " + archive + kErrorMore + "はパッケージのファイル（" +
              f.Source("data.lzh") + "）なので書庫にできません\n";
     }},
    {"--archive naming a folder",
     [](PackageFixture& f) { fs::create_directories(f.Work() / "out"); },
     {"--archive", "out", "game.pvx"},
     2,
     [](const PackageFixture& f) {
       return "エラー: " + Canonical(f.Work()) + "/out" + kErrorMore + "はファイルではありません\n";
     }},
    {"--archive ending in a separator",
     [](PackageFixture&) {},
     {"--archive", "new/", "game.pvx"},
     2,
     [](const PackageFixture&) {
       return "エラー: new/" + std::string(kErrorMore) +
              "はフォルダを指すパスなので書庫にできません\n";
     }},
};

// Refused before anything is read from the sources or written: the package file, pkg/ and the
// old archive stay byte for byte, and nothing new appears anywhere.
TEST(PackArchive, PathsThatMustNotReceiveTheArchiveAreRefusedBeforeAnythingIsWritten) {
  for (const HostileCase& c : kRefusedCases) {
    SCOPED_TRACE(c.name);
    PackageFixture fixture;
    ASSERT_EQ(fixture.Pack({"game.pvx"}).status, 0);
    c.prepare(fixture);
    const FileTree before = ReadFileTree(fixture.Root());

    const ProgramResult run = fixture.Pack(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err(fixture));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileTree(fixture.Root()), before);
  }
}

// The folder is never emptied, but what the package does not name is not packed: the run tells
// which files it left out (20, then how many more), after its result.
TEST(PackArchive, FilesThePackageNoLongerNamesStayInPkgButAreNotPacked) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"game.pvx"}).status, 0);
  fixture.WritePackageFile({fixture.Source("data/stage2.dat")});  // STAGE1.DAT removed
  fs::create_directories(fixture.PackageDir() + "/old");
  std::vector<std::string> left = {"STAGE1.DAT"};
  for (int i = 0; i < 24; ++i) {
    const std::string name = "old/f" + std::to_string(10 + i) + ".dat";
    WriteBytes(fixture.PackageDir() + "/" + name, "left " + std::to_string(i));
    left.push_back(name);
  }
  std::sort(left.begin(), left.end());

  const ProgramResult run = fixture.Pack({"game.pvx"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string told =
      "以下のファイルはパッケージにないので書庫に入れませんでした（パッケージフォルダには残"
      "してあります）\n";
  for (std::size_t i = 0; i < 20; ++i) told += left[i] + "\n";
  told += "ほか 5 件\n";
  EXPECT_EQ(run.err, told);
  EXPECT_NE(run.out.find("ファイル数: 5\n"), std::string::npos) << run.out;

  const FileTree folder = ReadFileTree(fixture.PackageDir());
  EXPECT_EQ(folder.at("STAGE1.DAT"), std::string(3000, '\x01') + "end") << "never emptied";
  FileTree package;
  for (const char* name : {"game.qvi", "Game.PEX", "ReadMe.TXT", "icon.pid", "stage2.dat"})
    package[name] = folder.at(name);
  for (const Extractor extractor : kAllExtractors) {
    SCOPED_TRACE(NameOf(extractor));
    const Extraction extraction =
        ExtractWith(extractor, fixture.Archive(), fixture.Root() / NameOf(extractor));
    EXPECT_EQ(extraction.tree, package) << extraction.extract.output;
  }

  // The dry run lists them the same way.
  const ProgramResult dry = fixture.Pack({"--dry-run", "game.pvx"});
  std::string listed =
      "パッケージフォルダに前からあるファイル (パッケージにないので書庫には入りません):\n";
  for (std::size_t i = 0; i < 20; ++i) listed += "  " + left[i] + "\n";
  listed += "  ほか 5 件\n";
  EXPECT_NE(dry.out.find(listed), std::string::npos) << dry.out;
}

// A failure once the folder is gathered keeps the old archive as it was, and says so; no
// temporary file is left. No file may grow past 64 KiB: the copies fit, their archive does not.
TEST(PackArchive, AFailedArchiveKeepsTheOldOneByteForByteAndSaysSo) {
  PackageFixture fixture;
  ASSERT_EQ(fixture.Pack({"game.pvx"}).status, 0);
  const std::string oldArchive = ReadBytes(fixture.Archive());
  std::vector<std::string> parts;
  for (unsigned i = 0; i < 4; ++i) {
    parts.push_back(fixture.Source("part" + std::to_string(i) + ".bin"));
    WriteBytes(parts.back(), RandomBytes(60 * 1024, i));
  }
  fixture.WritePackageFile(parts);
  ProgramOptions fullDisk;
  fullDisk.fileSizeLimit = 64 * 1024;

  const ProgramResult run = fixture.Pack({"game.pvx"}, fullDisk);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "エラー: " + fixture.Archive() + kErrorMore +
                         "アプリ格納書庫の作成に失敗しました" + kErrorMore + "エラー番号は 5 です" +
                         kErrorMore + "以前の書庫はそのまま残しました" + kErrorMore +
                         "cannot write " + fixture.Archive() + ": File too large\n");
  EXPECT_EQ(ReadBytes(fixture.Archive()), oldArchive);
  for (const auto& entry : fs::directory_iterator(fixture.Work()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".game.lzh.")) << entry.path();
}

}  // namespace
}  // namespace parvelox::testing

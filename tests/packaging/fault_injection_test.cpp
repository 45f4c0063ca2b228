// Faults from outside while the archiver packs the package folder: a full disk under the archive,
// an archiver killed half-way, and names the archive cannot hold. Each case checks what the
// archiver answers and that nothing is lost: any old archive is byte for byte what it was. (The
// same faults under the window's commands are in tests/ui/command_faults_test.cpp.)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lha/unlha.h"
#include "support/archiver_runs.h"
#include "support/extractors.h"
#include "support/forked_child.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using namespace lha;  // the archiver under test
using testing::EntriesOf;
using testing::RandomBytes;
using testing::ReadBytes;
using testing::RecordingSink;
using testing::RunInChild;
using testing::RunUnlha;
using testing::TempDir;
using testing::WriteBytes;

// ---- a full disk under the archive

// No file can grow past 64 KiB in the child: the archive of a folder holding 200 KiB that cannot
// be compressed does not fit.
constexpr rlim_t kRoomForAllButTheArchive = 64 * 1024;

TEST(PackagingFaults, AFullDiskKeepsTheOldArchiveWhenTheArchiverIsCalledDirectly) {
  TempDir dir;
  fs::create_directories(dir / "pkg");
  WriteBytes(dir / "pkg/noise.bin", RandomBytes(200 * 1024, 5));
  const std::string archive = dir / "game.lzh";
  WriteBytes(archive, "the old archive");

  const testing::ChildReport child = RunInChild(
      [&](RecordingSink& sink) { sink.Inform(std::to_string(RunUnlha(archive, dir / "pkg"))); },
      kRoomForAllButTheArchive);

  ASSERT_TRUE(child.exitedNormally);
  EXPECT_EQ(child.messages, std::vector<std::string>{std::to_string(kUnlhaCannotWrite)});
  EXPECT_EQ(ReadBytes(archive), "the old archive");
  EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"game.lzh", "pkg"}));
}

// ---- the archiver killed at random points

TEST(PackagingFaults, AnArchiverKilledAnywhereLeavesTheOldArchiveOrTheWholeNewOne) {
  TempDir dir;
  fs::create_directories(dir / "pkg/data");
  WriteBytes(dir / "pkg/game.pex", RandomBytes(150 * 1024, 6));
  WriteBytes(dir / "pkg/data/stage.dat", std::string(300 * 1024, 'x') + RandomBytes(999, 7));
  const std::string archive = dir / "game.lzh";
  ASSERT_EQ(RunUnlha(archive, dir / "pkg"), kUnlhaOk);
  const std::string whole = ReadBytes(archive);
  const std::string old = "an archive of an earlier run";

  std::mt19937 random(9);
  std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
  const auto start = std::chrono::steady_clock::now();
  int kills = 0;
  for (; kills < 100; ++kills) {
    WriteBytes(archive, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RunUnlha(archive, dir / "pkg");
      _exit(0);
    }
    usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = ReadBytes(archive);
    ASSERT_TRUE(now == old || now == whole) << "after kill " << kills << " the archive is cut";
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(6)) break;
  }
  EXPECT_GE(kills, 20);
  ASSERT_EQ(RunUnlha(archive, dir / "pkg"), kUnlhaOk);
  const testing::ProcessResult test = testing::RunProcess({"lhasa", "t", archive});
  EXPECT_EQ(test.exitCode, 0) << test.output;
}

// ---- names in the package folder

struct NameCase {
  const char* name;
  std::vector<std::string> files;    // relative paths under the package folder
  std::vector<std::string> folders;  // empty folders
  int result;
};

std::vector<NameCase> NameCases() {
  return {
      {"Greek is Shift_JIS", {"Ω.dat", "αβγ/ω.txt"}, {}, kUnlhaOk},
      {"dots and blanks",
       {"..hidden", "a..b.txt", " lead.txt", "trail .txt", "x.y.z"},
       {},
       kUnlhaOk},
      {"brackets and apostrophes", {"[INSTALL].ini", "a'b.dat"}, {}, kUnlhaOk},
      // Every name Windows cannot hold is in tests/packaging/windows_names_test.cpp.
      {"a double quote", {"ok.txt", "say \"hi\".txt"}, {}, kUnlhaBadWindowsName},
      {"an accented letter", {"café.txt"}, {}, kUnlhaNameNotShiftJis},
      {"an emoji", {"ok.txt", "😀.dat"}, {}, kUnlhaNameNotShiftJis},
      {"Korean", {"한.txt"}, {}, kUnlhaNameNotShiftJis},
      {"two names of one Shift_JIS code", {"～.txt", "〜.txt"}, {}, kUnlhaNameNotShiftJis},
      {"a file and a folder of one Shift_JIS code", {"∥～"}, {"∥〜"}, kUnlhaNameNotShiftJis},
      {"a file and a folder with a file of one code", {"－/x.dat", "−"}, {}, kUnlhaNameNotShiftJis},
  };
}

TEST(PackagingFaults, NamesTheArchiveCannotHoldAreRefusedAndTheRestArePackedExactly) {
  for (const NameCase& c : NameCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / "pkg";
    fs::create_directories(folder);
    for (const std::string& file : c.files) {
      fs::create_directories((folder / file).parent_path());
      WriteBytes(folder / file, "bytes of " + file);
    }
    for (const std::string& empty : c.folders) fs::create_directories(folder / empty);
    const std::string archive = dir / "game.lzh";

    EXPECT_EQ(RunUnlha(archive, folder), c.result);

    if (c.result != kUnlhaOk) {
      EXPECT_FALSE(fs::exists(archive));
      EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"pkg"});
      continue;
    }
    const testing::Extraction extraction =
        testing::ExtractWith(testing::Extractor::kLhasa, archive, dir.path() / "out");
    EXPECT_EQ(extraction.tree, testing::NamesAsCp932(testing::ReadTree(folder)))
        << extraction.extract.output;
  }
}

}  // namespace
}  // namespace parvelox

// parvelox-pack stopped at random moments: by SIGKILL, which nothing can catch, and by SIGTERM,
// SIGINT and SIGHUP, which end it with 143, 130 and 129 once its temporary files are gone. At
// every moment the archive is the whole old one or the whole new one, never absent, and no
// temporary file survives the next run (nor, for the signals it catches, the run itself).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pack_fixture.h"
#include "platform/atomic_file.h"
#include "support/archiver_runs.h"
#include "support/extractors.h"

namespace parvelox::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// parvelox-pack on the fixture's package, started in work/ with the fixture's folders, with all
// member times fixed so that one content gives one archive.
pid_t StartPack(const PackageFixture& fixture, const std::vector<std::string>& arguments) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (chdir(fixture.Work().c_str()) != 0) _exit(120);
  setenv("XDG_CONFIG_HOME", fixture.Config().c_str(), 1);
  setenv("TMPDIR", fixture.Tmp().c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("SOURCE_DATE_EPOCH", "0", 1);
  if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(121);
  std::vector<std::string> argv{PARVELOX_PACK_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  _exit(122);
}

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::vector<std::string> TemporaryFilesUnder(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (platform::IsTemporaryFileName(name) || name.starts_with("parvelox-pack."))
      found.push_back(entry.path().string());
  }
  return found;
}

// Two versions of a package large enough that a run takes a while: the archive of each, made by
// a run nothing stopped.
struct TwoVersions {
  std::string archive[2];
  Clock::duration runTime{};
};

void WriteVersion(const PackageFixture& fixture, int version) {
  WriteBytes(
      fixture.Source("data/STAGE1.DAT"),
      RandomBytes(600 * 1024, 10 + version) + std::string(2 << 20, static_cast<char>(version)));
}

TwoVersions MakeBothVersions(PackageFixture& fixture) {
  TwoVersions versions;
  for (int version = 1; version >= 0; --version) {
    WriteVersion(fixture, version);
    const Clock::time_point start = Clock::now();
    const int status = WaitFor(StartPack(fixture, {"game.pvx"}));
    versions.runTime = Clock::now() - start;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    versions.archive[version] = ReadBytes(fixture.Archive());
  }
  return versions;
}

TEST(PackInterrupted, TheArchiveIsAlwaysAWholeVersionAndNoTemporaryFileSurvives) {
  PackageFixture fixture;
  const TwoVersions versions = MakeBothVersions(fixture);
  ASSERT_NE(versions.archive[0], versions.archive[1]);
  const auto longest =
      std::chrono::duration_cast<std::chrono::microseconds>(versions.runTime) * 6 / 5;
  std::mt19937 random(2027);
  constexpr int kWantedCuts = 15;
  constexpr int kMostRuns = 200;
  for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    int cuts = 0;
    int version = 0;
    for (int run = 0; run < kMostRuns && cuts < kWantedCuts; ++run) {
      version = 1 - version;
      WriteVersion(fixture, version);
      const pid_t child = StartPack(fixture, {"game.pvx"});
      std::this_thread::sleep_for(std::chrono::microseconds(random() % longest.count()));
      kill(child, signal);
      const int status = WaitFor(child);
      const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      // The handlers clean up and raise the signal again, so every cut run ends by the signal (a
      // shell's status 128 + n), as it does before they are installed and for SIGKILL.
      const bool endedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
      EXPECT_TRUE(finished || endedBySignal) << status;
      if (signal != SIGKILL) {
        EXPECT_EQ(TemporaryFilesUnder(fixture.Root()), std::vector<std::string>{});
      }
      if (endedBySignal) ++cuts;
      const std::string archive = ReadBytes(fixture.Archive());
      EXPECT_TRUE(archive == versions.archive[0] || archive == versions.archive[1])
          << "after run " << run << ": " << archive.size() << " bytes";
    }
    EXPECT_GE(cuts, kWantedCuts) << "the kills never stopped a run";
    // The next run finds whatever a killed one left, and leaves nothing itself.
    const int status = WaitFor(StartPack(fixture, {"game.pvx"}));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(TemporaryFilesUnder(fixture.Root()), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(fixture.Archive()), versions.archive[version]);
  }
}

// The dry run writes only in a scratch folder under the temporary folder; stopped there, it takes
// that folder with it. Four thousand listed files make the run last long enough to be cut.
TEST(PackInterrupted, AStoppedDryRunLeavesNoScratchFolder) {
  PackageFixture fixture;
  std::vector<std::string> rows;
  for (int i = 0; i < 4000; ++i) {
    rows.push_back(fixture.Source("many/f" + std::to_string(i) + ".dat"));
    if (i == 0) fs::create_directories(fs::path(rows.back()).parent_path());
    WriteBytes(rows.back(), "x");
  }
  fixture.WritePackageFile(rows);
  const Clock::time_point start = Clock::now();
  WaitFor(StartPack(fixture, {"--dry-run", "game.pvx"}));
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::mt19937 random(4);
  int cuts = 0;
  for (int run = 0; run < 60 && cuts < 8; ++run) {
    const pid_t child = StartPack(fixture, {"--dry-run", "game.pvx"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % runTime.count()));
    kill(child, SIGTERM);
    const int status = WaitFor(child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ++cuts;
    EXPECT_TRUE(fs::is_empty(fixture.Tmp())) << "after run " << run;
  }
  EXPECT_GE(cuts, 8) << "the signals never stopped a dry run";
  EXPECT_FALSE(fs::exists(fixture.PackageDir()))
      << "the dry run writes nothing where the package is";
}

// Two packages in different folders that name one archive path: each run's temporary archive is
// held by its own process, so neither run's clean-up of stale files removes the other's.
TEST(PackInterrupted, TwoPackagesWritingOneArchivePathNeverRemoveEachOthersTemporaryFile) {
  PackageFixture first;
  PackageFixture second;
  WriteVersion(first, 0);
  WriteVersion(second, 1);
  const std::string archive = (first.Root() / "shared.lzh").string();
  const Clock::time_point start = Clock::now();
  WaitFor(StartPack(first, {"--archive", archive, "game.pvx"}));
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::mt19937 random(25);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // The second starts, and clears what it takes for stale, while the first may be writing.
    const pid_t a = StartPack(first, {"--archive", archive, "game.pvx"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % runTime.count()));
    const pid_t b = StartPack(second, {"--archive", archive, "game.pvx"});
    const int statusA = WaitFor(a);
    const int statusB = WaitFor(b);
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << statusA;
    EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << statusB;
    EXPECT_EQ(TemporaryFilesUnder(first.Root()), std::vector<std::string>{});
  }
  // The archive is whole: one of the two packages.
  const Extraction extraction = ExtractWith(Extractor::kLhasa, archive, first.Root() / "out");
  EXPECT_EQ(extraction.test.exitCode, 0) << extraction.test.output;
  EXPECT_TRUE(extraction.tree.count("game.qvi") == 1 && extraction.tree.count("STAGE1.DAT") == 1);
}

}  // namespace
}  // namespace parvelox::testing

// The archive writer on several threads, run many times in one process as the window does: its
// worker threads come and go with every archive, each having parsed members and segments.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lha/archive_writer.h"
#include "support/archive_in_memory.h"
#include "support/temp_dir.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

std::string MixedBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    // Runs of words, so that the encoder finds matches, between stretches of noise.
    const char* const words[] = {"star ", "hunter ", "stage ", "\x82\xa0", "0123 "};
    for (int i = 0; i < 40 && bytes.size() < size; ++i) bytes += words[random() % 5];
    for (int i = 0; i < 64 && bytes.size() < size; ++i) bytes += static_cast<char>(random());
  }
  bytes.resize(size);
  return bytes;
}

std::vector<lha::ArchiveEntry> Entries(const fs::path& folder) {
  std::vector<lha::ArchiveEntry> entries;
  // Many small members for the packer's threads, one of over 1 MiB for the segment workers.
  for (unsigned i = 0; i < 24; ++i) {
    const std::string name = "m" + std::to_string(i) + ".dat";
    const std::size_t size = i == 0 ? 1'300'000 : 20'000 + 3'000 * i;
    WriteBytes(folder / name, MixedBytes(size, i));
    entries.push_back({"", name, false, folder / name, 1'000'000u, name, size});
  }
  lha::SortIntoArchiveOrder(entries);
  return entries;
}

std::string Archive(const std::vector<lha::ArchiveEntry>& entries, unsigned threads,
                    const fs::path& spoolFolder) {
  const testing::ArchiveInMemory archive =
      testing::WriteArchiveInMemory(entries, threads, lha::kDefaultHeldBudget, spoolFolder);
  EXPECT_EQ(archive.report.status, lha::WriteStatus::kOk);
  return archive.bytes;
}

// Each archive starts and ends its threads; the process must survive them all and every archive
// be the one a single thread makes.
TEST(ArchiveThreads, ManyArchivesOnManyThreadsInOneProcessAreAllTheSame) {
  TempDir dir;
  const std::vector<lha::ArchiveEntry> entries = Entries(dir.path());
  const std::string alone = Archive(entries, 1, dir.path());
  ASSERT_FALSE(alone.empty());
  for (int run = 0; run < 24; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(Archive(entries, 0, dir.path()), alone);
  }
}

}  // namespace
}  // namespace parvelox

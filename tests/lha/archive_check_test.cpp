// The read-back check that stands between a written archive and its name: an archive as the
// writer made it passes, and each fault that would reach an extractor fails it.
#include "lha/archive_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lh5_decoder_cases.h"
#include "lha/archive_writer.h"
#include "support/temp_dir.h"

namespace parvelox::lha {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct WrittenArchive {
  Bytes bytes;
  std::vector<std::string> paths;
  std::vector<std::size_t> memberStarts;
};

// A folder entry, a stored file, a compressed one and a compressed one of several blocks.
WrittenArchive WriteSample(const testing::TempDir& dir) {
  std::vector<ArchiveEntry> entries;
  const auto addFile = [&](const std::string& dirPart, const std::string& name, const Bytes& data) {
    const std::filesystem::path source = dir.path() / (name + ".src");
    testing::WriteBytes(source, std::string(data.begin(), data.end()));
    ArchiveEntry entry;
    entry.storedDir = dirPart;
    entry.storedName = name;
    entry.source = source;
    entry.size = data.size();
    entries.push_back(entry);
  };
  ArchiveEntry folder;
  folder.storedDir = std::string("data") + static_cast<char>(kStoredSeparator);
  folder.isFolder = true;
  entries.push_back(folder);
  addFile(folder.storedDir, "stage1.dat", testing::MixedBytes(200 * 1024, 8));
  addFile("", "game.pex", Bytes{'p', 'e', 'x'});
  addFile("", "game.qvi", testing::MixedBytes(5000, 9));
  WrittenArchive written;
  for (const ArchiveEntry& entry : entries) written.paths.push_back(ArchiveOrderKey(entry));
  const WriteReport report = WriteArchive(
      entries,
      [&](std::span<const std::uint8_t> bytes) {
        written.bytes.insert(written.bytes.end(), bytes.begin(), bytes.end());
        return 0;
      },
      1);
  EXPECT_EQ(report.status, WriteStatus::kOk);
  return written;
}

// The file is read in pieces of at most `most` bytes a call, and a read that reaches `badByte`
// fails, as a disk's read does.
ArchiveCheck CheckThroughFile(const Bytes& archive, const std::vector<std::string>& paths,
                              std::size_t most, std::size_t badByte) {
  const ArchiveReader read = [&](std::uint64_t offset,
                                 std::span<std::uint8_t> into) -> std::ptrdiff_t {
    if (offset >= archive.size()) return 0;
    const std::size_t count = std::min({into.size(), archive.size() - offset, most});
    if (offset <= badByte && badByte < offset + count) return -1;
    std::copy_n(archive.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
    return static_cast<std::ptrdiff_t>(count);
  };
  return CheckWrittenArchive(read, archive.size(), paths);
}

ArchiveCheck Check(const Bytes& archive, const std::vector<std::string>& paths) {
  constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
  return CheckThroughFile(archive, paths, kWhole, kWhole);
}

TEST(ArchiveCheck, AnArchiveAsWrittenPassesAndEachFaultFailsIt) {
  testing::TempDir dir;
  const WrittenArchive written = WriteSample(dir);
  ASSERT_TRUE(Check(written.bytes, written.paths).whole)
      << Check(written.bytes, written.paths).problem;

  const auto changed = [&](std::size_t at, std::uint8_t xorWith) {
    Bytes bytes = written.bytes;
    bytes[at] ^= xorWith;
    return bytes;
  };
  Bytes longer = written.bytes;
  longer.push_back(0);
  std::vector<std::string> reordered = written.paths;
  std::swap(reordered[2], reordered[3]);
  std::vector<std::string> fewer = written.paths;
  fewer.pop_back();
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> paths;
  };
  const std::size_t size = written.bytes.size();
  const Case cases[] = {
      {"a byte of the packed data changed", changed(size / 2, 0x10), written.paths},
      {"a byte of the last member's data changed", changed(size - 10, 0x01), written.paths},
      {"a byte of the first header changed", changed(3, 0x01), written.paths},
      {"the end-of-archive byte missing", Bytes(written.bytes.begin(), written.bytes.end() - 1),
       written.paths},
      {"cut in the middle", Bytes(written.bytes.begin(), written.bytes.begin() + size / 2),
       written.paths},
      {"a byte after the end", longer, written.paths},
      {"the members in another order", written.bytes, reordered},
      {"a member more than was to be written", written.bytes, fewer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArchiveCheck check = Check(c.bytes, c.paths);
    EXPECT_FALSE(check.whole);
    EXPECT_FALSE(check.problem.empty());
  }
}

// Where each member's header starts, and where the end-of-archive byte is.
std::vector<std::size_t> MemberStarts(const Bytes& archive) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  while (archive[at] != 0) {
    starts.push_back(at);
    const std::size_t headerSize = archive[at] | (archive[at + 1] << 8);
    std::uint32_t packedSize = 0;
    for (int i = 3; i >= 0; --i) packedSize = (packedSize << 8) | archive[at + 7 + i];
    at += headerSize + packedSize;
  }
  starts.push_back(at);
  return starts;
}

// However the file gives its bytes, the archive passes; a read fault fails it at the member the
// fault is in, not at one whose read merely came near it.
TEST(ArchiveCheck, ReadsTheFileInAnyPiecesAndMeetsAReadFaultWhereItIs) {
  testing::TempDir dir;
  const WrittenArchive written = WriteSample(dir);
  const std::size_t size = written.bytes.size();
  for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{5000}, size}) {
    SCOPED_TRACE(most);
    const ArchiveCheck check = CheckThroughFile(written.bytes, written.paths, most, size);
    EXPECT_TRUE(check.whole) << check.problem;
  }
  const std::vector<std::size_t> starts = MemberStarts(written.bytes);
  ASSERT_EQ(starts.size(), 5U);  // the folder, three files, the end
  struct Case {
    const char* name;
    std::size_t badByte;
    std::string problem;
  };
  const Case cases[] = {
      {"the folder's header", starts[0] + 3, "member 1: header unreadable"},
      {"the compressed file's data", (starts[1] + starts[2]) / 2, "member 2: data does not decode"},
      {"the stored file's header", starts[2] + 3, "member 3: header unreadable"},
      {"the last member's data", size - 10, "member 4: data does not decode"},
      {"the end-of-archive byte", size - 1, "end of archive damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t most : {std::size_t{7}, size}) {
      SCOPED_TRACE(most);
      const ArchiveCheck check = CheckThroughFile(written.bytes, written.paths, most, c.badByte);
      EXPECT_FALSE(check.whole);
      EXPECT_EQ(check.problem, c.problem);
    }
  }
}

}  // namespace
}  // namespace parvelox::lha

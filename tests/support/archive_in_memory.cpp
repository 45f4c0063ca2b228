/*
 * Runs the archive writer with a sink that appends each block it receives to a string, so that a
 * test gets the report and the archive's bytes together without naming an output file.
 */
#include "support/archive_in_memory.h"

#include <span>

namespace parvelox::testing {

ArchiveInMemory WriteArchiveInMemory(const std::vector<lha::ArchiveEntry>& entries,
                                     unsigned threads, std::uint64_t heldBudget,
                                     const std::filesystem::path& spoolFolder) {
  ArchiveInMemory archive;
  archive.report = lha::WriteArchive(
      entries,
      [&](std::span<const std::uint8_t> bytes) {
        archive.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return 0;
      },
      threads, heldBudget, spoolFolder);
  return archive;
}

}  // namespace parvelox::testing

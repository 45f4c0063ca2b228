#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lha/archive_writer.h"

namespace parvelox::testing {

struct ArchiveInMemory {
  lha::WriteReport report;
  std::string bytes;
};

// What the archive writer makes of `entries`, collected in memory.
ArchiveInMemory WriteArchiveInMemory(const std::vector<lha::ArchiveEntry>& entries,
                                     unsigned threads,
                                     std::uint64_t heldBudget = lha::kDefaultHeldBudget,
                                     const std::filesystem::path& spoolFolder = {});

}  // namespace parvelox::testing

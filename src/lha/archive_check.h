#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Reading back an archive the writer made, before it takes the archive's name: every header is
// parsed and its CRC checked, every member decoded and its data CRC compared with its header,
// and the members must be exactly those that were to be written, in their order, followed by the
// end-of-archive byte and nothing else. Level-2 headers only, as the writer writes.
namespace parvelox::lha {

// Reads up to `into.size()` bytes at `offset`: the count (0 at the end), or -1.
using ArchiveReader =
    std::function<std::ptrdiff_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

struct ArchiveCheck {
  bool whole = false;
  std::string problem;  // what was found wrong, and where, for the archiver's summary
};

// `expectedPaths`: the stored path of each member in order (ArchiveOrderKey), CP932 bytes.
ArchiveCheck CheckWrittenArchive(const ArchiveReader& read, std::uint64_t archiveSize,
                                 const std::vector<std::string>& expectedPaths);

}  // namespace parvelox::lha

#pragma once

#include <cstdint>

#include "lha/lh5_segment_pool.h"
#include "lha/member_spool.h"

namespace parvelox::lha {

struct CompressedFile {
  int readError = 0;   // errno of a failed read; EFBIG for a file of 4 GiB or more
  int spoolError = 0;  // errno of a failed write to the spool
  std::uint64_t originalSize = 0;
  std::uint16_t crc = 0;
};

// Reads the open file `fd` to its end a segment at a time and writes its -lh5- stream (the one
// CompressLh5 makes of the same bytes) to `spool`, with the bytes' CRC. Up to two more segments
// than the pool has workers are read ahead, so memory stays within a few segments whatever the
// size of the file. `expectedSize`, the size when the file was opened, chooses the parse's rounds.
CompressedFile CompressFileInSegments(int fd, std::uint64_t expectedSize, Lh5SegmentPool& pool,
                                      MemberSpool& spool);

}  // namespace parvelox::lha

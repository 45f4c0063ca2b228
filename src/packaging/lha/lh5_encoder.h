#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packaging/lha/lh5_bit_writer.h"
#include "packaging/lha/lh5_parser.h"

namespace parvelox::lha {

// Joins the parses of a member's segments, taken in order, into one -lh5- stream: blocks are
// merged across a segment's start where that pays, and planned and written as soon as no later
// segment can change them, so that only the last two blocks' tokens are held whatever the size
// of the member. The stream keeps every extractor's rules (see CompressLh5).
class Lh5StreamJoiner {
 public:
  // Takes the parse of the next segment; `parse` is left empty for reuse.
  void Add(Lh5Parse& parse);
  // Writes what is left. The output then holds the end of the stream, zero-padded.
  void Finish();
  // The stream written so far; its complete bytes may be taken as they come.
  Lh5BitWriter& Output() { return out_; }

 private:
  void WriteSettledBlocks();

  Lh5BitWriter out_;
  Lh5Parse pending_;
};

// Plans the tables of a segment's blocks that joining is unlikely to change; the stream is the
// same with or without.
void PlanInnerBlocks(Lh5Parse& parse);

// The -lh5- stream of `data` (8 KiB window, static Huffman blocks), exactly as many bytes as
// written. Every extractor reads it: complete codes of at most 16 bits, no reference before the
// start or past the end, zero padding, no block under 8 bytes at the end. Empty data gives an
// empty stream; callers store a member whose stream is not smaller than the data. The data is
// parsed a segment of Lh5OptimalParser::kSegmentSize at a time, each with the window before it,
// so the stream is the same however the segments are parsed; a parser kept per thread serves
// every call.
std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data);

// The parser of the calling thread, kept for all its members and segments.
Lh5OptimalParser& ThreadParser();

}  // namespace parvelox::lha

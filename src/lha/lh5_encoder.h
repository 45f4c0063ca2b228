#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lha/lh5_bit_writer.h"
#include "lha/lh5_parser.h"

namespace parvelox::lha {

// Joins the parses of a member's segments, taken in order, into one -lh5- stream: blocks are
// merged across a segment's start where that pays, and planned and written as soon as no later
// segment can change them, so that only the last two blocks' tokens are held whatever the size
// of the member. The stream keeps every extractor's rules (see CompressLh5).
class Lh5StreamJoiner {
 public:
  // Takes the parse of the next segment, whose bytes are `segment`; `parse` is left empty for
  // reuse.
  void Add(Lh5Parse& parse, std::span<const std::uint8_t> segment);
  // Writes what is left. The output then holds the end of the stream, zero-padded.
  void Finish();
  // The stream written so far; its complete bytes may be taken as they come.
  Lh5BitWriter& Output() { return out_; }

 private:
  // How far before a seam the matches that cross it may be cut again.
  static constexpr int kRecutReach = 2 * kWindowSize;

  void WriteSettledBlocks();
  std::size_t RecutAcrossSeam(std::size_t seam, std::size_t firstToken,
                              std::span<const std::uint8_t> segment);
  void JoinAcrossSeam(std::size_t seam);
  void KeepRecentBytes(std::span<const std::uint8_t> segment);

  Lh5BitWriter out_;
  Lh5Parse pending_;
  std::vector<std::uint8_t> recent_;  // the last bytes before the segment being joined
};

// Plans the tables of a segment's blocks that joining is unlikely to change; the stream is the
// same with or without.
void PlanInnerBlocks(Lh5Parse& parse);

// The -lh5- stream of `data` (8 KiB window, static Huffman blocks), exactly as many bytes as
// written. Every extractor reads it: complete codes of at most 16 bits, no reference before the
// start or past the end, zero padding, no block under 8 bytes at the end. Empty data gives an
// empty stream; callers store a member whose stream is not smaller than the data. The data is
// parsed a segment of Lh5OptimalParser::kSegmentSize at a time, each with the window before it,
// so the stream is the same however the segments are parsed; a parser lent for the call serves
// all its segments.
std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data);

// A parser lent for one member or segment. Parsers keep their large buffers from one loan to the
// next, whichever thread takes them; the stream never depends on what a parser parsed before.
class Lh5ParserLease {
 public:
  Lh5ParserLease();
  ~Lh5ParserLease();
  Lh5ParserLease(const Lh5ParserLease&) = delete;
  Lh5ParserLease& operator=(const Lh5ParserLease&) = delete;

  Lh5OptimalParser& operator*() const { return *parser_; }
  Lh5OptimalParser* operator->() const { return parser_.get(); }

 private:
  std::unique_ptr<Lh5OptimalParser> parser_;
};

// Frees the parsers no one holds, so that a long-running window keeps no parser's memory between
// two archives.
void ReleaseIdleParsers();

}  // namespace parvelox::lha

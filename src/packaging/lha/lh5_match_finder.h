#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packaging/lha/lh5_format.h"

namespace parvelox::lha {

struct Lh5Match {
  std::uint16_t length;
  std::uint16_t distance;
};

// Binary-tree match finder over the 8 KiB window: every position is inserted into a tree of the
// earlier positions with the same 3-byte hash, sorted by the strings that follow them, so one
// descent finds the nearest match of every length. Matches never reach before the start of the
// data nor past its end.
class Lh5MatchFinder {
 public:
  // `searchDepth` bounds the tree nodes visited per position. The tree keeps positions as 32-bit
  // offsets from a base that moves up every `rebaseAfter` positions, so any size of data works.
  Lh5MatchFinder(std::span<const std::uint8_t> data, int searchDepth,
                 std::size_t rebaseAfter = std::size_t{1} << 30);

  // Inserts position `pos` (positions go in increasing order, each once, starting at 0) and
  // writes to `matches` the matches found there, longer ones farther away: each is the nearest
  // of its length. Returns how many (at most kMaxMatch - kMinMatch + 1).
  int FindAndInsert(std::size_t pos, Lh5Match* matches);
  // Inserts position `pos` without reporting matches.
  void Insert(std::size_t pos);

 private:
  template <bool kReport>
  int Descend(std::size_t pos, Lh5Match* matches);
  std::uint32_t HashAt(std::size_t pos) const;
  void MoveBase(std::size_t pos);

  std::vector<std::uint8_t> padded_;  // the data followed by kMaxMatch bytes, so that the tree
                                      // compares full-length strings everywhere
  std::size_t size_;
  int searchDepth_;
  std::size_t rebaseAfter_;
  std::size_t base_ = 0;
  std::vector<std::int32_t> head_;      // per hash, the latest position (from base_)
  std::vector<std::int32_t> children_;  // per tree slot, the positions below and above
};

}  // namespace parvelox::lha

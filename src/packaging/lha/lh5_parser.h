#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "packaging/lha/lh5_block_coder.h"
#include "packaging/lha/lh5_block_splitter.h"
#include "packaging/lha/lh5_format.h"
#include "packaging/lha/lh5_match_finder.h"

namespace parvelox::lha {

// What each symbol is expected to cost, in sixteenths of a bit.
struct Lh5Prices {
  std::array<std::uint32_t, kCharSymbols> chars{};
  std::array<std::uint32_t, kPositionSymbols> slots{};  // extra bits included
};

// Prices by the information content of each symbol in a block with these counts.
Lh5Prices PricesFromCounts(const Lh5SymbolCounts& counts);

// Tokens and the blocks they go into.
struct Lh5Parse {
  std::vector<Lh5Token> tokens;
  std::vector<Lh5Block> blocks;
};

// Cost-based parse. The data is taken a segment at a time: the matches of every position of the
// segment are collected once; then a few rounds find the cheapest path through literals and
// matches of every length, each priced by the blocks the tokens of the round before fell into,
// so that prices follow the local statistics.
class Lh5OptimalParser {
 public:
  explicit Lh5OptimalParser(std::span<const std::uint8_t> data);

  // Parses the next segment and appends its tokens and blocks to `pending`, whose blocks must
  // cover its tokens; the last block of `pending` may price the segment's first round. False
  // when everything is parsed.
  bool ParseNextSegment(Lh5Parse& pending);

 private:
  // The cheapest way found to reach a position: cost in the high 32 bits, then the length of
  // the last step (1: a literal) and its distance, so that one unsigned compare picks the
  // cheaper of two.
  using Arrival = std::uint64_t;
  // Prices for the positions of the segment up to `end` (relative to the segment).
  struct PricedRegion {
    int end;
    Lh5Prices prices;
  };
  static constexpr Arrival MakeArrival(std::uint32_t cost, int length, int distance) {
    return (Arrival{cost} << 32) | (static_cast<Arrival>(length) << 16) |
           static_cast<Arrival>(distance);
  }
  static constexpr std::uint32_t CostOf(Arrival arrival) {
    return static_cast<std::uint32_t>(arrival >> 32);
  }
  static constexpr int LengthOf(Arrival arrival) {
    return static_cast<int>((arrival >> 16) & 0xFFFF);
  }
  static constexpr int DistanceOf(Arrival arrival) { return static_cast<int>(arrival & 0xFFFF); }

  void CollectMatches(std::size_t begin, int count);
  void FindCheapestPath(std::size_t begin, int count);
  void ParseLazily(std::size_t begin, int count, std::vector<Lh5Token>& tokens) const;
  void TracePath(std::size_t begin, int count, std::vector<Lh5Token>& tokens) const;
  void PriceByBlocks(std::span<const Lh5Token> tokens, const std::vector<Lh5Block>& blocks);

  std::span<const std::uint8_t> data_;
  std::size_t parsed_ = 0;  // where the next segment begins
  Lh5MatchFinder finder_;
  std::vector<Lh5Match> matches_;          // of the segment, position by position
  std::vector<std::uint32_t> firstMatch_;  // per position of the segment, and one past the end
  std::vector<Arrival> arrivals_;
  std::vector<PricedRegion> regions_;
  std::vector<Lh5Token> segmentTokens_;
};

}  // namespace parvelox::lha

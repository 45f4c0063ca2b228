#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "lha/lh5_block_coder.h"
#include "lha/lh5_block_splitter.h"
#include "lha/lh5_format.h"
#include "lha/lh5_match_finder.h"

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

// Cost-based parse of one segment at a time, whose matches may reach back into the window of
// bytes before it: the segment's parse depends on nothing else, so segments can be parsed in any
// order and on any thread with the same result. The matches of every position of the segment are
// collected once; then a few rounds find the cheapest path through literals and matches (of
// every length up to 32, and each match's full length), each priced by the blocks the tokens of the
// round before fell into (the first by those of a parse that takes the longest match wherever it
// does not lose the next one), so that prices follow the local statistics. A second round is run
// only when the first found a path clearly cheaper than that parse. One parser can be kept for any
// number of segments and members.
class Lh5OptimalParser {
 public:
  // The size members are cut into for parsing (the last segment may be shorter); a segment
  // given to Parse is at most this long.
  static constexpr int kSegmentSize = 1 << 18;
  // Members larger than this are parsed in one round.
  static constexpr std::size_t kLargeInput = std::size_t{1} << 20;

  Lh5OptimalParser();

  // Replaces `parse` with the tokens of `segment` and their blocks. `history`: the bytes right
  // before the segment, of which the last kWindowSize are used. `rounds`: RoundsFor the member.
  void Parse(std::span<const std::uint8_t> history, std::span<const std::uint8_t> segment,
             int rounds, Lh5Parse& parse);

  static int RoundsFor(std::uint64_t memberSize);

 private:
  // The cheapest way found to reach each position, in two arrays: its cost, and the last step
  // (its length, 1 for a literal, in the high 16 bits and its distance in the low), so that the
  // relaxation of a match's lengths works on several positions at once.
  static constexpr int LengthOf(std::uint32_t step) { return static_cast<int>(step >> 16); }
  static constexpr int DistanceOf(std::uint32_t step) { return static_cast<int>(step & 0xFFFF); }
  // Prices for the positions of the segment up to `end` (relative to the segment).
  struct PricedRegion {
    int end = 0;
    Lh5Prices prices;
    // The price of each match length's symbol, and room to read a vector's width past the
    // longest.
    std::array<std::uint32_t, kMaxMatch + 17> lengthPrices{};
  };

  void CollectMatches(std::size_t begin, int count);
  std::size_t AddRunMatchesBefore(std::size_t begin, int i, const Lh5MatchFinder::RunStart& run,
                                  std::size_t used);
  void FindCheapestPath(int count);
  void ParseLazily(int count, std::vector<Lh5Token>& tokens) const;
  void TracePath(int count, std::vector<Lh5Token>& tokens) const;
  void PriceByBlocks(std::span<const Lh5Token> tokens, const std::vector<Lh5Block>& blocks);
  // What the tokens of `blocks` cost by the prices of the regions PriceByBlocks made of them.
  std::uint64_t PriceOf(const std::vector<Lh5Block>& blocks) const;

  Lh5MatchFinder finder_;
  const std::uint8_t* bytes_ = nullptr;    // the segment's first byte in the finder's copy
  std::vector<Lh5Match> matches_;          // of the segment, position by position
  std::vector<std::uint8_t> matchCounts_;  // per position of the segment (at most 254)
  std::vector<std::uint32_t> costs_;       // per position of the segment and its end
  std::vector<std::uint32_t> steps_;
  std::vector<PricedRegion> regions_;
};

}  // namespace parvelox::lha

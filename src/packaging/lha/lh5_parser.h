#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "packaging/lha/lh5_block_coder.h"
#include "packaging/lha/lh5_format.h"
#include "packaging/lha/lh5_match_finder.h"

namespace parvelox::lha {

// What each symbol is expected to cost, in sixteenths of a bit.
struct Lh5Prices {
  std::array<std::uint32_t, kCharSymbols> chars{};
  std::array<std::uint32_t, kPositionSymbols> slots{};  // extra bits included
};

// Prices for a first parse, before any statistics: literals by their frequency in `data`,
// lengths and distances by a fixed guess.
Lh5Prices InitialPrices(std::span<const std::uint8_t> data);
// Prices a block written with these counts would have.
Lh5Prices PricesFromCounts(const Lh5SymbolCounts& counts);

// Cost-based parse: the matches of every position are collected once per segment, then the
// cheapest path through literals and matches of every length is found under the prices of the
// previous round, a few rounds, each round's statistics pricing the next.
class Lh5OptimalParser {
 public:
  explicit Lh5OptimalParser(std::span<const std::uint8_t> data);

  std::vector<Lh5Token> Parse();

 private:
  struct Arrival {
    std::uint32_t cost;
    std::uint16_t length;  // 1: literal
    std::uint16_t distance;
  };

  void CollectMatches(int begin, int end);
  void FindCheapestPath(int begin, int end, const Lh5Prices& prices);
  void TracePath(int begin, int end, std::vector<Lh5Token>& tokens) const;

  std::span<const std::uint8_t> data_;
  Lh5MatchFinder finder_;
  std::vector<Lh5Match> matches_;          // of the segment, position by position
  std::vector<std::uint32_t> firstMatch_;  // per position of the segment, and one past the end
  std::vector<Arrival> arrivals_;
};

}  // namespace parvelox::lha

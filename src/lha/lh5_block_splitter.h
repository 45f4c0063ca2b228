#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "lha/lh5_block_coder.h"
#include "lha/lh5_format.h"

namespace parvelox::lha {

// Tokens begin..end and how often each symbol occurs among them.
struct Lh5Block {
  std::size_t begin = 0;
  std::size_t end = 0;
  Lh5SymbolCounts counts;
  // The tables of these counts when planned ahead (on the thread that parsed the segment); a
  // merge drops them.
  std::shared_ptr<const Lh5BlockTables> tables;
};

// Divides the tokens into blocks where new code tables pay for themselves: the tokens are cut
// into pieces of `pieceSymbols`, and neighbouring pieces are merged, the most profitable pair
// first, while a merge saves bits by the estimate and the block keeps to 65,535 symbols.
std::vector<Lh5Block> SplitIntoBlocks(std::span<const Lh5Token> tokens, std::size_t pieceSymbols);

// The estimate the merging works with: the entropy of the symbols plus an approximation of the
// tables.
double EstimateBlockBits(const Lh5SymbolCounts& counts);

}  // namespace parvelox::lha

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "lha/lh5_bit_writer.h"
#include "lha/lh5_format.h"

namespace parvelox::lha {

// How often each symbol of a block's two coded alphabets occurs.
struct Lh5SymbolCounts {
  std::array<std::uint32_t, kCharSymbols> chars{};
  std::array<std::uint32_t, kPositionSymbols> positions{};
  std::uint32_t symbols = 0;
  // A bit per character symbol, set for every symbol counted (and left set by Subtract): the
  // counts of the others are zero, which saves estimates a pass over the symbols a block does
  // not use.
  std::array<std::uint64_t, (kCharSymbols + 63) / 64> charsCounted{};

  void Add(Lh5Token token) {
    ++chars[token.symbol];
    charsCounted[token.symbol / 64] |= std::uint64_t{1} << (token.symbol % 64);
    if (IsMatch(token)) ++positions[PositionSlot(token.position)];
    ++symbols;
  }
  void Add(const Lh5SymbolCounts& other);
  void Subtract(const Lh5SymbolCounts& other);
};

Lh5SymbolCounts CountSymbols(std::span<const Lh5Token> tokens);
// Adds the tokens' symbols to `counts`.
void CountSymbolsInto(std::span<const Lh5Token> tokens, Lh5SymbolCounts& counts);

// One entry of the character-length list as written with the run code: a run symbol and, for
// the two long zero-run symbols, the value of the bits that follow it.
struct Lh5RunItem {
  std::uint8_t symbol;
  std::uint16_t extra;
};

// Everything needed to write one block, and its exact size in bits.
struct Lh5BlockTables {
  std::array<std::uint8_t, kCharSymbols> charLengths{};
  std::array<std::uint8_t, kPositionSymbols> positionLengths{};
  std::array<std::uint8_t, kRunSymbols> runLengths{};
  int charSingle = -1;      // >= 0: the C table's single form with this symbol
  int positionSingle = -1;  // >= 0: the P table's single form
  int runSingle = -1;       // >= 0: the T table's single form
  int charCount = 0;        // entries of the C length list
  int runCount = 0;         // entries of the T length list
  int positionCount = 0;    // entries of the P length list
  std::vector<Lh5RunItem> charItems;
  std::uint32_t symbols = 0;
  std::uint64_t headerBits = 0;  // symbol count and the three tables
  std::uint64_t bodyBits = 0;    // the symbols

  std::uint64_t Bits() const { return headerBits + bodyBits; }
};

// The cheapest tables for a block with these counts: single-symbol forms where a table has one
// symbol or none; otherwise complete codes of at most 16 bits, their length limit chosen for the
// least bits of table and symbols together (a code a little worse than optimal can be much
// cheaper to write), and the cheapest spelling of the character-length list.
Lh5BlockTables PlanBlockTables(const Lh5SymbolCounts& counts);
// As PlanBlockTables, with the character code's lengths given: a complete code of at most 16
// bits, a length for exactly the symbols that occur, of which there are at least two.
Lh5BlockTables PlanBlockTablesWithCharLengths(
    const Lh5SymbolCounts& counts, const std::array<std::uint8_t, kCharSymbols>& charLengths);

// Makes the block at least `minimumBits` long without changing what it decodes to, by writing
// the T table as a full 19-entry list; used for a final block that would be too short.
void LengthenBlockTables(Lh5BlockTables& tables, std::uint64_t minimumBits);

void WriteBlock(Lh5BitWriter& out, std::span<const Lh5Token> tokens, const Lh5BlockTables& tables);

}  // namespace parvelox::lha

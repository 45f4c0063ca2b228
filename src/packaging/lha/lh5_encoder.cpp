#include "packaging/lha/lh5_encoder.h"

#include <algorithm>

#include "packaging/lha/lh5_bit_writer.h"
#include "packaging/lha/lh5_block_coder.h"
#include "packaging/lha/lh5_parser.h"

namespace parvelox::lha {
namespace {

struct PlannedBlock {
  std::size_t begin;
  std::size_t end;
  Lh5BlockTables tables;
};

std::vector<PlannedBlock> PlanFixedBlocks(std::span<const Lh5Token> tokens) {
  std::vector<PlannedBlock> blocks;
  for (std::size_t begin = 0; begin < tokens.size(); begin += kMaxBlockSymbols) {
    const std::size_t end = std::min(tokens.size(), begin + kMaxBlockSymbols);
    blocks.push_back(
        {begin, end, PlanBlockTables(CountSymbols(tokens.subspan(begin, end - begin)))});
  }
  return blocks;
}

// Bits from the start of the last block to the end of the stream, padding included.
std::uint64_t FinalBlockSpan(const std::vector<PlannedBlock>& blocks) {
  std::uint64_t before = 0;
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) before += blocks[i].tables.Bits();
  const std::uint64_t total = before + blocks.back().tables.Bits();
  return (total + 7) / 8 * 8 - before;
}

// A final block shorter than kMinFinalBlockBits joins the one before when both fit in one
// block; otherwise its tables are written longer.
void SecureFinalBlock(std::span<const Lh5Token> tokens, std::vector<PlannedBlock>& blocks) {
  if (FinalBlockSpan(blocks) >= kMinFinalBlockBits) return;
  if (blocks.size() >= 2) {
    PlannedBlock& previous = blocks[blocks.size() - 2];
    const std::size_t end = blocks.back().end;
    if (end - previous.begin <= kMaxBlockSymbols) {
      previous.end = end;
      previous.tables =
          PlanBlockTables(CountSymbols(tokens.subspan(previous.begin, end - previous.begin)));
      blocks.pop_back();
      if (FinalBlockSpan(blocks) >= kMinFinalBlockBits) return;
    }
  }
  LengthenBlockTables(blocks.back().tables, kMinFinalBlockBits);
}

std::vector<std::uint8_t> WriteBlocks(std::span<const Lh5Token> tokens,
                                      const std::vector<PlannedBlock>& blocks) {
  Lh5BitWriter out;
  std::uint64_t bits = 0;
  for (const PlannedBlock& block : blocks) bits += block.tables.Bits();
  out.Reserve(static_cast<std::size_t>(bits / 8 + 1));
  for (const PlannedBlock& block : blocks) {
    WriteBlock(out, tokens.subspan(block.begin, block.end - block.begin), block.tables);
  }
  return out.Finish();
}

}  // namespace

std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  const std::vector<Lh5Token> tokens = Lh5OptimalParser(data).Parse();
  std::vector<PlannedBlock> blocks = PlanFixedBlocks(tokens);
  SecureFinalBlock(tokens, blocks);
  return WriteBlocks(tokens, blocks);
}

}  // namespace parvelox::lha

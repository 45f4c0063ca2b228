#include "packaging/lha/lh5_encoder.h"

#include <algorithm>

#include "packaging/lha/lh5_bit_writer.h"
#include "packaging/lha/lh5_block_coder.h"
#include "packaging/lha/lh5_parser.h"

namespace parvelox::lha {
namespace {

struct PlannedBlock {
  Lh5Block block;
  Lh5BlockTables tables;
};

std::vector<PlannedBlock> PlanBlocks(std::vector<Lh5Block> blocks) {
  std::vector<PlannedBlock> planned;
  planned.reserve(blocks.size());
  for (Lh5Block& block : blocks) {
    Lh5BlockTables tables = PlanBlockTables(block.counts);
    planned.push_back({std::move(block), std::move(tables)});
  }
  return planned;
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
void SecureFinalBlock(std::vector<PlannedBlock>& blocks) {
  if (FinalBlockSpan(blocks) >= kMinFinalBlockBits) return;
  if (blocks.size() >= 2) {
    Lh5Block& previous = blocks[blocks.size() - 2].block;
    const Lh5Block& last = blocks.back().block;
    if (last.end - previous.begin <= kMaxBlockSymbols) {
      previous.end = last.end;
      previous.counts.Add(last.counts);
      blocks[blocks.size() - 2].tables = PlanBlockTables(previous.counts);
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
  for (const PlannedBlock& planned : blocks) bits += planned.tables.Bits();
  out.Reserve(static_cast<std::size_t>(bits / 8 + 1));
  for (const PlannedBlock& planned : blocks) {
    const Lh5Block& block = planned.block;
    WriteBlock(out, tokens.subspan(block.begin, block.end - block.begin), planned.tables);
  }
  return out.Finish();
}

}  // namespace

std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  Lh5Parse parse = Lh5OptimalParser(data).Parse();
  std::vector<PlannedBlock> blocks = PlanBlocks(std::move(parse.blocks));
  SecureFinalBlock(blocks);
  return WriteBlocks(parse.tokens, blocks);
}

}  // namespace parvelox::lha

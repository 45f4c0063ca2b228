#include "packaging/lha/lh5_encoder.h"

#include <algorithm>

#include "packaging/lha/lh5_bit_writer.h"
#include "packaging/lha/lh5_block_coder.h"
#include "packaging/lha/lh5_parser.h"

namespace parvelox::lha {
namespace {

// Blocks that may still change: the last may join the next segment's first block, and the one
// before may have to take in a final block too short to stand alone.
constexpr std::size_t kOpenBlocks = 2;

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

void WriteBlocks(Lh5BitWriter& out, std::span<const Lh5Token> tokens,
                 const std::vector<PlannedBlock>& blocks) {
  for (const PlannedBlock& planned : blocks) {
    const Lh5Block& block = planned.block;
    WriteBlock(out, tokens.subspan(block.begin, block.end - block.begin), planned.tables);
  }
}

// Writes every block but the open ones and drops their tokens, so that memory stays bounded by
// a segment whatever the size of the data.
void WriteSettledBlocks(Lh5BitWriter& out, Lh5Parse& pending) {
  if (pending.blocks.size() <= kOpenBlocks) return;
  const auto settled = pending.blocks.end() - static_cast<std::ptrdiff_t>(kOpenBlocks);
  std::vector<Lh5Block> done(std::make_move_iterator(pending.blocks.begin()),
                             std::make_move_iterator(settled));
  pending.blocks.erase(pending.blocks.begin(), settled);
  WriteBlocks(out, pending.tokens, PlanBlocks(std::move(done)));
  const std::size_t written = pending.blocks.front().begin;
  pending.tokens.erase(pending.tokens.begin(),
                       pending.tokens.begin() + static_cast<std::ptrdiff_t>(written));
  for (Lh5Block& block : pending.blocks) {
    block.begin -= written;
    block.end -= written;
  }
}

// Bits from the start of the last block to the end of the stream, padding included, when the
// blocks follow `bitsBefore` bits.
std::uint64_t FinalBlockSpan(std::uint64_t bitsBefore, const std::vector<PlannedBlock>& blocks) {
  std::uint64_t before = bitsBefore;
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) before += blocks[i].tables.Bits();
  const std::uint64_t total = before + blocks.back().tables.Bits();
  return (total + 7) / 8 * 8 - before;
}

// A final block shorter than kMinFinalBlockBits joins the one before when both fit in one
// block; otherwise its tables are written longer.
void SecureFinalBlock(std::uint64_t bitsBefore, std::vector<PlannedBlock>& blocks) {
  if (FinalBlockSpan(bitsBefore, blocks) >= kMinFinalBlockBits) return;
  if (blocks.size() >= 2) {
    Lh5Block& previous = blocks[blocks.size() - 2].block;
    const Lh5Block& last = blocks.back().block;
    if (last.end - previous.begin <= kMaxBlockSymbols) {
      previous.end = last.end;
      previous.counts.Add(last.counts);
      blocks[blocks.size() - 2].tables = PlanBlockTables(previous.counts);
      blocks.pop_back();
      if (FinalBlockSpan(bitsBefore, blocks) >= kMinFinalBlockBits) return;
    }
  }
  LengthenBlockTables(blocks.back().tables, kMinFinalBlockBits);
}

}  // namespace

std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  Lh5OptimalParser parser(data);
  Lh5BitWriter out;
  out.Reserve(data.size() / 2);
  Lh5Parse pending;
  while (parser.ParseNextSegment(pending)) {
    // Blocks were formed within the segment; join them across its start where that pays.
    pending.blocks = MergeBlocks(std::move(pending.blocks));
    WriteSettledBlocks(out, pending);
  }
  std::vector<PlannedBlock> last = PlanBlocks(std::move(pending.blocks));
  SecureFinalBlock(out.BitCount(), last);
  WriteBlocks(out, pending.tokens, last);
  return out.Finish();
}

}  // namespace parvelox::lha

/*
 * Cuts a token sequence into blocks from the bottom up: fixed-size pieces are counted, then
 * neighbours are joined while one shared set of tables is estimated to cost less than two. The
 * estimate adds entropy to a rough table size without building any code, so it can be redone for
 * each proposed merge. The result is where no adjacent pair still saves bits, not the best of all
 * possible splits.
 */
#include "packaging/lha/lh5_block_splitter.h"

#include <array>
#include <cmath>
#include <queue>

namespace parvelox::lha {
namespace {

constexpr float kTableBaseBits = 16 + 50 + 9;  // count, a typical T table, the C count
constexpr float kSingleTablesBits = 16 + 10 + 18;
constexpr float kUsedCharBits = 4;
constexpr float kHuffmanOverhead = 1.02f;  // Huffman codes lose a little to the entropy

// x * log2(x) for every count a block can hold.
const std::vector<float>& CountLogTable() {
  static const std::vector<float> table = [] {
    std::vector<float> values(kMaxBlockSymbols + 2);
    // Set by hand because 0 * log2(0) is not a number; a block without matches reads this entry in
    // PositionBits.
    values[0] = 0;
    for (std::size_t x = 1; x < values.size(); ++x) {
      const double v = static_cast<double>(x);
      values[x] = static_cast<float>(v * std::log2(v));
    }
    return values;
  }();
  return table;
}

// Bits of a run of zeros between two used symbols in the C list, spelled the usual way, for
// every run length.
const std::array<float, kCharSymbols + 1>& ZeroRunTable() {
  static const std::array<float, kCharSymbols + 1> table = [] {
    std::array<float, kCharSymbols + 1> bits{};
    for (int run = 1; run <= kCharSymbols; ++run) {
      bits[run] = run <= 2    ? 4.0f * static_cast<float>(run)
                  : run <= 18 ? 8.0f
                  : run == 19 ? 12.0f
                              : 13.0f;
    }
    return bits;
  }();
  return table;
}

// The C and P codes' entropy and an estimate of their tables, in one pass over the counts.
float CharBits(const Lh5SymbolCounts& counts, const float* xlogx) {
  const std::array<float, kCharSymbols + 1>& zeroRun = ZeroRunTable();
  float sum = 0;
  float tableBits = kTableBaseBits;
  int used = 0;
  int lastUsed = -1;
  for (int symbol = 0; symbol < kCharSymbols; ++symbol) {
    const std::uint32_t count = counts.chars[symbol];
    if (count == 0) continue;
    sum += xlogx[count];
    // Charges only the gap since the last used symbol: with symbols 3 and 10 used, the gap of 6
    // adds 8 bits to the 4 for symbol 10. Zeros after the last used symbol cost nothing.
    tableBits += kUsedCharBits + zeroRun[symbol - lastUsed - 1];
    lastUsed = symbol;
    ++used;
  }
  // N log N minus the sum of c log c is the sum of c log(N / c): two symbols counted twice each
  // give 8 - 4 = 4 bits before the overhead factor.
  const float entropy = (xlogx[counts.symbols] - sum) * kHuffmanOverhead;
  return used <= 1 ? kSingleTablesBits : tableBits + entropy;
}

float PositionBits(const Lh5SymbolCounts& counts, const float* xlogx) {
  float sum = 0;
  float extraBits = 0;
  std::uint32_t total = 0;
  int used = 0;
  int last = 0;
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    const std::uint32_t count = counts.positions[slot];
    if (count == 0) continue;
    total += count;
    sum += xlogx[count];
    extraBits += static_cast<float>(count) * static_cast<float>(PositionExtraBits(slot));
    ++used;
    last = slot;
  }
  // The highest slot used sets the table size, not the number of slots used: slot 5 gives 4 + 3 *
  // 6 = 22 bits.
  const float tableBits = used <= 1 ? 8.0f : 4.0f + 3.0f * static_cast<float>(last + 1);
  return tableBits + extraBits + (xlogx[total] - sum) * kHuffmanOverhead;
}

// Blocks as a linked list; a queue of candidate merges, each stamped with the versions of its
// two blocks so that merges made stale by an earlier one are skipped.
class BlockMerger {
 public:
  explicit BlockMerger(std::vector<Lh5Block> blocks) {
    nodes_.reserve(blocks.size());
    for (Lh5Block& block : blocks) {
      Node node;
      node.bits = EstimateBlockBits(block.counts);
      node.block = std::move(block);
      nodes_.push_back(std::move(node));
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      nodes_[i].previous = static_cast<int>(i) - 1;
      nodes_[i].next = i + 1 < nodes_.size() ? static_cast<int>(i) + 1 : -1;
    }
    // Needs the links set above, since Propose reads the successor's index and estimate.
    for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) Propose(static_cast<int>(i));
  }

  std::vector<Lh5Block> Run() {
    while (!candidates_.empty()) {
      const Candidate best = candidates_.top();
      candidates_.pop();
      if (!IsStale(best)) Merge(best.left);
    }
    std::vector<Lh5Block> blocks;
    // Node 0 stays the head throughout, because a merge keeps the left node and unlinks the right
    // one.
    for (int i = nodes_.empty() ? -1 : 0; i >= 0; i = nodes_[i].next) {
      blocks.push_back(std::move(nodes_[i].block));
    }
    return blocks;
  }

 private:
  struct Node {
    Lh5Block block;
    double bits = 0;
    int previous = -1;
    int next = -1;
    int version = 0;
  };
  struct Candidate {
    double saving;
    int left;
    int leftVersion;
    int rightVersion;
    bool operator<(const Candidate& other) const { return saving < other.saving; }
  };

  // Queues the merge of `left` with its successor if it would save bits.
  void Propose(int left) {
    const int right = nodes_[left].next;
    if (right < 0) return;
    const Lh5SymbolCounts& leftCounts = nodes_[left].block.counts;
    const Lh5SymbolCounts& rightCounts = nodes_[right].block.counts;
    // Also keeps the merged count inside the log table that EstimateBlockBits indexes.
    if (leftCounts.symbols + rightCounts.symbols > kMaxBlockSymbols) return;
    Lh5SymbolCounts merged = leftCounts;
    merged.Add(rightCounts);
    const double saving = nodes_[left].bits + nodes_[right].bits - EstimateBlockBits(merged);
    if (saving > 0) {
      candidates_.push({saving, left, nodes_[left].version, nodes_[right].version});
    }
  }

  bool IsStale(const Candidate& candidate) const {
    const Node& left = nodes_[candidate.left];
    // An equal left version implies the same successor, as Merge raises it whenever it changes
    // that node's `next`; the right version then tells whether the successor itself has changed.
    return left.version != candidate.leftVersion || left.next < 0 ||
           nodes_[left.next].version != candidate.rightVersion;
  }

  void Merge(int left) {
    Node& node = nodes_[left];
    Node& right = nodes_[node.next];
    node.block.counts.Add(right.block.counts);
    node.block.end = right.block.end;
    node.bits = EstimateBlockBits(node.block.counts);
    node.next = right.next;
    if (right.next >= 0) nodes_[right.next].previous = left;
    // The absorbed node's version rises too, so that queued merges starting from it are skipped.
    ++right.version;
    ++node.version;
    if (node.previous >= 0) Propose(node.previous);
    Propose(left);
  }

  std::vector<Node> nodes_;
  std::priority_queue<Candidate> candidates_;
};

}  // namespace

double EstimateBlockBits(const Lh5SymbolCounts& counts) {
  const float* xlogx = CountLogTable().data();
  return static_cast<double>(CharBits(counts, xlogx) + PositionBits(counts, xlogx));
}

// `pieceSymbols` must be above zero, or the loop would not advance, and at most kMaxBlockSymbols,
// since merging never splits a piece. For 2500 tokens and 1024 the pieces end at 1024, 2048 and
// 2500.
std::vector<Lh5Block> SplitIntoBlocks(std::span<const Lh5Token> tokens, std::size_t pieceSymbols) {
  std::vector<Lh5Block> pieces;
  for (std::size_t begin = 0; begin < tokens.size(); begin += pieceSymbols) {
    const std::size_t end = std::min(tokens.size(), begin + pieceSymbols);
    pieces.push_back({begin, end, CountSymbols(tokens.subspan(begin, end - begin))});
  }
  return MergeBlocks(std::move(pieces));
}

// The blocks must be in token order, each beginning where the one before ends, because a merge
// only moves the left block's end.
std::vector<Lh5Block> MergeBlocks(std::vector<Lh5Block> blocks) {
  return BlockMerger(std::move(blocks)).Run();
}

}  // namespace parvelox::lha

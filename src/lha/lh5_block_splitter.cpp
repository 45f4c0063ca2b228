#include "lha/lh5_block_splitter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <queue>
#include <span>
#include <tuple>

#include "lha/lh5_count_table.h"

namespace parvelox::lha {
namespace {

// Estimates are in sixteenths of a bit, summed in integers: a float sum would make each step of
// the loop over the 510 symbols wait for the one before.
constexpr std::uint32_t kScale = 16;
constexpr std::uint32_t kTableBaseBits = (16 + 50 + 9) * kScale;  // count, a typical T table,
                                                                  // the C count
constexpr std::uint32_t kSingleTablesBits = (16 + 10 + 18) * kScale;
constexpr std::uint32_t kUsedCharBits = 4 * kScale;
constexpr double kHuffmanOverhead = 1.02;  // Huffman codes lose a little to the entropy

// x * log2(x) for every count a block can hold.
std::uint32_t CountLog(std::size_t x) {
  const double v = static_cast<double>(x);
  return x == 0 ? 0 : static_cast<std::uint32_t>(std::lround(v * std::log2(v) * kScale));
}
Lh5CountTable<CountLog>& CountLogTable() {
  static Lh5CountTable<CountLog> table;
  return table;
}

// Bits of the C-list entry of a used symbol after a run of zeros, spelled the usual way, for
// every run length.
const std::array<std::uint32_t, kCharSymbols + 1>& EntryTable() {
  static const std::array<std::uint32_t, kCharSymbols + 1> table = [] {
    std::array<std::uint32_t, kCharSymbols + 1> bits{};
    for (int run = 0; run <= kCharSymbols; ++run) {
      const std::uint32_t zeros = run == 0    ? 0
                                  : run <= 2  ? 4u * static_cast<std::uint32_t>(run)
                                  : run <= 18 ? 8
                                  : run == 19 ? 12
                                              : 13;
      bits[run] = kUsedCharBits + zeros * kScale;
    }
    return bits;
  }();
  return table;
}

double Entropy(std::uint64_t totalLog, std::uint64_t sumOfLogs) {
  return static_cast<double>(totalLog - sumOfLogs) * kHuffmanOverhead;
}

// A Huffman code spends at least one bit on every symbol, where the entropy gives a symbol
// that makes up most of the block much less: the character estimate adds the difference for the
// most frequent symbol (only one can be over half), so that a block dominated by one symbol is
// kept apart from one made of that symbol alone, whose tables in single form cost its symbols
// nothing. (Added to the position estimate too, it made the corpus larger.)
double OneBitFloor(std::uint32_t mostFrequent, std::uint32_t total) {
  if (2 * std::uint64_t{mostFrequent} <= total) return 0;
  const double count = mostFrequent;
  const double entropyBits = count * std::log2(static_cast<double>(total) / count);
  return (count - entropyBits) * kScale;
}

const Lh5SymbolCounts& NoCounts() {
  static const Lh5SymbolCounts none;
  return none;
}

// The counts of one block, or of two taken together without adding them up first. One block is
// taken with a block of no counts: the sum then needs no test.
struct CountsOf {
  const Lh5SymbolCounts& first;
  const Lh5SymbolCounts& second = NoCounts();

  std::uint32_t Char(int symbol) const { return first.chars[symbol] + second.chars[symbol]; }
  std::uint32_t Position(int slot) const { return first.positions[slot] + second.positions[slot]; }
  std::uint32_t Symbols() const { return first.symbols + second.symbols; }
  std::uint64_t CharsCounted(std::size_t word) const {
    return first.charsCounted[word] | second.charsCounted[word];
  }
};

// The C code's entropy and an estimate of its tables, in one pass over the symbols counted.
double CharBits(const CountsOf& counts, const std::uint32_t* xlogx) {
  const std::array<std::uint32_t, kCharSymbols + 1>& entry = EntryTable();
  std::uint64_t sum = 0;
  std::uint32_t tableBits = kTableBaseBits;
  int used = 0;
  int lastUsed = -1;
  std::uint32_t mostFrequent = 0;
  for (std::size_t word = 0; word < std::tuple_size_v<decltype(Lh5SymbolCounts::charsCounted)>;
       ++word) {
    for (std::uint64_t bits = counts.CharsCounted(word); bits != 0; bits &= bits - 1) {
      const int symbol = static_cast<int>(64 * word) + std::countr_zero(bits);
      const std::uint32_t count = counts.Char(symbol);
      if (count == 0) continue;  // counted and subtracted again
      sum += xlogx[count];
      mostFrequent = std::max(mostFrequent, count);
      tableBits += entry[symbol - lastUsed - 1];
      lastUsed = symbol;
      ++used;
    }
  }
  if (used <= 1) return kSingleTablesBits;
  return tableBits + Entropy(xlogx[counts.Symbols()], sum) +
         OneBitFloor(mostFrequent, counts.Symbols());
}

double PositionBits(const CountsOf& counts, const std::uint32_t* xlogx) {
  std::uint64_t sum = 0;
  std::uint64_t extraBits = 0;
  std::uint32_t total = 0;
  int used = 0;
  int last = 0;
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    const std::uint32_t count = counts.Position(slot);
    if (count == 0) continue;
    total += count;
    sum += xlogx[count];
    extraBits += std::uint64_t{count} * static_cast<std::uint64_t>(PositionExtraBits(slot));
    ++used;
    last = slot;
  }
  const std::uint32_t tableBits = used <= 1 ? 8 : 4 + 3 * static_cast<std::uint32_t>(last + 1);
  return static_cast<double>((tableBits + extraBits) * kScale) + Entropy(xlogx[total], sum);
}

double EstimateBits(const CountsOf& counts) {
  const std::uint32_t* xlogx = CountLogTable().Through(counts.Symbols());
  return (CharBits(counts, xlogx) + PositionBits(counts, xlogx)) / kScale;
}

// Blocks as a linked list; a queue of candidate merges, each stamped with the versions of its
// two blocks so that merges made stale by an earlier one are skipped.
class BlockMerger {
 public:
  // The tokens cut into pieces of `pieceSymbols`, counted straight into the merger's own list:
  // a segment's pieces are many, and their counts are most of the memory a parse takes.
  BlockMerger(std::span<const Lh5Token> tokens, std::size_t pieceSymbols) {
    nodes_.reserve(tokens.size() / pieceSymbols + 1);
    for (std::size_t begin = 0; begin < tokens.size(); begin += pieceSymbols) {
      const std::size_t end = std::min(tokens.size(), begin + pieceSymbols);
      Node& node = nodes_.emplace_back();
      node.block.begin = begin;
      node.block.end = end;
      CountSymbolsInto(tokens.subspan(begin, end - begin), node.block.counts);
    }
    Link();
  }

  std::vector<Lh5Block> Run() {
    while (!candidates_.empty()) {
      const Candidate best = candidates_.top();
      candidates_.pop();
      if (!IsStale(best)) Merge(best);
    }
    std::vector<Lh5Block> blocks;
    for (int i = nodes_.empty() ? -1 : 0; i >= 0; i = nodes_[i].next) {
      blocks.push_back(std::move(nodes_[i].block));
    }
    return blocks;
  }

 private:
  // A block alone is never merged: only blocks with a neighbour need an estimate, and a small
  // member's tokens are often one piece.
  void Link() {
    if (nodes_.size() >= 2) {
      for (Node& node : nodes_) node.bits = EstimateBlockBits(node.block.counts);
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      nodes_[i].previous = static_cast<int>(i) - 1;
      nodes_[i].next = i + 1 < nodes_.size() ? static_cast<int>(i) + 1 : -1;
    }
    for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) Propose(static_cast<int>(i));
  }

  struct Node {
    Lh5Block block;
    double bits = 0;
    int previous = -1;
    int next = -1;
    int version = 0;
  };
  struct Candidate {
    double saving;
    double mergedBits;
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
    if (leftCounts.symbols + rightCounts.symbols > kMaxBlockSymbols) return;
    const double mergedBits = EstimateBits({leftCounts, rightCounts});
    const double saving = nodes_[left].bits + nodes_[right].bits - mergedBits;
    if (saving > 0) {
      candidates_.push({saving, mergedBits, left, nodes_[left].version, nodes_[right].version});
    }
  }

  bool IsStale(const Candidate& candidate) const {
    const Node& left = nodes_[candidate.left];
    return left.version != candidate.leftVersion || left.next < 0 ||
           nodes_[left.next].version != candidate.rightVersion;
  }

  void Merge(const Candidate& candidate) {
    const int left = candidate.left;
    Node& node = nodes_[left];
    Node& right = nodes_[node.next];
    node.block.counts.Add(right.block.counts);
    node.block.end = right.block.end;
    node.block.tables = nullptr;
    node.bits = candidate.mergedBits;
    node.next = right.next;
    if (right.next >= 0) nodes_[right.next].previous = left;
    ++right.version;
    ++node.version;
    if (node.previous >= 0) Propose(node.previous);
    Propose(left);
  }

  std::vector<Node> nodes_;
  std::priority_queue<Candidate> candidates_;
};

}  // namespace

double EstimateBlockBits(const Lh5SymbolCounts& counts) { return EstimateBits({counts}); }

std::vector<Lh5Block> SplitIntoBlocks(std::span<const Lh5Token> tokens, std::size_t pieceSymbols) {
  return BlockMerger(tokens, pieceSymbols).Run();
}

}  // namespace parvelox::lha

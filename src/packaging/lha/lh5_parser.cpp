#include "packaging/lha/lh5_parser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace parvelox::lha {
namespace {

constexpr int kSearchDepth = 32;
// The positions a match this long covers are inserted but not searched: inside it there is
// hardly a better match to find, and long runs would cost a search per byte.
constexpr int kNiceLength = 128;
constexpr int kSegmentSize = 1 << 18;
constexpr int kRounds = 2;
// Inputs larger than this get one round: the largest member bounds the time of an archive whose
// members are compressed in parallel, and the second round gains such inputs little (about
// 0.1 % on large program files, for a fifth of the time).
constexpr std::size_t kLargeInput = std::size_t{1} << 20;
// Pieces the tokens are cut into before they are merged into blocks: coarser for the blocks
// that only price the next round, finer for the blocks that are written.
constexpr std::size_t kPricingPiece = 1024;
constexpr std::size_t kFinalPiece = 256;
constexpr std::uint32_t kScale = 16;  // prices are in sixteenths of a bit
constexpr double kLongestPrice = kMaxCodeLength;
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

std::uint32_t Bits(double bits) { return static_cast<std::uint32_t>(std::lround(bits * kScale)); }

// -log2 of each symbol's share; a symbol that does not occur is priced as if it occurred once
// more than the total, one alone in its table at 0 as its single-symbol form costs.
void InformationPrices(std::span<const std::uint32_t> counts, std::span<std::uint32_t> prices) {
  std::uint64_t total = 0;
  int used = 0;
  for (std::uint32_t count : counts) {
    total += count;
    used += count != 0 ? 1 : 0;
  }
  const double all = static_cast<double>(total);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    double bits = counts[i] == 0 ? std::log2(all + 1) : std::log2(all / counts[i]);
    if (used == 1 && counts[i] != 0) bits = 0;
    prices[i] = Bits(std::min(bits, kLongestPrice));
  }
}

}  // namespace

Lh5Prices PricesFromCounts(const Lh5SymbolCounts& counts) {
  Lh5Prices prices;
  InformationPrices(counts.chars, prices.chars);
  InformationPrices(counts.positions, prices.slots);
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    prices.slots[slot] += static_cast<std::uint32_t>(PositionExtraBits(slot)) * kScale;
  }
  return prices;
}

Lh5OptimalParser::Lh5OptimalParser(std::span<const std::uint8_t> data)
    : data_(data), finder_(data, kSearchDepth) {}

// The first round is priced by a lazy parse of the segment, or, when there are two rounds, in a
// later segment by the last block before it; each round then prices the next by the blocks its
// tokens fall into.
bool Lh5OptimalParser::ParseNextSegment(Lh5Parse& pending) {
  if (parsed_ >= data_.size()) return false;
  const std::size_t begin = parsed_;
  const int count = static_cast<int>(std::min<std::size_t>(kSegmentSize, data_.size() - begin));
  parsed_ += static_cast<std::size_t>(count);
  CollectMatches(begin, count);
  const int rounds = data_.size() > kLargeInput ? 1 : kRounds;
  if (pending.blocks.empty() || rounds == 1) {
    segmentTokens_.clear();
    ParseLazily(begin, count, segmentTokens_);
    PriceByBlocks(segmentTokens_, SplitIntoBlocks(segmentTokens_, kPricingPiece));
  } else {
    regions_.assign(1, {count, PricesFromCounts(pending.blocks.back().counts)});
  }
  std::vector<Lh5Block> blocks;
  for (int round = 0; round < rounds; ++round) {
    FindCheapestPath(begin, count);
    segmentTokens_.clear();
    TracePath(begin, count, segmentTokens_);
    const bool last = round + 1 == rounds;
    blocks = SplitIntoBlocks(segmentTokens_, last ? kFinalPiece : kPricingPiece);
    if (!last) PriceByBlocks(segmentTokens_, blocks);
  }
  const std::size_t offset = pending.tokens.size();
  pending.tokens.insert(pending.tokens.end(), segmentTokens_.begin(), segmentTokens_.end());
  for (Lh5Block& block : blocks) {
    block.begin += offset;
    block.end += offset;
    pending.blocks.push_back(std::move(block));
  }
  return true;
}

void Lh5OptimalParser::ParseLazily(std::size_t begin, int count,
                                   std::vector<Lh5Token>& tokens) const {
  auto longest = [&](int i) -> Lh5Match {
    if (i >= count || firstMatch_[i] == firstMatch_[i + 1]) return {0, 0};
    return matches_[firstMatch_[i + 1] - 1];
  };
  int i = 0;
  while (i < count) {
    const Lh5Match here = longest(i);
    if (here.length < kMinMatch || longest(i + 1).length > here.length) {
      tokens.push_back(LiteralToken(data_[begin + i]));
      ++i;
      continue;
    }
    tokens.push_back(MatchToken(here.length, here.distance));
    i += here.length;
  }
}

void Lh5OptimalParser::PriceByBlocks(std::span<const Lh5Token> tokens,
                                     const std::vector<Lh5Block>& blocks) {
  regions_.clear();
  int position = 0;
  for (const Lh5Block& block : blocks) {
    for (Lh5Token token : tokens.subspan(block.begin, block.end - block.begin)) {
      position += TokenLength(token);
    }
    regions_.push_back({position, PricesFromCounts(block.counts)});
  }
}

// Matches are cut at the segment's end, so that every path ends exactly there.
void Lh5OptimalParser::CollectMatches(std::size_t begin, int count) {
  firstMatch_.assign(static_cast<std::size_t>(count + 1), 0);
  std::size_t used = 0;
  int skipUntil = 0;
  for (int i = 0; i < count; ++i) {
    firstMatch_[i] = static_cast<std::uint32_t>(used);
    const std::size_t pos = begin + static_cast<std::size_t>(i);
    if (i < skipUntil) {
      finder_.Insert(pos);
      continue;
    }
    if (matches_.size() < used + kMaxMatch) matches_.resize(2 * matches_.size() + kMaxMatch);
    Lh5Match* const found = matches_.data() + used;
    const int foundCount = finder_.FindAndInsert(pos, found);
    if (foundCount == 0) continue;
    const int longest = found[foundCount - 1].length;
    const int room = count - i;
    int kept = foundCount;
    if (longest > room) {
      kept = 0;
      while (found[kept].length < room) ++kept;
      found[kept].length = static_cast<std::uint16_t>(room);
      kept += room >= kMinMatch ? 1 : 0;
    }
    used += static_cast<std::size_t>(kept);
    if (longest >= kNiceLength) skipUntil = i + longest;
  }
  firstMatch_[count] = static_cast<std::uint32_t>(used);
}

void Lh5OptimalParser::FindCheapestPath(std::size_t begin, int count) {
  arrivals_.assign(static_cast<std::size_t>(count + 1), MakeArrival(kUnreached, 0, 0));
  arrivals_[0] = MakeArrival(0, 0, 0);
  Arrival* const arrivals = arrivals_.data();
  const std::uint8_t* const bytes = data_.data() + begin;
  std::size_t region = 0;
  for (int i = 0; i < count; ++i) {
    while (i >= regions_[region].end) ++region;
    const Lh5Prices& prices = regions_[region].prices;
    const std::uint32_t here = CostOf(arrivals[i]);
    arrivals[i + 1] = std::min(arrivals[i + 1], MakeArrival(here + prices.chars[bytes[i]], 1, 0));
    int shorter = kMinMatch - 1;
    for (std::uint32_t m = firstMatch_[i]; m < firstMatch_[i + 1]; ++m) {
      const Lh5Match match = matches_[m];
      const std::uint32_t base =
          here + prices.slots[PositionSlot(static_cast<unsigned>(match.distance - 1))];
      Arrival* const from = arrivals + i;
      // The low bits of the arrival hold length and distance; both fit below bit 32.
      const Arrival step = (Arrival{base} << 32) | match.distance;
      for (int length = shorter + 1; length <= match.length; ++length) {
        const Arrival candidate = step + (Arrival{prices.chars[LengthSymbol(length)]} << 32) +
                                  (static_cast<Arrival>(length) << 16);
        from[length] = std::min(from[length], candidate);
      }
      shorter = match.length;
    }
  }
}

void Lh5OptimalParser::TracePath(std::size_t begin, int count,
                                 std::vector<Lh5Token>& tokens) const {
  const std::size_t first = tokens.size();
  int i = count;
  while (i > 0) {
    const Arrival arrival = arrivals_[i];
    const int length = LengthOf(arrival);
    if (length == 1) {
      tokens.push_back(LiteralToken(data_[begin + i - 1]));
    } else {
      tokens.push_back(MatchToken(length, DistanceOf(arrival)));
    }
    i -= length;
  }
  std::reverse(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
}

}  // namespace parvelox::lha

#include "lha/lh5_parser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "lha/lh5_count_table.h"

namespace parvelox::lha {
namespace {

constexpr int kSearchDepth = 32;
// The positions a match this long covers are inserted but not searched: inside it there is
// hardly a better match to find, and long runs would cost a search per byte.
constexpr int kNiceLength = 128;
constexpr int kRounds = 2;
constexpr int kEndsKept = 2 * kMaxMatch;  // a ring of the positions ahead, more than a match
// The first round's path must be this much cheaper than the lazy parse's, by the same prices, for
// a second round to run (a fourteenth). A path that gains less leaves the statistics, and so the
// prices, nearly as they were: the second round then gains next to nothing. On the corpus a
// fourteenth rather than a fiftieth takes 4 % fewer instructions for 0.04 % more bytes, which
// pays for the whole-match tree cut of members longer than a window (see the match finder).
constexpr std::uint64_t kSecondRoundGainParts = 14;
constexpr int kDenseLengths = 32;
// Pieces the tokens are cut into before they are merged into blocks: coarser for the blocks
// that only price the next round, finer for the blocks that are written.
constexpr std::size_t kPricingPiece = 1024;
constexpr std::size_t kFinalPiece = 256;
constexpr std::uint32_t kScale = 16;  // prices are in sixteenths of a bit
constexpr double kLongestPrice = kMaxCodeLength;
// Costs stay far below 2^31 (a segment of 256 KiB at 16 bits a byte is 2^26 sixteenths), so
// they compare as signed 32-bit numbers, as the vector lanes do. The cost of a position not
// reached yet is one byte repeated, so that the cost array is cleared as bytes are.
constexpr int kUnreachedByte = 0x7F;
// The relaxation writes this many positions at a time; the arrays have room for them past the
// segment's end.
constexpr int kLanes = 8;

// log2 of every count a block can hold, and one more, in fixed point: prices are differences of
// two of them, so a block's prices take no logarithm.
constexpr int kLogFraction = 16;
constexpr std::uint32_t kLongestFixed = static_cast<std::uint32_t>(kLongestPrice) << kLogFraction;

std::uint32_t FixedLog2(std::size_t x) {
  return x == 0 ? 0
                : static_cast<std::uint32_t>(
                      std::lround(std::log2(static_cast<double>(x)) * (1 << kLogFraction)));
}
Lh5CountTable<FixedLog2>& FixedLog2Table() {
  static Lh5CountTable<FixedLog2> table;
  return table;
}

bool SecondRoundPays(std::uint64_t lazyPrice, std::uint64_t firstRoundPrice) {
  return lazyPrice * kSecondRoundGainParts >= firstRoundPrice * (kSecondRoundGainParts + 1);
}

std::uint32_t FixedToPrice(std::uint32_t fixed) {
  constexpr int kShift = kLogFraction - std::countr_zero(kScale);
  return (std::min(fixed, kLongestFixed) + (1U << (kShift - 1))) >> kShift;
}

// A Huffman code spends whole bits, and at least one, on a symbol: its price is drawn three
// quarters of the way from the symbol's information to the nearest whole bit. Parses priced so
// came out a little smaller than those priced by information alone (the corpus by 0.04 %).
std::uint32_t TowardWholeBits(std::uint32_t information) {
  const std::uint32_t whole = std::max((information + kScale / 2) / kScale * kScale, kScale);
  return (3 * whole + information) / 4;
}

// -log2 of each symbol's share, drawn toward whole bits; a symbol that does not occur is priced
// as if it occurred once more than the total, and a bit more for the entry it would add to its
// table's length list (so priced, a parse of rows of bricks ends a repeat with a length the block
// already uses rather than with two it uses nowhere else); one alone in its table is priced at 0,
// as its single-symbol form costs. Blocks hold at most 65,535 symbols; a larger total (never
// seen) is priced by its logarithm. `counted` has a bit set for every symbol whose count may be
// above zero: a block uses a fraction of the character symbols, and the rest are absent without a
// look at their counts.
void InformationPrices(std::span<const std::uint32_t> counts,
                       std::span<const std::uint64_t> counted, std::span<std::uint32_t> prices) {
  auto forEachCounted = [&](auto visit) {
    for (std::size_t word = 0; word < counted.size(); ++word) {
      for (std::uint64_t bits = counted[word]; bits != 0; bits &= bits - 1) {
        visit(64 * word + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  };
  std::uint64_t total = 0;
  int used = 0;
  forEachCounted([&](std::size_t i) {
    total += counts[i];
    used += counts[i] != 0 ? 1 : 0;
  });
  constexpr std::size_t kTabled = Lh5CountTable<FixedLog2>::kSize;
  const std::uint32_t* const log2 =
      FixedLog2Table().Through(std::min<std::uint64_t>(total + 1, kTabled - 1));
  auto logOf = [&](std::uint64_t x) { return x < kTabled ? log2[x] : FixedLog2(x); };
  const std::uint32_t logAll = logOf(total);
  std::fill(prices.begin(), prices.end(), FixedToPrice(logOf(total + 1)) + kScale);
  forEachCounted([&](std::size_t i) {
    if (counts[i] != 0) {
      prices[i] = used == 1 ? 0 : TowardWholeBits(FixedToPrice(logAll - logOf(counts[i])));
    }
  });
}

}  // namespace

Lh5Prices PricesFromCounts(const Lh5SymbolCounts& counts) {
  Lh5Prices prices;
  InformationPrices(counts.chars, counts.charsCounted, prices.chars);
  // Few enough to look at every one.
  constexpr std::array<std::uint64_t, 1> kEverySlot{(std::uint64_t{1} << kPositionSymbols) - 1};
  static_assert(kPositionSymbols < 64);
  InformationPrices(counts.positions, kEverySlot, prices.slots);
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    prices.slots[slot] += static_cast<std::uint32_t>(PositionExtraBits(slot)) * kScale;
  }
  return prices;
}

Lh5OptimalParser::Lh5OptimalParser() : finder_(kSearchDepth) {}

// Members larger than kLargeInput get one round: the second gains them little (about 0.1 % on
// large program files, for a fifth of the time).
int Lh5OptimalParser::RoundsFor(std::uint64_t memberSize) {
  return memberSize > kLargeInput ? 1 : kRounds;
}

void Lh5OptimalParser::Parse(std::span<const std::uint8_t> history,
                             std::span<const std::uint8_t> segment, int rounds, Lh5Parse& parse) {
  const std::span<const std::uint8_t> window =
      history.last(std::min<std::size_t>(history.size(), kWindowSize));
  finder_.Start(window, segment);
  for (std::size_t pos = 0; pos < window.size(); ++pos) finder_.Insert(pos);
  bytes_ = finder_.Data() + window.size();
  const int count = static_cast<int>(segment.size());
  CollectMatches(window.size(), count);
  std::vector<Lh5Token>& tokens = parse.tokens;
  tokens.clear();
  ParseLazily(count, tokens);
  const std::vector<Lh5Block> lazyBlocks = SplitIntoBlocks(tokens, kPricingPiece);
  PriceByBlocks(tokens, lazyBlocks);
  const std::uint64_t lazyPrice = rounds > 1 ? PriceOf(lazyBlocks) : 0;
  for (int round = 0; round < rounds; ++round) {
    FindCheapestPath(count);
    if (round == 0 && rounds > 1 &&
        !SecondRoundPays(lazyPrice, costs_[static_cast<std::size_t>(count)])) {
      rounds = 1;
    }
    tokens.clear();
    TracePath(count, tokens);
    const bool last = round + 1 == rounds;
    parse.blocks = SplitIntoBlocks(tokens, last ? kFinalPiece : kPricingPiece);
    if (!last) PriceByBlocks(tokens, parse.blocks);
  }
}

void Lh5OptimalParser::ParseLazily(int count, std::vector<Lh5Token>& tokens) const {
  std::size_t first = 0;  // the first match of position i
  // The longest match at i, given where its matches begin.
  auto longest = [&](int i, std::size_t at) -> Lh5Match {
    if (i >= count || matchCounts_[i] == 0) return {0, 0};
    return matches_[at + matchCounts_[i] - 1];
  };
  int i = 0;
  while (i < count) {
    const Lh5Match here = longest(i, first);
    if (here.length < kMinMatch || longest(i + 1, first + matchCounts_[i]).length > here.length) {
      tokens.push_back(LiteralToken(bytes_[i]));
      first += matchCounts_[i];
      ++i;
      continue;
    }
    tokens.push_back(MatchToken(here.length, here.distance));
    for (const int end = i + here.length; i < end; ++i) first += matchCounts_[i];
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
    PricedRegion& region = regions_.emplace_back();
    region.end = position;
    region.prices = PricesFromCounts(block.counts);
    for (int length = kMinMatch; length <= kMaxMatch; ++length) {
      region.lengthPrices[length] = region.prices.chars[LengthSymbol(length)];
    }
  }
}

// By the counts: each region holds the tokens of its block.
std::uint64_t Lh5OptimalParser::PriceOf(const std::vector<Lh5Block>& blocks) const {
  std::uint64_t price = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Lh5SymbolCounts& counts = blocks[b].counts;
    const Lh5Prices& prices = regions_[b].prices;
    for (std::size_t word = 0; word < counts.charsCounted.size(); ++word) {
      for (std::uint64_t bits = counts.charsCounted[word]; bits != 0; bits &= bits - 1) {
        const std::size_t symbol = 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
        price += std::uint64_t{counts.chars[symbol]} * prices.chars[symbol];
      }
    }
    for (int slot = 0; slot < kPositionSymbols; ++slot) {
      price += std::uint64_t{counts.positions[slot]} * prices.slots[slot];
    }
  }
  return price;
}

// Matches are cut at the segment's end, so that every path ends exactly there.
void Lh5OptimalParser::CollectMatches(std::size_t begin, int count) {
  matchCounts_.assign(static_cast<std::size_t>(count), 0);
  std::size_t used = 0;
  int skipUntil = 0;
  // The distances of the last two matches that were skipped over, the latest first: where one
  // ends, it or the one before often goes on (the next row of a pattern).
  std::array<int, 2> skipped{};
  // Inside a long match, the positions where an earlier match longer than the dense lengths
  // ends are searched all the same: a path may reach them, and the match that starts there can
  // line up with the rows better than the long one's (a distance of the same length that runs
  // on further, past the row's end).
  std::array<bool, kEndsKept> ends{};
  for (int i = 0; i < count; ++i) {
    const std::size_t pos = begin + static_cast<std::size_t>(i);
    const bool matchEnds = std::exchange(ends[i % kEndsKept], false);
    if (i < skipUntil && !matchEnds) {
      finder_.Insert(pos);
      continue;
    }
    if (matches_.size() < used + kMaxMatch) matches_.resize(used + kMaxMatch + matches_.size() / 2);
    Lh5Match* const found = matches_.data() + used;
    int foundCount = finder_.FindAndInsert(pos, found);
    if (i <= skipUntil && i > 0) foundCount = finder_.AddMatchesAt(pos, skipped, found, foundCount);
    if (foundCount == 0) continue;
    const int longest = found[foundCount - 1].length;
    const int longestDistance = found[foundCount - 1].distance;
    const int room = count - i;
    int kept = foundCount;
    if (longest > room) {
      kept = 0;
      while (found[kept].length < room) ++kept;
      found[kept].length = static_cast<std::uint16_t>(room);
      kept += room >= kMinMatch ? 1 : 0;
    }
    matchCounts_[i] = static_cast<std::uint8_t>(kept);
    used += static_cast<std::size_t>(kept);
    for (int k = kept; k > 0 && found[k - 1].length > kDenseLengths; --k) {
      ends[(i + found[k - 1].length) % kEndsKept] = true;
    }
    if (longest >= kNiceLength && i + longest > skipUntil) {
      skipUntil = i + longest;
      if (longestDistance != skipped[0]) skipped = {longestDistance, skipped[0]};
    }
    // Only runs of a pixel: before a run of one byte there is one position, and giving it the
    // run's matches made vertical stripes a fifth larger (the first round's prices moved). This
    // moves the lists of the positions up to i, `found` among them.
    if (const Lh5MatchFinder::RunStart run = finder_.RunBegunAt(pos); run.period > 1) {
      used = AddRunMatchesBefore(begin, i, run, used);
    }
  }
}

// The run first seen at position i began up to a period before it: the positions there get
// the run's distances too. Their lists lie just before position i's, and grow or shrink in
// place.
std::size_t Lh5OptimalParser::AddRunMatchesBefore(std::size_t begin, int i,
                                                  const Lh5MatchFinder::RunStart& run,
                                                  std::size_t used) {
  std::size_t listEnd = used - matchCounts_[i];
  for (int j = i - 1; j >= std::max(0, i - run.period); --j) {
    const int count = matchCounts_[j];
    const std::size_t listBegin = listEnd - static_cast<std::size_t>(count);
    std::array<Lh5Match, kMaxMatch> list;
    std::copy_n(matches_.begin() + static_cast<std::ptrdiff_t>(listBegin), count, list.begin());
    const int added = finder_.AddMatchesAt(begin + static_cast<std::size_t>(j), run.distances,
                                           list.data(), count);
    const std::ptrdiff_t grown = added - count;
    if (matches_.size() < used + kMaxMatch) matches_.resize(used + kMaxMatch + matches_.size() / 2);
    const auto tail = matches_.begin() + static_cast<std::ptrdiff_t>(listEnd);
    const auto end = matches_.begin() + static_cast<std::ptrdiff_t>(used);
    if (grown > 0) {
      std::move_backward(tail, end, end + grown);
    } else if (grown < 0) {
      std::move(tail, end, tail + grown);
    }
    std::copy_n(list.begin(), added, matches_.begin() + static_cast<std::ptrdiff_t>(listBegin));
    matchCounts_[j] = static_cast<std::uint8_t>(added);
    used = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(used) + grown);
    listEnd = listBegin;
  }
  return used;
}

namespace {

constexpr std::uint32_t StepOf(int length, int distance) {
  return (static_cast<std::uint32_t>(length) << 16) | static_cast<std::uint32_t>(distance);
}

// Offers a match of lengths `shortest`..`longest` (relative to `costs` and `steps`) from a
// position whose cost with the match's slot is `base`: each length's cost is `base` plus its
// price, and it replaces the arrival known there when it is not dearer. A position is offered
// each length of a position once, and later positions end with shorter steps, so taking the
// later one on a tie picks the arrival with the shorter last step, then the nearer match.
inline void RelaxLengths(std::uint32_t* costs, std::uint32_t* steps, const std::uint32_t* prices,
                         int shortest, int longest, std::uint32_t base, int distance) {
#if defined(__GNUC__) || defined(__clang__)
  using Lanes = std::int32_t __attribute__((vector_size(kLanes * sizeof(std::int32_t))));
  static_assert(kLanes == 8, "one offset per lane");
  const Lanes offsets = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int length = shortest; length <= longest; length += kLanes) {
    const Lanes lengths = length + offsets;
    Lanes price;
    Lanes known;
    Lanes knownStep;
    std::memcpy(&price, prices + length, sizeof price);
    std::memcpy(&known, costs + length, sizeof known);
    std::memcpy(&knownStep, steps + length, sizeof knownStep);
    const Lanes cost = price + static_cast<std::int32_t>(base);
    const Lanes take = (cost <= known) & (lengths <= longest);
    const Lanes step = (lengths << 16) | distance;
    const Lanes newCost = (take & cost) | (~take & known);
    const Lanes newStep = (take & step) | (~take & knownStep);
    std::memcpy(costs + length, &newCost, sizeof newCost);
    std::memcpy(steps + length, &newStep, sizeof newStep);
  }
#else
  for (int length = shortest; length <= longest; ++length) {
    const std::uint32_t cost = base + prices[length];
    if (cost <= costs[length]) {
      costs[length] = cost;
      steps[length] = StepOf(length, distance);
    }
  }
#endif
}

// A later position wins a tie, as in RelaxLengths; the branch it would take is unpredictable.
void Relax(std::uint32_t* costs, std::uint32_t* steps, std::uint32_t cost, std::uint32_t step) {
  const bool take = cost <= *costs;
  *costs = take ? cost : *costs;
  *steps = take ? step : *steps;
}

}  // namespace

// On processors with 256-bit vectors the relaxation takes eight lengths an instruction; the
// result is the same.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void Lh5OptimalParser::FindCheapestPath(int count) {
  const auto size = static_cast<std::size_t>(count + 1 + kLanes);
  costs_.resize(size);
  std::memset(costs_.data(), kUnreachedByte, size * sizeof costs_[0]);
  steps_.resize(size);
  costs_[0] = 0;
  std::uint32_t* const costs = costs_.data();
  std::uint32_t* const steps = steps_.data();
  const std::uint8_t* const bytes = bytes_;
  const std::uint8_t* const matchCounts = matchCounts_.data();
  const Lh5Match* match = matches_.data();  // the first match of position i
  int i = 0;
  // The cost of position i, carried from one position to the next: the next one's is known as
  // soon as the literal has been offered to it, without a trip through memory.
  std::uint32_t here = 0;
  for (const PricedRegion& region : regions_) {
    const Lh5Prices& prices = region.prices;
    const std::uint32_t* const lengthPrices = region.lengthPrices.data();
    for (const int end = std::min(region.end, count); i < end; ++i) {
      const std::uint32_t literal = here + prices.chars[bytes[i]];
      int shorter = kMinMatch - 1;
      for (const Lh5Match* const last = match + matchCounts[i]; match < last; ++match) {
        const int length = match->length;
        const int distance = match->distance;
        const std::uint32_t base =
            here + prices.slots[PositionSlot(static_cast<unsigned>(distance - 1))];
        const int dense = std::min(length, kDenseLengths);
        RelaxLengths(costs + i, steps + i, lengthPrices, shorter + 1, dense, base, distance);
        if (length > dense) {
          Relax(costs + i + length, steps + i + length, base + lengthPrices[length],
                StepOf(length, distance));
        }
        shorter = length;
      }
      // Matches reach 3 positions or more, so the literal is the last offer to the next one.
      const std::uint32_t known = costs[i + 1];
      const bool takeLiteral = literal <= known;
      here = takeLiteral ? literal : known;
      costs[i + 1] = here;
      steps[i + 1] = takeLiteral ? StepOf(1, 0) : steps[i + 1];
    }
  }
}

void Lh5OptimalParser::TracePath(int count, std::vector<Lh5Token>& tokens) const {
  const std::size_t first = tokens.size();
  int i = count;
  while (i > 0) {
    const std::uint32_t step = steps_[i];
    const int length = LengthOf(step);
    if (length == 1) {
      tokens.push_back(LiteralToken(bytes_[i - 1]));
    } else {
      tokens.push_back(MatchToken(length, DistanceOf(step)));
    }
    i -= length;
  }
  std::reverse(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
}

}  // namespace parvelox::lha

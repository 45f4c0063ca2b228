#include "packaging/lha/lh5_parser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "packaging/lha/lh5_huffman.h"

namespace parvelox::lha {
namespace {

constexpr int kSearchDepth = 32;
// A match this long is taken as it is: the positions it covers are not searched.
constexpr int kNiceLength = 128;
constexpr int kSegmentSize = 1 << 18;
constexpr int kFirstSegmentRounds = 3;
constexpr int kLaterSegmentRounds = 2;
constexpr std::uint32_t kScale = 16;  // prices are in sixteenths of a bit
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

std::uint32_t Bits(double bits) { return static_cast<std::uint32_t>(std::lround(bits * kScale)); }

// Price of a symbol the code lacks: a little more than its longest code.
std::uint32_t AbsentPrice(std::span<const std::uint8_t> lengths) {
  const int longest = *std::max_element(lengths.begin(), lengths.end());
  return static_cast<std::uint32_t>(std::min(longest + 2, kMaxCodeLength)) * kScale;
}

void PricesFromLengths(std::span<const std::uint8_t> lengths, std::span<std::uint32_t> prices) {
  const std::uint32_t absent = AbsentPrice(lengths);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    prices[i] = lengths[i] == 0 ? absent : lengths[i] * kScale;
  }
}

}  // namespace

Lh5Prices InitialPrices(std::span<const std::uint8_t> data) {
  Lh5Prices prices;
  std::array<std::uint32_t, 256> counts{};
  for (std::uint8_t byte : data) ++counts[byte];
  const double total = static_cast<double>(data.size());
  for (int byte = 0; byte < 256; ++byte) {
    const double share = (counts[byte] + 0.5) / (total + 128.0);
    prices.chars[byte] = Bits(1.0 - std::log2(share));
  }
  for (int length = kMinMatch; length <= kMaxMatch; ++length) {
    prices.chars[LengthSymbol(length)] = Bits(4.0 + std::log2(static_cast<double>(length - 2)));
  }
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    prices.slots[slot] = Bits(3.0 + PositionExtraBits(slot));
  }
  return prices;
}

Lh5Prices PricesFromCounts(const Lh5SymbolCounts& counts) {
  std::array<std::uint8_t, kCharSymbols> charLengths{};
  std::array<std::uint8_t, kPositionSymbols> slotLengths{};
  LimitedCodeLengths(counts.chars, kMaxCodeLength, charLengths);
  LimitedCodeLengths(counts.positions, kMaxCodeLength, slotLengths);
  Lh5Prices prices;
  PricesFromLengths(charLengths, prices.chars);
  PricesFromLengths(slotLengths, prices.slots);
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    prices.slots[slot] += static_cast<std::uint32_t>(PositionExtraBits(slot)) * kScale;
  }
  return prices;
}

Lh5OptimalParser::Lh5OptimalParser(std::span<const std::uint8_t> data)
    : data_(data), finder_(data, kSearchDepth) {}

std::vector<Lh5Token> Lh5OptimalParser::Parse() {
  std::vector<Lh5Token> tokens;
  const int size = static_cast<int>(data_.size());
  Lh5Prices prices =
      InitialPrices(data_.subspan(0, std::min<std::size_t>(data_.size(), kSegmentSize)));
  std::vector<Lh5Token> segmentTokens;
  for (int begin = 0; begin < size; begin += kSegmentSize) {
    const int end = std::min(size, begin + kSegmentSize);
    CollectMatches(begin, end);
    const int rounds = begin == 0 ? kFirstSegmentRounds : kLaterSegmentRounds;
    for (int round = 0; round < rounds; ++round) {
      FindCheapestPath(begin, end, prices);
      segmentTokens.clear();
      TracePath(begin, end, segmentTokens);
      prices = PricesFromCounts(CountSymbols(segmentTokens));
    }
    tokens.insert(tokens.end(), segmentTokens.begin(), segmentTokens.end());
  }
  return tokens;
}

// Matches are cut at the segment's end, so that every path ends exactly there.
void Lh5OptimalParser::CollectMatches(int begin, int end) {
  matches_.clear();
  firstMatch_.assign(static_cast<std::size_t>(end - begin + 1), 0);
  std::array<Lh5Match, kMaxMatch> found;
  int skipUntil = begin;
  for (int pos = begin; pos < end; ++pos) {
    firstMatch_[pos - begin] = static_cast<std::uint32_t>(matches_.size());
    if (pos < skipUntil) {
      finder_.Insert(pos);
      continue;
    }
    const int count = finder_.FindAndInsert(pos, found.data());
    const int room = end - pos;
    for (int i = 0; i < count; ++i) {
      Lh5Match match = found[i];
      if (match.length >= room) {
        if (room >= kMinMatch) {
          match.length = static_cast<std::uint16_t>(room);
          matches_.push_back(match);
        }
        break;
      }
      matches_.push_back(match);
    }
    if (count > 0 && found[count - 1].length >= kNiceLength) {
      skipUntil = pos + found[count - 1].length;
    }
  }
  firstMatch_[end - begin] = static_cast<std::uint32_t>(matches_.size());
}

void Lh5OptimalParser::FindCheapestPath(int begin, int end, const Lh5Prices& prices) {
  const int count = end - begin;
  arrivals_.assign(static_cast<std::size_t>(count + 1), {kUnreached, 0, 0});
  arrivals_[0].cost = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t here = arrivals_[i].cost;
    const std::uint32_t literal = here + prices.chars[data_[begin + i]];
    if (literal < arrivals_[i + 1].cost) arrivals_[i + 1] = {literal, 1, 0};
    int shorter = kMinMatch - 1;
    for (std::uint32_t m = firstMatch_[i]; m < firstMatch_[i + 1]; ++m) {
      const Lh5Match match = matches_[m];
      const std::uint32_t base =
          here + prices.slots[PositionSlot(static_cast<unsigned>(match.distance - 1))];
      for (int length = shorter + 1; length <= match.length; ++length) {
        const std::uint32_t cost = base + prices.chars[LengthSymbol(length)];
        Arrival& there = arrivals_[i + length];
        if (cost < there.cost) {
          there = {cost, static_cast<std::uint16_t>(length), match.distance};
        }
      }
      shorter = match.length;
    }
  }
}

void Lh5OptimalParser::TracePath(int begin, int end, std::vector<Lh5Token>& tokens) const {
  const std::size_t first = tokens.size();
  int i = end - begin;
  while (i > 0) {
    const Arrival& arrival = arrivals_[i];
    if (arrival.length == 1) {
      tokens.push_back(LiteralToken(data_[begin + i - 1]));
    } else {
      tokens.push_back(MatchToken(arrival.length, arrival.distance));
    }
    i -= arrival.length;
  }
  std::reverse(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
}

}  // namespace parvelox::lha

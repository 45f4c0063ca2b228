#include "lha/lh5_block_coder.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "lha/lh5_huffman.h"

namespace parvelox::lha {
namespace {

constexpr int kCountBits = 16;
constexpr int kRunCountBits = 5;
constexpr int kCharCountBits = 9;
constexpr int kPositionCountBits = 4;
constexpr int kRunSkipIndex = 3;    // the T list has a 2-bit zero count after its third entry
constexpr int kShortRunSymbol = 1;  // 3..18 zeros, 4 more bits
constexpr int kLongRunSymbol = 2;   // 20..531 zeros, 9 more bits
constexpr int kShortRunExtraBits = 4;
constexpr int kLongRunExtraBits = 9;
constexpr int kShortRunMin = 3;
constexpr int kShortRunMax = 18;
constexpr int kLongRunMin = 20;
// Guess for a run symbol the current T code lacks, so that spellings using it are still tried.
constexpr std::uint32_t kUnusedRunSymbolBits = 7;

// Bits of one entry in the length-list form: 3 bits up to 6, then a unary extension.
constexpr std::uint32_t LengthEntryBits(int length) {
  return length <= 6 ? 3u : static_cast<std::uint32_t>(length - 3);
}

int UsedSymbols(std::span<const std::uint32_t> counts, int& lastUsed) {
  int used = 0;
  lastUsed = -1;
  for (int symbol = 0; symbol < static_cast<int>(counts.size()); ++symbol) {
    if (counts[symbol] != 0) {
      ++used;
      lastUsed = symbol;
    }
  }
  return used;
}

// The list length: one past the last non-zero entry.
int ListCount(std::span<const std::uint8_t> lengths) {
  int count = static_cast<int>(lengths.size());
  while (count > 0 && lengths[count - 1] == 0) --count;
  return count;
}

// Zero entries after the third one that the T list's 2-bit field skips.
int SkippedRunEntries(std::span<const std::uint8_t> lengths, int count) {
  int skipped = 0;
  while (skipped < 3 && kRunSkipIndex + skipped < count && lengths[kRunSkipIndex + skipped] == 0) {
    ++skipped;
  }
  return skipped;
}

std::uint32_t LengthListBits(std::span<const std::uint8_t> lengths, int count, int countBits,
                             bool hasSkip) {
  std::uint32_t bits = static_cast<std::uint32_t>(countBits);
  int index = 0;
  while (index < count) {
    bits += LengthEntryBits(lengths[index++]);
    if (hasSkip && index == kRunSkipIndex) {
      bits += 2;
      index += SkippedRunEntries(lengths, count);
    }
  }
  return bits;
}

// The cost in bits of each way of writing zeros, under one T code.
struct RunPrices {
  std::uint32_t single;  // one zero
  std::uint32_t shortRun;
  std::uint32_t longRun;
};

std::uint32_t RunSymbolBits(const std::array<std::uint8_t, kRunSymbols>& lengths, int symbol) {
  return lengths[symbol] == 0 ? kUnusedRunSymbolBits : lengths[symbol];
}

RunPrices PricesOf(const std::array<std::uint8_t, kRunSymbols>& lengths) {
  return {RunSymbolBits(lengths, 0), RunSymbolBits(lengths, kShortRunSymbol) + kShortRunExtraBits,
          RunSymbolBits(lengths, kLongRunSymbol) + kLongRunExtraBits};
}

// Cheapest spelling of a zero run. With b short-run pieces (3..18 zeros each) the rest, at
// least n - 18b zeros, goes in one-zero items; the cost in b falls by shortRun - 18 single per
// piece until the pieces cover the run and rises after, so the cheapest b is 0 or one of the two
// around n / 18. A run never needs two long pieces: one covers up to 531 zeros, more than the
// list holds, and then nothing else is needed.
class ZeroRunSpeller {
 public:
  explicit ZeroRunSpeller(const RunPrices& prices) : prices_(prices) {}

  // Adds the symbols of `times` such runs to `counts` and their extra bits to `extraBits`, as
  // Spell writes them.
  void Count(int run, std::uint32_t times, std::array<std::uint32_t, kRunSymbols>& counts,
             std::uint64_t& extraBits) const {
    const Plan plan = Cheapest(run);
    if (plan.longRun) {
      counts[kLongRunSymbol] += times;
      extraBits += std::uint64_t{times} * kLongRunExtraBits;
      return;
    }
    counts[0] += static_cast<std::uint32_t>(plan.singles) * times;
    counts[kShortRunSymbol] += static_cast<std::uint32_t>(plan.shortRuns) * times;
    extraBits +=
        std::uint64_t{times} * static_cast<std::uint64_t>(plan.shortRuns) * kShortRunExtraBits;
  }

  void Spell(int run, std::vector<Lh5RunItem>& items) const {
    const Plan plan = Cheapest(run);
    if (plan.longRun) {
      items.push_back({static_cast<std::uint8_t>(kLongRunSymbol),
                       static_cast<std::uint16_t>(run - kLongRunMin)});
      return;
    }
    for (int i = 0; i < plan.singles; ++i) items.push_back({0, 0});
    int rest = run - plan.singles;
    for (int piece = plan.shortRuns; piece > 0; --piece) {
      // The last pieces take what is left, never under 3 zeros.
      const int size = std::min(kShortRunMax, rest - kShortRunMin * (piece - 1));
      items.push_back({static_cast<std::uint8_t>(kShortRunSymbol),
                       static_cast<std::uint16_t>(size - kShortRunMin)});
      rest -= size;
    }
  }

 private:
  struct Plan {
    std::uint32_t cost;
    int singles;
    int shortRuns;
    bool longRun;
  };

  Plan WithShortRuns(int run, int pieces) const {
    const int singles = std::max(0, run - kShortRunMax * pieces);
    return {static_cast<std::uint32_t>(singles) * prices_.single +
                static_cast<std::uint32_t>(pieces) * prices_.shortRun,
            singles, pieces, false};
  }

  Plan Cheapest(int run) const {
    Plan best = WithShortRuns(run, 0);
    if (run >= kShortRunMin) {
      const int fewer = std::max(1, run / kShortRunMax);
      const int covering = std::min((run + kShortRunMax - 1) / kShortRunMax, run / kShortRunMin);
      for (int pieces : {fewer, covering}) {
        const Plan plan = WithShortRuns(run, pieces);
        if (plan.cost < best.cost) best = plan;
      }
    }
    if (run >= kLongRunMin && prices_.longRun < best.cost) best = {prices_.longRun, 0, 0, true};
    return best;
  }

  RunPrices prices_;
};

std::vector<Lh5RunItem> SpellCharLengths(const Lh5BlockTables& tables, const RunPrices& prices) {
  const ZeroRunSpeller speller(prices);
  std::vector<Lh5RunItem> items;
  items.reserve(static_cast<std::size_t>(tables.charCount));
  int symbol = 0;
  while (symbol < tables.charCount) {
    if (tables.charLengths[symbol] != 0) {
      items.push_back({static_cast<std::uint8_t>(tables.charLengths[symbol] + 2), 0});
      ++symbol;
      continue;
    }
    int run = 0;
    while (tables.charLengths[symbol + run] == 0) ++run;
    speller.Spell(run, items);
    symbol += run;
  }
  return items;
}

std::uint32_t ItemExtraBits(const Lh5RunItem& item) {
  if (item.symbol == kShortRunSymbol) return kShortRunExtraBits;
  if (item.symbol == kLongRunSymbol) return kLongRunExtraBits;
  return 0;
}

std::uint64_t CodeBits(std::span<const std::uint32_t> counts,
                       std::span<const std::uint8_t> lengths) {
  std::uint64_t bits = 0;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    bits += static_cast<std::uint64_t>(counts[symbol]) * lengths[symbol];
  }
  return bits;
}

// The shortest length limit under which `used` symbols still get a complete code.
int LeastLimit(int used) {
  return std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(used - 1))));
}

// Optimal code lengths do not make the cheapest table: a lower length limit can save more bits
// in the table, which writes each length, than it costs the symbols. Tries the limits from the
// unlimited code's longest length down, while each saves bits, and keeps the lengths with the
// least `Cost(lengths)`: the saving shrinks as the limit falls, so the first limit that does not
// pay ends the search.
template <std::size_t kSize, typename CostFunction>
std::uint64_t CheapestLimitedLengths(const std::array<std::uint32_t, kSize>& counts,
                                     std::array<std::uint8_t, kSize>& lengths,
                                     const CostFunction& cost) {
  const Lh5CodeLengths code(counts);
  code.Lengths(kMaxCodeLength, lengths);
  std::uint64_t best = cost(lengths);
  std::array<std::uint8_t, kSize> trial{};
  for (int limit = code.UnlimitedLongest() - 1; limit >= LeastLimit(code.Used()); --limit) {
    code.Lengths(limit, trial);
    const std::uint64_t bits = cost(trial);
    if (bits >= best) break;
    best = bits;
    lengths = trial;
  }
  return best;
}

// The symbols the C list gives a length, in symbol order, and the zero runs between them, each
// run length once with how often it occurs: which symbols a block uses does not change with the
// length limit, so they are found once per block, each trial then goes over those alone (a small
// block uses few of the 510), and a spelling is worked out once per run length, not once per run.
struct ZeroRun {
  int length;
  std::uint32_t times;
};

struct CharListSymbols {
  std::vector<std::uint16_t> used;
  std::vector<ZeroRun> zeroRuns;
};

CharListSymbols SymbolsOf(std::span<const std::uint8_t> lengths, int count) {
  std::array<std::uint32_t, kCharSymbols + 1> times{};
  CharListSymbols symbols;
  symbols.used.reserve(static_cast<std::size_t>(count));
  int last = -1;
  for (int symbol = 0; symbol < count; ++symbol) {
    if (lengths[symbol] == 0) continue;
    const int run = symbol - last - 1;
    if (run > 0 && times[run]++ == 0) symbols.zeroRuns.push_back({run, 0});
    symbols.used.push_back(static_cast<std::uint16_t>(symbol));
    last = symbol;
  }
  for (ZeroRun& run : symbols.zeroRuns) run.times = times[run.length];
  return symbols;
}

// The C list's entries apart from the spelling of its zeros, which alone depends on the T code:
// the run symbols of the used lengths, and the zero runs between them.
struct CharListShape {
  std::array<std::uint32_t, kRunSymbols> lengthCounts{};
  const std::vector<ZeroRun>& zeroRuns;
};

CharListShape ShapeOf(std::span<const std::uint8_t> lengths, const CharListSymbols& symbols) {
  CharListShape shape{{}, symbols.zeroRuns};
  for (std::uint16_t symbol : symbols.used) ++shape.lengthCounts[lengths[symbol] + 2];
  return shape;
}

std::uint64_t UsedCodeBits(std::span<const std::uint32_t> counts,
                           std::span<const std::uint8_t> lengths, const CharListSymbols& symbols) {
  std::uint64_t bits = 0;
  for (std::uint16_t symbol : symbols.used) {
    bits += static_cast<std::uint64_t>(counts[symbol]) * lengths[symbol];
  }
  return bits;
}

// The run symbols of the list spelled under some prices, and the bits that follow them.
struct RunSpelling {
  std::array<std::uint32_t, kRunSymbols> counts{};
  std::uint64_t extraBits = 0;

  bool operator==(const RunSpelling&) const = default;
};

RunSpelling SpellingUnder(const CharListShape& shape, const RunPrices& prices) {
  RunSpelling spelling{shape.lengthCounts, 0};
  const ZeroRunSpeller speller(prices);
  for (const ZeroRun& run : shape.zeroRuns) {
    speller.Count(run.length, run.times, spelling.counts, spelling.extraBits);
  }
  return spelling;
}

// The T code of a C list: its lengths or single form, and the prices its spelling was chosen by.
struct RunCode {
  std::array<std::uint8_t, kRunSymbols> lengths{};
  int single = -1;
  int count = 0;
  RunPrices prices{};
};

// Fits the T code to the spelling and returns the bits of the T table plus the C list.
std::uint64_t FitRunCode(const RunSpelling& spelling, RunCode& code) {
  const std::array<std::uint32_t, kRunSymbols>& counts = spelling.counts;
  const std::uint64_t extraBits = spelling.extraBits;
  int lastUsed = -1;
  const int used = UsedSymbols(counts, lastUsed);
  const std::uint64_t listBits = kCharCountBits + extraBits;
  if (used <= 1) {
    code.single = lastUsed;
    code.lengths.fill(0);
    code.count = 0;
    return 2 * kRunCountBits + listBits;
  }
  code.single = -1;
  const std::uint64_t runBits = CheapestLimitedLengths(
      counts, code.lengths, [&](const std::array<std::uint8_t, kRunSymbols>& lengths) {
        return LengthListBits(lengths, ListCount(lengths), kRunCountBits, true) +
               CodeBits(counts, lengths);
      });
  code.count = ListCount(code.lengths);
  return runBits + listBits;
}

// Spelling and T code depend on each other: alternate a few times from a plain guess and keep
// the cheapest pair. Only the chosen spelling is written out, and only for the chosen limit.
std::uint64_t ChooseCharListSpelling(const CharListShape& shape, RunCode& best) {
  std::array<std::uint8_t, kRunSymbols> guess{};
  guess.fill(4);
  RunPrices prices = PricesOf(guess);
  std::uint64_t bestBits = std::numeric_limits<std::uint64_t>::max();
  best.prices = prices;
  RunCode fitted;
  RunSpelling last;
  for (int round = 0; round < 3; ++round) {
    // The same spelling fits the same T code: nothing cheaper is found by fitting it again.
    const RunSpelling spelling = SpellingUnder(shape, prices);
    if (round > 0 && spelling == last) break;
    last = spelling;
    const std::uint64_t bits = FitRunCode(spelling, fitted);
    if (bits >= bestBits) break;
    bestBits = bits;
    fitted.prices = prices;
    best = fitted;
    prices = PricesOf(fitted.lengths);
  }
  return bestBits;
}

void TakeRunCode(Lh5BlockTables& tables, const RunCode& code) {
  tables.runLengths = code.lengths;
  tables.runSingle = code.single;
  tables.runCount = code.count;
  tables.charItems = SpellCharLengths(tables, code.prices);
}

// The C list for these lengths, spelled, with its T code; returns their bits.
std::uint64_t PlanCharList(const std::array<std::uint8_t, kCharSymbols>& lengths,
                           Lh5BlockTables& tables) {
  tables.charSingle = -1;
  tables.charLengths = lengths;
  tables.charCount = ListCount(lengths);
  const CharListSymbols symbols = SymbolsOf(lengths, tables.charCount);
  RunCode code;
  const std::uint64_t bits = ChooseCharListSpelling(ShapeOf(lengths, symbols), code);
  TakeRunCode(tables, code);
  return bits;
}

// As CheapestLimitedLengths, with the C list spelled anew for each limit. Every limit gives a
// length to the same symbols, so the list's count and zero runs are those of the first.
std::uint64_t PlanCharTable(const Lh5SymbolCounts& counts, Lh5BlockTables& tables) {
  const Lh5CodeLengths code(counts.chars);
  if (code.Used() <= 1) {
    int lastUsed = -1;
    UsedSymbols(counts.chars, lastUsed);
    tables.charSingle = std::max(lastUsed, 0);
    tables.runSingle = 0;
    return 2 * kRunCountBits + 2 * kCharCountBits;
  }
  tables.charSingle = -1;
  code.Lengths(kMaxCodeLength, tables.charLengths);
  tables.charCount = ListCount(tables.charLengths);
  const CharListSymbols symbols = SymbolsOf(tables.charLengths, tables.charCount);
  RunCode best;
  std::uint64_t bestHeader = ChooseCharListSpelling(ShapeOf(tables.charLengths, symbols), best);
  std::uint64_t bestTotal = bestHeader + UsedCodeBits(counts.chars, tables.charLengths, symbols);
  std::array<std::uint8_t, kCharSymbols> lengths{};
  for (int limit = code.UnlimitedLongest() - 1; limit >= LeastLimit(code.Used()); --limit) {
    code.Lengths(limit, lengths);
    RunCode trial;
    const std::uint64_t header = ChooseCharListSpelling(ShapeOf(lengths, symbols), trial);
    const std::uint64_t total = header + UsedCodeBits(counts.chars, lengths, symbols);
    if (total >= bestTotal) break;
    bestTotal = total;
    bestHeader = header;
    tables.charLengths = lengths;
    best = trial;
  }
  TakeRunCode(tables, best);
  return bestHeader;
}

std::uint64_t PlanPositionTable(const Lh5SymbolCounts& counts, Lh5BlockTables& tables) {
  int lastUsed = -1;
  const int used = UsedSymbols(counts.positions, lastUsed);
  if (used <= 1) {
    tables.positionSingle = std::max(lastUsed, 0);
    return 2 * kPositionCountBits;
  }
  CheapestLimitedLengths(counts.positions, tables.positionLengths,
                         [&](const std::array<std::uint8_t, kPositionSymbols>& lengths) {
                           return LengthListBits(lengths, ListCount(lengths), kPositionCountBits,
                                                 false) +
                                  CodeBits(counts.positions, lengths);
                         });
  tables.positionCount = ListCount(tables.positionLengths);
  return LengthListBits(tables.positionLengths, tables.positionCount, kPositionCountBits, false);
}

// Over the character symbols counted alone: the others' counts are zero.
std::uint64_t SymbolBits(const Lh5SymbolCounts& counts, const Lh5BlockTables& tables) {
  std::uint64_t bits = 0;
  for (std::size_t word = 0; word < counts.charsCounted.size(); ++word) {
    for (std::uint64_t used = counts.charsCounted[word]; used != 0; used &= used - 1) {
      const std::size_t symbol = 64 * word + static_cast<std::size_t>(std::countr_zero(used));
      bits += static_cast<std::uint64_t>(counts.chars[symbol]) * tables.charLengths[symbol];
    }
  }
  for (int slot = 0; slot < kPositionSymbols; ++slot) {
    bits += static_cast<std::uint64_t>(counts.positions[slot]) *
            static_cast<std::uint64_t>(tables.positionLengths[slot] + PositionExtraBits(slot));
  }
  return bits;
}

void WriteLengthList(Lh5BitWriter& out, std::span<const std::uint8_t> lengths, int count,
                     int countBits, bool hasSkip) {
  out.Put(static_cast<std::uint32_t>(count), countBits);
  int index = 0;
  while (index < count) {
    const int length = lengths[index++];
    if (length <= 6) {
      out.Put(static_cast<std::uint32_t>(length), 3);
    } else {
      out.Put(((1u << (length - 4)) - 1) << 1, length - 3);
    }
    if (hasSkip && index == kRunSkipIndex) {
      const int skipped = SkippedRunEntries(lengths, count);
      out.Put(static_cast<std::uint32_t>(skipped), 2);
      index += skipped;
    }
  }
}

void WriteRunTable(Lh5BitWriter& out, const Lh5BlockTables& tables) {
  if (tables.runSingle >= 0) {
    out.Put(0, kRunCountBits);
    out.Put(static_cast<std::uint32_t>(tables.runSingle), kRunCountBits);
  } else {
    WriteLengthList(out, tables.runLengths, tables.runCount, kRunCountBits, true);
  }
}

void WriteCharTable(Lh5BitWriter& out, const Lh5BlockTables& tables) {
  if (tables.charSingle >= 0) {
    out.Put(0, kCharCountBits);
    out.Put(static_cast<std::uint32_t>(tables.charSingle), kCharCountBits);
    return;
  }
  std::array<std::uint16_t, kRunSymbols> codes{};
  CanonicalCodes(tables.runLengths, codes);
  out.Put(static_cast<std::uint32_t>(tables.charCount), kCharCountBits);
  for (const Lh5RunItem& item : tables.charItems) {
    out.Put(codes[item.symbol], tables.runLengths[item.symbol]);
    out.Put(item.extra, static_cast<int>(ItemExtraBits(item)));
  }
}

void WritePositionTable(Lh5BitWriter& out, const Lh5BlockTables& tables) {
  if (tables.positionSingle >= 0) {
    out.Put(0, kPositionCountBits);
    out.Put(static_cast<std::uint32_t>(tables.positionSingle), kPositionCountBits);
  } else {
    WriteLengthList(out, tables.positionLengths, tables.positionCount, kPositionCountBits, false);
  }
}

}  // namespace

// Only the symbols `other` counted can add anything: a small block uses few of the 510.
void Lh5SymbolCounts::Add(const Lh5SymbolCounts& other) {
  for (std::size_t word = 0; word < charsCounted.size(); ++word) {
    for (std::uint64_t bits = other.charsCounted[word]; bits != 0; bits &= bits - 1) {
      const std::size_t symbol = 64 * word + static_cast<std::size_t>(std::countr_zero(bits));
      chars[symbol] += other.chars[symbol];
    }
  }
  for (int i = 0; i < kPositionSymbols; ++i) positions[i] += other.positions[i];
  symbols += other.symbols;
  for (std::size_t i = 0; i < charsCounted.size(); ++i) charsCounted[i] |= other.charsCounted[i];
}

void Lh5SymbolCounts::Subtract(const Lh5SymbolCounts& other) {
  for (int i = 0; i < kCharSymbols; ++i) chars[i] -= other.chars[i];
  for (int i = 0; i < kPositionSymbols; ++i) positions[i] -= other.positions[i];
  symbols -= other.symbols;
}

Lh5SymbolCounts CountSymbols(std::span<const Lh5Token> tokens) {
  Lh5SymbolCounts counts;
  CountSymbolsInto(tokens, counts);
  return counts;
}

// As Add for each token, with the symbol total added once and the counted bits kept aside: a
// count stored into the arrays could, for all the compiler knows, be the total, which it would
// then load and store again for every token.
void CountSymbolsInto(std::span<const Lh5Token> tokens, Lh5SymbolCounts& counts) {
  std::array<std::uint64_t, std::tuple_size_v<decltype(counts.charsCounted)>> counted =
      counts.charsCounted;
  for (Lh5Token token : tokens) {
    ++counts.chars[token.symbol];
    counted[token.symbol / 64] |= std::uint64_t{1} << (token.symbol % 64);
    if (IsMatch(token)) ++counts.positions[PositionSlot(token.position)];
  }
  counts.charsCounted = counted;
  counts.symbols += static_cast<std::uint32_t>(tokens.size());
}

Lh5BlockTables PlanBlockTables(const Lh5SymbolCounts& counts) {
  Lh5BlockTables tables;
  tables.symbols = counts.symbols;
  tables.headerBits =
      kCountBits + PlanCharTable(counts, tables) + PlanPositionTable(counts, tables);
  tables.bodyBits = SymbolBits(counts, tables);
  return tables;
}

Lh5BlockTables PlanBlockTablesWithCharLengths(
    const Lh5SymbolCounts& counts, const std::array<std::uint8_t, kCharSymbols>& charLengths) {
  Lh5BlockTables tables;
  tables.symbols = counts.symbols;
  tables.headerBits =
      kCountBits + PlanCharList(charLengths, tables) + PlanPositionTable(counts, tables);
  tables.bodyBits = SymbolBits(counts, tables);
  return tables;
}

void LengthenBlockTables(Lh5BlockTables& tables, std::uint64_t minimumBits) {
  if (tables.Bits() >= minimumBits) return;
  std::uint64_t itemBits = 0;
  if (tables.runSingle >= 0) {
    // A complete code needs two entries; the second is never used.
    const int used = tables.runSingle;
    tables.runLengths.fill(0);
    tables.runLengths[used] = 1;
    tables.runLengths[used == 0 ? 1 : 0] = 1;
    tables.runSingle = -1;
    itemBits = tables.charItems.size();
    tables.headerBits -= 2 * kRunCountBits;
  } else {
    tables.headerBits -= LengthListBits(tables.runLengths, tables.runCount, kRunCountBits, true);
  }
  tables.runCount = kRunSymbols;
  tables.headerBits +=
      LengthListBits(tables.runLengths, tables.runCount, kRunCountBits, true) + itemBits;
}

void WriteBlock(Lh5BitWriter& out, std::span<const Lh5Token> tokens, const Lh5BlockTables& tables) {
  std::array<std::uint16_t, kCharSymbols> charCodes{};
  std::array<std::uint16_t, kPositionSymbols> positionCodes{};
  CanonicalCodes(tables.charLengths, charCodes);
  CanonicalCodes(tables.positionLengths, positionCodes);
  out.Put(static_cast<std::uint32_t>(tokens.size()), kCountBits);
  WriteRunTable(out, tables);
  WriteCharTable(out, tables);
  WritePositionTable(out, tables);
  for (Lh5Token token : tokens) {
    out.Put(charCodes[token.symbol], tables.charLengths[token.symbol]);
    if (!IsMatch(token)) continue;
    // The position's code and the bits below its leading one, as one field of at most 28 bits.
    const int slot = PositionSlot(token.position);
    const int extra = PositionExtraBits(slot);
    const std::uint32_t below = token.position & ((1u << extra) - 1);
    out.Put((std::uint32_t{positionCodes[slot]} << extra) | below,
            tables.positionLengths[slot] + extra);
  }
}

}  // namespace parvelox::lha

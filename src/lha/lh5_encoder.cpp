#include "lha/lh5_encoder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "lha/lh5_bit_writer.h"
#include "lha/lh5_block_coder.h"
#include "lha/lh5_parser.h"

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
    Lh5BlockTables tables = block.tables ? *block.tables : PlanBlockTables(block.counts);
    planned.push_back({std::move(block), std::move(tables)});
  }
  return planned;
}

}  // namespace

// The first and the last block of a segment may still merge with a neighbour when the segment
// is joined; the others seldom do, and their tables, the largest part of joining, are planned
// here, on the thread that parsed the segment, so that joining takes less of a member's time.
void PlanInnerBlocks(Lh5Parse& parse) {
  for (std::size_t i = 1; i + 1 < parse.blocks.size(); ++i) {
    parse.blocks[i].tables =
        std::make_shared<const Lh5BlockTables>(PlanBlockTables(parse.blocks[i].counts));
  }
}

namespace {

void WriteBlocks(Lh5BitWriter& out, std::span<const Lh5Token> tokens,
                 const std::vector<PlannedBlock>& blocks) {
  for (const PlannedBlock& planned : blocks) {
    const Lh5Block& block = planned.block;
    WriteBlock(out, tokens.subspan(block.begin, block.end - block.begin), planned.tables);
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

// A final block shorter than kMinFinalBlockBits either joins the one before, when both fit in
// one block, or has its tables written longer, whichever makes the shorter stream: joining costs
// little after a block like it, but after a different one (a run's last block is all in single
// forms, at no cost per symbol) it can cost a bit per symbol.
void SecureFinalBlock(std::uint64_t bitsBefore, std::vector<PlannedBlock>& blocks) {
  if (FinalBlockSpan(bitsBefore, blocks) >= kMinFinalBlockBits) return;
  Lh5BlockTables lengthened = blocks.back().tables;
  LengthenBlockTables(lengthened, kMinFinalBlockBits);
  if (blocks.size() >= 2) {
    const PlannedBlock& previous = blocks[blocks.size() - 2];
    const Lh5Block& last = blocks.back().block;
    if (last.end - previous.block.begin <= kMaxBlockSymbols) {
      Lh5Block joined{previous.block.begin, last.end, previous.block.counts, nullptr};
      joined.counts.Add(last.counts);
      Lh5BlockTables joinedTables = PlanBlockTables(joined.counts);
      const std::uint64_t apart = previous.tables.Bits() + lengthened.Bits();
      if (joinedTables.Bits() < apart) {
        blocks.pop_back();
        blocks.back() = {std::move(joined), std::move(joinedTables)};
        if (FinalBlockSpan(bitsBefore, blocks) >= kMinFinalBlockBits) return;
        LengthenBlockTables(blocks.back().tables, kMinFinalBlockBits);
        return;
      }
    }
  }
  blocks.back().tables = std::move(lengthened);
}

}  // namespace

// Writes every block but the open ones and drops their tokens.
void Lh5StreamJoiner::WriteSettledBlocks() {
  if (pending_.blocks.size() <= kOpenBlocks) return;
  const auto settled = pending_.blocks.end() - static_cast<std::ptrdiff_t>(kOpenBlocks);
  std::vector<Lh5Block> done(std::make_move_iterator(pending_.blocks.begin()),
                             std::make_move_iterator(settled));
  pending_.blocks.erase(pending_.blocks.begin(), settled);
  WriteBlocks(out_, pending_.tokens, PlanBlocks(std::move(done)));
  const std::size_t written = pending_.blocks.front().begin;
  pending_.tokens.erase(pending_.tokens.begin(),
                        pending_.tokens.begin() + static_cast<std::ptrdiff_t>(written));
  for (Lh5Block& block : pending_.blocks) {
    block.begin -= written;
    block.end -= written;
  }
}

namespace {

std::uint64_t ExactBits(const Lh5Block& block) {
  return block.tables ? block.tables->Bits() : PlanBlockTables(block.counts).Bits();
}

// The bytes around a segment's start, by their position from it: the bytes kept before it, then
// the segment.
class SeamBytes {
 public:
  SeamBytes(std::span<const std::uint8_t> before, std::span<const std::uint8_t> segment)
      : before_(before), segment_(segment) {}

  // How many of the bytes from `pos` on, up to `limit`, repeat those `distance` before them; none
  // where that reaches before the bytes kept.
  int RepeatAfter(std::ptrdiff_t pos, int distance, int limit) const {
    if (pos - distance < First()) return 0;
    if (pos - distance >= 0) {  // all in the segment: the usual case, compared a run at a time
      const std::uint8_t* const here = segment_.data() + pos;
      return static_cast<int>(std::mismatch(here, here + limit, here - distance).first - here);
    }
    int repeated = 0;
    while (repeated < limit && At(pos + repeated) == At(pos + repeated - distance)) ++repeated;
    return repeated;
  }
  // The same for the bytes before `end`, counted back from it.
  int RepeatBefore(std::ptrdiff_t end, int distance, int limit) const {
    int repeated = 0;
    for (std::ptrdiff_t pos = end - 1; repeated < limit && pos - distance >= First(); --pos) {
      if (At(pos) != At(pos - distance)) break;
      ++repeated;
    }
    return repeated;
  }

 private:
  std::ptrdiff_t First() const { return -static_cast<std::ptrdiff_t>(before_.size()); }
  std::uint8_t At(std::ptrdiff_t pos) const {
    return pos < 0 ? before_[before_.size() - static_cast<std::size_t>(-pos)]
                   : segment_[static_cast<std::size_t>(pos)];
  }

  std::span<const std::uint8_t> before_;
  std::span<const std::uint8_t> segment_;
};

// The distances of `tokens`, those that copy the most bytes first (the nearer of two alike), at
// most kLineUpDistances of them.
constexpr std::size_t kLineUpDistances = 8;
std::vector<int> DistancesByUse(std::span<const Lh5Token> tokens) {
  std::vector<std::pair<int, int>> uses;  // distance, bytes
  for (Lh5Token token : tokens) {
    const int distance = token.position + 1;
    auto known = std::find_if(uses.begin(), uses.end(), [&](const std::pair<int, int>& use) {
      return use.first == distance;
    });
    if (known == uses.end()) known = uses.insert(uses.end(), {distance, 0});
    known->second += TokenLength(token);
  }
  std::sort(uses.begin(), uses.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<int> distances;
  for (std::size_t i = 0; i < uses.size() && i < kLineUpDistances; ++i) {
    distances.push_back(uses[i].first);
  }
  return distances;
}

// The distance of the token of `tokens` that covers a byte, as one walks through their bytes
// from the first on or from the last back, a byte at a time.
class DistanceWalk {
 public:
  DistanceWalk(std::span<const Lh5Token> tokens, bool backward)
      : tokens_(tokens), backward_(backward) {}
  int At(std::ptrdiff_t at) {
    while (covered_ <= at) covered_ += TokenLength(Next());
    return current_.position + 1;
  }

 private:
  Lh5Token Next() {
    current_ = backward_ ? tokens_[tokens_.size() - 1 - taken_++] : tokens_[taken_++];
    return current_;
  }
  std::span<const Lh5Token> tokens_;
  bool backward_;
  std::size_t taken_ = 0;
  std::ptrdiff_t covered_ = 0;
  Lh5Token current_{};
};

// The bytes from `first` to `end`, covered by the matches `old`, cut again into matches at
// `distances` (theirs, DistancesByUse), each as long as one reaches up to kMaxMatch: taken from the
// first byte on, so that what is left over comes last, or with `restFirst` from the last byte back.
// Of distances that reach as far, the cheapest by `prices` is taken, and of those alike the one
// `old` used there. Empty where a byte is left that no match of at least kMinMatch covers.
std::vector<Lh5Token> LineUpMatches(const SeamBytes& bytes, std::ptrdiff_t first,
                                    std::ptrdiff_t end, std::span<const Lh5Token> old,
                                    std::span<const int> distances, const Lh5Prices& prices,
                                    bool restFirst) {
  const auto priceOf = [&](int distance) {
    return prices.slots[PositionSlot(static_cast<unsigned>(distance - 1))];
  };
  DistanceWalk walk(old, restFirst);
  std::vector<Lh5Token> tokens;
  for (std::ptrdiff_t done = 0; done < end - first;) {
    const std::ptrdiff_t left = end - first - done;
    int wanted = static_cast<int>(std::min<std::ptrdiff_t>(kMaxMatch, left));
    if (left > wanted && left - wanted < kMinMatch) wanted = static_cast<int>(left) - kMinMatch;
    const auto repeat = [&](int distance) {
      return restFirst ? bytes.RepeatBefore(end - done, distance, wanted)
                       : bytes.RepeatAfter(first + done, distance, wanted);
    };
    int distance = walk.At(done);
    int reached = repeat(distance);
    for (const int candidate : distances) {
      if (reached == wanted && priceOf(candidate) >= priceOf(distance)) continue;
      const int repeated = repeat(candidate);
      if (repeated > reached || (repeated == reached && priceOf(candidate) < priceOf(distance))) {
        reached = repeated;
        distance = candidate;
      }
    }
    if (left > reached && left - reached < kMinMatch) reached = static_cast<int>(left) - kMinMatch;
    if (reached < kMinMatch) return {};
    tokens.push_back(MatchToken(reached, distance));
    done += reached;
  }
  if (restFirst) std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

// Blocks first..last - 1 of a list, and how many of them come before a segment's start.
struct BlockRun {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t beforeSeam = 0;
};

// The blocks `run` of `blocks`, over the tokens `old`, made again of `replacement`, tokens that
// decode to the same bytes: each block keeps the bytes it began at and takes the tokens that
// begin among its bytes, and one that is left with none is dropped. `rebuilt` gets the blocks,
// their tables planned (none where one would hold too many symbols); the result tells how many
// of them come before the seam.
std::size_t RebuildBlocks(const std::vector<Lh5Block>& blocks, const BlockRun& run,
                          std::span<const Lh5Token> old, std::span<const Lh5Token> replacement,
                          std::vector<Lh5Block>& rebuilt) {
  rebuilt.clear();
  std::size_t beforeSeam = 0;
  std::size_t oldIndex = blocks[run.first].begin;
  std::size_t oldBytes = 0;  // from the first block's start, to the end of block b
  std::size_t newBytes = 0;
  std::size_t taken = 0;
  for (std::size_t b = run.first; b < run.last; ++b) {
    for (; oldIndex < blocks[b].end; ++oldIndex) {
      oldBytes += static_cast<std::size_t>(TokenLength(old[oldIndex]));
    }
    const std::size_t begin = blocks[run.first].begin + taken;
    Lh5Block block{begin, begin, {}, nullptr};
    while (taken < replacement.size() && (b + 1 == run.last || newBytes < oldBytes)) {
      block.counts.Add(replacement[taken]);
      newBytes += static_cast<std::size_t>(TokenLength(replacement[taken++]));
    }
    block.end = begin + block.counts.symbols;
    if (block.end == block.begin) continue;
    if (block.counts.symbols > kMaxBlockSymbols) {
      rebuilt.clear();  // the whole replacement or none of it
      return 0;
    }
    block.tables = std::make_shared<const Lh5BlockTables>(PlanBlockTables(block.counts));
    beforeSeam += b < run.first + run.beforeSeam ? 1 : 0;
    rebuilt.push_back(std::move(block));
  }
  return beforeSeam;
}

}  // namespace

// Matches that follow each other copy one stretch of bytes, however it is cut. A segment's parse
// ends its matches at the segment's end, so a long repeat that goes on across a seam is cut there,
// and the matches after it no longer line up with the rows they copy: a token more and an odd
// length or two each seam. The matches around the seam (from at most kRecutReach bytes before it)
// are cut again, at the distances they used, into matches as long as those reach, with what is
// left over first or last, where that makes the blocks they lie in smaller. Returns where the new
// segment's blocks begin then.
std::size_t Lh5StreamJoiner::RecutAcrossSeam(std::size_t seam, std::size_t firstToken,
                                             std::span<const std::uint8_t> segment) {
  std::vector<Lh5Token>& tokens = pending_.tokens;
  std::vector<Lh5Block>& blocks = pending_.blocks;
  if (firstToken == 0 || firstToken >= tokens.size() || !IsMatch(tokens[firstToken - 1]) ||
      !IsMatch(tokens[firstToken])) {
    return seam;
  }
  std::size_t begin = firstToken - 1;
  std::ptrdiff_t first = -TokenLength(tokens[begin]);
  while (begin > 0 && IsMatch(tokens[begin - 1]) &&
         first - TokenLength(tokens[begin - 1]) >= -kRecutReach) {
    first -= TokenLength(tokens[--begin]);
  }
  std::size_t end = firstToken;
  std::ptrdiff_t last = 0;
  while (end < tokens.size() && IsMatch(tokens[end])) last += TokenLength(tokens[end++]);
  const SeamBytes bytes(recent_, segment);
  const std::span<const Lh5Token> old = std::span(tokens).subspan(begin, end - begin);
  const std::vector<int> distances = DistancesByUse(old);
  BlockRun run{0, blocks.size(), 0};
  while (blocks[run.first].end <= begin) ++run.first;
  while (blocks[run.last - 1].begin >= end) --run.last;
  run.beforeSeam = seam - run.first;
  const auto at = [&](std::size_t index) {
    return tokens.begin() + static_cast<std::ptrdiff_t>(index);
  };
  const std::size_t runBegin = blocks[run.first].begin;
  const std::size_t runEnd = blocks[run.last - 1].end;
  std::uint64_t bestBits = 0;
  Lh5SymbolCounts counts;
  for (std::size_t b = run.first; b < run.last; ++b) {
    bestBits += ExactBits(blocks[b]);
    counts.Add(blocks[b].counts);
  }
  const Lh5Prices prices = PricesFromCounts(counts);
  std::vector<Lh5Token> best;
  std::vector<Lh5Block> bestBlocks;
  std::size_t bestBeforeSeam = 0;
  std::vector<Lh5Block> rebuilt;
  for (const bool restFirst : {false, true}) {
    const std::vector<Lh5Token> recut =
        LineUpMatches(bytes, first, last, old, distances, prices, restFirst);
    if (recut.empty() || recut.size() > end - begin) continue;
    std::vector<Lh5Token> replacement(at(runBegin), at(begin));
    replacement.insert(replacement.end(), recut.begin(), recut.end());
    replacement.insert(replacement.end(), at(end), at(runEnd));
    const std::size_t beforeSeam = RebuildBlocks(blocks, run, tokens, replacement, rebuilt);
    if (rebuilt.empty()) continue;
    std::uint64_t bits = 0;
    for (const Lh5Block& block : rebuilt) bits += block.tables->Bits();
    if (bits < bestBits) {
      bestBits = bits;
      best = std::move(replacement);
      std::swap(bestBlocks, rebuilt);
      bestBeforeSeam = beforeSeam;
    }
  }
  if (bestBlocks.empty()) return seam;
  const std::ptrdiff_t shift =
      static_cast<std::ptrdiff_t>(best.size()) - static_cast<std::ptrdiff_t>(runEnd - runBegin);
  tokens.insert(tokens.erase(at(runBegin), at(runEnd)), best.begin(), best.end());
  for (std::size_t b = run.last; b < blocks.size(); ++b) {
    blocks[b].begin += static_cast<std::size_t>(shift);
    blocks[b].end += static_cast<std::size_t>(shift);
  }
  const auto blockAt = [&](std::size_t index) {
    return blocks.begin() + static_cast<std::ptrdiff_t>(index);
  };
  blocks.insert(blocks.erase(blockAt(run.first), blockAt(run.last)),
                std::make_move_iterator(bestBlocks.begin()),
                std::make_move_iterator(bestBlocks.end()));
  return run.first + bestBeforeSeam;
}

// Blocks were formed within each segment. Across a segment's start the merging's estimate is
// not trusted: the two blocks there are joined only when their tables, planned, are smaller
// joined, and so on outward while that holds (a member of long repeats is a few large blocks,
// where a wrong join costs a table's worth of bits).
void Lh5StreamJoiner::JoinAcrossSeam(std::size_t seam) {
  std::vector<Lh5Block>& blocks = pending_.blocks;
  if (seam == 0 || seam >= blocks.size()) return;
  std::size_t left = seam - 1;
  while (left + 1 < blocks.size()) {
    Lh5Block& first = blocks[left];
    const Lh5Block& second = blocks[left + 1];
    if (second.end - first.begin > kMaxBlockSymbols) return;
    Lh5SymbolCounts counts = first.counts;
    counts.Add(second.counts);
    Lh5BlockTables tables = PlanBlockTables(counts);
    if (tables.Bits() >= ExactBits(first) + ExactBits(second)) return;
    first.end = second.end;
    first.counts = counts;
    first.tables = std::make_shared<const Lh5BlockTables>(std::move(tables));
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    if (left > 0) --left;
  }
}

void Lh5StreamJoiner::Add(Lh5Parse& parse, std::span<const std::uint8_t> segment) {
  const std::size_t seam = pending_.blocks.size();
  const std::size_t offset = pending_.tokens.size();
  pending_.tokens.insert(pending_.tokens.end(), parse.tokens.begin(), parse.tokens.end());
  for (Lh5Block& block : parse.blocks) {
    block.begin += offset;
    block.end += offset;
    pending_.blocks.push_back(std::move(block));
  }
  parse.tokens.clear();
  parse.blocks.clear();
  JoinAcrossSeam(RecutAcrossSeam(seam, offset, segment));
  KeepRecentBytes(segment);
  WriteSettledBlocks();
}

// The bytes the next seam's matches may cover or reach back to.
void Lh5StreamJoiner::KeepRecentBytes(std::span<const std::uint8_t> segment) {
  constexpr std::size_t kKept = kRecutReach + kWindowSize;
  if (segment.size() >= kKept) {
    recent_.assign(segment.end() - kKept, segment.end());
    return;
  }
  recent_.insert(recent_.end(), segment.begin(), segment.end());
  if (recent_.size() > kKept) {
    recent_.erase(recent_.begin(), recent_.end() - static_cast<std::ptrdiff_t>(kKept));
  }
}

void Lh5StreamJoiner::Finish() {
  if (pending_.blocks.empty()) return;
  std::vector<PlannedBlock> last = PlanBlocks(std::move(pending_.blocks));
  SecureFinalBlock(out_.BitCount(), last);
  WriteBlocks(out_, pending_.tokens, last);
  pending_ = {};
}

namespace {

// The idle parsers. Not a thread_local parser per thread: a thread's objects with destructors are
// not destroyed reliably on every system (with MinGW's threads the thread's storage can be freed
// before their destructors run, and the destructor then frees what is no longer there).
struct IdleParsers {
  std::mutex mutex;
  std::vector<std::unique_ptr<Lh5OptimalParser>> parsers;
};

IdleParsers& Idle() {
  static IdleParsers idle;
  return idle;
}

}  // namespace

Lh5ParserLease::Lh5ParserLease() {
  IdleParsers& idle = Idle();
  {
    std::lock_guard lock(idle.mutex);
    if (!idle.parsers.empty()) {
      parser_ = std::move(idle.parsers.back());
      idle.parsers.pop_back();
      return;
    }
  }
  parser_ = std::make_unique<Lh5OptimalParser>();
}

Lh5ParserLease::~Lh5ParserLease() {
  IdleParsers& idle = Idle();
  std::lock_guard lock(idle.mutex);
  try {
    idle.parsers.push_back(std::move(parser_));
  } catch (const std::bad_alloc&) {
    // No room to keep it: the parser is freed with the lease instead.
  }
}

void ReleaseIdleParsers() {
  std::vector<std::unique_ptr<Lh5OptimalParser>> released;
  IdleParsers& idle = Idle();
  std::lock_guard lock(idle.mutex);
  released.swap(idle.parsers);
}

std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  const Lh5ParserLease parser;
  const int rounds = Lh5OptimalParser::RoundsFor(data.size());
  Lh5StreamJoiner joiner;
  joiner.Output().Reserve(data.size() / 2);
  Lh5Parse parse;
  for (std::size_t begin = 0; begin < data.size(); begin += Lh5OptimalParser::kSegmentSize) {
    const std::size_t count =
        std::min<std::size_t>(Lh5OptimalParser::kSegmentSize, data.size() - begin);
    parser->Parse(data.first(begin), data.subspan(begin, count), rounds, parse);
    joiner.Add(parse, data.subspan(begin, count));
  }
  joiner.Finish();
  return joiner.Output().Finish();
}

}  // namespace parvelox::lha

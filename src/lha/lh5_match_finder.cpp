#include "lha/lh5_match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace parvelox::lha {
namespace {

constexpr int kHashBits = 14;
constexpr int kTreeSlots = 2 * kWindowSize;  // more than the window, so distance 8192 fits
constexpr int kTreeMask = kTreeSlots - 1;
constexpr std::int32_t kNoNode = -1;
constexpr int kSmaller = 0;  // a tree slot's child below its string, then the one above
constexpr int kLarger = 1;
constexpr int kPadding = kMaxMatch + 16;  // full-length compares, and 16-byte loads past them

// Whether a string `distance` positions back is in the window: one compare for both ends, as an
// empty link (-1) is farther than the window (every position is more than a window after the
// base).
bool InWindow(int distance) {
  return static_cast<unsigned>(distance - 1) < static_cast<unsigned>(kWindowSize);
}

#if !defined(__SSE2__) && !defined(_M_X64)
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
#endif

// How far the strings at `a` and `b` agree, from `length` (below `most`) on, 16 bytes a step: the
// step that reaches `most` is the last, and may count up to a step's worth past it.
int AgreeFrom(const std::uint8_t* a, const std::uint8_t* b, int length, int most) {
  do {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i same =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + length)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + length)));
    const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFFu;
    if (differ != 0) return length + std::countr_zero(differ);
    length += 16;
#else
    const std::uint64_t difference = Load64(a + length) ^ Load64(b + length);
    if (difference != 0) {
      const int same = std::endian::native == std::endian::little ? std::countr_zero(difference)
                                                                  : std::countl_zero(difference);
      return length + same / 8;
    }
    length += 8;
#endif
  } while (length < most);
  return length;
}

// How far the strings at `a` and `b` agree, from `length` (below `most`) on, up to `most` (at most
// kMaxMatch).
int ExtendMatch(const std::uint8_t* a, const std::uint8_t* b, int length, int most) {
  return std::min(most, AgreeFrom(a, b, length, most));
}

void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace

Lh5MatchFinder::Lh5MatchFinder(int searchDepth, std::size_t rebaseAfter)
    : searchDepth_(searchDepth),
      rebaseAfter_(std::max<std::size_t>(rebaseAfter, 2 * kTreeSlots)),
      head_(std::size_t{1} << kHashBits, kNoNode),
      children_(2 * kTreeSlots, kNoNode) {}

Lh5MatchFinder::Lh5MatchFinder(std::span<const std::uint8_t> data, int searchDepth,
                               std::size_t rebaseAfter)
    : Lh5MatchFinder(searchDepth, rebaseAfter) {
  Start(data);
}

// Every position of the tables is below nextOrigin_, so none is within a window of the new
// data's positions.
void Lh5MatchFinder::Start(std::span<const std::uint8_t> data, std::span<const std::uint8_t> more) {
  size_ = data.size() + more.size();
  padded_.resize(size_ + kPadding);
  const auto end =
      std::copy(more.begin(), more.end(), std::copy(data.begin(), data.end(), padded_.begin()));
  std::fill(end, padded_.end(), 0);
  origin_ = nextOrigin_ + kWindowSize + 1;
  nextOrigin_ = origin_ + size_;
  searchRuns_ = size_ > static_cast<std::size_t>(kWindowSize);
  runBegin_ = 0;
  runDistances_ = {};
  runEnd_ = 0;
  agreements_ = {};
}

// The three bytes at `pos` as a little-endian number: on little-endian processors one load of four
// bytes (the padding holds a fourth after the last position), as the hash is taken twice a
// position.
std::uint32_t Lh5MatchFinder::HashAt(std::size_t pos) const {
  const std::uint8_t* p = padded_.data() + pos;
  std::uint32_t value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, p, sizeof value);
    value &= 0xFFFFFFu;
  } else {
    value = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  }
  return (value * 2654435761u) >> (32 - kHashBits);
}

int Lh5MatchFinder::AddRunMatches(std::size_t pos, Lh5Match* matches, int found) {
  if (pos >= runEnd_) StartRun(pos, matches[0]);
  return AddMatchesAt(pos, runDistances_, matches, found);
}

// A distance's match joins the list where it is longer than every nearer one; it replaces the
// farther ones it is at least as long as (a farther distance never costs less), so that the list
// stays sorted by length and by distance, each length at the nearest distance known.
int Lh5MatchFinder::AddMatchesAt(std::size_t pos, std::span<const int> distances, Lh5Match* matches,
                                 int found) const {
  const int limit = static_cast<int>(std::min<std::size_t>(kMaxMatch, size_ - pos));
  const std::uint8_t* const current = padded_.data() + pos;
  for (const int distance : distances) {
    if (distance == 0 || static_cast<std::size_t>(distance) > pos) continue;
    int nearer = found;  // the matches nearer than `distance`
    while (nearer > 0 && matches[nearer - 1].distance >= distance) --nearer;
    const int needed = nearer > 0 ? matches[nearer - 1].length + 1 : kMinMatch;
    if (needed > limit) continue;
    const std::uint8_t* const earlier = current - distance;
    if (earlier[needed - 1] != current[needed - 1]) continue;
    const int length = AgreementAt(pos, distance, limit);
    if (length < needed) continue;
    int farther = nearer;  // the first match longer than this one
    while (farther < found && matches[farther].length <= length) ++farther;
    std::memmove(matches + nearer + 1, matches + farther,
                 static_cast<std::size_t>(found - farther) * sizeof(Lh5Match));
    matches[nearer] = {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
    found += nearer + 1 - farther;
  }
  return found;
}

// The same distances are tried at position after position (a run's, a long match's): where the
// strings at one position agreed up to a byte that differs, at a later position before that byte
// they agree up to it again, with no compare. An agreement cut at the limit is extended from where
// it was cut.
int Lh5MatchFinder::AgreementAt(std::size_t pos, int distance, int limit) const {
  const std::uint8_t* const current = padded_.data() + pos;
  const std::uint8_t* const earlier = current - distance;
  for (const KnownAgreement& known : agreements_) {
    if (known.distance != distance || pos < known.from || pos > known.to) continue;
    const auto agreed = static_cast<int>(std::min<std::size_t>(known.to - pos, limit));
    if (known.differs || agreed == limit) return agreed;
    return Remember(pos, distance, ExtendMatch(earlier, current, agreed, limit), limit);
  }
  return Remember(pos, distance, ExtendMatch(earlier, current, 0, limit), limit);
}

// Keeps that the strings at `pos` and `distance` back agree for `length` bytes, and whether the
// next byte differs (or is past the data): a length below `limit` ends at a byte that differs.
int Lh5MatchFinder::Remember(std::size_t pos, int distance, int length, int limit) const {
  KnownAgreement& known = agreements_[nextAgreement_];
  nextAgreement_ = (nextAgreement_ + 1) % agreements_.size();
  known = {distance, pos, pos + static_cast<std::size_t>(length),
           length < limit || pos + static_cast<std::size_t>(length) >= size_};
  return length;
}

// Where the run at `pos` ends (`run` is its match one period back), and the distances at which
// its last period and the bytes after it were seen: one search of the tree a run, kept for the
// run's later positions. A run that reaches as far as a match can needs none, as its period is the
// whole match.
void Lh5MatchFinder::StartRun(std::size_t pos, Lh5Match run) {
  const int most = static_cast<int>(std::min<std::size_t>(kMaxMatch, size_ - pos));
  runBegin_ = pos;
  runPeriod_ = run.distance;
  runEnd_ = pos + run.length;
  runDistances_ = run.length < most ? LongestMatchesAt(runEnd_ - run.distance) : Distances{};
}

// The distances of the longest matches of the string at `at`, which may lie beyond the last
// position inserted, with the positions in the tree: a descent that reads the tree and changes
// nothing, the longest match first.
Lh5MatchFinder::Distances Lh5MatchFinder::LongestMatchesAt(std::size_t at) const {
  Distances distances{};
  const auto here = static_cast<std::int32_t>(origin_ + at - base_);
  const std::uint8_t* const current = padded_.data() + at;
  const std::int32_t* const children = children_.data();
  std::int32_t candidate = head_[HashAt(at)];
  int largerLength = 0;
  int smallerLength = 0;
  int best = kMinMatch - 1;
  for (int depth = searchDepth_; depth > 0; --depth) {
    const int distance = here - candidate;
    if (!InWindow(distance)) break;
    const std::int32_t* const pair = &children[2 * (candidate & kTreeMask)];
    const std::uint8_t* const earlier = current - distance;
    const int length =
        ExtendMatch(earlier, current, std::min(largerLength, smallerLength), kMaxMatch);
    if (length > best) {
      for (int i = kCandidates - 1; i > 0; --i) distances[i] = distances[i - 1];
      distances[0] = distance;
      best = length;
    }
    if (length >= kMaxMatch) break;
    if (earlier[length] < current[length]) {
      candidate = pair[1];
      smallerLength = length;
    } else {
      candidate = pair[0];
      largerLength = length;
    }
  }
  return distances;
}

// Moves the base up by a whole number of tree sizes, so that every position keeps its tree slot;
// positions that fall below the new base are far out of the window and are dropped.
void Lh5MatchFinder::MoveBase(std::size_t position) {
  const std::size_t newBase = (position - kTreeSlots) / kTreeSlots * kTreeSlots;
  const auto shift = static_cast<std::int32_t>(newBase - base_);
  for (std::vector<std::int32_t>* table : {&head_, &children_}) {
    for (std::int32_t& node : *table) node = node >= shift ? node - shift : kNoNode;
  }
  base_ = newBase;
}

// One descent inserts `pos` at the root and splits the old tree into the strings below and
// above it (the usual binary-tree match finder). The strings compared are kMaxMatch long,
// thanks to the padding; lengths reported are cut at the end of the data.
//
// A candidate that agrees with `pos` on a whole match ends the descent: `pos` takes its place
// and its two subtrees, as if the two strings were equal. (A shorter cut would save compares in
// long repeats, but it drops from the tree every older string that agrees with a newer one on
// it, and in runs of runs, a patterned image's rows, those are the rows above, the matches that
// cover the runs.)
//
// Searches and insertions visit the same nodes, so that the tree holds what a search at every
// position would have left: a bounded descent cuts off the subtrees it did not reach, and in
// long repeats (where most positions are only inserted) shallower insertions lost the rows
// above. Each step that finds a longer string than the ones before is not counted against the
// depth: in periodic bytes every period further back agrees a period longer, and the match
// that goes on past the pattern's change lies beyond a depth's worth of them.
template <bool kReport>
int Lh5MatchFinder::Descend(std::size_t pos, Lh5Match* matches) {
  const std::size_t position = origin_ + pos;
  if (position - base_ >= rebaseAfter_) [[unlikely]]
    MoveBase(position);
  const auto here = static_cast<std::int32_t>(position - base_);
  std::int32_t& headSlot = head_[HashAt(pos)];
  const std::int32_t candidate = headSlot;
  headSlot = here;
  // The next position's slot is wanted next: load it while this one descends.
  Prefetch(&head_[HashAt(pos + 1)]);
  // Nearly half the positions of small files find no earlier string of their hash in reach:
  // they end here, before the descent is set up.
  if (!InWindow(here - candidate)) {
    std::int32_t* const slot = &children_[2 * (here & kTreeMask)];
    slot[kLarger] = kNoNode;
    slot[kSmaller] = kNoNode;
    return 0;
  }
  return DescendFrom<kReport>(pos, here, candidate, matches);
}

// The descent of Descend from `candidate`, the head it replaced, which is in the window.
template <bool kReport>
int Lh5MatchFinder::DescendFrom(std::size_t pos, std::int32_t here, std::int32_t candidate,
                                Lh5Match* matches) {
  const int limit = static_cast<int>(std::min<std::size_t>(kMaxMatch, size_ - pos));
  const std::uint8_t* const current = padded_.data() + pos;
  std::int32_t* const children = children_.data();
  std::int32_t* smallerLink = &children[2 * (here & kTreeMask) + kSmaller];
  std::int32_t* largerLink = &children[2 * (here & kTreeMask) + kLarger];
  int largerLength = 0;
  int smallerLength = 0;
  // A match is reported when longer than `best`; once one reaches the limit, none is.
  int best = kReport && limit >= kMinMatch ? kMinMatch - 1 : kMaxMatch;
  int found = 0;
  int longest = 0;
  for (int depth = searchDepth_; depth > 0; --depth) {
    const int distance = here - candidate;
    if (!InWindow(distance)) break;
    std::int32_t* const pair = &children[2 * (candidate & kTreeMask)];
    // Within the window, a candidate is at or after the data's first byte in the copy.
    const std::uint8_t* const earlier = current - distance;
    // Not cut at kMaxMatch: a length that reaches it is a whole match all the same.
    const int length =
        AgreeFrom(earlier, current, std::min(largerLength, smallerLength), kMaxMatch);
    // Every length reported was the longest so far (`best` is never below `longest`), and so is
    // a whole match (`longest` is below one until then): one test for most steps.
    if (length > longest) {
      longest = length;
      ++depth;
      if (kReport && length > best) {
        matches[found++] = {static_cast<std::uint16_t>(std::min(length, limit)),
                            static_cast<std::uint16_t>(distance)};
        best = length >= limit ? kMaxMatch : length;
      }
      if (length >= kMaxMatch) {
        *smallerLink = pair[kSmaller];
        *largerLink = pair[kLarger];
        return found;
      }
    }
    if (earlier[length] < current[length]) {
      *smallerLink = candidate;
      smallerLink = pair + 1;
      candidate = *smallerLink;
      smallerLength = length;
    } else {
      *largerLink = candidate;
      largerLink = pair;
      candidate = *largerLink;
      largerLength = length;
    }
  }
  *largerLink = kNoNode;
  *smallerLink = kNoNode;
  return found;
}

template int Lh5MatchFinder::Descend<true>(std::size_t, Lh5Match*);
template int Lh5MatchFinder::Descend<false>(std::size_t, Lh5Match*);

}  // namespace parvelox::lha

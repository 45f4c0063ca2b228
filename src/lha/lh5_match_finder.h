#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lha/lh5_format.h"

namespace parvelox::lha {

struct Lh5Match {
  std::uint16_t length;
  std::uint16_t distance;
};

// Binary-tree match finder over the 8 KiB window: every position is inserted into a tree of the
// earlier positions with the same 3-byte hash, sorted by the strings that follow them, so one
// descent finds the nearest match of every length. Matches never reach before the start of the
// data nor past its end.
//
// One finder serves one string of bytes after another (Start): its tables are never cleared, as
// each string is given positions more than a window beyond the last one's, where nothing earlier
// is in reach. So a finder can be kept for many members at no cost per member, and it finds in
// each string exactly what a new finder would.
class Lh5MatchFinder {
 public:
  // `searchDepth` bounds the tree nodes visited per position. The tree keeps positions as 32-bit
  // offsets from a base that moves up every `rebaseAfter` positions, so any amount of data works.
  explicit Lh5MatchFinder(int searchDepth, std::size_t rebaseAfter = std::size_t{1} << 30);
  // Starts at once on `data`.
  Lh5MatchFinder(std::span<const std::uint8_t> data, int searchDepth,
                 std::size_t rebaseAfter = std::size_t{1} << 30);

  // Takes a copy of `data` followed by `more`; positions then count from the first byte.
  void Start(std::span<const std::uint8_t> data, std::span<const std::uint8_t> more = {});
  // The copy of the data being searched.
  const std::uint8_t* Data() const { return padded_.data(); }

  // Inserts position `pos` (positions go in increasing order, each once, starting at 0) and
  // writes to `matches` the matches found there, longer ones farther away: each is the nearest
  // of its length the search found. Returns how many (at most kMaxMatch - kMinMatch + 1).
  //
  // Runs of runs (the rows of a patterned image) defeat a bounded descent of the tree: the
  // strings inside a run (of one byte, or of one pixel) differ only in how much of the run is
  // left, so the tree holds long chains of them. So inside a run the match is also tried where
  // the run's last period and what follows it were seen before: a search of the tree from there,
  // where the strings are as varied as anywhere, once a run.
  int FindAndInsert(std::size_t pos, Lh5Match* matches) {
    const int found = Descend<true>(pos, matches);
    // Strings of at most a window have few rows: their runs are not searched again.
    if (!searchRuns_) return found;
    if (pos >= runEnd_ && !InRun(matches, found)) return found;
    return AddRunMatches(pos, matches, found);
  }
  // Adds to the `found` matches of position `pos` (as FindAndInsert gave them) the matches at
  // `distances` that are longer than any nearer one. Returns how many there are then.
  int AddMatchesAt(std::size_t pos, std::span<const int> distances, Lh5Match* matches,
                   int found) const;
  // The period of the run FindAndInsert first saw at `pos` and the distances its search found
  // there; none where no run was first seen there. The positions of the run's first period were
  // searched before the run was seen: the caller may try these distances there (AddMatchesAt).
  struct RunStart {
    int period = 0;
    std::span<const int> distances;
  };
  RunStart RunBegunAt(std::size_t pos) const {
    if (pos != runBegin_ || runDistances_[0] == 0) return {};
    return {runPeriod_, runDistances_};
  }
  // Inserts position `pos` without reporting matches.
  void Insert(std::size_t pos) { Descend<false>(pos, nullptr); }

 private:
  // Runs repeat a pattern of 1 to kLongestPeriod bytes (one byte, or a pixel of 2 to 4); one is
  // taken for a run where it goes on for at least kRunProbe bytes more.
  static constexpr int kLongestPeriod = 4;
  static constexpr int kRunProbe = 8;
  template <bool kReport>
  int Descend(std::size_t pos, Lh5Match* matches);
  template <bool kReport>
  int DescendFrom(std::size_t pos, std::int32_t here, std::int32_t candidate, Lh5Match* matches);
  int AddRunMatches(std::size_t pos, Lh5Match* matches, int found);
  static constexpr int kCandidates = 2;
  using Distances = std::array<int, kCandidates>;  // the latest or longest first; 0 is none
  // Inside a run, the nearest match the descent finds, its first, is the run itself: the
  // position one period back begins the same bytes, and no later one does. So a run costs the
  // positions outside runs a compare or two.
  static bool InRun(const Lh5Match* matches, int found) {
    return found > 0 && matches[0].distance <= kLongestPeriod && matches[0].length >= kRunProbe;
  }
  void StartRun(std::size_t pos, Lh5Match run);
  Distances LongestMatchesAt(std::size_t at) const;
  int AgreementAt(std::size_t pos, int distance, int limit) const;
  int Remember(std::size_t pos, int distance, int length, int limit) const;
  std::uint32_t HashAt(std::size_t pos) const;
  void MoveBase(std::size_t position);

  std::vector<std::uint8_t> padded_;  // the data followed by kMaxMatch bytes, so that the tree
                                      // compares full-length strings everywhere
  std::size_t size_ = 0;
  int searchDepth_;
  std::size_t rebaseAfter_;
  std::size_t origin_ = 0;  // the position of the data's first byte in the tables' numbering
  std::size_t nextOrigin_ = 0;
  std::size_t base_ = 0;
  bool searchRuns_ = false;             // set by Start
  std::vector<std::int32_t> head_;      // per hash, the latest position (from base_)
  std::vector<std::int32_t> children_;  // per tree slot, the positions below and above
  // The run the last search began in ends before runEnd_; runDistances_ are those found at the
  // run's last period.
  std::size_t runEnd_ = 0;
  std::size_t runBegin_ = 0;  // where the run was first seen
  int runPeriod_ = 0;
  Distances runDistances_{};
  // What AddMatchesAt learnt of the distances it tried: the strings at every position from `from`
  // to `to` agree with those `distance` back as far as `to`, and where `differs`, no further. A
  // cache of what the data holds, so kept by const searches too (a finder serves one thread).
  struct KnownAgreement {
    int distance = 0;
    std::size_t from = 0;
    std::size_t to = 0;
    bool differs = false;
  };
  mutable std::array<KnownAgreement, 4> agreements_{};
  mutable std::size_t nextAgreement_ = 0;
};

}  // namespace parvelox::lha

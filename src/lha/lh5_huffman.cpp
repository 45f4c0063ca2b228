#include "lha/lh5_huffman.h"

#include <algorithm>

namespace parvelox::lha {

Lh5CodeLengths::Lh5CodeLengths(std::span<const std::uint32_t> counts) : size_(counts.size()) {
  std::uint32_t largest = 0;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] != 0) {
      leaves_[used_++] = {counts[symbol], static_cast<std::uint16_t>(symbol)};
      largest = std::max(largest, counts[symbol]);
    }
  }
  SortLeaves(largest);
  if (used_ >= 2) BuildUnlimited();
}

// By count, ties in symbol order. The leaves come in symbol order, and a radix sort by a byte of
// the count at a time keeps the order of equal keys: block counts fit in two bytes, so a few
// hundred leaves take two passes, where a comparison sort took most of the constructor. A short
// alphabet is sorted faster by comparisons.
void Lh5CodeLengths::SortLeaves(std::uint32_t largest) {
  constexpr int kFewLeaves = 64;
  if (used_ <= kFewLeaves) {
    std::sort(leaves_.begin(), leaves_.begin() + used_, [](const Leaf& a, const Leaf& b) {
      return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
    });
    return;
  }
  std::array<Leaf, kLargestAlphabet> sorted;
  for (int shift = 0; shift < 32 && (largest >> shift) != 0; shift += 8) {
    std::array<int, 257> start{};
    for (int i = 0; i < used_; ++i) ++start[((leaves_[i].count >> shift) & 0xFF) + 1];
    for (int digit = 0; digit < 256; ++digit) start[digit + 1] += start[digit];
    for (int i = 0; i < used_; ++i) {
      sorted[start[(leaves_[i].count >> shift) & 0xFF]++] = leaves_[i];
    }
    std::copy(sorted.begin(), sorted.begin() + used_, leaves_.begin());
  }
}

// Huffman's code from the sorted weights in linear time, in place (Moffat and Katajainen): the
// first pass pairs the two lightest of the leaves and the internal nodes made so far, recording
// parents; the second turns parents into depths; the third gives the leaves the depths.
// The work is done in package-merge's first list, which is not used before package-merge fills
// it: a cleared array of the largest alphabet's size cost a run-length code most of its time.
void Lh5CodeLengths::BuildUnlimited() {
  std::uint64_t* const a = lists_[0].data();
  const int n = used_;
  for (int i = 0; i < n; ++i) a[i] = leaves_[i].count;
  a[0] += a[1];
  int root = 0;
  int leaf = 2;
  for (int next = 1; next < n - 1; ++next) {
    if (leaf >= n || a[root] < a[leaf]) {
      a[next] = a[root];
      a[root++] = static_cast<std::uint64_t>(next);
    } else {
      a[next] = a[leaf++];
    }
    if (leaf >= n || (root < next && a[root] < a[leaf])) {
      a[next] += a[root];
      a[root++] = static_cast<std::uint64_t>(next);
    } else {
      a[next] += a[leaf++];
    }
  }
  a[n - 2] = 0;
  for (int next = n - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
  int available = 1;
  int usedAtDepth = 0;
  std::uint64_t depth = 0;
  int internal = n - 2;
  int next = n - 1;
  while (available > 0) {
    while (internal >= 0 && a[internal] == depth) {
      ++usedAtDepth;
      --internal;
    }
    while (available > usedAtDepth) {
      a[next--] = depth;
      --available;
    }
    available = 2 * usedAtDepth;
    ++depth;
    usedAtDepth = 0;
  }
  for (int i = 0; i < n; ++i) {
    unlimited_[i] = static_cast<std::uint8_t>(a[i]);
    unlimitedLongest_ = std::max(unlimitedLongest_, static_cast<int>(a[i]));
  }
}

void Lh5CodeLengths::Lengths(int maxLength, std::span<std::uint8_t> lengths) const {
  std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
  if (used_ < 2) return;
  const int limit = std::min(maxLength, kLongestLength);
  if (unlimitedLongest_ <= limit) {
    for (int i = 0; i < used_; ++i) lengths[leaves_[i].symbol] = unlimited_[i];
    return;
  }
  PackageMerge(limit, lengths);
}

// Package-merge keeping, per level, only which items of the merged list are leaves: that is all
// the final selection needs. Level 0 is the deepest (leaves only); the list of level j merges
// the leaves with the pairs of level j - 1's list. Merges the levels up to `levels` - 1 that are
// not merged yet.
void Lh5CodeLengths::MergeLevels(int levels) const {
  const int n = used_;
  if (mergedLevels_ == 0) {
    for (int i = 0; i < n; ++i) weights_[i] = lists_[0][i] = leaves_[i].count;
    weights_[n] = kPastTheEnd;
    for (int i = 0; i <= n; ++i) leavesAmongFirst_[0][i] = static_cast<std::uint16_t>(i);
    itemCount_[0] = n;
    mergedLevels_ = 1;
  }
  for (int level = mergedLevels_; level < levels; ++level) {
    std::uint64_t* previous = lists_[(level - 1) & 1].data();
    std::uint64_t* merged = lists_[level & 1].data();
    std::uint16_t* leavesAmongFirst = leavesAmongFirst_[level].data();
    const int packages = itemCount_[level - 1] / 2;
    // A leaf and a pair past the end that weigh more than any item: the merge then never asks
    // which of the two inputs is used up, and each step loads only the input it moved on. An odd
    // last item of the previous level is in no pair, and only this level reads that list.
    previous[2 * packages] = kPastTheEnd;
    previous[2 * packages + 1] = 0;
    const int items = n + packages;
    int leaf = 0;
    int package = 0;
    std::uint64_t leafWeight = weights_[0];
    std::uint64_t pair = previous[0] + previous[1];
    leavesAmongFirst[0] = 0;
    for (int out = 0; out < items; ++out) {
      if (leafWeight <= pair) {
        merged[out] = leafWeight;
        leafWeight = weights_[++leaf];
      } else {
        merged[out] = pair;
        ++package;
        pair = previous[2 * package] + previous[2 * package + 1];
      }
      leavesAmongFirst[out + 1] = static_cast<std::uint16_t>(leaf);
    }
    itemCount_[level] = items;
  }
  mergedLevels_ = std::max(mergedLevels_, levels);
}

// The 2n - 2 lightest items of the top level are selected and the packages followed down: a
// leaf's length is the number of levels at which it is selected. The leaves selected at a level
// are the lightest ones, so a leaf's length is the number of levels that select more leaves than
// there are lighter than it.
void Lh5CodeLengths::PackageMerge(int maxLength, std::span<std::uint8_t> lengths) const {
  MergeLevels(maxLength);
  std::array<std::uint8_t, kLargestAlphabet + 1> levelsSelecting{};
  int selected = 2 * used_ - 2;
  for (int level = maxLength - 1; level >= 0 && selected > 0; --level) {
    const int leavesSelected = leavesAmongFirst_[level][selected];
    ++levelsSelecting[leavesSelected];
    selected = 2 * (selected - leavesSelected);
  }
  int length = 0;
  for (int i = used_ - 1; i >= 0; --i) {
    length += levelsSelecting[i + 1];
    lengths[leaves_[i].symbol] = static_cast<std::uint8_t>(length);
  }
}

void LimitedCodeLengths(std::span<const std::uint32_t> counts, int maxLength,
                        std::span<std::uint8_t> lengths) {
  Lh5CodeLengths(counts).Lengths(maxLength, lengths);
}

void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
  constexpr int kLongestLength = Lh5CodeLengths::kLongestLength;
  std::array<std::uint32_t, kLongestLength + 2> countOfLength{};
  for (std::uint8_t length : lengths) ++countOfLength[length];
  countOfLength[0] = 0;
  std::array<std::uint32_t, kLongestLength + 2> next{};
  std::uint32_t code = 0;
  for (int length = 1; length <= kLongestLength; ++length) {
    code = (code + countOfLength[length - 1]) << 1;
    next[length] = code;
  }
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    codes[symbol] = lengths[symbol] == 0 ? 0 : static_cast<std::uint16_t>(next[lengths[symbol]]++);
  }
}

}  // namespace parvelox::lha

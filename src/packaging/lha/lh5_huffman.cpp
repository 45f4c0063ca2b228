#include "packaging/lha/lh5_huffman.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace parvelox::lha {
namespace {

constexpr int kLongestLength = 16;
constexpr int kLargestAlphabet = 512;

struct Leaf {
  std::uint32_t count;
  std::uint16_t symbol;
};

// The counted symbols, lightest first (ties in symbol order, so results do not depend on the sort).
int SortedLeaves(std::span<const std::uint32_t> counts,
                 std::array<Leaf, kLargestAlphabet>& leaves) {
  int used = 0;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] != 0) {
      leaves[used++] = {counts[symbol], static_cast<std::uint16_t>(symbol)};
    }
  }
  std::sort(leaves.begin(), leaves.begin() + used, [](const Leaf& a, const Leaf& b) {
    return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
  });
  return used;
}

// Package-merge keeping, per level, only how many leaves lie in each prefix of the merged list:
// that is all the final selection needs. Level 0 is the deepest (leaves only); the list of level
// j merges the leaves with the pairs of level j - 1's list.
class PackageMerge {
 public:
  PackageMerge(const Leaf* leaves, int used, int maxLength)
      : leaves_(leaves), used_(used), levels_(maxLength) {}

  void Run(std::span<std::uint8_t> lengths) {
    BuildLevels();
    AssignLengths(lengths);
  }

 private:
  void BuildLevels() {
    std::vector<std::uint64_t> previous(used_);
    for (int i = 0; i < used_; ++i) previous[i] = leaves_[i].count;
    isLeaf_.assign(static_cast<std::size_t>(levels_), {});
    isLeaf_[0].assign(static_cast<std::size_t>(used_), 1);
    std::vector<std::uint64_t> merged;
    for (int level = 1; level < levels_; ++level) {
      MergeLevel(previous, merged, isLeaf_[level]);
      previous.swap(merged);
    }
  }

  void MergeLevel(const std::vector<std::uint64_t>& previous, std::vector<std::uint64_t>& merged,
                  std::vector<std::uint8_t>& isLeaf) const {
    const std::size_t packages = previous.size() / 2;
    merged.clear();
    isLeaf.clear();
    std::size_t leaf = 0;
    std::size_t package = 0;
    while (leaf < static_cast<std::size_t>(used_) || package < packages) {
      const bool takeLeaf =
          package == packages ||
          (leaf < static_cast<std::size_t>(used_) &&
           leaves_[leaf].count <= previous[2 * package] + previous[2 * package + 1]);
      if (takeLeaf) {
        merged.push_back(leaves_[leaf++].count);
        isLeaf.push_back(1);
      } else {
        merged.push_back(previous[2 * package] + previous[2 * package + 1]);
        isLeaf.push_back(0);
        ++package;
      }
    }
  }

  // Selects the 2n - 2 lightest items of the top level and follows the packages down: a leaf's
  // code length is the number of levels at which it is selected.
  void AssignLengths(std::span<std::uint8_t> lengths) const {
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
    std::size_t selected = static_cast<std::size_t>(2 * used_ - 2);
    for (int level = levels_ - 1; level >= 0 && selected > 0; --level) {
      const std::vector<std::uint8_t>& isLeaf = isLeaf_[level];
      const std::size_t leavesSelected = static_cast<std::size_t>(
          std::count(isLeaf.begin(), isLeaf.begin() + static_cast<std::ptrdiff_t>(selected), 1));
      for (std::size_t i = 0; i < leavesSelected; ++i) ++lengths[leaves_[i].symbol];
      selected = 2 * (selected - leavesSelected);
    }
  }

  const Leaf* leaves_;
  int used_;
  int levels_;
  std::vector<std::vector<std::uint8_t>> isLeaf_;
};

}  // namespace

void LimitedCodeLengths(std::span<const std::uint32_t> counts, int maxLength,
                        std::span<std::uint8_t> lengths) {
  std::array<Leaf, kLargestAlphabet> leaves;
  const int used = SortedLeaves(counts, leaves);
  if (used < 2) {
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
    return;
  }
  PackageMerge(leaves.data(), used, std::min(maxLength, kLongestLength)).Run(lengths);
}

void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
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

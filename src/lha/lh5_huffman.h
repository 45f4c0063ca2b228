#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace parvelox::lha {

// Optimal prefix-code lengths of one alphabet's counts under any length limit. The counted
// symbols are sorted once, and the unlimited code is built once, so that trying several limits
// costs a package-merge only for the limits that cut the unlimited code.
class Lh5CodeLengths {
 public:
  static constexpr int kLargestAlphabet = 512;
  static constexpr int kLongestLength = 16;

  explicit Lh5CodeLengths(std::span<const std::uint32_t> counts);

  int Used() const { return used_; }
  // The longest length of the unlimited code (0 with fewer than two counted symbols).
  int UnlimitedLongest() const { return unlimitedLongest_; }
  // Writes into `lengths` (as many as the counts) the optimal lengths of at most `maxLength` bits
  // (package-merge where the unlimited code is longer), 0 for the symbols not counted. With two
  // or more counted symbols the code is complete; with fewer every length is 0.
  void Lengths(int maxLength, std::span<std::uint8_t> lengths) const;

 private:
  struct Leaf {
    std::uint32_t count;
    std::uint16_t symbol;
  };
  static constexpr int kItems = 2 * kLargestAlphabet;

  void SortLeaves(std::uint32_t largest);
  void BuildUnlimited();
  void MergeLevels(int levels) const;
  void PackageMerge(int maxLength, std::span<std::uint8_t> lengths) const;

  std::size_t size_;
  int used_ = 0;
  int unlimitedLongest_ = 0;
  std::array<Leaf, kLargestAlphabet> leaves_;               // lightest first, ties in symbol order
  std::array<std::uint8_t, kLargestAlphabet> unlimited_{};  // per leaf
  // Package-merge's levels do not depend on the limit, only how many are used: those merged for
  // one limit serve every lower one. Per level, how many of the first k items of its list are
  // leaves, for every k.
  mutable int mergedLevels_ = 0;
  mutable std::array<int, kLongestLength> itemCount_{};
  mutable std::array<std::array<std::uint16_t, kItems + 1>, kLongestLength> leavesAmongFirst_;
  // The lists of the last two levels merged: the next level reads the pairs of the last. Room
  // for a pair past the end.
  mutable std::array<std::array<std::uint64_t, kItems + 2>, 2> lists_;
  // The leaves' counts, lightest first, and one past the end heavier than any item.
  static constexpr std::uint64_t kPastTheEnd = ~std::uint64_t{0};
  mutable std::array<std::uint64_t, kLargestAlphabet + 1> weights_;
};

// Writes into `lengths` the optimal prefix-code lengths of at most `maxLength` bits for the
// symbols with non-zero counts, 0 for the others. With two or more counted symbols the code is
// complete: the sum of 2^-length is exactly 1. With fewer every length is 0 (such a table is
// written in its single-symbol form).
void LimitedCodeLengths(std::span<const std::uint32_t> counts, int maxLength,
                        std::span<std::uint8_t> lengths);

// Canonical codes for `lengths`: shorter lengths first, within one length in symbol order.
void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

}  // namespace parvelox::lha

#pragma once

#include <cstdint>
#include <span>

namespace parvelox::lha {

// Writes into `lengths` the optimal prefix-code lengths of at most `maxLength` bits for the
// symbols with non-zero counts (package-merge), 0 for the others. With two or more counted
// symbols the code is complete: the sum of 2^-length is exactly 1. With fewer every length is 0
// (such a table is written in its single-symbol form).
void LimitedCodeLengths(std::span<const std::uint32_t> counts, int maxLength,
                        std::span<std::uint8_t> lengths);

// Canonical codes for `lengths`: shorter lengths first, within one length in symbol order.
void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

}  // namespace parvelox::lha

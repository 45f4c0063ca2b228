#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace parvelox::lha {

// The -lh5- stream of `data` (8 KiB window, static Huffman blocks), exactly as many bytes as
// written. Every extractor reads it: complete codes of at most 16 bits, no reference before the
// start or past the end, zero padding, no block under 8 bytes at the end. Empty data gives an
// empty stream; callers store a member whose stream is not smaller than the data.
std::vector<std::uint8_t> CompressLh5(std::span<const std::uint8_t> data);

}  // namespace parvelox::lha

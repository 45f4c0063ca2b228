#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Decoding -lh5- streams, strictly: a stream is accepted only when every common extractor would
// read it as it decodes here. So it is the check of what the encoder wrote, not a tolerant reader
// of other archivers' work: it refuses incomplete or over-full codes, a position table of 15
// lengths, a zero run or skip that reaches past its table, an empty block, a match reaching
// before the first byte (other decoders would copy the spaces they pre-fill their window with)
// or past the end, symbols left over in the last block, padding that is not zero bits, and a
// stream longer or shorter than its packed size.
namespace parvelox::lha {

enum class Lh5DecodeStatus {
  kOk,
  kTruncated,         // the stream ends before the data does
  kEmptyBlock,        // a block of zero symbols
  kBadTable,          // a code table no extractor reads alike, or an incomplete prefix code
  kMatchBeforeStart,  // a distance reaching before the first byte
  kMatchPastEnd,      // a match or literal past the original size
  kSymbolsLeft,       // the last block holds more symbols than the data needs
  kTrailingBits,      // bytes after the data, or padding bits that are not zero
  kInputFailed,       // the source of the stream failed
};

// Gives up to `into.size()` next bytes of the stream: the count (0 at its end), or -1.
using Lh5Input = std::function<std::ptrdiff_t(std::span<std::uint8_t> into)>;
// Receives the decoded bytes in order.
using Lh5Output = std::function<void(std::span<const std::uint8_t> bytes)>;

// Decodes the stream of exactly `packedSize` bytes read from `input` into `originalSize` bytes,
// handed to `output` a piece at a time (at most 64 KiB held).
Lh5DecodeStatus DecodeLh5(const Lh5Input& input, std::uint64_t packedSize,
                          std::uint64_t originalSize, const Lh5Output& output);

// The same for a stream in memory; `decoded` receives the bytes.
Lh5DecodeStatus DecodeLh5(std::span<const std::uint8_t> stream, std::uint64_t originalSize,
                          std::vector<std::uint8_t>& decoded);

}  // namespace parvelox::lha

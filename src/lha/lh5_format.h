#pragma once

#include <bit>
#include <cstdint>

// Constants and token layout of the -lh5- stream: LZ77 over an 8 KiB window, static canonical
// Huffman codes per block for characters (literals and match lengths), positions (bit lengths of
// distance - 1) and the run-length code that carries the character code lengths.
namespace parvelox::lha {

inline constexpr int kWindowSize = 8192;  // farthest distance a match may reach back
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
inline constexpr int kCharSymbols = 510;     // 256 literals + lengths 3..256
inline constexpr int kPositionSymbols = 14;  // bit lengths 0..13 of distance - 1
inline constexpr int kRunSymbols = 19;       // 3 zero-run codes + code lengths 1..16
inline constexpr int kMaxCodeLength = 16;
inline constexpr int kMaxBlockSymbols = 65535;  // the block's 16-bit symbol count
// A stream must not end with a block shorter than this many bits (padding included): some
// readers refill their bit cache at a block start and fail when fewer bits remain.
inline constexpr int kMinFinalBlockBits = 64;

// One character symbol and, for a match, its distance - 1.
struct Lh5Token {
  std::uint16_t symbol;    // 0..255 literal byte, 256..509 match of length symbol - 253
  std::uint16_t position;  // distance - 1 (0..8191); 0 for literals
};

constexpr Lh5Token LiteralToken(std::uint8_t byte) { return {byte, 0}; }
constexpr Lh5Token MatchToken(int length, int distance) {
  return {static_cast<std::uint16_t>(length + 253), static_cast<std::uint16_t>(distance - 1)};
}
constexpr bool IsMatch(Lh5Token token) { return token.symbol >= 256; }
constexpr int TokenLength(Lh5Token token) { return IsMatch(token) ? token.symbol - 253 : 1; }
constexpr int LengthSymbol(int length) { return length + 253; }

// The position symbol of a distance - 1 value: its bit length.
constexpr int PositionSlot(unsigned position) { return std::bit_width(position); }
// Bits written after the position symbol: the value below its leading one.
constexpr int PositionExtraBits(int slot) { return slot > 1 ? slot - 1 : 0; }

}  // namespace parvelox::lha

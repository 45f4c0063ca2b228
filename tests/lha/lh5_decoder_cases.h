#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lha/lh5_bit_writer.h"
#include "lha/lh5_block_coder.h"
#include "lha/lh5_format.h"

// Data and hand-made streams shared by the decoder's tests and its comparison with lhasa.
namespace parvelox::testing {

using DecoderBytes = std::vector<std::uint8_t>;

// Text, runs, near and far repeats and random stretches, the same for the same seed.
inline DecoderBytes MixedBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  DecoderBytes bytes;
  const std::string words[] = {"star ", "hunter ", "stage ", "\r\n", "score=", "0123456789"};
  while (bytes.size() < size) {
    switch (random() % 4) {
      case 0:
        for (int i = 0; i < 40; ++i)
          for (char c : words[random() % std::size(words)])
            bytes.push_back(static_cast<std::uint8_t>(c));
        break;
      case 1:
        bytes.insert(bytes.end(), 1 + random() % 600, static_cast<std::uint8_t>(random()));
        break;
      case 2:
        if (bytes.size() > 9000) {
          const std::size_t from = bytes.size() - 1 - random() % 8192;
          for (std::size_t i = 0; i < 3 + random() % 250; ++i) bytes.push_back(bytes[from + i]);
        }
        break;
      default:
        for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  bytes.resize(size);
  return bytes;
}

struct DecoderDataCase {
  std::string name;
  DecoderBytes data;
};

// The lh5_stream fuzz target's seeds, taken as data, and random and structured data of sizes
// from one byte to several blocks and windows.
inline std::vector<DecoderDataCase> DecoderDataCases() {
  std::vector<DecoderDataCase> cases;
  const std::filesystem::path seeds =
      std::filesystem::path(PARVELOX_FIXTURES_DIR) / ".." / ".." / "fuzz" / "seeds" / "lh5_stream";
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream file(entry.path(), std::ios::binary);
    cases.push_back({"seed " + entry.path().filename().string(),
                     DecoderBytes(std::istreambuf_iterator<char>(file), {})});
  }
  std::mt19937 random(11);
  DecoderBytes noise(100 * 1024);
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
  cases.push_back({"one byte", DecoderBytes{'x'}});
  cases.push_back({"random 100 KiB", noise});
  cases.push_back({"zeros 1 MiB", DecoderBytes(1 << 20, 0)});
  cases.push_back({"mixed 64 KiB", MixedBytes(64 * 1024, 1)});
  cases.push_back({"mixed 3 MiB", MixedBytes(3 << 20, 2)});
  return cases;
}

// One literal, then a match of 3 at distance 2: it reaches one byte before the file's start,
// where lhasa finds the space it fills its window with.
inline constexpr std::uint64_t kMatchBeforeStartSize = 4;
inline DecoderBytes MatchBeforeStartStream() {
  const std::vector<lha::Lh5Token> tokens = {lha::LiteralToken('a'), lha::MatchToken(3, 2)};
  lha::Lh5BitWriter out;
  lha::WriteBlock(out, tokens, lha::PlanBlockTables(lha::CountSymbols(tokens)));
  return out.Finish();
}

// One block of one symbol, "a", every table in its single form: 52 bits, padded with zero bits
// or with one-bits.
inline DecoderBytes SingleSymbolStream(bool onePadding) {
  lha::Lh5BitWriter out;
  out.Put(1, 16);   // one symbol
  out.Put(0, 5);    // run-length table: single form,
  out.Put(0, 5);    //   symbol 0
  out.Put(0, 9);    // character table: single form,
  out.Put('a', 9);  //   'a'
  out.Put(0, 4);    // position table: single form,
  out.Put(0, 4);    //   symbol 0
  if (onePadding) out.Put(0xF, 4);
  return out.Finish();
}

// A run-length table of lengths 1, 2 and 0: half a code and a quarter.
inline DecoderBytes IncompleteCodeStream() {
  lha::Lh5BitWriter out;
  out.Put(1, 16);
  out.Put(3, 5);  // three lengths
  out.Put(1, 3);
  out.Put(2, 3);
  out.Put(0, 3);
  out.Put(0, 2);  // no zero lengths skipped
  out.Put(0, 16);
  return out.Finish();
}

// A position table that claims 15 lengths: -lh5- has 14 position symbols.
inline DecoderBytes FifteenPositionLengthsStream() {
  lha::Lh5BitWriter out;
  out.Put(1, 16);
  out.Put(0, 5);
  out.Put(0, 5);
  out.Put(0, 9);
  out.Put('a', 9);
  out.Put(15, 4);
  for (int i = 0; i < 15; ++i) out.Put(4, 3);
  out.Put(0, 8);
  return out.Finish();
}

}  // namespace parvelox::testing

// The strict -lh5- decoder that checks each archive before it takes its name: it gives back every
// stream the encoder writes, fed in any pieces, and refuses each fault an extractor refuses
// (lhasa's lenient cases included, which tests/lha/lh5_decoder_extractors_test.cpp shows lhasa
// reading all the same).
#include "lha/lh5_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lh5_decoder_cases.h"
#include "lha/lh5_bit_writer.h"
#include "lha/lh5_block_coder.h"
#include "lha/lh5_encoder.h"
#include "lha/lh5_format.h"

namespace parvelox::lha {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(Lh5Decoder, GivesBackEveryStreamTheEncoderWrites) {
  for (const testing::DecoderDataCase& c : testing::DecoderDataCases()) {
    SCOPED_TRACE(c.name);
    const Bytes stream = CompressLh5(c.data);
    Bytes decoded;
    ASSERT_EQ(DecodeLh5(stream, c.data.size(), decoded), Lh5DecodeStatus::kOk);
    EXPECT_TRUE(decoded == c.data);
  }
}

// The stream is read in whatever pieces its source gives, down to one byte a call.
TEST(Lh5Decoder, ReadsTheStreamInAnyPieces) {
  std::mt19937 random(7);
  const Bytes data = testing::MixedBytes(300 * 1024, 3);
  const Bytes stream = CompressLh5(data);
  for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    SCOPED_TRACE(most);
    std::size_t offset = 0;
    const Lh5Input input = [&](std::span<std::uint8_t> into) -> std::ptrdiff_t {
      const std::size_t count =
          std::min({into.size(), stream.size() - offset, 1 + random() % most});
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
      offset += count;
      return static_cast<std::ptrdiff_t>(count);
    };
    Bytes decoded;
    const Lh5Output output = [&](std::span<const std::uint8_t> bytes) {
      decoded.insert(decoded.end(), bytes.begin(), bytes.end());
    };
    ASSERT_EQ(DecodeLh5(input, stream.size(), data.size(), output), Lh5DecodeStatus::kOk);
    EXPECT_TRUE(decoded == data);
  }
}

TEST(Lh5Decoder, RefusesEveryStreamAnExtractorWouldNotReadAlike) {
  const Bytes text = testing::MixedBytes(40 * 1024, 5);
  const Bytes stream = CompressLh5(text);
  Bytes longer = stream;
  longer.push_back(0);
  const Bytes shorter(stream.begin(), stream.end() - 1);
  struct Case {
    const char* name;
    Bytes stream;
    std::uint64_t size;
    Lh5DecodeStatus status;
  };
  const Case cases[] = {
      {"one byte too many", longer, text.size(), Lh5DecodeStatus::kTrailingBits},
      {"the last byte missing", shorter, text.size(), Lh5DecodeStatus::kTruncated},
      {"a file one byte longer than its stream", stream, text.size() + 1,
       Lh5DecodeStatus::kTruncated},
      {"a match before the first byte", testing::MatchBeforeStartStream(),
       testing::kMatchBeforeStartSize, Lh5DecodeStatus::kMatchBeforeStart},
      {"padding of one-bits", testing::SingleSymbolStream(true), 1, Lh5DecodeStatus::kTrailingBits},
      {"an incomplete code", testing::IncompleteCodeStream(), 1, Lh5DecodeStatus::kBadTable},
      {"15 position lengths", testing::FifteenPositionLengthsStream(), 1,
       Lh5DecodeStatus::kBadTable},
      {"an empty block", Bytes(8, 0), 1, Lh5DecodeStatus::kEmptyBlock},
      {"nothing at all", Bytes{}, 1, Lh5DecodeStatus::kTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes decoded;
    EXPECT_EQ(DecodeLh5(c.stream, c.size, decoded), c.status);
  }
  // A file shorter than its stream: the last match reaches past its end, or symbols are left.
  Bytes decoded;
  EXPECT_NE(DecodeLh5(stream, text.size() - 1, decoded), Lh5DecodeStatus::kOk);
  // The well-formed twin of the padding case decodes.
  ASSERT_EQ(DecodeLh5(testing::SingleSymbolStream(false), 1, decoded), Lh5DecodeStatus::kOk);
  EXPECT_EQ(decoded, Bytes{'a'});
}

}  // namespace
}  // namespace parvelox::lha

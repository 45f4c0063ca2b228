// The strict decoder against lhasa, an independent one: every stream the encoder writes (the
// lh5_stream fuzz seeds, random and structured data) gives both the same bytes; the faults lhasa
// reads anyway are refused by the strict decoder (tests/lha/lh5_decoder_test.cpp), since 7-Zip or
// bsdtar would not read them alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lh5_decoder_cases.h"
#include "lha/archive_writer.h"
#include "lha/crc16.h"
#include "lha/lh5_decoder.h"
#include "lha/lh5_encoder.h"
#include "support/extractors.h"
#include "support/temp_dir.h"

namespace parvelox::lha {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What lhasa prints of a one-member archive of `stream` said to decode to `size` bytes of CRC
// `crc`; nothing when it fails.
std::optional<std::string> LhasaPrints(const Bytes& stream, std::uint64_t size, std::uint16_t crc) {
  MemberHeader header;
  header.method = kMethodLh5;
  header.packedSize = static_cast<std::uint32_t>(stream.size());
  header.originalSize = static_cast<std::uint32_t>(size);
  header.dataCrc = crc;
  header.storedName = "data.bin";
  const std::optional<std::vector<std::uint8_t>> bytes = EncodeLevel2Header(header);
  if (!bytes) return std::nullopt;
  std::string archive(bytes->begin(), bytes->end());
  archive.append(stream.begin(), stream.end());
  archive.push_back('\0');
  testing::TempDir dir;
  testing::WriteBytes(dir / "member.lzh", archive);
  const testing::ProcessResult printed =
      testing::RunProcess({"lhasa", "pq", (dir.path() / "member.lzh").string()});
  if (printed.exitCode != 0) return std::nullopt;
  return printed.output;
}

TEST(Lh5DecoderAgainstLhasa, EveryStreamOfTheEncoderDecodesAsLhasaDecodesIt) {
  for (const testing::DecoderDataCase& c : testing::DecoderDataCases()) {
    SCOPED_TRACE(c.name);
    const Bytes stream = CompressLh5(c.data);
    Bytes decoded;
    ASSERT_EQ(DecodeLh5(stream, c.data.size(), decoded), Lh5DecodeStatus::kOk);
    const std::optional<std::string> lhasa = LhasaPrints(stream, c.data.size(), Crc16Of(c.data));
    ASSERT_TRUE(lhasa.has_value());
    EXPECT_TRUE(*lhasa == std::string(decoded.begin(), decoded.end()));
  }
}

// lhasa reads these; the strict decoder does not, as 7-Zip would not.
TEST(Lh5DecoderAgainstLhasa, TheFaultsLhasaReadsAnywayAreRefused) {
  struct Case {
    const char* name;
    Bytes stream;
    std::uint64_t size;
  };
  for (const Case& c : {Case{"a match before the first byte", testing::MatchBeforeStartStream(),
                             testing::kMatchBeforeStartSize},
                        Case{"padding of one-bits", testing::SingleSymbolStream(true), 1}}) {
    SCOPED_TRACE(c.name);
    Bytes decoded;
    EXPECT_NE(DecodeLh5(c.stream, c.size, decoded), Lh5DecodeStatus::kOk);
    EXPECT_TRUE(LhasaPrints(c.stream, c.size, 0).has_value() ||
                LhasaPrints(c.stream, c.size, Crc16Of(Bytes{'a'})).has_value());
  }
}

}  // namespace
}  // namespace parvelox::lha

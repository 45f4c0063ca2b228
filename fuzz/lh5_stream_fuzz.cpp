// The -lh5- encoder alone: random data, raw or built to be compressible, is compressed, wrapped
// as the one member of an archive (always as -lh5-, even where the archiver would store it), and
// printed back by lhasa, an independent decoder, which must give the same bytes; the member's
// CRC is checked against a CRC computed bit by bit. The strict decoder that checks each archive
// before it is renamed must accept the stream and give the same bytes too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content_recipe.h"
#include "fuzz_support.h"
#include "lha/archive_writer.h"
#include "lha/crc16.h"
#include "lha/lh5_decoder.h"
#include "lha/lh5_encoder.h"

namespace {

namespace fs = std::filesystem;
namespace lha = parvelox::lha;

constexpr std::size_t kMaxDataSize = 64 * 1024;

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// CRC-16/ARC bit by bit, independent of the table-driven one under test: lhasa's "p" command
// does not look at the CRC, so the harness does.
std::uint16_t BitwiseCrc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1);
  }
  return crc;
}

std::string ArchiveOf(const std::string& data, const std::vector<std::uint8_t>& stream) {
  const std::uint16_t crc = lha::Crc16Of(BytesOf(data));
  FUZZ_CHECK(crc == BitwiseCrc16(data), "the CRC of the data is wrong");
  return parvelox::fuzz::Lh5MemberArchive(std::string(stream.begin(), stream.end()),
                                          static_cast<std::uint32_t>(data.size()), crc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string original = in.ConsumeBool() ? in.ConsumeRemainingBytesAsString()
                                                : parvelox::fuzz::ConsumeContent(in, kMaxDataSize);
  const std::vector<std::uint8_t> stream = lha::CompressLh5(BytesOf(original));
  if (original.empty()) {
    FUZZ_CHECK(stream.empty(), "empty data gave a non-empty stream");
    return 0;
  }
  FUZZ_CHECK(!stream.empty(), "data gave an empty stream");
  std::vector<std::uint8_t> decoded;
  FUZZ_CHECK(
      lha::DecodeLh5(stream, original.size(), decoded) == lha::Lh5DecodeStatus::kOk,
      "the strict decoder refused the stream of " + std::to_string(original.size()) + " bytes");
  FUZZ_CHECK(std::string(decoded.begin(), decoded.end()) == original,
             "the strict decoder gave other bytes");

  const fs::path archive = parvelox::fuzz::ScratchRoot() / "member.lzh";
  parvelox::fuzz::WriteFile(archive, ArchiveOf(original, stream));
  const parvelox::fuzz::ProcessResult printed =
      parvelox::fuzz::RunProgram({"lhasa", "pq", archive.string()});
  FUZZ_CHECK(printed.exitCode == 0,
             "lhasa could not decode the stream of " + std::to_string(original.size()) + " bytes");
  FUZZ_CHECK(printed.output == original, "lhasa decoded other bytes from a stream of " +
                                             std::to_string(original.size()) + " bytes");
  return 0;
}

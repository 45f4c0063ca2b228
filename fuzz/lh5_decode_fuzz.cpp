// The strict -lh5- decoder on any bytes: a stream and the size it claims to decode to. It never
// crashes, hangs or gives more or fewer bytes than claimed; a stream it accepts is one lhasa, an
// independent decoder, prints as the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lha/crc16.h"
#include "lha/lh5_decoder.h"

namespace {

namespace fs = std::filesystem;
namespace lha = parvelox::lha;

constexpr std::uint32_t kMaxClaimedSize = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint32_t claimed = in.ConsumeIntegralInRange<std::uint32_t>(0, kMaxClaimedSize);
  const std::vector<std::uint8_t> stream = in.ConsumeRemainingBytes<std::uint8_t>();
  std::vector<std::uint8_t> decoded;
  if (lha::DecodeLh5(stream, claimed, decoded) != lha::Lh5DecodeStatus::kOk) return 0;
  FUZZ_CHECK(decoded.size() == claimed, "the decoder gave another size than claimed");
  if (claimed == 0) return 0;

  const fs::path archive = parvelox::fuzz::ScratchRoot() / "member.lzh";
  parvelox::fuzz::WriteFile(
      archive, parvelox::fuzz::Lh5MemberArchive(std::string(stream.begin(), stream.end()), claimed,
                                                lha::Crc16Of(decoded)));
  const parvelox::fuzz::ProcessResult printed =
      parvelox::fuzz::RunProgram({"lhasa", "pq", archive.string()});
  FUZZ_CHECK(printed.exitCode == 0, "lhasa could not decode a stream the decoder accepted");
  FUZZ_CHECK(printed.output == std::string(decoded.begin(), decoded.end()),
             "lhasa decoded other bytes than the decoder");
  return 0;
}

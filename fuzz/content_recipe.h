#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace parvelox::fuzz {

// File contents worth compressing, made from a few input bytes: literal bytes, runs of one byte,
// and copies of earlier bytes from near and far (beyond the 8 KiB window too), so that the
// encoder meets long matches, overlapping matches and data it cannot shrink.
inline std::string ConsumeContent(FuzzedDataProvider& in, std::size_t maxSize) {
  std::string content;
  const auto steps = in.ConsumeIntegralInRange<int>(0, 24);
  for (int step = 0; step < steps && content.size() < maxSize; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        content += in.ConsumeRandomLengthString(64);
        break;
      case 1:
        content.append(in.ConsumeIntegralInRange<std::size_t>(1, 5000),
                       static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
        break;
      default: {
        if (content.empty()) break;
        const auto distance = in.ConsumeIntegralInRange<std::size_t>(1, content.size());
        const auto length = in.ConsumeIntegralInRange<std::size_t>(1, 3000);
        const std::size_t from = content.size() - distance;
        for (std::size_t i = 0; i < length; ++i) content.push_back(content[from + i]);
        break;
      }
    }
  }
  if (content.size() > maxSize) content.resize(maxSize);
  return content;
}

}  // namespace parvelox::fuzz

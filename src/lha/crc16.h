#pragma once

#include <cstdint>
#include <span>

namespace parvelox::lha {

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final xor), the checksum LHA
// archives use for member data and for level-2 headers. The CRC of "123456789" is 0xBB3D.
class Crc16 {
 public:
  void Update(std::span<const std::uint8_t> bytes);
  std::uint16_t value() const { return value_; }

 private:
  std::uint16_t value_ = 0;
};

// The CRC of `bytes` in one call.
std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes);

}  // namespace parvelox::lha

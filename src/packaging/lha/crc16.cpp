/*
 * Computes a reflected CRC-16 a byte at a time through a 256-entry table built at compile time.
 * The running value stays in `value_` between calls, so consecutive pieces give the same result as
 * one buffer.
 */
#include "packaging/lha/crc16.h"

#include <array>

namespace parvelox::lha {
namespace {

constexpr std::uint16_t kReflectedPolynomial = 0xA001;

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    table[byte] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

void Crc16::Update(std::span<const std::uint8_t> bytes) {
  unsigned crc = value_;
  // One lookup stands for eight single-bit steps on the low byte.
  for (std::uint8_t byte : bytes) crc = kTable[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
  value_ = static_cast<std::uint16_t>(crc);
}

std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes) {
  Crc16 crc;
  crc.Update(bytes);
  return crc.value();
}

}  // namespace parvelox::lha

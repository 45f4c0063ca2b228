#include "lha/crc16.h"

#include <array>

namespace parvelox::lha {
namespace {

constexpr std::uint16_t kReflectedPolynomial = 0xA001;
constexpr int kSlices = 16;

using Table = std::array<std::uint16_t, 256>;

// kTables[0] is the usual byte-at-a-time table; kTables[k] advances a byte's CRC by k more zero
// bytes, so that sixteen bytes are taken in one step ("slicing by sixteen"). Only a step's first
// two lookups wait for the CRC so far; the longer the step, the less of that wait each byte has.
constexpr std::array<Table, kSlices> MakeTables() {
  std::array<Table, kSlices> tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    tables[0][byte] = static_cast<std::uint16_t>(crc);
  }
  for (int k = 1; k < kSlices; ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>((previous >> 8) ^ tables[0][previous & 0xFFU]);
    }
  }
  return tables;
}

constexpr std::array<Table, kSlices> kTables = MakeTables();

}  // namespace

void Crc16::Update(std::span<const std::uint8_t> bytes) {
  unsigned crc = value_;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= kSlices; left -= kSlices, p += kSlices) {
    crc = kTables[15][(p[0] ^ crc) & 0xFFU] ^ kTables[14][(p[1] ^ (crc >> 8)) & 0xFFU] ^
          kTables[13][p[2]] ^ kTables[12][p[3]] ^ kTables[11][p[4]] ^ kTables[10][p[5]] ^
          kTables[9][p[6]] ^ kTables[8][p[7]] ^ kTables[7][p[8]] ^ kTables[6][p[9]] ^
          kTables[5][p[10]] ^ kTables[4][p[11]] ^ kTables[3][p[12]] ^ kTables[2][p[13]] ^
          kTables[1][p[14]] ^ kTables[0][p[15]];
  }
  for (; left > 0; --left, ++p) crc = kTables[0][(crc ^ *p) & 0xFFU] ^ (crc >> 8);
  value_ = static_cast<std::uint16_t>(crc);
}

std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes) {
  Crc16 crc;
  crc.Update(bytes);
  return crc.value();
}

}  // namespace parvelox::lha

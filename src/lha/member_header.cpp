/*
 * Builds the bytes of one member's level-2 header from a MemberHeader. EncodeLevel2Header lists
 * the records first, because the base at the front holds the total size and the size of the first
 * record. It then writes the base and the records, and stores the CRC last. Numbers go out low
 * byte first.
 */
#include "lha/archive_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lha/crc16.h"

// The level-2 member header: the base, the records after it and the CRC over both.
namespace parvelox::lha {
namespace {

// Level-2 header layout.
constexpr std::size_t kBaseHeaderSize = 26;
constexpr std::size_t kRecordOverhead = 3;  // type byte and the size of the next record
constexpr std::size_t kMaxHeaderSize = 0xFFFF;
constexpr std::uint8_t kReservedByte = 0x20;  // bsdtar does not recognise the header without it
constexpr std::uint8_t kHeaderLevel = 2;
constexpr std::uint8_t kOsIdUnix = 'U';  // lhasa keeps upper-case names as they are
constexpr std::uint32_t kCodePageCp932 = 932;

enum RecordType : std::uint8_t {
  kRecordHeaderCrc = 0x00,
  kRecordFileName = 0x01,
  kRecordDirectory = 0x02,
  kRecordCodePage = 0x46,
  kRecordUnixTime = 0x54,
};

struct Record {
  std::uint8_t type;
  std::string payload;
};

void PutLe16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFFU));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFU));
}

std::string Le32Text(std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  PutLe32(bytes, value);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<Record> RecordsOf(const MemberHeader& header) {
  std::vector<Record> records;
  // Two zero bytes keep the place of the CRC, which is computed while they are still zero. This
  // record must stay first, as StoreHeaderCrc writes at a fixed offset.
  records.push_back({kRecordHeaderCrc, std::string(2, '\0')});
  records.push_back({kRecordFileName, header.storedName});
  if (!header.storedDir.empty()) records.push_back({kRecordDirectory, header.storedDir});
  records.push_back({kRecordCodePage, Le32Text(kCodePageCp932)});
  return records;
}

// With a 5-byte name and no directory: 26 + (3 + 2) + (3 + 5) + (3 + 4) = 46.
std::size_t HeaderSizeOf(const std::vector<Record>& records) {
  std::size_t size = kBaseHeaderSize;
  for (const Record& record : records) size += kRecordOverhead + record.payload.size();
  return size;
}

void AvoidSizeMultipleOf256(std::vector<Record>& records, std::uint32_t time) {
  // The size is the first thing written, low byte first, so a multiple of 256 would start the
  // header with a zero byte, which LHA readers take for the end of the archive. The time record
  // adds 3 + 4 bytes: 256 becomes 263.
  if (HeaderSizeOf(records) % 256 == 0) records.push_back({kRecordUnixTime, Le32Text(time)});
}

void PutBase(std::vector<std::uint8_t>& out, const MemberHeader& header, std::size_t headerSize,
             std::size_t firstRecordSize) {
  PutLe16(out, headerSize);
  out.insert(out.end(), header.method.begin(), header.method.end());
  PutLe32(out, header.packedSize);
  PutLe32(out, header.originalSize);
  PutLe32(out, header.time);
  out.push_back(kReservedByte);
  out.push_back(kHeaderLevel);
  PutLe16(out, header.dataCrc);
  out.push_back(kOsIdUnix);
  PutLe16(out, firstRecordSize);
}

void PutRecords(std::vector<std::uint8_t>& out, const std::vector<Record>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    out.push_back(records[i].type);
    out.insert(out.end(), records[i].payload.begin(), records[i].payload.end());
    // Each record ends with the full size of the next one, its type and size bytes included; 0
    // after the last ends the chain. Before a 5-byte name this is 3 + 5 = 8.
    PutLe16(out, i + 1 < records.size() ? kRecordOverhead + records[i + 1].payload.size() : 0);
  }
}

// The CRC record is the first one: its two payload bytes follow the base and the record type.
void StoreHeaderCrc(std::vector<std::uint8_t>& header) {
  constexpr std::size_t kCrcOffset = kBaseHeaderSize + 1;
  // Every other byte must be final by now, since a later change would make the stored CRC wrong.
  const std::uint16_t crc = Crc16Of(header);
  header[kCrcOffset] = static_cast<std::uint8_t>(crc & 0xFFU);
  header[kCrcOffset + 1] = static_cast<std::uint8_t>(crc >> 8);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeLevel2Header(const MemberHeader& header) {
  std::vector<Record> records = RecordsOf(header);
  AvoidSizeMultipleOf256(records, header.time);
  const std::size_t size = HeaderSizeOf(records);
  // Checked before anything is written, because PutLe16 would silently drop the bits above 16.
  if (size > kMaxHeaderSize) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  PutBase(bytes, header, size, kRecordOverhead + records.front().payload.size());
  PutRecords(bytes, records);
  StoreHeaderCrc(bytes);
  return bytes;
}

}  // namespace parvelox::lha

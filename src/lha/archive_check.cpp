/*
 * Walks a finished archive from offset 0, one expected path after another, and stops at the first
 * thing that does not fit. CheckWrittenArchive sends its reads through one ReadAhead object;
 * ParseHeader turns a header's bytes into a ParsedHeader, and DataCrcOf runs the member's data
 * through a CRC, both answering nullopt for bytes they do not accept. The offset moves on by the
 * header size and then by the packed size, so a member can be located only once the one before it
 * has been accepted.
 */
#include "lha/archive_check.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "lha/archive_writer.h"
#include "lha/crc16.h"
#include "lha/lh5_decoder.h"

namespace parvelox::lha {
namespace {

constexpr std::size_t kBaseHeaderSize = 26;
// A record's size counts its type byte in front and the two bytes behind its payload that give the
// next record's size: an 8-byte name makes a record of 11.
constexpr std::size_t kRecordOverhead = 3;
constexpr std::uint8_t kHeaderLevel = 2;
constexpr std::uint8_t kRecordHeaderCrc = 0x00;
constexpr std::uint8_t kRecordFileName = 0x01;
constexpr std::uint8_t kRecordDirectory = 0x02;
constexpr std::size_t kCopyChunk = std::size_t{64} << 10;
// A header's size is a 16-bit field, at most 65535, so even the longest header is smaller than a
// block and can be served from one.
constexpr std::size_t kReadAhead = std::size_t{64} << 10;

std::uint32_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Le16(bytes, at) | (Le16(bytes, at + 2) << 16);
}

struct ParsedHeader {
  std::string method;
  std::uint32_t packedSize = 0;
  std::uint32_t originalSize = 0;
  std::uint16_t dataCrc = 0;
  std::string path;  // directory records then the name, as ArchiveOrderKey spells it
};

// The check goes through the archive from start to end in small pieces: a header's first two
// bytes, the header, the member's data. Pieces smaller than a block are served from blocks read
// ahead, so that the file is read a block at a time rather than three times a member. Where a
// block cannot be read, the piece is read as it was asked for, so that a fault of the file is met
// where it would be without the blocks.
class ReadAhead {
 public:
  ReadAhead(const ArchiveReader& read, std::uint64_t archiveSize)
      : read_(read), archiveSize_(archiveSize) {}

  std::ptrdiff_t operator()(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (!Holds(offset) && !Fill(offset, into.size())) return read_(offset, into);
    const auto from = static_cast<std::size_t>(offset - start_);
    // The count can fall short of the request where the block ends; ReadExactly then asks again
    // from the next offset, which fills a new block.
    const std::size_t count = std::min(into.size(), held_ - from);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(from), count, into.begin());
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  // The first comparison keeps the subtraction from wrapping below zero.
  bool Holds(std::uint64_t offset) const { return offset >= start_ && offset - start_ < held_; }

  bool Fill(std::uint64_t offset, std::size_t wanted) {
    // The old block is given up before its buffer is overwritten, so a failed read cannot leave
    // stale bytes that Holds would accept.
    held_ = 0;
    if (wanted >= kReadAhead || offset >= archiveSize_) return false;
    block_.resize(kReadAhead);
    // A block stops at the archive's end: at offset 90000 of 100000 bytes, only 10000 are asked
    // for.
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, archiveSize_ - offset));
    const std::ptrdiff_t got = read_(offset, std::span(block_).first(want));
    if (got <= 0) return false;
    start_ = offset;
    held_ = static_cast<std::size_t>(got);
    return true;
  }

  const ArchiveReader& read_;
  std::uint64_t archiveSize_;
  std::vector<std::uint8_t> block_;
  std::uint64_t start_ = 0;
  std::size_t held_ = 0;
};

// Reads exactly `into.size()` bytes at `offset`.
bool ReadExactly(const ArchiveReader& read, std::uint64_t offset, std::span<std::uint8_t> into) {
  while (!into.empty()) {
    const std::ptrdiff_t got = read(offset, into);
    // An early end (0) fails like an error (-1), which also keeps the loop from spinning without
    // progress.
    if (got <= 0) return false;
    offset += static_cast<std::uint64_t>(got);
    into = into.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

// The records after the base: their CRC record is checked against the whole header.
std::optional<ParsedHeader> ParseHeader(std::vector<std::uint8_t>& header) {
  // The fixed offsets below need at least kBaseHeaderSize bytes, which the caller has checked.
  // This view shares the header's storage, so it also sees the CRC field zeroed further down.
  const std::span<const std::uint8_t> bytes(header);
  if (bytes[20] != kHeaderLevel) return std::nullopt;
  ParsedHeader parsed;
  parsed.method.assign(bytes.begin() + 2, bytes.begin() + 7);
  parsed.packedSize = Le32(bytes, 7);
  parsed.originalSize = Le32(bytes, 11);
  parsed.dataCrc = static_cast<std::uint16_t>(Le16(bytes, 21));
  std::string name;
  std::string directory;
  std::optional<std::size_t> crcAt;
  std::size_t at = kBaseHeaderSize;
  std::size_t recordSize = Le16(bytes, 24);
  while (recordSize != 0) {
    // The records are walked before the CRC has vouched for them, so each size is checked here: at
    // least 3 keeps the payload length from wrapping, and the upper bound keeps every read inside
    // the header.
    if (recordSize < kRecordOverhead || at + recordSize > bytes.size()) return std::nullopt;
    const std::uint8_t type = bytes[at];
    const std::string_view payload(reinterpret_cast<const char*>(bytes.data()) + at + 1,
                                   recordSize - kRecordOverhead);
    if (type == kRecordHeaderCrc && payload.size() >= 2) crcAt = at + 1;
    if (type == kRecordFileName) name = payload;
    if (type == kRecordDirectory) directory = payload;
    at += recordSize;
    // The next size lies in the last two bytes of the record just passed. With a first record of 5
    // bytes, `at` goes from 26 to 31 and the size is read at 29.
    recordSize = Le16(bytes, at - 2);
  }
  // The chain of records must end exactly at the header's stated size, so padding after the last
  // record is refused, as is a header without a CRC record.
  if (at != bytes.size() || !crcAt) return std::nullopt;
  const std::uint16_t stored = static_cast<std::uint16_t>(Le16(bytes, *crcAt));
  // The CRC is taken with its own field as zeros, so the stored value has to be read out before
  // this.
  header[*crcAt] = header[*crcAt + 1] = 0;
  const std::uint16_t computed = Crc16Of(header);
  if (computed != stored) return std::nullopt;
  parsed.path = directory + name;
  return parsed;
}

// The member's data decoded, or copied when stored, through its CRC.
std::optional<std::uint16_t> DataCrcOf(const ArchiveReader& read, std::uint64_t offset,
                                       const ParsedHeader& header) {
  Crc16 crc;
  if (header.method == kMethodStored) {
    if (header.packedSize != header.originalSize) return std::nullopt;
    std::vector<std::uint8_t> chunk(std::min<std::size_t>(kCopyChunk, header.packedSize));
    for (std::uint64_t done = 0; done < header.packedSize;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), header.packedSize - done));
      if (!ReadExactly(read, offset + done, std::span(chunk).first(want))) return std::nullopt;
      crc.Update(std::span(chunk).first(want));
      done += want;
    }
    return crc.value();
  }
  if (header.method == kMethodFolder) {
    // A folder has no data, and the zero returned means its header must give a data CRC of 0 as
    // well.
    if (header.packedSize != 0 || header.originalSize != 0) return std::nullopt;
    return std::uint16_t{0};
  }
  if (header.method != kMethodLh5) return std::nullopt;
  // The decoder's input carries no offset, so the position is kept here and moves only by the
  // bytes that arrived.
  std::uint64_t position = offset;
  const Lh5Input input = [&](std::span<std::uint8_t> into) -> std::ptrdiff_t {
    const std::ptrdiff_t got = read(position, into);
    if (got > 0) position += static_cast<std::uint64_t>(got);
    return got;
  };
  const Lh5DecodeStatus status =
      DecodeLh5(input, header.packedSize, header.originalSize,
                [&](std::span<const std::uint8_t> bytes) { crc.Update(bytes); });
  if (status != Lh5DecodeStatus::kOk) return std::nullopt;
  return crc.value();
}

ArchiveCheck Broken(std::size_t member, const std::string& what) {
  return {false, "member " + std::to_string(member + 1) + ": " + what};
}

}  // namespace

ArchiveCheck CheckWrittenArchive(const ArchiveReader& file, std::uint64_t archiveSize,
                                 const std::vector<std::string>& expectedPaths) {
  ReadAhead ahead(file, archiveSize);
  // Captured by reference, so that header and data reads share one block.
  const ArchiveReader read = [&ahead](std::uint64_t offset, std::span<std::uint8_t> into) {
    return ahead(offset, into);
  };
  std::uint64_t offset = 0;
  for (std::size_t member = 0; member < expectedPaths.size(); ++member) {
    std::vector<std::uint8_t> base(2);
    // When members are missing at the end, only the end byte remains here, too short for a header
    // size.
    if (offset + 2 > archiveSize || !ReadExactly(read, offset, base))
      return Broken(member, "missing");
    const std::size_t headerSize = Le16(base, 0);
    if (headerSize < kBaseHeaderSize || offset + headerSize > archiveSize)
      return Broken(member, "header cut");
    std::vector<std::uint8_t> header(headerSize);
    // Read from the same offset again, because the header's CRC covers the two size bytes too.
    if (!ReadExactly(read, offset, header)) return Broken(member, "header unreadable");
    const std::optional<ParsedHeader> parsed = ParseHeader(header);
    if (!parsed) return Broken(member, "header damaged");
    if (parsed->path != expectedPaths[member]) return Broken(member, "not the member written");
    offset += headerSize;
    if (offset + parsed->packedSize > archiveSize) return Broken(member, "data cut");
    const std::optional<std::uint16_t> crc = DataCrcOf(read, offset, *parsed);
    if (!crc) return Broken(member, "data does not decode");
    if (*crc != parsed->dataCrc) return Broken(member, "CRC mismatch");
    offset += parsed->packedSize;
  }
  std::vector<std::uint8_t> end(1);
  // A surplus member or trailing bytes leave the offset short of the last byte and fail here. With
  // no expected paths, the archive must be a single zero byte.
  if (offset + 1 != archiveSize || !ReadExactly(read, offset, end) || end[0] != 0)
    return {false, "end of archive damaged"};
  return {true, ""};
}

}  // namespace parvelox::lha

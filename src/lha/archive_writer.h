#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Writing level-2 LHA archives: one header per member with the records every common extractor
// needs (header CRC, name, 0xFF-separated folder path, code page 932), -lh5- data where it is
// smaller than the file, -lh0- otherwise, -lhd- for folders, and the final 0x00 byte.
namespace parvelox::lha {

inline constexpr char kMethodLh5[] = "-lh5-";
inline constexpr char kMethodStored[] = "-lh0-";
inline constexpr char kMethodFolder[] = "-lhd-";
inline constexpr std::uint8_t kStoredSeparator = 0xFF;

// One member to be archived. Stored texts are CP932 bytes.
struct ArchiveEntry {
  std::string storedDir;   // each folder component followed by 0xFF; "" at the top level
  std::string storedName;  // the file name; "" for a folder, whose path is all in storedDir
  bool isFolder = false;
  std::filesystem::path source;  // the file whose bytes are archived (files only)
  std::uint32_t time = 0;        // modification time, Unix seconds (UTC)
  std::string displayPath;       // the relative path as the system writes it, for reports
  std::uint64_t size = 0;        // the file's size when it was found; orders the work only
};

// The fields of one level-2 header. `method` is one of the kMethod texts.
struct MemberHeader {
  std::string method;
  std::uint32_t packedSize = 0;
  std::uint32_t originalSize = 0;
  std::uint32_t time = 0;
  std::uint16_t dataCrc = 0;
  std::string storedDir;
  std::string storedName;
};

// The header bytes, header CRC included. Its size is never a multiple of 256: a header of that
// size would begin with 0x00, the end-of-archive mark, so a Unix-time record (0x54) is added
// rather than the pad byte some writers use, which 7-Zip reads as data. Nothing when the header
// would exceed the 65,535 bytes its size field holds.
std::optional<std::vector<std::uint8_t>> EncodeLevel2Header(const MemberHeader& header);

// The bytes members are ordered by: storedDir followed by storedName. Compared as unsigned bytes,
// a folder's key is a prefix of the keys of everything inside it, so its -lhd- entry comes first
// and its contents follow together; 0xFF sorts after every name byte.
std::string ArchiveOrderKey(const ArchiveEntry& entry);
// Puts entries in archive order, so that the same folder always gives the same archive.
void SortIntoArchiveOrder(std::vector<ArchiveEntry>& entries);
// The indices (earlier, later) of the first two entries that an extractor would write to the same
// path: two of equal stored path, or a file and a folder of the same name. Nothing when none do.
std::optional<std::pair<std::size_t, std::size_t>> FindDuplicateStoredPath(
    const std::vector<ArchiveEntry>& entries);

// A member's time: the file's modification time, or `sourceDateEpoch` when that is earlier
// (reproducible archives), clamped to the unsigned 32-bit field.
std::uint32_t MemberTime(std::int64_t modificationTime,
                         std::optional<std::int64_t> sourceDateEpoch);
// SOURCE_DATE_EPOCH from the environment when it holds a decimal number of seconds.
std::optional<std::int64_t> SourceDateEpochFromEnvironment();

// Receives the archive's bytes in order; returns 0, or the errno value of a failed write.
using ArchiveSink = std::function<int(std::span<const std::uint8_t>)>;

enum class WriteStatus {
  kOk,
  kCannotRead,     // a file could not be opened or read
  kFileTooLarge,   // a file of 4 GiB or more, beyond the header's 32-bit sizes
  kHeaderTooLong,  // a path too long for a header
  kCannotWrite,    // the sink refused bytes
};

struct WriteReport {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;            // errno of a read or write failure
  std::string displayPath;  // the entry that failed, for kCannotRead, kFileTooLarge, kHeaderTooLong
  std::size_t files = 0;
  std::size_t folders = 0;
  std::size_t compressedFiles = 0;  // members written as -lh5-
  std::uint64_t bytesIn = 0;        // bytes of all files
  std::uint64_t bytesOut = 0;       // bytes of the archive
};

// Bytes of files that members started ahead of the writer may hold between them.
inline constexpr std::uint64_t kDefaultHeldBudget = 128ULL << 20;

// Writes `entries`, in the order given, as one archive into `sink`. Files are read and compressed
// on up to `threads` threads (0: one per hardware thread this process may use), the largest
// first while `heldBudget` allows, and members go out in order. A file over 1 MiB is read and
// compressed a segment at a time, its segments on several of the threads, and its stream is
// spooled to an unnamed temporary file in `spoolFolder` (empty: the system's temporary folder)
// until its header can be written; so memory does not grow with the size of the files. The
// archive is the same for any number of threads. Stops at the first failure; the sink has then
// received part of an archive, which the caller discards.
WriteReport WriteArchive(const std::vector<ArchiveEntry>& entries, const ArchiveSink& sink,
                         unsigned threads = 0, std::uint64_t heldBudget = kDefaultHeldBudget,
                         const std::filesystem::path& spoolFolder = {});

}  // namespace parvelox::lha

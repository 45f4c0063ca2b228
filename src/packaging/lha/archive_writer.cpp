#include "packaging/lha/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "packaging/lha/crc16.h"
#include "packaging/lha/lh5_encoder.h"
#include "platform/cpu_count.h"
#include "platform/file_kinds.h"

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

// A -lh5- stream shorter than this can end in a block that libarchive misreads; such files are
// stored instead.
constexpr std::size_t kMinimumLh5Stream = 8;

constexpr std::uint64_t kMaxMemberSize = std::numeric_limits<std::uint32_t>::max();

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
  records.push_back({kRecordHeaderCrc, std::string(2, '\0')});
  records.push_back({kRecordFileName, header.storedName});
  if (!header.storedDir.empty()) records.push_back({kRecordDirectory, header.storedDir});
  records.push_back({kRecordCodePage, Le32Text(kCodePageCp932)});
  return records;
}

std::size_t HeaderSizeOf(const std::vector<Record>& records) {
  std::size_t size = kBaseHeaderSize;
  for (const Record& record : records) size += kRecordOverhead + record.payload.size();
  return size;
}

void AvoidSizeMultipleOf256(std::vector<Record>& records, std::uint32_t time) {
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
    PutLe16(out, i + 1 < records.size() ? kRecordOverhead + records[i + 1].payload.size() : 0);
  }
}

// The CRC record is the first one: its two payload bytes follow the base and the record type.
void StoreHeaderCrc(std::vector<std::uint8_t>& header) {
  constexpr std::size_t kCrcOffset = kBaseHeaderSize + 1;
  const std::uint16_t crc = Crc16Of(header);
  header[kCrcOffset] = static_cast<std::uint8_t>(crc & 0xFFU);
  header[kCrcOffset + 1] = static_cast<std::uint8_t>(crc >> 8);
}

// What one member becomes: its header and the bytes after it.
struct PackedMember {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> data;
  std::uint64_t originalSize = 0;
  bool compressed = false;
};

PackedMember Failure(WriteStatus status, int error) {
  PackedMember member;
  member.status = status;
  member.error = error;
  return member;
}

struct FileBytes {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;
  std::vector<std::uint8_t> bytes;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileBytes ReadFailure(WriteStatus status, int error) {
  FileBytes result;
  result.status = status;
  result.error = error;
  return result;
}

// Reads the whole file; it may change size while being read, and what was read is what counts.
FileBytes ReadWholeFile(const std::filesystem::path& path) {
  FileDescriptor file(platform::OpenForReading(path));
  if (file.get() < 0) return ReadFailure(WriteStatus::kCannotRead, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return ReadFailure(WriteStatus::kCannotRead, errno);
  if (!S_ISREG(info.st_mode)) return ReadFailure(WriteStatus::kCannotRead, EISDIR);
  if (static_cast<std::uint64_t>(info.st_size) > kMaxMemberSize)
    return ReadFailure(WriteStatus::kFileTooLarge, EFBIG);
  FileBytes result;
  result.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == result.bytes.size()) {
      if (filled > kMaxMemberSize) return ReadFailure(WriteStatus::kFileTooLarge, EFBIG);
      result.bytes.resize(filled * 2);
    }
    const std::ptrdiff_t got =
        platform::ReadSome(file.get(), result.bytes.data() + filled, result.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadFailure(WriteStatus::kCannotRead, errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxMemberSize) return ReadFailure(WriteStatus::kFileTooLarge, EFBIG);
  result.bytes.resize(filled);
  return result;
}

// The -lh5- stream when it is worth keeping: smaller than the file and long enough for every
// extractor. An empty file is always stored.
std::optional<std::vector<std::uint8_t>> UsefulLh5Stream(std::span<const std::uint8_t> data) {
#ifdef PARVELOX_LHA_STORE_ONLY
  (void)data;
  return std::nullopt;
#else
  if (data.empty()) return std::nullopt;
  std::vector<std::uint8_t> stream = CompressLh5(data);
  if (stream.size() < kMinimumLh5Stream || stream.size() >= data.size()) return std::nullopt;
  return stream;
#endif
}

PackedMember PackFolder(const ArchiveEntry& entry) {
  MemberHeader header;
  header.method = kMethodFolder;
  header.time = entry.time;
  header.storedDir = entry.storedDir;
  std::optional<std::vector<std::uint8_t>> bytes = EncodeLevel2Header(header);
  if (!bytes) return Failure(WriteStatus::kHeaderTooLong, ENAMETOOLONG);
  PackedMember member;
  member.header = std::move(*bytes);
  return member;
}

PackedMember PackFile(const ArchiveEntry& entry) {
  FileBytes file = ReadWholeFile(entry.source);
  if (file.status != WriteStatus::kOk) return Failure(file.status, file.error);
  MemberHeader header;
  header.time = entry.time;
  header.storedDir = entry.storedDir;
  header.storedName = entry.storedName;
  header.originalSize = static_cast<std::uint32_t>(file.bytes.size());
  header.dataCrc = Crc16Of(file.bytes);
  PackedMember member;
  member.originalSize = file.bytes.size();
  if (std::optional<std::vector<std::uint8_t>> stream = UsefulLh5Stream(file.bytes)) {
    header.method = kMethodLh5;
    member.data = std::move(*stream);
    member.compressed = true;
  } else {
    header.method = kMethodStored;
    member.data = std::move(file.bytes);
  }
  header.packedSize = static_cast<std::uint32_t>(member.data.size());
  std::optional<std::vector<std::uint8_t>> bytes = EncodeLevel2Header(header);
  if (!bytes) return Failure(WriteStatus::kHeaderTooLong, ENAMETOOLONG);
  member.header = std::move(*bytes);
  return member;
}

// Runs on worker threads: no exception may leave it.
PackedMember PackMember(const ArchiveEntry& entry) {
  try {
    return entry.isFolder ? PackFolder(entry) : PackFile(entry);
  } catch (const std::bad_alloc&) {
    return Failure(WriteStatus::kCannotRead, ENOMEM);
  } catch (const std::exception&) {
    return Failure(WriteStatus::kCannotRead, EIO);
  }
}

// Packs members on worker threads and hands them out in archive order. The largest files are
// started first, so that the longest compression does not begin last and hold up the end; while
// the members started and not yet written stay within a memory budget, any order is fine, and
// beyond it workers keep to archive order, a few members ahead of the writer. Without workers it
// packs on the caller's thread.
class OrderedPacker {
 public:
  OrderedPacker(const std::vector<ArchiveEntry>& entries, unsigned threads,
                std::uint64_t heldBudget)
      : entries_(entries),
        slots_(entries.size()),
        started_(entries.size(), false),
        heldBudget_(heldBudget) {
    const std::size_t workers = std::min<std::size_t>(threads, entries.size());
    window_ = 2 * workers + 2;
    if (workers < 2) return;
    largestFirst_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) largestFirst_[i] = i;
    std::stable_sort(largestFirst_.begin(), largestFirst_.end(), [&](std::size_t a, std::size_t b) {
      return entries[a].size > entries[b].size;
    });
    try {
      for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
      // Fewer threads than asked for still finish the job; none at all means packing inline.
    }
  }

  ~OrderedPacker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  OrderedPacker(const OrderedPacker&) = delete;
  OrderedPacker& operator=(const OrderedPacker&) = delete;

  // Members are taken in order, each once.
  PackedMember Take(std::size_t index) {
    if (workers_.empty()) return PackMember(entries_[index]);
    std::unique_lock lock(mutex_);
    packed_.wait(lock, [&] { return slots_[index].has_value(); });
    PackedMember member = std::move(*slots_[index]);
    slots_[index].reset();
    taken_ = index + 1;
    heldBytes_ -= entries_[index].size;
    lock.unlock();
    room_.notify_all();
    return member;
  }

 private:
  // Called with the lock held. The member the writer waits for is always allowed, so the run
  // always progresses.
  std::optional<std::size_t> NextToStart() {
    while (nextLargest_ < largestFirst_.size() && started_[largestFirst_[nextLargest_]])
      ++nextLargest_;
    while (nextInOrder_ < entries_.size() && started_[nextInOrder_]) ++nextInOrder_;
    if (nextLargest_ < largestFirst_.size()) {
      const std::size_t candidate = largestFirst_[nextLargest_];
      if (heldBytes_ + entries_[candidate].size <= heldBudget_) return candidate;
    }
    if (nextInOrder_ < entries_.size() && nextInOrder_ < taken_ + window_) return nextInOrder_;
    return std::nullopt;
  }

  void Work() {
    for (;;) {
      std::unique_lock lock(mutex_);
      std::optional<std::size_t> index;
      room_.wait(lock, [&] {
        if (stopping_ || nextInOrder_ >= entries_.size()) return true;
        index = NextToStart();
        return index.has_value();
      });
      if (!index) return;
      started_[*index] = true;
      heldBytes_ += entries_[*index].size;
      lock.unlock();
      PackedMember member = PackMember(entries_[*index]);
      lock.lock();
      slots_[*index] = std::move(member);
      lock.unlock();
      packed_.notify_all();
    }
  }

  const std::vector<ArchiveEntry>& entries_;
  std::vector<std::optional<PackedMember>> slots_;
  std::vector<bool> started_;
  std::vector<std::size_t> largestFirst_;  // indices, largest file first, ties in archive order
  std::uint64_t heldBudget_;  // bytes of files that started, unwritten members may hold
  std::size_t window_ = 0;
  std::mutex mutex_;
  std::condition_variable packed_;  // a member is ready
  std::condition_variable room_;    // the writer took one, or the packer stops
  std::size_t nextLargest_ = 0;     // position in largestFirst_; everything before it started
  std::size_t nextInOrder_ = 0;     // every member before it has started
  std::size_t taken_ = 0;
  std::uint64_t heldBytes_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// One thread per hardware thread this process may run on: a run restricted to fewer CPUs (taskset,
// a container's CPU set) gains nothing from more threads, only memory held by waiting members.
unsigned ThreadCount(unsigned requested) {
  return requested != 0 ? requested : platform::UsableCpuCount();
}

int WriteMember(const ArchiveSink& sink, const PackedMember& member) {
  if (int error = sink(member.header); error != 0) return error;
  if (member.data.empty()) return 0;
  return sink(member.data);
}

void Count(WriteReport& report, const ArchiveEntry& entry, const PackedMember& member) {
  if (entry.isFolder) {
    ++report.folders;
  } else {
    ++report.files;
    if (member.compressed) ++report.compressedFiles;
  }
  report.bytesIn += member.originalSize;
  report.bytesOut += member.header.size() + member.data.size();
}

WriteReport Failed(WriteReport report, WriteStatus status, int error) {
  report.status = status;
  report.error = error;
  return report;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeLevel2Header(const MemberHeader& header) {
  std::vector<Record> records = RecordsOf(header);
  AvoidSizeMultipleOf256(records, header.time);
  const std::size_t size = HeaderSizeOf(records);
  if (size > kMaxHeaderSize) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  PutBase(bytes, header, size, kRecordOverhead + records.front().payload.size());
  PutRecords(bytes, records);
  StoreHeaderCrc(bytes);
  return bytes;
}

std::string ArchiveOrderKey(const ArchiveEntry& entry) {
  return entry.storedDir + entry.storedName;
}

void SortIntoArchiveOrder(std::vector<ArchiveEntry>& entries) {
  // std::string compares its chars as unsigned char, so 0xFF sorts last.
  std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
    return ArchiveOrderKey(a) < ArchiveOrderKey(b);
  });
}

// A folder's stored path ends in its separator; the path it is extracted to does not, and so
// equals that of a file of the same name.
std::optional<std::pair<std::size_t, std::size_t>> FindDuplicateStoredPath(
    const std::vector<ArchiveEntry>& entries) {
  std::unordered_map<std::string, std::size_t> firstAt;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string path = ArchiveOrderKey(entries[i]);
    if (entries[i].isFolder && !path.empty()) path.pop_back();
    const auto [earlier, isNew] = firstAt.emplace(std::move(path), i);
    if (!isNew) return std::pair{earlier->second, i};
  }
  return std::nullopt;
}

std::uint32_t MemberTime(std::int64_t modificationTime,
                         std::optional<std::int64_t> sourceDateEpoch) {
  std::int64_t time = modificationTime;
  if (sourceDateEpoch && *sourceDateEpoch < time) time = *sourceDateEpoch;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(time, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::int64_t> SourceDateEpochFromEnvironment() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr) return std::nullopt;
  const std::string_view digits(text);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

WriteReport WriteArchive(const std::vector<ArchiveEntry>& entries, const ArchiveSink& sink,
                         unsigned threads, std::uint64_t heldBudget) {
  WriteReport report;
  OrderedPacker packer(entries, ThreadCount(threads), heldBudget);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PackedMember member = packer.Take(i);
    if (member.status != WriteStatus::kOk) {
      report.displayPath = entries[i].displayPath;
      return Failed(std::move(report), member.status, member.error);
    }
    if (int error = WriteMember(sink, member); error != 0)
      return Failed(std::move(report), WriteStatus::kCannotWrite, error);
    Count(report, entries[i], member);
  }
  constexpr std::uint8_t kEndOfArchive[] = {0x00};
  if (int error = sink(kEndOfArchive); error != 0)
    return Failed(std::move(report), WriteStatus::kCannotWrite, error);
  report.bytesOut += sizeof kEndOfArchive;
  return report;
}

}  // namespace parvelox::lha

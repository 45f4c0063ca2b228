#include "lha/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "lha/crc16.h"
#include "lha/lh5_encoder.h"
#include "lha/lh5_file_compressor.h"
#include "lha/lh5_segment_pool.h"
#include "lha/member_file.h"
#include "lha/member_spool.h"
#include "platform/cpu_count.h"
#include "platform/file_kinds.h"

namespace parvelox::lha {
namespace {

// A -lh5- stream shorter than this can end in a block that libarchive misreads; such files are
// stored instead.
constexpr std::size_t kMinimumLh5Stream = 8;

// Files up to this size are read whole and compressed in memory; larger ones are read and
// compressed a segment at a time, their stream spooled, so that a member's memory does not grow
// with its size. The same size ends the second parse round, so both ways give the same stream.
constexpr std::uint64_t kInMemoryMember = Lh5OptimalParser::kLargeInput;
// A spooled stream's bytes kept in memory before they go to the spool file.
constexpr std::size_t kSpoolMemory = std::size_t{256} << 10;
// What a member compressed in segments holds, for the budget of members started ahead: its
// thread's parser, the segments read ahead with their parses, the joiner's open blocks and the
// spool's memory, about 20 MiB, and a share of the segment workers' parsers. Measured: six
// 64 MiB members started at once held 161 MiB when this was 16 MiB.
constexpr std::uint64_t kSegmentedMemberHold = std::uint64_t{32} << 20;
// Segment workers: each parser holds about 7 MiB at its peak, and this many keep one large
// member within 64 MiB. A member's own thread reads, joins and submits its segments; while it
// waits it parses only segments no worker has taken: the one it waits for, or other members'.
constexpr unsigned kMaxSegmentWorkers = 4;

// A large member stored after all: its bytes are read again from the file when it is written,
// and must be those that were compressed.
struct StoredSource {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::uint16_t crc = 0;
};

// What one member becomes: its header and the bytes after it, in memory, in a spool or, for a
// large stored file, in the file itself.
struct PackedMember {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> data;
  std::unique_ptr<MemberSpool> spool;
  std::optional<StoredSource> stored;
  std::uint64_t originalSize = 0;
  std::uint64_t packedSize = 0;
  bool compressed = false;
};

// What members are packed with besides their entries.
struct PackContext {
  Lh5SegmentPool* pool = nullptr;
  std::filesystem::path spoolFolder;
};

PackedMember Failure(WriteStatus status, int error) {
  PackedMember member;
  member.status = status;
  member.error = error;
  return member;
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

MemberHeader FileHeader(const ArchiveEntry& entry, std::uint64_t originalSize, std::uint16_t crc) {
  MemberHeader header;
  header.time = entry.time;
  header.storedDir = entry.storedDir;
  header.storedName = entry.storedName;
  header.originalSize = static_cast<std::uint32_t>(originalSize);
  header.dataCrc = crc;
  return header;
}

PackedMember WithHeader(PackedMember member, MemberHeader header) {
  header.packedSize = static_cast<std::uint32_t>(member.packedSize);
  std::optional<std::vector<std::uint8_t>> bytes = EncodeLevel2Header(header);
  if (!bytes) return Failure(WriteStatus::kHeaderTooLong, ENAMETOOLONG);
  member.header = std::move(*bytes);
  return member;
}

PackedMember PackInMemory(const ArchiveEntry& entry, int fd, std::uint64_t sizeAtOpen) {
  FileBytes file = ReadWholeFile(fd, sizeAtOpen);
  if (file.status != WriteStatus::kOk) return Failure(file.status, file.error);
  MemberHeader header = FileHeader(entry, file.bytes.size(), Crc16Of(file.bytes));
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
  member.packedSize = member.data.size();
  return WithHeader(std::move(member), std::move(header));
}

// A large file: compressed a segment at a time into a spool; stored from the file itself when
// the stream is not smaller, exactly as PackInMemory decides.
PackedMember PackInSegments(const ArchiveEntry& entry, int fd, std::uint64_t sizeAtOpen,
                            const PackContext& context) {
  auto spool = std::make_unique<MemberSpool>(context.spoolFolder, kSpoolMemory);
  const CompressedFile file = CompressFileInSegments(fd, sizeAtOpen, *context.pool, *spool);
  if (file.readError == EFBIG) return Failure(WriteStatus::kFileTooLarge, EFBIG);
  if (file.readError != 0) return Failure(WriteStatus::kCannotRead, file.readError);
  if (file.spoolError != 0) return Failure(WriteStatus::kCannotWrite, file.spoolError);
  MemberHeader header = FileHeader(entry, file.originalSize, file.crc);
  PackedMember member;
  member.originalSize = file.originalSize;
  const std::uint64_t streamSize = spool->Size();
  if (streamSize >= kMinimumLh5Stream && streamSize < file.originalSize) {
    header.method = kMethodLh5;
    member.spool = std::move(spool);
    member.packedSize = streamSize;
    member.compressed = true;
  } else {
    header.method = kMethodStored;
    member.stored = StoredSource{entry.source, file.originalSize, file.crc};
    member.packedSize = file.originalSize;
  }
  return WithHeader(std::move(member), std::move(header));
}

PackedMember PackFile(const ArchiveEntry& entry, const PackContext& context) {
  std::optional<FileDescriptor> file;
  const OpenedFile opened = OpenMemberFile(entry.source, file);
  if (opened.status != WriteStatus::kOk) return Failure(opened.status, opened.error);
#ifndef PARVELOX_LHA_STORE_ONLY
  if (opened.size > kInMemoryMember && context.pool != nullptr)
    return PackInSegments(entry, file->get(), opened.size, context);
#endif
  return PackInMemory(entry, file->get(), opened.size);
}

// Runs on worker threads: no exception may leave it.
PackedMember PackMember(const ArchiveEntry& entry, const PackContext& context) {
  try {
    return entry.isFolder ? PackFolder(entry) : PackFile(entry, context);
  } catch (const std::bad_alloc&) {
    return Failure(WriteStatus::kCannotRead, ENOMEM);
  } catch (const std::exception&) {
    return Failure(WriteStatus::kCannotRead, EIO);
  }
}

// Packs members on worker threads and hands them out in archive order. The largest files are
// started first, so that the longest compression does not begin last and hold up the end; while
// the members started and not yet written stay within a memory budget, any order is fine, else
// workers keep to archive order, a few members ahead of the writer and still within the budget;
// past it only the member the writer waits for is started. Without workers it packs on the
// caller's thread.
class OrderedPacker {
 public:
  OrderedPacker(const std::vector<ArchiveEntry>& entries, unsigned threads,
                std::uint64_t heldBudget, const PackContext& context)
      : entries_(entries),
        context_(context),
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
    if (workers_.empty()) return PackMember(entries_[index], context_);
    std::unique_lock lock(mutex_);
    packed_.wait(lock, [&] { return slots_[index].has_value(); });
    PackedMember member = std::move(*slots_[index]);
    slots_[index].reset();
    taken_ = index + 1;
    heldBytes_ -= HeldBytes(entries_[index]);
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
      if (heldBytes_ + HeldBytes(entries_[candidate]) <= heldBudget_) return candidate;
    }
    if (nextInOrder_ >= entries_.size() || nextInOrder_ >= taken_ + window_) return std::nullopt;
    if (nextInOrder_ == taken_ || heldBytes_ + HeldBytes(entries_[nextInOrder_]) <= heldBudget_)
      return nextInOrder_;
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
      heldBytes_ += HeldBytes(entries_[*index]);
      lock.unlock();
      PackedMember member = PackMember(entries_[*index], context_);
      lock.lock();
      slots_[*index] = std::move(member);
      lock.unlock();
      packed_.notify_all();
    }
  }

  // A file compressed in segments holds a bounded part of itself, however large it is.
  static std::uint64_t HeldBytes(const ArchiveEntry& entry) {
    return entry.size > kInMemoryMember ? std::min(entry.size, kSegmentedMemberHold) : entry.size;
  }

  const std::vector<ArchiveEntry>& entries_;
  const PackContext& context_;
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

struct WriteOutcome {
  WriteStatus status = WriteStatus::kOk;
  int error = 0;
};

// Copies a stored large file into the archive, checking that it still holds the bytes whose size
// and CRC the header gives: a file changed since it was compressed fails rather than leave a
// member whose CRC does not match.
WriteOutcome CopyStoredSource(const ArchiveSink& sink, const StoredSource& stored) {
  FileDescriptor file(platform::OpenForReading(stored.path));
  if (file.get() < 0) return {WriteStatus::kCannotRead, errno};
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(kSpoolMemory, stored.size));
  Crc16 crc;
  std::uint64_t copied = 0;
  while (copied < stored.size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), stored.size - copied));
    const std::ptrdiff_t got = platform::ReadSome(file.get(), buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {WriteStatus::kCannotRead, errno};
    if (got == 0) break;
    const std::span<const std::uint8_t> piece(buffer.data(), static_cast<std::size_t>(got));
    crc.Update(piece);
    if (int error = sink(piece); error != 0) return {WriteStatus::kCannotWrite, error};
    copied += piece.size();
  }
  if (copied != stored.size || crc.value() != stored.crc) return {WriteStatus::kCannotRead, EIO};
  return {};
}

WriteOutcome WriteMember(const ArchiveSink& sink, const PackedMember& member) {
  if (int error = sink(member.header); error != 0) return {WriteStatus::kCannotWrite, error};
  if (member.spool) {
    if (int error = member.spool->CopyTo(sink); error != 0)
      return {WriteStatus::kCannotWrite, error};
    return {};
  }
  if (member.stored) return CopyStoredSource(sink, *member.stored);
  if (member.data.empty()) return {};
  if (int error = sink(member.data); error != 0) return {WriteStatus::kCannotWrite, error};
  return {};
}

void Count(WriteReport& report, const ArchiveEntry& entry, const PackedMember& member) {
  if (entry.isFolder) {
    ++report.folders;
  } else {
    ++report.files;
    if (member.compressed) ++report.compressedFiles;
  }
  report.bytesIn += member.originalSize;
  report.bytesOut += member.header.size() + member.packedSize;
}

WriteReport Failed(WriteReport report, WriteStatus status, int error) {
  report.status = status;
  report.error = error;
  return report;
}

}  // namespace

std::string ArchiveOrderKey(const ArchiveEntry& entry) {
  return entry.storedDir + entry.storedName;
}

// std::string compares its chars as unsigned char, so 0xFF sorts last. Each key is built once,
// not twice a comparison, and each entry moved once.
void SortIntoArchiveOrder(std::vector<ArchiveEntry>& entries) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    keys.emplace_back(ArchiveOrderKey(entries[i]), i);
  std::sort(keys.begin(), keys.end());
  std::vector<ArchiveEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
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
                         unsigned threads, std::uint64_t heldBudget,
                         const std::filesystem::path& spoolFolder) {
  WriteReport report;
  // Constructed first, so that it runs after the packer and the pool have given back their
  // parsers.
  const struct ParsersReleased {
    ~ParsersReleased() { ReleaseIdleParsers(); }
  } parsersReleased;
  const unsigned threadCount = ThreadCount(threads);
  // On one CPU the member's own thread parses every segment.
  Lh5SegmentPool pool(threadCount > 1 ? std::min(threadCount, kMaxSegmentWorkers) : 0);
  PackContext context;
  context.pool = &pool;
  std::error_code ignored;
  context.spoolFolder =
      spoolFolder.empty() ? std::filesystem::temp_directory_path(ignored) : spoolFolder;
  OrderedPacker packer(entries, threadCount, heldBudget, context);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PackedMember member = packer.Take(i);
    if (member.status != WriteStatus::kOk) {
      report.displayPath = entries[i].displayPath;
      return Failed(std::move(report), member.status, member.error);
    }
    if (const WriteOutcome outcome = WriteMember(sink, member);
        outcome.status != WriteStatus::kOk) {
      if (outcome.status == WriteStatus::kCannotRead) report.displayPath = entries[i].displayPath;
      return Failed(std::move(report), outcome.status, outcome.error);
    }
    Count(report, entries[i], member);
  }
  constexpr std::uint8_t kEndOfArchive[] = {0x00};
  if (int error = sink(kEndOfArchive); error != 0)
    return Failed(std::move(report), WriteStatus::kCannotWrite, error);
  report.bytesOut += sizeof kEndOfArchive;
  return report;
}

}  // namespace parvelox::lha

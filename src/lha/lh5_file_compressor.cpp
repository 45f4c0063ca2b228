#include "lha/lh5_file_compressor.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <memory>

#include "lha/crc16.h"
#include "lha/lh5_encoder.h"
#include "platform/file_kinds.h"

namespace parvelox::lha {
namespace {

constexpr std::uint64_t kMaxMemberSize = std::numeric_limits<std::uint32_t>::max();

// Fills `buffer` from `fd` up to its size or the end of the file; the bytes read, or -1 with
// errno set.
std::ptrdiff_t ReadUpTo(int fd, std::uint8_t* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const std::ptrdiff_t got = platform::ReadSome(fd, buffer + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

class SegmentedCompression {
 public:
  SegmentedCompression(std::uint64_t expectedSize, Lh5SegmentPool& pool, MemberSpool& spool)
      : rounds_(Lh5OptimalParser::RoundsFor(expectedSize)),
        pool_(pool),
        spool_(spool),
        inFlight_(pool.Workers() + 2) {}

  // A segment still queued or being parsed must outlive the pool's hold on it.
  ~SegmentedCompression() {
    for (std::unique_ptr<Lh5SegmentTask>& task : pending_) {
      try {
        pool_.Wait(*task);
      } catch (...) {
        // Already failing: the first failure is the one reported.
      }
    }
  }
  SegmentedCompression(const SegmentedCompression&) = delete;
  SegmentedCompression& operator=(const SegmentedCompression&) = delete;

  CompressedFile Run(int fd) {
    for (;;) {
      std::unique_ptr<Lh5SegmentTask> task = NextTask();
      if (!ReadSegment(fd, *task) || task->Segment().empty()) break;
      if (result_.originalSize > kMaxMemberSize) {
        result_.readError = EFBIG;
        break;
      }
      if (!JoinWhileFull()) break;
      pool_.Submit(*task);
      pending_.push_back(std::move(task));
    }
    Drain();
    return result_;
  }

 private:
  // A task holding the window before the next segment: the end of the last task's bytes.
  std::unique_ptr<Lh5SegmentTask> NextTask() {
    auto task = spare_ ? std::move(spare_) : std::make_unique<Lh5SegmentTask>();
    task->rounds = rounds_;
    task->bytes.assign(history_.begin(), history_.end());
    task->historySize = history_.size();
    return task;
  }

  bool ReadSegment(int fd, Lh5SegmentTask& task) {
    const std::size_t before = task.bytes.size();
    task.bytes.resize(before + Lh5OptimalParser::kSegmentSize);
    const std::ptrdiff_t got =
        ReadUpTo(fd, task.bytes.data() + before, Lh5OptimalParser::kSegmentSize);
    if (got < 0) {
      result_.readError = errno;
      return false;
    }
    task.bytes.resize(before + static_cast<std::size_t>(got));
    crc_.Update(task.Segment());
    result_.originalSize += static_cast<std::uint64_t>(got);
    const std::size_t keep = std::min<std::size_t>(task.bytes.size(), kWindowSize);
    history_.assign(task.bytes.end() - static_cast<std::ptrdiff_t>(keep), task.bytes.end());
    return true;
  }

  bool JoinWhileFull() {
    while (pending_.size() >= inFlight_) {
      if (!JoinOldest()) return false;
    }
    return true;
  }

  // Takes the oldest segment's parse into the stream and passes on the bytes it completes.
  bool JoinOldest() {
    std::unique_ptr<Lh5SegmentTask> task = std::move(pending_.front());
    pending_.pop_front();
    pool_.Wait(*task);
    joiner_.Add(task->parse, task->Segment());
    spare_ = std::move(task);
    return PassOnBytes();
  }

  bool PassOnBytes() {
    Lh5BitWriter& out = joiner_.Output();
    if (result_.spoolError == 0) result_.spoolError = spool_.Append(out.CompleteBytes());
    out.DropCompleteBytes();
    return result_.spoolError == 0;
  }

  // Joins every segment still pending (each must be waited for, as the pool may be parsing it),
  // then ends the stream.
  void Drain() {
    while (!pending_.empty()) JoinOldest();
    result_.crc = crc_.value();
    if (result_.readError != 0 || result_.spoolError != 0 || result_.originalSize == 0) return;
    joiner_.Finish();
    const std::vector<std::uint8_t> tail = joiner_.Output().Finish();
    result_.spoolError = spool_.Append(tail);
  }

  int rounds_;
  Lh5SegmentPool& pool_;
  MemberSpool& spool_;
  std::size_t inFlight_;
  std::deque<std::unique_ptr<Lh5SegmentTask>> pending_;
  std::unique_ptr<Lh5SegmentTask> spare_;
  std::vector<std::uint8_t> history_;
  Lh5StreamJoiner joiner_;
  Crc16 crc_;
  CompressedFile result_;
};

}  // namespace

CompressedFile CompressFileInSegments(int fd, std::uint64_t expectedSize, Lh5SegmentPool& pool,
                                      MemberSpool& spool) {
  return SegmentedCompression(expectedSize, pool, spool).Run(fd);
}

}  // namespace parvelox::lha

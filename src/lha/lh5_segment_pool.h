#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "lha/lh5_parser.h"

namespace parvelox::lha {

// One segment of a member to parse: its bytes after up to a window of the bytes before it.
struct Lh5SegmentTask {
  std::vector<std::uint8_t> bytes;  // the history, then the segment
  std::size_t historySize = 0;
  int rounds = 1;
  Lh5Parse parse;  // the result

  std::span<const std::uint8_t> History() const { return std::span(bytes).first(historySize); }
  std::span<const std::uint8_t> Segment() const { return std::span(bytes).subspan(historySize); }

 private:
  friend class Lh5SegmentPool;
  enum class State { kIdle, kQueued, kRunning, kDone };
  State state_ = State::kIdle;
  std::thread::id submitter_;
  std::exception_ptr failure_;
};

// Parses the segments of large members on worker threads, so that one large member uses several
// CPUs. A segment's parse depends on its bytes alone, so the results are the same however the
// work is spread. A pool without workers parses every segment on the thread that waits for it.
class Lh5SegmentPool {
 public:
  explicit Lh5SegmentPool(unsigned workers);
  ~Lh5SegmentPool();
  Lh5SegmentPool(const Lh5SegmentPool&) = delete;
  Lh5SegmentPool& operator=(const Lh5SegmentPool&) = delete;

  unsigned Workers() const { return static_cast<unsigned>(workers_.size()); }
  // Queues `task`, which must stay alive until Wait has returned for it.
  void Submit(Lh5SegmentTask& task);
  // Returns when `task` is parsed, parsing it on the calling thread when no worker has taken it
  // yet, and meanwhile tasks that other threads submitted; rethrows what its parse threw.
  void Wait(Lh5SegmentTask& task);

 private:
  void Work();
  static void Run(Lh5SegmentTask& task);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable done_;
  std::deque<Lh5SegmentTask*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace parvelox::lha

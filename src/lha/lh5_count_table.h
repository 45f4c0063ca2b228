#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "lha/lh5_format.h"

namespace parvelox::lha {

// A value for every count a block can hold (0 to kMaxBlockSymbols + 1), worked out the first time
// a count in its stretch is wanted: a run that packs a few small files never pays for the
// entries of large blocks. Any number of threads may read it.
template <std::uint32_t (*kValueOf)(std::size_t)>
class Lh5CountTable {
 public:
  static constexpr std::size_t kSize = kMaxBlockSymbols + 2;

  // The table, worked out at least through entry `last` (at most kSize - 1).
  const std::uint32_t* Through(std::size_t last) {
    if (last >= ready_.load(std::memory_order_acquire)) Extend(last);
    return values_.data();
  }

 private:
  static constexpr std::size_t kStretch = 4096;

  void Extend(std::size_t last) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t ready = ready_.load(std::memory_order_relaxed);
    const std::size_t end = std::min(kSize, (last / kStretch + 1) * kStretch);
    if (end <= ready) return;  // another thread got there first
    for (std::size_t x = ready; x < end; ++x) values_[x] = kValueOf(x);
    // An entry is written once, before ready_ passes it: no reader sees it being written.
    ready_.store(end, std::memory_order_release);
  }

  std::array<std::uint32_t, kSize> values_{};
  std::atomic<std::size_t> ready_{0};
  std::mutex mutex_;
};

}  // namespace parvelox::lha

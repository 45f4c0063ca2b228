#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace parvelox::lha {

// Appends fields most significant bit first, the bit order of the -lh5- stream; the last partial
// byte is padded with zero bits.
class Lh5BitWriter {
 public:
  // Appends the low `bits` bits of `value` (bits 0..32). The bits are passed on to the bytes 32
  // at a time, into room made ahead: most fields are a few bits, and a byte at a time cost a
  // test and a store per byte.
  void Put(std::uint32_t value, int bits) {
    pending_ = (pending_ << bits) | value;
    pendingBits_ += bits;
    if (pendingBits_ >= 32) {
      pendingBits_ -= 32;
      if (bytes_.size() - used_ < 4) Grow(4);
      const auto word = static_cast<std::uint32_t>(pending_ >> pendingBits_);
      std::uint8_t* at = bytes_.data() + used_;
      at[0] = static_cast<std::uint8_t>(word >> 24);
      at[1] = static_cast<std::uint8_t>(word >> 16);
      at[2] = static_cast<std::uint8_t>(word >> 8);
      at[3] = static_cast<std::uint8_t>(word);
      used_ += 4;
    }
  }

  std::uint64_t BitCount() const {
    return (dropped_ + used_) * 8 + static_cast<unsigned>(pendingBits_);
  }

  // The complete bytes written since the last DropCompleteBytes: a long stream can be passed on
  // as it is written. Dropped bytes still count in BitCount, and Finish returns only the rest.
  std::span<const std::uint8_t> CompleteBytes() {
    PassOnWholeBytes();
    return std::span<const std::uint8_t>(bytes_).first(used_);
  }
  void DropCompleteBytes() {
    PassOnWholeBytes();
    dropped_ += used_;
    used_ = 0;
  }

  // The stream with its last byte zero-padded.
  std::vector<std::uint8_t> Finish() {
    PassOnWholeBytes();
    if (pendingBits_ > 0) {
      Grow(1);
      bytes_[used_++] = static_cast<std::uint8_t>(pending_ << (8 - pendingBits_));
      pendingBits_ = 0;
    }
    bytes_.resize(used_);
    used_ = 0;
    return std::move(bytes_);
  }

  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }

 private:
  // Room for at least `more` bytes after the used ones.
  void Grow(std::size_t more) {
    if (bytes_.size() - used_ >= more) return;
    bytes_.resize(std::max({used_ + more, 2 * bytes_.size(), std::size_t{64}}));
  }

  // Leaves fewer than 8 bits pending.
  void PassOnWholeBytes() {
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      Grow(1);
      bytes_[used_++] = static_cast<std::uint8_t>(pending_ >> pendingBits_);
    }
  }

  std::vector<std::uint8_t> bytes_;  // the first used_ are written, the rest is room
  std::size_t used_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

}  // namespace parvelox::lha

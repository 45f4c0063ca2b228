#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace parvelox::lha {

// Appends fields most significant bit first, the bit order of the -lh5- stream; the last partial
// byte is padded with zero bits.
class Lh5BitWriter {
 public:
  // Appends the low `bits` bits of `value` (bits 0..32).
  void Put(std::uint32_t value, int bits) {
    pending_ = (pending_ << bits) | value;
    pendingBits_ += bits;
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      bytes_.push_back(static_cast<std::uint8_t>(pending_ >> pendingBits_));
    }
  }

  std::uint64_t BitCount() const {
    return (dropped_ + bytes_.size()) * 8 + static_cast<unsigned>(pendingBits_);
  }

  // The complete bytes written since the last DropCompleteBytes: a long stream can be passed on
  // as it is written. Dropped bytes still count in BitCount, and Finish returns only the rest.
  std::span<const std::uint8_t> CompleteBytes() const { return bytes_; }
  void DropCompleteBytes() {
    dropped_ += bytes_.size();
    bytes_.clear();
  }

  // The stream with its last byte zero-padded.
  std::vector<std::uint8_t> Finish() {
    if (pendingBits_ > 0) {
      bytes_.push_back(static_cast<std::uint8_t>(pending_ << (8 - pendingBits_)));
      pendingBits_ = 0;
    }
    return std::move(bytes_);
  }

  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t dropped_ = 0;
  std::uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

}  // namespace parvelox::lha

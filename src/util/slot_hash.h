#pragma once

#include <cstdint>

// The 32-bit hash the flat tables use to pick a slot: FNV-1a over the bytes, then MurmurHash3's
// finish, because FNV's low bits, which pick the slot, mix poorly on their own. Callers feed the
// bytes themselves, so that a table can fold letter case or skip bytes without copying the key.
namespace parvelox {

class SlotHash {
 public:
  void Add(char byte) { hash_ = (hash_ ^ static_cast<unsigned char>(byte)) * 16777619u; }

  std::uint32_t Finish() const {
    std::uint32_t hash = hash_;
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    hash ^= hash >> 16;
    return hash;
  }

 private:
  std::uint32_t hash_ = 2166136261u;
};

}  // namespace parvelox

#include "lha/lh5_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "lha/lh5_format.h"

namespace parvelox::lha {
namespace {

constexpr int kRunCountBits = 5;       // the run-length table's count
constexpr int kCharCountBits = 9;      // the character table's count
constexpr int kPositionCountBits = 4;  // the position table's count
constexpr int kRunTableSkipAfter = 3;  // a 2-bit count of zero lengths follows the third length
constexpr std::size_t kInputChunk = std::size_t{64} << 10;
constexpr std::size_t kOutputChunk = std::size_t{64} << 10;

// The first fault found; once there is one, reads give zero bits and the loops stop.
class Problem {
 public:
  void Set(Lh5DecodeStatus status) {
    if (status_ == Lh5DecodeStatus::kOk) status_ = status;
  }
  bool Found() const { return status_ != Lh5DecodeStatus::kOk; }
  Lh5DecodeStatus status() const { return status_; }

 private:
  Lh5DecodeStatus status_ = Lh5DecodeStatus::kOk;
};

// MSB-first bits of exactly `packedSize` bytes. Peeking past the end gives zero bits, as a
// decoder's look-ahead needs near the end; consuming past it is a truncated stream.
class BitReader {
 public:
  BitReader(const Lh5Input& input, std::uint64_t packedSize, Problem& problem)
      : input_(input),
        problem_(problem),
        unread_(packedSize),
        chunkSize_(static_cast<std::size_t>(std::min<std::uint64_t>(packedSize, kInputChunk))),
        chunk_(std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize_)) {}

  void Fail(Lh5DecodeStatus status) { problem_.Set(status); }
  bool Failed() const { return problem_.Found(); }

  // At most kMostPeeked bits.
  std::uint32_t Peek(int count) {
    if (held_ < count) Refill();
    return static_cast<std::uint32_t>((bits_ >> (held_ - count)) & ((1ULL << count) - 1));
  }

  // The zero bits put in past the stream's end are the cache's last ones: reaching them is
  // reading past the end.
  void Skip(int count) {
    held_ -= count;
    if (held_ < pastEndBits_) Fail(Lh5DecodeStatus::kTruncated);
  }

  std::uint32_t Take(int count) {
    if (count == 0) return 0;
    const std::uint32_t value = Peek(count);
    Skip(count);
    return value;
  }

  // Every byte of the stream was read, and the bits after the last symbol are zero padding of
  // the last byte.
  void ExpectEnd() {
    const std::uint64_t left = BitsLeft();
    if (left >= 8 || (left > 0 && Take(static_cast<int>(left)) != 0))
      Fail(Lh5DecodeStatus::kTrailingBits);
  }

 private:
  static constexpr int kCacheBits = 64;
  static constexpr int kMostPeeked = 16;

  // The stream's bits not yet consumed: those of the cache and the bytes not yet put in it.
  std::uint64_t BitsLeft() const {
    return static_cast<std::uint64_t>(held_ - pastEndBits_) + 8 * (filled_ - next_ + unread_);
  }

  // Whole bytes until the cache holds more than 56 bits, so that most reads need no refill. While
  // the chunk has eight bytes they go in at once, as many as the byte by byte way would take, so
  // that the next chunk is asked for at the same point of the stream. Out of line, so that Peek,
  // on every symbol's way, stays small enough to be inlined.
  [[gnu::noinline]] void Refill() {
    static_assert(kMostPeeked < kCacheBits - 8, "a refill takes at least one byte");
    if (filled_ - next_ >= 8) {
      const int bytes = (kCacheBits - held_) / 8;
      const std::uint64_t word = BigEndian64(chunk_.get() + next_);
      bits_ = bytes == 8 ? word : (bits_ << (8 * bytes)) | (word >> (kCacheBits - 8 * bytes));
      next_ += static_cast<std::size_t>(bytes);
      held_ += 8 * bytes;
      return;
    }
    while (held_ <= kCacheBits - 8) {
      if (next_ == filled_ && !Failed()) ReadChunk();
      std::uint8_t byte = 0;
      if (next_ < filled_) {
        byte = chunk_[next_++];
      } else {
        pastEndBits_ += 8;  // past the last byte: zero bits, so that a look-ahead never fails
      }
      bits_ = (bits_ << 8) | byte;
      held_ += 8;
    }
  }

  static std::uint64_t BigEndian64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }

  void ReadChunk() {
    next_ = filled_ = 0;
    if (unread_ == 0) return;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(unread_, chunkSize_));
    const std::ptrdiff_t got = input_(std::span(chunk_.get(), want));
    if (got <= 0) {
      Fail(got < 0 ? Lh5DecodeStatus::kInputFailed : Lh5DecodeStatus::kTruncated);
      return;
    }
    filled_ = static_cast<std::size_t>(got);
    unread_ -= filled_;
  }

  const Lh5Input& input_;
  Problem& problem_;
  std::uint64_t unread_;
  std::uint64_t bits_ = 0;
  int held_ = 0;
  int pastEndBits_ = 0;  // the zero bits at the cache's end that lie past the stream
  std::size_t chunkSize_;
  std::unique_ptr<std::uint8_t[]> chunk_;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

// A canonical prefix code, looked up by its next kLookupBits bits (or fewer, where no code is
// longer); the rare longer codes are found length by length. A whole table of 16-bit codes would
// be 64 Ki entries to fill for each block, more than a small member's whole stream takes to
// decode. A table of one symbol costs no bits at all.
class PrefixCode {
 public:
  void SetSingle(int symbol) {
    maxLength_ = lookupBits_ = 0;
    lookup_[0] = Entry{static_cast<std::uint16_t>(symbol), 0};
  }

  // The code must be complete: every extractor but one refuses an incomplete or over-full one.
  bool SetLengths(std::span<const std::uint8_t> lengths) {
    count_.fill(0);
    for (const std::uint8_t length : lengths) ++count_[length];
    maxLength_ = kMaxCodeLength;
    while (maxLength_ > 0 && count_[static_cast<std::size_t>(maxLength_)] == 0) --maxLength_;
    std::uint32_t space = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length)
      space += count_[static_cast<std::size_t>(length)] << (kMaxCodeLength - length);
    if (space != (1U << kMaxCodeLength)) {
      SetSingle(0);
      return false;
    }
    // Codes of one length are given to symbols in increasing order, shorter lengths first.
    std::array<std::uint32_t, kMaxCodeLength + 2> next{};
    std::array<std::uint16_t, kMaxCodeLength + 2> rank{};
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      const auto at = static_cast<std::size_t>(length);
      next[at + 1] = (next[at] + count_[at]) << 1;
      rank[at + 1] = static_cast<std::uint16_t>(rank[at] + count_[at]);
    }
    firstCode_ = next;
    firstRank_ = rank;
    lookupBits_ = std::min(maxLength_, kLookupBits);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      const int length = lengths[symbol];
      if (length == 0) continue;
      const std::uint32_t code = next[static_cast<std::size_t>(length)]++;
      sorted_[rank[static_cast<std::size_t>(length)]++] = static_cast<std::uint16_t>(symbol);
      if (length > lookupBits_) continue;
      const int spare = lookupBits_ - length;
      const std::size_t first = std::size_t{code} << spare;
      std::fill_n(lookup_.begin() + static_cast<std::ptrdiff_t>(first), std::size_t{1} << spare,
                  Entry{static_cast<std::uint16_t>(symbol), static_cast<std::uint8_t>(length)});
    }
    // Shorter codes come first, so those that fit the lookup fill it from its start; the rest of
    // it are the first bits of longer codes.
    const std::size_t fitting = firstCode_[static_cast<std::size_t>(lookupBits_) + 1] >> 1;
    std::fill(lookup_.begin() + static_cast<std::ptrdiff_t>(fitting),
              lookup_.begin() + (std::ptrdiff_t{1} << lookupBits_), Entry{0, kLonger});
    return true;
  }

  int Decode(BitReader& bits) const {
    const Entry entry = lookup_[lookupBits_ == 0 ? 0 : bits.Peek(lookupBits_)];
    if (entry.length == kLonger) return DecodeLong(bits);
    bits.Skip(entry.length);
    return entry.symbol;
  }

 private:
  static constexpr int kLookupBits = 10;
  static constexpr std::uint8_t kLonger = 0xFF;  // the entry's bits begin a longer code

  // A code longer than the lookup's bits: the first length at which the next bits fall among
  // that length's codes (every shorter code would have been found in the lookup). Out of line,
  // as it is rare, so that Decode is inlined.
  [[gnu::noinline]] int DecodeLong(BitReader& bits) const {
    const std::uint32_t next = bits.Peek(maxLength_);
    for (int length = lookupBits_ + 1; length < maxLength_; ++length) {
      const auto at = static_cast<std::size_t>(length);
      const std::uint32_t code = next >> (maxLength_ - length);
      if (code - firstCode_[at] < count_[at]) return Take(bits, length, code);
    }
    return Take(bits, maxLength_, next);
  }
  int Take(BitReader& bits, int length, std::uint32_t code) const {
    const auto at = static_cast<std::size_t>(length);
    bits.Skip(length);
    return sorted_[firstRank_[at] + (code - firstCode_[at])];
  }

  // Left unset until a table is read: only the entries a table sets are looked up.
  struct Entry {
    std::uint16_t symbol;
    std::uint8_t length;
  };
  int maxLength_ = 0;
  int lookupBits_ = 0;
  std::array<Entry, std::size_t{1} << kLookupBits> lookup_;
  std::array<std::uint32_t, kMaxCodeLength + 1> count_{};
  std::array<std::uint32_t, kMaxCodeLength + 2> firstCode_{};  // per length, its first code
  std::array<std::uint16_t, kMaxCodeLength + 2> firstRank_{};  // and its first symbol's rank
  std::array<std::uint16_t, kCharSymbols> sorted_;             // the symbols in code order
};

// A code length of the run-length and position tables: 3 bits, or 7 and more as "111", one
// 1-bit per step above 7, then a 0-bit.
int TakeShortTableLength(BitReader& bits) {
  int length = static_cast<int>(bits.Take(3));
  if (length < 7) return length;
  while (bits.Take(1) == 1) {
    if (++length > kMaxCodeLength) {
      bits.Fail(Lh5DecodeStatus::kBadTable);
      return 0;
    }
  }
  return length;
}

// A table's count of lengths: 0 for the single form, whose symbol follows in as many bits (that
// table is then set and 0 returned); more than `symbols` is refused. The table is made safe to
// read either way.
int TakeTableCount(BitReader& bits, int symbols, int countBits, PrefixCode& code) {
  code.SetSingle(0);
  const int count = static_cast<int>(bits.Take(countBits));
  const int single = count == 0 ? static_cast<int>(bits.Take(countBits)) : 0;
  if (count > symbols || single >= symbols) {
    bits.Fail(Lh5DecodeStatus::kBadTable);
    return 0;
  }
  if (count == 0) code.SetSingle(single);
  return count;
}

void ReadShortTable(BitReader& bits, int symbols, int countBits, bool skipAfterThird,
                    PrefixCode& code) {
  const int count = TakeTableCount(bits, symbols, countBits, code);
  if (count == 0) return;
  std::array<std::uint8_t, kRunSymbols> lengths{};
  for (int i = 0; i < count && !bits.Failed();) {
    lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(TakeShortTableLength(bits));
    if (skipAfterThird && i == kRunTableSkipAfter) {
      const int zeros = static_cast<int>(bits.Take(2));
      if (i + zeros > count) bits.Fail(Lh5DecodeStatus::kBadTable);
      i += zeros;
    }
  }
  const std::span<const std::uint8_t> table(lengths.data(), static_cast<std::size_t>(symbols));
  if (!bits.Failed() && !code.SetLengths(table)) bits.Fail(Lh5DecodeStatus::kBadTable);
}

void ReadCharTable(BitReader& bits, const PrefixCode& runCode, PrefixCode& code) {
  const int count = TakeTableCount(bits, kCharSymbols, kCharCountBits, code);
  if (count == 0) return;
  std::array<std::uint8_t, kCharSymbols> lengths{};
  for (int i = 0; i < count && !bits.Failed();) {
    const int item = runCode.Decode(bits);
    if (item > 2) {
      lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(item - 2);
      continue;
    }
    int zeros = 1;
    if (item == 1) zeros = static_cast<int>(bits.Take(4)) + 3;
    if (item == 2) zeros = static_cast<int>(bits.Take(9)) + 20;
    if (i + zeros > count) bits.Fail(Lh5DecodeStatus::kBadTable);
    i += zeros;
  }
  if (!bits.Failed() && !code.SetLengths(lengths)) bits.Fail(Lh5DecodeStatus::kBadTable);
}

// The decoded bytes with the window they refer back to: the last kWindowSize bytes stay when the
// rest is handed on. Room for a whole match is made once for each symbol, before it is written,
// so that neither a literal nor a match needs to look again.
class OutputWindow {
 public:
  OutputWindow(std::uint64_t originalSize, const Lh5Output& output, Problem& problem)
      : left_(originalSize),
        originalSize_(originalSize),
        output_(output),
        problem_(problem),
        size_(kWindowSize +
              static_cast<std::size_t>(std::min<std::uint64_t>(originalSize, kOutputChunk)) +
              kMaxMatch),
        bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size_ + kPiece)) {}

  bool Full() const { return left_ == 0; }

  void MakeRoom() {
    if (end_ + kMaxMatch <= size_) return;
    HandOn();
    std::memmove(bytes_.get(), bytes_.get() + end_ - kWindowSize, kWindowSize);
    end_ = handed_ = kWindowSize;
  }

  void Literal(std::uint8_t byte) {
    bytes_[end_++] = byte;
    --left_;
  }

  void Match(int length, unsigned distance) {
    if (distance > originalSize_ - left_) return problem_.Set(Lh5DecodeStatus::kMatchBeforeStart);
    if (static_cast<std::uint64_t>(length) > left_)
      return problem_.Set(Lh5DecodeStatus::kMatchPastEnd);
    std::uint8_t* const to = bytes_.get() + end_;
    const std::uint8_t* const from = to - distance;
    if (distance >= kPiece) {
      // A piece at least its size back is in place before it is read, even where the match
      // overlaps the bytes it makes. The last piece may run past the match, into the spare room
      // after the window; bytes past the end are written again before they are handed on.
      for (int done = 0; done < length; done += kPiece) std::memcpy(to + done, from + done, kPiece);
    } else {
      for (int i = 0; i < length; ++i) to[i] = from[i];
    }
    end_ += static_cast<std::size_t>(length);
    left_ -= static_cast<std::uint64_t>(length);
  }

  void Finish() { HandOn(); }

 private:
  static constexpr int kPiece = 8;  // bytes a match copies at once

  void HandOn() {
    if (end_ > handed_) output_(std::span(bytes_.get() + handed_, end_ - handed_));
    handed_ = end_;
  }

  std::uint64_t left_;
  std::uint64_t originalSize_;
  const Lh5Output& output_;
  Problem& problem_;
  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t end_ = 0;
  std::size_t handed_ = 0;
};

unsigned TakeDistance(BitReader& bits, const PrefixCode& positionCode) {
  const int slot = positionCode.Decode(bits);
  const int extra = PositionExtraBits(slot);
  const unsigned position =
      slot < 2 ? static_cast<unsigned>(slot) : (1U << extra) | bits.Take(extra);
  return position + 1;
}

// A block's three codes, kept from block to block: each is set anew as its table is read.
struct BlockCodes {
  PrefixCode run;
  PrefixCode character;
  PrefixCode position;
};

void DecodeBlock(BitReader& bits, BlockCodes& codes, OutputWindow& window) {
  const std::uint32_t symbols = bits.Take(16);
  if (symbols == 0) return bits.Fail(Lh5DecodeStatus::kEmptyBlock);
  ReadShortTable(bits, kRunSymbols, kRunCountBits, true, codes.run);
  ReadCharTable(bits, codes.run, codes.character);
  ReadShortTable(bits, kPositionSymbols, kPositionCountBits, false, codes.position);
  for (std::uint32_t i = 0; i < symbols && !bits.Failed(); ++i) {
    // The data is complete: a symbol still to come is one the block should not hold.
    if (window.Full()) return bits.Fail(Lh5DecodeStatus::kSymbolsLeft);
    const int symbol = codes.character.Decode(bits);
    window.MakeRoom();
    if (symbol < 256) {
      window.Literal(static_cast<std::uint8_t>(symbol));
    } else {
      const int length = symbol - (LengthSymbol(kMinMatch) - kMinMatch);
      window.Match(length, TakeDistance(bits, codes.position));
    }
  }
}

}  // namespace

Lh5DecodeStatus DecodeLh5(const Lh5Input& input, std::uint64_t packedSize,
                          std::uint64_t originalSize, const Lh5Output& output) {
  Problem problem;
  BitReader bits(input, packedSize, problem);
  OutputWindow window(originalSize, output, problem);
  BlockCodes codes;
  while (!window.Full() && !problem.Found()) DecodeBlock(bits, codes, window);
  if (!problem.Found()) bits.ExpectEnd();
  if (!problem.Found()) window.Finish();
  return problem.status();
}

Lh5DecodeStatus DecodeLh5(std::span<const std::uint8_t> stream, std::uint64_t originalSize,
                          std::vector<std::uint8_t>& decoded) {
  std::size_t offset = 0;
  const Lh5Input input = [&](std::span<std::uint8_t> into) -> std::ptrdiff_t {
    const std::size_t count = std::min(into.size(), stream.size() - offset);
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
    offset += count;
    return static_cast<std::ptrdiff_t>(count);
  };
  decoded.clear();
  const Lh5Output output = [&](std::span<const std::uint8_t> bytes) {
    decoded.insert(decoded.end(), bytes.begin(), bytes.end());
  };
  return DecodeLh5(input, stream.size(), originalSize, output);
}

}  // namespace parvelox::lha

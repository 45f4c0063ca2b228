#include "lha/lh5_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lha/archive_writer.h"
#include "lha/crc16.h"
#include "lha/lh5_block_coder.h"
#include "lha/lh5_count_table.h"
#include "lha/lh5_decoder.h"
#include "lha/lh5_huffman.h"
#include "lha/lh5_match_finder.h"
#include "lha/lh5_parser.h"
#include "support/extractors.h"
#include "support/temp_dir.h"

namespace parvelox::lha {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TempDir;
using testing::WriteBytes;

// ---------------------------------------------------------------------------------------------
// A decoder that accepts only what every common extractor accepts: it rejects each construct
// that one of them is known to refuse, so that a stream it reads is safe for all of them.

class StrictLh5Reader {
 public:
  StrictLh5Reader(std::span<const std::uint8_t> stream, std::size_t originalSize)
      : stream_(stream), originalSize_(originalSize) {}

  // The decoded bytes, or nothing with `error()` saying what broke a rule.
  std::optional<Bytes> Decode() {
    Bytes out;
    out.reserve(originalSize_);
    std::uint64_t lastBlockStart = 0;
    while (out.size() < originalSize_) {
      lastBlockStart = bit_;
      if (!ReadBlock(out)) return std::nullopt;
    }
    if (originalSize_ == 0 && !stream_.empty()) return Fail("bytes in the stream of empty data");
    if (originalSize_ == 0) return out;
    if ((bit_ + 7) / 8 != stream_.size()) return Fail("stream length differs from bytes used");
    while (bit_ % 8 != 0) {
      if (Bits(1) != 0) return Fail("padding bits are not zero");
    }
    if (stream_.size() * 8 - lastBlockStart < kMinFinalBlockBits) {
      return Fail("last block shorter than 64 bits");
    }
    return out;
  }

  const std::string& error() const { return error_; }

 private:
  struct Code {
    std::vector<std::uint8_t> lengths;
    int single = -1;
    // canonical decoding: first code and symbol index for each length
    std::array<std::uint32_t, 17> first{};
    std::array<std::uint32_t, 17> count{};
    std::array<std::uint32_t, 17> offset{};
    std::vector<std::uint16_t> sorted;
  };

  std::nullopt_t Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return std::nullopt;
  }

  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const std::size_t byte = static_cast<std::size_t>(bit_ / 8);
      const int bit = byte < stream_.size() ? (stream_[byte] >> (7 - bit_ % 8)) & 1 : 0;
      if (byte >= stream_.size()) overrun_ = true;
      value = (value << 1) | static_cast<std::uint32_t>(bit);
      ++bit_;
    }
    return value;
  }

  bool BuildCode(Code& code) {
    std::uint64_t kraft = 0;
    for (std::size_t symbol = 0; symbol < code.lengths.size(); ++symbol) {
      const int length = code.lengths[symbol];
      if (length > 16) return Fail("code length over 16"), false;
      if (length > 0) {
        kraft += std::uint64_t{1} << (16 - length);
        ++code.count[length];
      }
    }
    if (kraft != (std::uint64_t{1} << 16)) return Fail("incomplete or over-full code"), false;
    std::uint32_t next = 0;
    std::uint32_t index = 0;
    for (int length = 1; length <= 16; ++length) {
      next = (next + (length > 1 ? code.count[length - 1] : 0)) << (length > 1 ? 1 : 0);
      code.first[length] = next;
      code.offset[length] = index;
      index += code.count[length];
    }
    for (int length = 1; length <= 16; ++length) {
      for (std::size_t symbol = 0; symbol < code.lengths.size(); ++symbol) {
        if (code.lengths[symbol] == length)
          code.sorted.push_back(static_cast<std::uint16_t>(symbol));
      }
    }
    return true;
  }

  int ReadSymbol(const Code& code) {
    if (code.single >= 0) return code.single;
    std::uint32_t value = 0;
    for (int length = 1; length <= 16; ++length) {
      value = (value << 1) | Bits(1);
      if (value - code.first[length] < code.count[length]) {
        return code.sorted[code.offset[length] + value - code.first[length]];
      }
    }
    return -1;
  }

  bool ReadLengthList(Code& code, int symbols, int countBits, int skipIndex) {
    const int n = static_cast<int>(Bits(countBits));
    if (n == 0) {
      code.single = static_cast<int>(Bits(countBits));
      if (code.single >= symbols) return Fail("single symbol out of range"), false;
      return true;
    }
    if (n > symbols) return Fail("length list too long"), false;
    code.lengths.assign(static_cast<std::size_t>(symbols), 0);
    int index = 0;
    while (index < n) {
      int length = static_cast<int>(Bits(3));
      if (length == 7) {
        while (Bits(1) == 1) {
          if (++length > 16) return Fail("length list entry over 16"), false;
        }
      }
      code.lengths[static_cast<std::size_t>(index++)] = static_cast<std::uint8_t>(length);
      if (index == skipIndex) {
        const int skipped = static_cast<int>(Bits(2));
        if (skipped > n - 3) return Fail("T skip past the list"), false;
        index += skipped;
      }
    }
    return BuildCode(code);
  }

  bool ReadCharTable(Code& runCode, Code& charCode) {
    const int n = static_cast<int>(Bits(9));
    if (n == 0) {
      charCode.single = static_cast<int>(Bits(9));
      if (charCode.single >= kCharSymbols) return Fail("single C symbol out of range"), false;
      return true;
    }
    if (n > kCharSymbols) return Fail("C list too long"), false;
    charCode.lengths.assign(kCharSymbols, 0);
    int index = 0;
    while (index < n) {
      const int item = ReadSymbol(runCode);
      if (item < 0) return Fail("bad T code"), false;
      int zeros = 0;
      if (item == 0) zeros = 1;
      if (item == 1) zeros = static_cast<int>(Bits(4)) + 3;
      if (item == 2) zeros = static_cast<int>(Bits(9)) + 20;
      if (item <= 2) {
        if (index + zeros > n) return Fail("zero run past the C list"), false;
        index += zeros;
      } else {
        charCode.lengths[static_cast<std::size_t>(index++)] = static_cast<std::uint8_t>(item - 2);
      }
    }
    return BuildCode(charCode);
  }

  bool ReadBlock(Bytes& out) {
    const std::uint32_t symbols = Bits(16);
    if (symbols == 0) return Fail("block of 0 symbols"), false;
    Code runCode;
    Code charCode;
    Code positionCode;
    if (!ReadLengthList(runCode, kRunSymbols, 5, 3)) return false;
    if (!ReadCharTable(runCode, charCode)) return false;
    if (!ReadLengthList(positionCode, kPositionSymbols, 4, -1)) return false;
    for (std::uint32_t i = 0; i < symbols; ++i) {
      if (out.size() >= originalSize_) return Fail("symbols after the end of the data"), false;
      const int symbol = ReadSymbol(charCode);
      if (symbol < 0) return Fail("bad C code"), false;
      if (symbol < 256) {
        out.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      const int slot = ReadSymbol(positionCode);
      if (slot < 0) return Fail("bad P code"), false;
      std::uint32_t position = slot;
      if (slot >= 2) position = (1u << (slot - 1)) | Bits(slot - 1);
      const std::size_t distance = position + 1;
      const std::size_t length = static_cast<std::size_t>(symbol - 253);
      if (distance > out.size()) return Fail("match before the start"), false;
      if (out.size() + length > originalSize_) return Fail("match past the end"), false;
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
    if (overrun_) return Fail("read past the stream"), false;
    return true;
  }

  std::span<const std::uint8_t> stream_;
  std::size_t originalSize_;
  std::uint64_t bit_ = 0;
  bool overrun_ = false;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// A one-member archive around a stream, and the three extractors.

const std::string kMemberName = "member.bin";

// The stream as the one member of an archive, with the archive writer's own header.
Bytes OneMemberArchive(std::span<const std::uint8_t> data, std::span<const std::uint8_t> stream) {
  MemberHeader header;
  header.method = kMethodLh5;
  header.packedSize = static_cast<std::uint32_t>(stream.size());
  header.originalSize = static_cast<std::uint32_t>(data.size());
  header.time = 1704110400;  // 2024-01-01 12:00 UTC
  header.dataCrc = Crc16Of(data);
  header.storedName = kMemberName;
  Bytes archive = EncodeLevel2Header(header).value();
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.push_back(0x00);
  return archive;
}

// Extracts the archive with each extractor and checks that the member comes back as `data`,
// and that the extractor's own test of the archive passes.
void ExpectEveryExtractorGivesBack(const Bytes& data, const Bytes& stream) {
  TempDir temp;
  const std::filesystem::path archive = temp.path() / "test.lzh";
  const Bytes archiveBytes = OneMemberArchive(data, stream);
  WriteBytes(archive, std::string(archiveBytes.begin(), archiveBytes.end()));
  const testing::FileTree expected = {{kMemberName, std::string(data.begin(), data.end())}};
  for (testing::Extractor extractor : testing::kAllExtractors) {
    SCOPED_TRACE(testing::NameOf(extractor));
    const testing::Extraction extraction =
        testing::ExtractWith(extractor, archive, temp.path() / testing::NameOf(extractor));
    EXPECT_EQ(extraction.extract.exitCode, 0) << extraction.extract.output;
    EXPECT_EQ(extraction.test.exitCode, 0) << extraction.test.output;
    EXPECT_TRUE(extraction.tree == expected) << extraction.extract.output;
  }
}

// ---------------------------------------------------------------------------------------------
// Test data.

Bytes RandomBytes(std::size_t size, std::uint32_t seed, int alphabet = 256) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, alphabet - 1);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(byte(random));
  return out;
}

// Text-like data: words from a small vocabulary, so that matches of every length and distance
// occur.
Bytes WordText(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"the ",    "archive ", "member ", "header ",  "block ",
                                       "stream ", "code ",    "length ", "window ",  "of ",
                                       "and ",    "a ",       "is ",     "table\n",  "bits ",
                                       "zero ",   "run ",     "match ",  "literal ", "Huffman "};
  std::mt19937 random(seed);
  std::geometric_distribution<int> pick(0.2);
  Bytes out;
  while (out.size() < size) {
    const char* word = kWords[static_cast<std::size_t>(pick(random)) % std::size(kWords)];
    for (const char* c = word; *c != '\0' && out.size() < size; ++c) {
      out.push_back(static_cast<std::uint8_t>(*c));
    }
  }
  return out;
}

Bytes Repeated(const Bytes& unit, std::size_t size) {
  Bytes out;
  while (out.size() < size) out.push_back(unit[out.size() % unit.size()]);
  return out;
}

// Bytes whose counts follow the Fibonacci numbers, shuffled: an unlimited Huffman code for them
// would need more than 16 bits.
Bytes FibonacciBytes(int symbols, std::uint32_t seed) {
  Bytes out;
  std::uint32_t a = 1;
  std::uint32_t b = 1;
  for (int symbol = 0; symbol < symbols; ++symbol) {
    out.insert(out.end(), a, static_cast<std::uint8_t>(symbol * 7 + 1));
    const std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  std::mt19937 random(seed);
  std::shuffle(out.begin(), out.end(), random);
  return out;
}

// All 256 byte values once each, in random order: no match, every literal of length 8, so the
// T table has one symbol.
Bytes Permutation(std::uint32_t seed) {
  Bytes out(256);
  std::iota(out.begin(), out.end(), std::uint8_t{0});
  std::mt19937 random(seed);
  std::shuffle(out.begin(), out.end(), random);
  return out;
}

// 65,536 bytes in which every pair of bytes occurs once (a de Bruijn sequence: the Lyndon words
// of length 1 and 2 in order), so no 3-byte string repeats and nothing can be matched.
Bytes EveryPairOnce() {
  Bytes out;
  for (int a = 0; a < 256; ++a) {
    out.push_back(static_cast<std::uint8_t>(a));
    for (int b = a + 1; b < 256; ++b) {
      out.push_back(static_cast<std::uint8_t>(a));
      out.push_back(static_cast<std::uint8_t>(b));
    }
  }
  return out;
}

struct DataCase {
  const char* name;
  std::function<Bytes()> make;
};

const std::vector<DataCase>& DataCases() {
  static const std::vector<DataCase> cases = {
      {"one_byte", [] { return Bytes{0x41}; }},
      {"two_bytes",
       [] {
         return Bytes{0x00, 0xFF};
       }},
      {"three_same", [] { return Bytes(3, 'a'); }},
      {"four_same", [] { return Bytes(4, 'a'); }},
      {"five_bytes",
       [] {
         return Bytes{'a', 'b', 'a', 'b', 'a'};
       }},
      {"six_bytes", [] { return Bytes{'a', 'b', 'c', 'a', 'b', 'c'}; }},
      {"seven_same", [] { return Bytes(7, 0); }},
      {"eight_same", [] { return Bytes(8, 0x20); }},
      {"nine_same", [] { return Bytes(9, 'z'); }},
      {"ten_random", [] { return RandomBytes(10, 10); }},
      {"permutation_single_t_table", [] { return Permutation(3); }},
      {"text_8191", [] { return WordText(8191, 1); }},
      {"text_8192", [] { return WordText(8192, 2); }},
      {"text_8193", [] { return WordText(8193, 3); }},
      {"run_distance_1", [] { return Bytes(100000, 'x'); }},
      {"run_distance_8192", [] { return Repeated(RandomBytes(8192, 4), 8192 * 6 + 100); }},
      {"run_distance_8193_random", [] { return Repeated(RandomBytes(8193, 5), 8193 * 3); }},
      // one or two literals more than a block holds: the final block cannot join the one before
      {"no_match_65536", [] { return EveryPairOnce(); }},
      {"no_match_65537",
       [] {
         Bytes data = EveryPairOnce();
         data.push_back(0);
         return data;
       }},
      {"random_incompressible", [] { return RandomBytes(200000, 6); }},
      {"random_small_alphabet", [] { return RandomBytes(300000, 7, 3); }},
      {"text_several_blocks", [] { return WordText(600000, 8); }},
      {"all_zero_1mb", [] { return Bytes(1 << 20, 0); }},
      {"fibonacci_counts", [] { return FibonacciBytes(22, 9); }},
      {"two_literals_then_run",
       [] {
         Bytes data = RandomBytes(70000, 11, 2);
         data.insert(data.end(), 300, 'q');
         return data;
       }},
  };
  return cases;
}

class Lh5DataCaseTest : public ::testing::TestWithParam<DataCase> {};

std::string CaseName(const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; }

TEST_P(Lh5DataCaseTest, StreamKeepsEveryExtractorsRules) {
  const Bytes data = GetParam().make();
  const Bytes stream = CompressLh5(data);
  StrictLh5Reader reader(stream, data.size());
  const std::optional<Bytes> decoded = reader.Decode();
  ASSERT_TRUE(decoded.has_value()) << reader.error();
  EXPECT_TRUE(*decoded == data);
}

TEST_P(Lh5DataCaseTest, ExtractorsGiveTheDataBack) {
  const Bytes data = GetParam().make();
  ExpectEveryExtractorGivesBack(data, CompressLh5(data));
}

INSTANTIATE_TEST_SUITE_P(Lh5, Lh5DataCaseTest, ::testing::ValuesIn(DataCases()), CaseName);

TEST(Lh5EncoderTest, EmptyDataGivesEmptyStream) { EXPECT_TRUE(CompressLh5({}).empty()); }

TEST(Lh5EncoderTest, CompressesRedundantData) {
  const Bytes text = WordText(100000, 12);
  EXPECT_LT(CompressLh5(text).size(), text.size() / 3);
  EXPECT_LT(CompressLh5(Bytes(100000, 0)).size(), 200u);
}

// A run of zeros is a literal and matches of 256 at distance 1: past the first block every block
// is in single forms, which cost nothing per symbol, so the stream hardly grows with the run.
// Exact sizes: the encoder is deterministic, and a change here is a change in how runs are
// coded. The bounds beside them are the sizes to stay under.
TEST(Lh5EncoderTest, ZeroRunsCostTheirTablesAlone) {
  struct ZeroCase {
    std::size_t mebibytes;
    std::size_t size;
    std::size_t bound;
  };
  for (const ZeroCase zeroCase :
       {ZeroCase{1, 66, 577}, ZeroCase{8, 66, 1561}, ZeroCase{64, 92, 1557}}) {
    SCOPED_TRACE(std::to_string(zeroCase.mebibytes) + " MiB");
    const Bytes data(zeroCase.mebibytes << 20, 0);
    const Bytes stream = CompressLh5(data);
    EXPECT_EQ(stream.size(), zeroCase.size);
    EXPECT_LE(stream.size(), zeroCase.bound);
    StrictLh5Reader reader(stream, data.size());
    const std::optional<Bytes> decoded = reader.Decode();
    ASSERT_TRUE(decoded.has_value()) << reader.error();
    EXPECT_TRUE(*decoded == data);
  }
}

// Many small inputs of every kind through the strict reader: the rules at the end of the stream
// depend on bit alignment, so sizes and contents are varied widely.
TEST(Lh5EncoderTest, ManySmallInputsKeepTheRules) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 3000)(random);
    const int alphabet = std::uniform_int_distribution<int>(1, 256)(random);
    Bytes data = trial % 3 == 0 ? WordText(size, static_cast<std::uint32_t>(random()))
                                : RandomBytes(size, static_cast<std::uint32_t>(random()), alphabet);
    const Bytes stream = CompressLh5(data);
    StrictLh5Reader reader(stream, data.size());
    const std::optional<Bytes> decoded = reader.Decode();
    ASSERT_TRUE(decoded.has_value()) << "size " << size << ": " << reader.error();
    ASSERT_TRUE(*decoded == data) << "size " << size;
  }
}

// ---------------------------------------------------------------------------------------------
// Patterned images and rows of runs (the handheld's graphics): long runs of a few byte values
// that repeat a row on, built as bench/make-patterned.py builds them.

using Rgb = std::array<std::uint8_t, 3>;

void AppendLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bottom-up BMP of 24 bits a pixel, or of 8 with `colours` as its palette; `index` gives each
// pixel's colour.
Bytes Bitmap(int width, int height, int bits, const std::function<int(int, int)>& index,
             std::span<const Rgb> colours) {
  const int rowBytes = (width * bits + 31) / 32 * 4;
  Bytes pixels;
  for (int y = height - 1; y >= 0; --y) {
    const std::size_t rowStart = pixels.size();
    for (int x = 0; x < width; ++x) {
      const int colour = index(x, y);
      if (bits == 24) {
        const Rgb& rgb = colours[static_cast<std::size_t>(colour)];
        pixels.insert(pixels.end(), {rgb[2], rgb[1], rgb[0]});
      } else {
        pixels.push_back(static_cast<std::uint8_t>(colour));
      }
    }
    pixels.resize(rowStart + static_cast<std::size_t>(rowBytes), 0);
  }
  Bytes palette;
  if (bits != 24) {
    for (const Rgb& rgb : colours) palette.insert(palette.end(), {rgb[2], rgb[1], rgb[0], 0});
    palette.resize(std::size_t{4} << bits, 0);
  }
  const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size());
  Bytes out = {'B', 'M'};
  AppendLittleEndian(out, offset + static_cast<std::uint32_t>(pixels.size()), 4);
  AppendLittleEndian(out, 0, 4);
  AppendLittleEndian(out, offset, 4);
  for (const auto& [value, bytes] : std::initializer_list<std::pair<std::uint32_t, int>>{
           {40, 4},
           {static_cast<std::uint32_t>(width), 4},
           {static_cast<std::uint32_t>(height), 4},
           {1, 2},
           {static_cast<std::uint32_t>(bits), 2},
           {0, 4},
           {static_cast<std::uint32_t>(pixels.size()), 4},
           {2835, 4},
           {2835, 4},
           {bits == 24 ? 0 : static_cast<std::uint32_t>(colours.size()), 4},
           {0, 4}}) {
    AppendLittleEndian(out, value, bytes);
  }
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::function<int(int, int)> Checker(int square) {
  return [square](int x, int y) { return (x / square + y / square) % 2; };
}

// Bricks of `width` by `height` in courses offset by half a brick, with mortar lines `mortar`
// wide (colour 0) and a shaded bottom line (colour 2).
std::function<int(int, int)> Bricks(int width, int height, int mortar) {
  return [=](int x, int y) {
    const int course = y / height;
    const int yIn = y % height;
    const int xIn = (x + (course % 2 != 0 ? width / 2 : 0)) % width;
    if (yIn < mortar || xIn < mortar) return 0;
    return yIn == height - 1 ? 2 : 1;
  };
}

// `rows` rows of `rowRuns` runs of `run` bytes, the two values in turn.
Bytes RowsOfRuns(int run, std::uint8_t first, std::uint8_t second, int rowRuns, int rows) {
  Bytes out;
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < rowRuns; ++k) out.insert(out.end(), run, k % 2 == 0 ? first : second);
  }
  return out;
}

constexpr Rgb kDarkGrey = {0x55, 0x55, 0x55};
constexpr Rgb kLightGrey = {0xAA, 0xAA, 0xAA};
constexpr std::array<Rgb, 2> kTwoGreys = {kDarkGrey, kLightGrey};
constexpr std::array<Rgb, 3> kBrickColours = {Rgb{0xC8, 0xC0, 0xB0}, Rgb{0x9C, 0x3A, 0x2A},
                                              Rgb{0x6E, 0x28, 0x1C}};

// Each member's stream is at most the size the reference encoder (LHa for UNIX 1.14i, -lh5-)
// gives it. The encoder is deterministic, so a bound is exact; an encoder whose tree search lost
// the row above in runs of runs made these 1.2 to 2.5 times as large.
TEST(Lh5EncoderTest, PatternedMembersAreNoLargerThanTheReferenceEncodersStreams) {
  struct PatternedCase {
    const char* name;
    std::function<Bytes()> make;
    std::size_t bound;
  };
  const PatternedCase cases[] = {
      {"checkerboard, 10-pixel squares, 160 x 120, 24-bit",
       [] { return Bitmap(160, 120, 24, Checker(10), kTwoGreys); }, 273},
      {"bricks, 160 x 120, 24-bit",
       [] { return Bitmap(160, 120, 24, Bricks(32, 12, 2), kBrickColours); }, 356},
      {"bricks, 160 x 120, palette",
       [] { return Bitmap(160, 120, 8, Bricks(32, 12, 2), kBrickColours); }, 179},
      {"rows of 45-byte runs, 1,350 bytes a row", [] { return RowsOfRuns(45, 0, 255, 30, 20); },
       125},
      {"rows of 45-byte runs, 900 bytes a row", [] { return RowsOfRuns(45, 0x40, 0xC0, 20, 12); },
       63},
      // The row above is a match that runs on across the rows' ends; nearer ones of the same
      // length in the row break at each row's end.
      {"diagonal stripes 10 pixels wide, 400 x 300, palette",
       [] {
         return Bitmap(
             400, 300, 8, [](int x, int y) { return (x + y) / 10 % 2; }, kTwoGreys);
       },
       635},
      {"bricks, 400 x 300, palette",
       [] { return Bitmap(400, 300, 8, Bricks(32, 12, 2), kBrickColours); }, 768},
      // Each row begins with the other value: the match a row back ends where the row's does
      // not, and a path that lines up with the rows starts matches inside another long one.
      {"rows of 45-byte runs, 1,350 bytes a row, each a run on",
       [] {
         Bytes rows;
         for (int r = 0; r < 200; ++r) {
           const Bytes row =
               RowsOfRuns(45, r % 2 == 0 ? 0x11 : 0xEE, r % 2 == 0 ? 0xEE : 0x11, 30, 1);
           rows.insert(rows.end(), row.begin(), row.end());
         }
         return rows;
       },
       1265},
      // Two segments: the rows' repeat goes on across the second one's start.
      {"checkerboard, 10-pixel squares, 400 x 300, 24-bit",
       [] { return Bitmap(400, 300, 24, Checker(10), kTwoGreys); }, 1324},
      // Two segments again, and the repeat across the second one's start copies rows from
      // several distances (a course back, and courses of other offsets farther away).
      {"bricks, 400 x 300, 24-bit",
       [] { return Bitmap(400, 300, 24, Bricks(32, 12, 2), kBrickColours); }, 1760},
  };
  for (const PatternedCase& patterned : cases) {
    SCOPED_TRACE(patterned.name);
    const Bytes data = patterned.make();
    const Bytes stream = CompressLh5(data);
    EXPECT_LE(stream.size(), patterned.bound);
    StrictLh5Reader reader(stream, data.size());
    const std::optional<Bytes> decoded = reader.Decode();
    ASSERT_TRUE(decoded.has_value()) << reader.error();
    EXPECT_TRUE(*decoded == data);
    ExpectEveryExtractorGivesBack(data, stream);
  }
}

// The tree moves its base every 2^30 positions; moved after every 32,768 instead, it must find
// exactly the same matches.
TEST(Lh5MatchFinderTest, MovingTheBaseChangesNoMatch) {
  Bytes data = WordText(150000, 21);
  const Bytes random = RandomBytes(20000, 22, 4);
  data.insert(data.begin() + 70000, random.begin(), random.end());
  Lh5MatchFinder usual(data, 32);
  Lh5MatchFinder moving(data, 32, 1);  // the least interval it takes
  std::vector<Lh5Match> a(kMaxMatch);
  std::vector<Lh5Match> b(kMaxMatch);
  for (std::size_t pos = 0; pos < data.size(); ++pos) {
    const int found = usual.FindAndInsert(pos, a.data());
    ASSERT_EQ(moving.FindAndInsert(pos, b.data()), found) << pos;
    for (int i = 0; i < found; ++i) {
      ASSERT_EQ(a[i].length, b[i].length) << pos;
      ASSERT_EQ(a[i].distance, b[i].distance) << pos;
      ASSERT_LE(a[i].distance, pos) << pos;
      ASSERT_LE(pos + a[i].length, data.size()) << pos;
      ASSERT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(pos),
                             data.begin() + static_cast<std::ptrdiff_t>(pos + a[i].length),
                             data.begin() + static_cast<std::ptrdiff_t>(pos - a[i].distance)))
          << pos;
    }
  }
}

// The distances tried at position after position (a run's, a long match's) reuse what the
// positions before learnt of them: at every position, in whatever order they are visited, each
// distance must still give the strings' whole agreement, cut at a match's length and at the end.
TEST(Lh5MatchFinderTest, DistancesTriedAgainGiveTheirWholeAgreement) {
  Bytes data(700, 'a');  // a run longer than a match, then one that ends at a differing byte
  const Bytes random = RandomBytes(300, 23, 256);
  data.insert(data.end(), random.begin(), random.end());
  for (int i = 0; i < 600; ++i) data.push_back(static_cast<std::uint8_t>("xyz"[i % 3]));
  data.push_back('q');
  for (int i = 0; i < 400; ++i) data.push_back(static_cast<std::uint8_t>("xyz"[i % 3]));
  const Lh5MatchFinder finder(data, 32);  // the data ends inside the last run
  const std::vector<int> distances = {1, 3, 300, 601};
  auto agreement = [&](std::size_t pos, int distance) {
    const std::size_t most = std::min<std::size_t>(kMaxMatch, data.size() - pos);
    std::size_t length = 0;
    while (length < most && data[pos + length] == data[pos + length - distance]) ++length;
    return static_cast<int>(length);
  };
  std::vector<std::size_t> order(data.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::size_t> backward(order.rbegin(), order.rend());
  std::vector<std::size_t> everyThird;
  for (std::size_t step = 0; step < 3; ++step) {
    for (std::size_t pos = step; pos < data.size(); pos += 3) everyThird.push_back(pos);
  }
  for (const std::vector<std::size_t>* visits : {&order, &backward, &everyThird, &order}) {
    for (const std::size_t pos : *visits) {
      for (const int distance : distances) {
        if (static_cast<std::size_t>(distance) > pos) continue;
        Lh5Match match{};
        const int found = finder.AddMatchesAt(pos, std::span(&distance, 1), &match, 0);
        const int expected = agreement(pos, distance);
        ASSERT_EQ(found, expected >= kMinMatch ? 1 : 0) << pos << " at " << distance;
        if (found == 1) {
          ASSERT_EQ(match.length, expected) << pos << " at " << distance;
        }
      }
    }
  }
}

// The tokens of one segment parsed in `rounds` rounds, as (symbol, position) pairs.
std::vector<std::pair<int, int>> ParsedIn(int rounds, const Bytes& data) {
  Lh5OptimalParser parser;
  Lh5Parse parse;
  parser.Parse({}, data, rounds, parse);
  std::vector<std::pair<int, int>> tokens;
  for (Lh5Token token : parse.tokens) tokens.emplace_back(token.symbol, token.position);
  return tokens;
}

// A checkerboard with one pixel in twenty flipped, whose cheapest path is well below the lazy
// parse's, is parsed again by the prices of its first parse. A stretch of random bytes that comes
// back between fresh ones is not: the lazy parse already takes each return whole, and the first
// round gains too little on it for the second round to pay, though a second round would change a
// few of its tokens.
TEST(Lh5ParserTest, ASecondRoundRunsOnlyWhereTheFirstGainedOnTheLazyParse) {
  std::mt19937 random(5);
  std::bernoulli_distribution flip(0.02);
  const std::function<int(int, int)> checker = Checker(8);
  const Bytes noisy = Bitmap(
      160, 120, 8, [&](int x, int y) { return checker(x, y) ^ (flip(random) ? 1 : 0); }, kTwoGreys);
  EXPECT_NE(ParsedIn(2, noisy), ParsedIn(1, noisy));
  const Bytes stretch = RandomBytes(3000, 6, 64);
  Bytes returns;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const Bytes fresh = RandomBytes(300, 100 + i, 64);
    returns.insert(returns.end(), stretch.begin(), stretch.end());
    returns.insert(returns.end(), fresh.begin(), fresh.end());
  }
  EXPECT_EQ(ParsedIn(2, returns), ParsedIn(1, returns));
}

std::uint32_t TestValue(std::size_t x) { return static_cast<std::uint32_t>(x * 2654435761u) | 1; }

// Threads asking for different stretches in different orders each see every entry they asked
// for, including those at the ends of stretches and of the table.
TEST(Lh5CountTableTest, EveryEntryAskedForHoldsItsValue) {
  constexpr std::size_t kLast = Lh5CountTable<TestValue>::kSize - 1;
  static Lh5CountTable<TestValue> table;
  std::vector<std::thread> threads;
  std::vector<std::size_t> wrong(4, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([t, &wrong] {
      std::vector<std::size_t> lasts = {0, 4095, 4096, 8191, 30000, kLast - 1, kLast};
      std::shuffle(lasts.begin(), lasts.end(), std::mt19937(static_cast<unsigned>(t)));
      for (std::size_t last : lasts) {
        const std::uint32_t* values = table.Through(last);
        for (std::size_t x = 0; x <= last; ++x) wrong[t] += values[x] != TestValue(x) ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<std::size_t>(4, 0));
}

// ---------------------------------------------------------------------------------------------
// Code lengths.

std::uint64_t CodeCost(std::span<const std::uint32_t> counts,
                       std::span<const std::uint8_t> lengths) {
  std::uint64_t cost = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) cost += std::uint64_t{counts[i]} * lengths[i];
  return cost;
}

// Cost of an unlimited Huffman code, by repeated merging of the two lightest weights.
std::uint64_t HuffmanCost(std::vector<std::uint64_t> weights) {
  std::uint64_t cost = 0;
  std::sort(weights.begin(), weights.end(), std::greater<>());
  while (weights.size() > 1) {
    const std::uint64_t merged = weights[weights.size() - 1] + weights[weights.size() - 2];
    weights.resize(weights.size() - 2);
    weights.insert(std::upper_bound(weights.begin(), weights.end(), merged, std::greater<>()),
                   merged);
    cost += merged;
  }
  return cost;
}

std::uint64_t KraftSum(std::span<const std::uint8_t> lengths, int maxLength) {
  std::uint64_t sum = 0;
  for (std::uint8_t length : lengths) {
    if (length > 0) sum += std::uint64_t{1} << (maxLength - length);
  }
  return sum;
}

TEST(Lh5HuffmanTest, LengthLimitedCodesAreCompleteAndNeverLonger) {
  std::vector<std::uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (std::size_t i = 2; i < fibonacci.size(); ++i)
    fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<std::uint8_t> lengths(fibonacci.size());
  LimitedCodeLengths(fibonacci, 16, lengths);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 16);
  EXPECT_EQ(KraftSum(lengths, 16), std::uint64_t{1} << 16);
  // The unlimited code would be 29 bits deep: the limit costs something.
  const std::vector<std::uint64_t> weights(fibonacci.begin(), fibonacci.end());
  EXPECT_GT(CodeCost(fibonacci, lengths), HuffmanCost(weights));
}

TEST(Lh5HuffmanTest, UnconstrainedCodesMatchHuffman) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t symbols = std::uniform_int_distribution<std::size_t>(2, 510)(random);
    std::vector<std::uint32_t> counts(symbols);
    // Counts within a factor of 4 of each other keep the unlimited code well under 16 bits; every
    // other trial has counts of three bytes, beyond those of a block, so that sorting them takes
    // a pass per byte.
    const std::uint32_t least = trial % 2 == 0 ? 250 : 250'000;
    for (auto& c : counts) {
      c = random() % 4 == 0
              ? 0
              : std::uniform_int_distribution<std::uint32_t>(least, 4 * least)(random);
    }
    counts[0] = counts[symbols - 1] = least + 50;
    std::vector<std::uint8_t> lengths(symbols);
    LimitedCodeLengths(counts, 16, lengths);
    std::vector<std::uint64_t> weights;
    for (std::uint32_t c : counts) {
      if (c != 0) weights.push_back(c);
    }
    ASSERT_EQ(KraftSum(lengths, 16), std::uint64_t{1} << 16);
    ASSERT_EQ(CodeCost(counts, lengths), HuffmanCost(weights));
    for (std::size_t i = 0; i < symbols; ++i) ASSERT_EQ(lengths[i] == 0, counts[i] == 0);
  }
}

TEST(Lh5HuffmanTest, FewerThanTwoSymbolsGetNoCode) {
  std::vector<std::uint32_t> counts(10, 0);
  std::vector<std::uint8_t> lengths(10, 9);
  LimitedCodeLengths(counts, 16, lengths);
  EXPECT_EQ(KraftSum(lengths, 16), 0u);
  counts[4] = 100;
  LimitedCodeLengths(counts, 16, lengths);
  EXPECT_EQ(KraftSum(lengths, 16), 0u);
}

// A block of literals only, with Fibonacci counts, written straight through the block coder: the
// C code must use its full 16 bits and still be read everywhere, the read-back check's decoder
// among them (it looks codes over 10 bits up length by length).
TEST(Lh5BlockCoderTest, SixteenBitCodesAreReadByEveryExtractor) {
  const Bytes data = FibonacciBytes(22, 1);  // 46,367 symbols: one block
  std::vector<Lh5Token> tokens;
  for (std::uint8_t byte : data) tokens.push_back(LiteralToken(byte));
  // The planner would limit these lengths, as that is cheaper; the optimal 16-bit ones are
  // given instead.
  const Lh5SymbolCounts counts = CountSymbols(tokens);
  std::array<std::uint8_t, kCharSymbols> lengths{};
  LimitedCodeLengths(counts.chars, kMaxCodeLength, lengths);
  ASSERT_EQ(*std::max_element(lengths.begin(), lengths.end()), 16);
  const Lh5BlockTables tables = PlanBlockTablesWithCharLengths(counts, lengths);
  Lh5BitWriter out;
  WriteBlock(out, tokens, tables);
  EXPECT_EQ(out.BitCount(), tables.Bits());
  const Bytes stream = out.Finish();
  StrictLh5Reader reader(stream, data.size());
  const std::optional<Bytes> decoded = reader.Decode();
  ASSERT_TRUE(decoded.has_value()) << reader.error();
  EXPECT_TRUE(*decoded == data);
  Bytes checked;
  ASSERT_EQ(DecodeLh5(stream, data.size(), checked), Lh5DecodeStatus::kOk);
  EXPECT_TRUE(checked == data);

  ExpectEveryExtractorGivesBack(data, stream);
}

// The planned size is what the writer writes, for every form of the tables.
TEST(Lh5BlockCoderTest, PlannedBitsAreWrittenBits) {
  for (const DataCase& dataCase : DataCases()) {
    const Bytes data = dataCase.make();
    std::vector<Lh5Token> tokens;
    for (std::size_t i = 0; i < std::min<std::size_t>(data.size(), kMaxBlockSymbols); ++i) {
      tokens.push_back(LiteralToken(data[i]));
    }
    Lh5BlockTables tables = PlanBlockTables(CountSymbols(tokens));
    for (int lengthened = 0; lengthened < 2; ++lengthened) {
      Lh5BitWriter out;
      WriteBlock(out, tokens, tables);
      EXPECT_EQ(out.BitCount(), tables.Bits()) << dataCase.name;
      LengthenBlockTables(tables, tables.Bits() + 1);
    }
  }
}

// Fields of every width from 0 to 32 bits, the bytes taken off now and then as a long stream's
// are: what was taken and what Finish returns give the fields back bit for bit, padded with
// zeros, and the count of bits is right at every point.
TEST(Lh5BitWriterTest, FieldsComeBackBitForBitHoweverTheBytesAreTaken) {
  std::mt19937 random(11);
  std::vector<bool> expected;
  Bytes written;
  Lh5BitWriter out;
  for (int field = 0; field < 5000; ++field) {
    const int bits = static_cast<int>(random() % 33);
    const std::uint32_t value = bits == 0 ? 0 : static_cast<std::uint32_t>(random()) >> (32 - bits);
    out.Put(value, bits);
    for (int bit = bits - 1; bit >= 0; --bit) expected.push_back(((value >> bit) & 1) != 0);
    ASSERT_EQ(out.BitCount(), expected.size());
    if (random() % 97 == 0) {
      const std::span<const std::uint8_t> complete = out.CompleteBytes();
      ASSERT_EQ(written.size() + complete.size(), expected.size() / 8);
      written.insert(written.end(), complete.begin(), complete.end());
      out.DropCompleteBytes();
      ASSERT_EQ(out.BitCount(), expected.size());
    }
  }
  const Bytes rest = out.Finish();
  written.insert(written.end(), rest.begin(), rest.end());
  ASSERT_EQ(written.size(), (expected.size() + 7) / 8);
  for (std::size_t i = 0; i < 8 * written.size(); ++i) {
    const bool bit = ((written[i / 8] >> (7 - i % 8)) & 1) != 0;
    ASSERT_EQ(bit, i < expected.size() && expected[i]) << "bit " << i;
  }
}

}  // namespace
}  // namespace parvelox::lha

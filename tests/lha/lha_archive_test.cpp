/*
 * Builds small folders in temporary directories, archives them through the Unlha command line or
 * directly through WriteArchive, and checks the bytes that come out. Two kinds of check work
 * together: ParseArchive walks the headers itself to see methods, sizes, order and times, while
 * outside extractors must bring back the files. The archive is mostly put beside the packed
 * folder, not inside it, so that a listing of the parent folder shows leftovers after success and
 * failure alike. File contents come from seeded generators, so a run can be repeated exactly. The
 * last tests use failing sinks, short buffers and a tiny file system mounted in a child process.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "lha/archive_writer.h"
#include "lha/crc16.h"
#include "lha/lh5_encoder.h"
#include "lha/unlha.h"
#include "support/archive_in_memory.h"
#include "support/extractors.h"
#include "support/temp_dir.h"
#include "util/path_text.h"

namespace parvelox {
namespace {

namespace fs = std::filesystem;
using namespace lha;  // the archiver under test
using testing::Extractor;
using testing::FileTree;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// ---------------------------------------------------------------------------------------------
// An independent reading of the archive's own layout, to check what extractors do not show:
// methods, header sizes, records, order and times.

std::uint16_t BitwiseCrc16(std::string_view bytes) {
  // The register starts at zero and shifts right, so the lowest bit of a byte goes in first. For
  // the single byte 0x01 the eight steps give A001, F001, D801, CC01, C601, C301, C181 and at last
  // C0C1. No table is used, so an error in the archiver's faster CRC cannot be repeated here.
  unsigned crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
  }
  return static_cast<std::uint16_t>(crc);
}

// Low byte first: 34 12 reads as 0x1234. The casts to unsigned char stop a byte of 0x80 or more
// from being sign-extended over the other half. There is no bounds check, so at + 1 must lie
// inside the view.
unsigned Le16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// Le16 returns an unsigned value, so moving the upper half up by 16 bits cannot overflow a signed
// int. The caller must have four bytes from the given offset.
std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at) | Le16(b, at + 2) << 16);
}

// One archive member as its header describes it. The packed data is not kept, but packedSize tells
// how far it reaches after the header. The name and dir hold stored bytes, with 0xFF between
// folders; Path turns them into a readable form.
struct Member {
  // Counts the fixed fields and all the records after them, so the packed data starts this many
  // bytes after the header does.
  std::size_t headerSize = 0;
  std::string method;
  std::uint32_t packedSize = 0;
  std::uint32_t originalSize = 0;
  std::uint32_t time = 0;
  int reserved = 0;
  int level = 0;
  int osId = 0;
  // Stays false when the header has no record of type 0x00, so a missing CRC fails a test just as
  // a wrong one does.
  bool headerCrcMatches = false;
  std::string name;
  std::string dir;
  std::vector<int> recordTypes;
  // Empty when the record is absent, which keeps a missing record apart from one that holds zero.
  std::optional<std::uint32_t> codePage;
  std::optional<std::uint32_t> unixTime;
};

// Members stand in the order in which they lie in the archive; the order tests depend on that.
struct Layout {
  std::vector<Member> members;
  bool endsWithOneZeroByte = false;
};

// Reads the fixed fields from their offsets and then follows the chain of records. It expects a
// well-formed header with at least the 26 fixed bytes at the given offset, as the offsets are read
// without checks.
Member ParseHeader(std::string_view archive, std::size_t at) {
  Member m;
  m.headerSize = Le16(archive, at);
  const std::string_view h = archive.substr(at, m.headerSize);
  m.method = std::string(h.substr(2, 5));
  m.packedSize = Le32(h, 7);
  m.originalSize = Le32(h, 11);
  m.time = Le32(h, 15);
  m.reserved = static_cast<unsigned char>(h[19]);
  m.level = h[20];
  m.osId = h[23];
  // The header's CRC is taken with its own two bytes set to zero, so it is worked out on a copy
  // while h keeps the stored value for the comparison.
  std::string zeroedCrc(h);
  std::optional<std::size_t> crcAt;
  // The size of a record stands before it: the first at offset 24, each later one in the last two
  // bytes of the record before. A record with 4 bytes of payload has size 7 (type, payload, next
  // size): from 26 it ends at 33, and the following size is read at 31. The step must move pos
  // before reading next. A size of zero, or one that runs past the header, ends the walk.
  for (std::size_t pos = 26, next = Le16(h, 24); next != 0 && pos + next <= h.size();
       pos += next, next = Le16(h, pos - 2)) {
    const int type = static_cast<unsigned char>(h[pos]);
    // Three bytes of the size are not payload: the type in front and the size of the next record
    // behind.
    const std::string payload(h.substr(pos + 1, next - 3));
    m.recordTypes.push_back(type);
    // Only the position is noted here, because the CRC covers the whole header, including the
    // records that come after this one.
    if (type == 0x00) crcAt = pos + 1;
    if (type == 0x01) m.name = payload;
    if (type == 0x02) m.dir = payload;
    if (type == 0x46) m.codePage = Le32(payload, 0);
    if (type == 0x54) m.unixTime = Le32(payload, 0);
  }
  if (crcAt) {
    zeroedCrc[*crcAt] = zeroedCrc[*crcAt + 1] = '\0';
    m.headerCrcMatches = Le16(h, *crcAt) == BitwiseCrc16(zeroedCrc);
  }
  return m;
}

// Hops from header to header over the packed data. A zero byte where a header would start means
// the end, and a header starts with the low byte of its size; a header of 256 or 512 bytes would
// therefore be taken for the end of the archive.
Layout ParseArchive(std::string_view archive) {
  Layout layout;
  std::size_t at = 0;
  while (at < archive.size() && archive[at] != '\0') {
    Member m = ParseHeader(archive, at);
    // The sizes must be read before m is moved into the list. If they point past the end of the
    // archive, the loop stops and the check below comes out false.
    at += m.headerSize + m.packedSize;
    layout.members.push_back(std::move(m));
  }
  // The length is compared first, so archive[at] is read only when it exists. A missing end byte
  // and extra bytes after it both give false.
  layout.endsWithOneZeroByte = at + 1 == archive.size() && archive[at] == '\0';
  return layout;
}

// A folder member has its whole path in dir and an empty name, so dir "sub\xFF" becomes "sub/" and
// the closing slash tells it from a file. The bytes stay in the stored encoding.
std::string Path(const Member& m) {
  std::string path = m.dir + m.name;
  for (char& c : path)
    if (c == '\xFF') c = '/';
  return path;
}

std::vector<std::string> Paths(const Layout& layout) {
  std::vector<std::string> paths;
  for (const Member& m : layout.members) paths.push_back(Path(m));
  return paths;
}

// Compares stored bytes, so a path with Japanese characters has to be converted to CP932 by the
// caller. The pointer leads into the layout and is valid only while that lives unchanged; nullptr
// means no such member.
const Member* Find(const Layout& layout, const std::string& path) {
  for (const Member& m : layout.members)
    if (Path(m) == path) return &m;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Contents.

std::string RandomBytes(std::size_t size, unsigned seed, unsigned alphabet = 256) {
  // The standard fixes the output of mt19937 for a seed, while its distributions may differ
  // between libraries; taking the raw number modulo the alphabet gives the same bytes everywhere.
  // An alphabet of 64 carries 6 bits in each byte, so Huffman coding can shrink it to about three
  // quarters even without repeats, whereas 256 leaves nothing to gain.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % alphabet);
  return bytes;
}

// Words drawn from a small vocabulary: compressible like real text.
std::string Text(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"piece ",  "handheld ", "package ", "archive ",
                                       "window ", "sound ",    "sprite ",  "the ",
                                       "of ",     "and ",      "\r\n"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  // The loop stops at or past the wanted size, so the last word is cut to make the length exact;
  // the cases of 8,191, 8,192 and 8,193 bytes rely on this.
  text.resize(size);
  return text;
}

// Runs of one byte (matches at distance 1, up to the longest length, 256) and an 8,192-byte
// stretch repeated (matches at the farthest distance, 8,192).
std::string RepetitiveText() {
  const std::string far = RandomBytes(8192, 7, 64);
  // The three copies in a row lie 8,192 bytes apart. The fourth starts 8,192 + 1,000 + 700 = 9,892
  // bytes after the third, out of reach of a match, so it has to be coded without pointing back to
  // them.
  return Text(3000, 1) + std::string(5000, 'a') + far + far + far + Text(1000, 2) +
         std::string(700, '-') + far;
}

// Makes the parent folders too, so tests can write a nested path at once; an existing file is
// given the new contents.
void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  WriteBytes(file, bytes);
}

// Returns the result number and, if asked, the summary text. The buffer is filled with 'X' first,
// so both the text and its closing NUL have to come from Unlha and not from memory that happened
// to be zero.
int RunUnlha(const std::string& commandLine, std::string* summary = nullptr) {
  char output[1024];
  std::memset(output, 'X', sizeof output);
  const int result = Unlha(commandLine.c_str(), output, sizeof output);
  if (summary != nullptr) *summary = output;
  return result;
}

// Both paths are quoted, so blanks in them do no harm, and the slash after the folder is required
// by the command. A path that itself contains a quote would need it doubled, which is not done
// here.
std::string CommandLineFor(const fs::path& archive, const fs::path& folder) {
  return "a \"" + archive.string() + "\" -x1r2a2 \"" + folder.string() + "/\" *.*";
}

// Files in a folder other than those named, e.g. a temporary archive left behind.
std::vector<std::string> StrayFiles(const fs::path& folder, const std::vector<std::string>& known) {
  // Looks only at the folder itself, not below it, and lists subfolders as well as files. The
  // order is whatever the file system gives, which does not matter when the result is compared
  // with an empty list.
  std::vector<std::string> stray;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) stray.push_back(name);
  }
  return stray;
}

// Archives `folder` and has every extractor given bring back exactly its files.
void ExpectExtractorsRestore(const TempDir& dir, const fs::path& folder, const fs::path& archive,
                             std::vector<Extractor> extractors) {
  // The wanted tree is read from the folder now, after archiving, so a test must not change the
  // folder between packing it and calling this.
  const FileTree expected = testing::ReadTree(folder);
  for (Extractor extractor : extractors) {
    SCOPED_TRACE(testing::NameOf(extractor));
    // An output folder for each extractor keeps one program's files from hiding what another
    // failed to write.
    const fs::path into = fs::path(dir.path()) / (std::string("out-") + testing::NameOf(extractor));
    const testing::Extraction extraction = testing::ExtractWith(extractor, archive, into);
    EXPECT_EQ(extraction.extract.exitCode, 0) << extraction.extract.output;
    // Besides extracting, the extractor's own integrity test has to succeed.
    EXPECT_EQ(extraction.test.exitCode, 0) << extraction.test.output;
    // lhasa writes the stored (CP932) bytes as names; the others convert to UTF-8.
    const FileTree wanted =
        extractor == Extractor::kLhasa ? testing::NamesAsCp932(expected) : expected;
    EXPECT_EQ(extraction.tree, wanted) << extraction.extract.output;
  }
}

// ---------------------------------------------------------------------------------------------

TEST(LhaCrc16, MatchesTheCheckValueAndIsEmptyForNoData) {
  const std::string check = "123456789";
  const auto bytes = std::as_bytes(std::span(check));
  EXPECT_EQ(lha::Crc16Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
            0xBB3D);
  EXPECT_EQ(lha::Crc16Of({}), 0x0000);
  // Fed in pieces, the same.
  lha::Crc16 crc;
  // Update carries its state from one call to the next, so 4 bytes and then 5 must end at the
  // value of all 9 together.
  crc.Update({reinterpret_cast<const std::uint8_t*>(check.data()), 4});
  crc.Update({reinterpret_cast<const std::uint8_t*>(check.data()) + 4, 5});
  EXPECT_EQ(crc.value(), 0xBB3D);
}

// Sixteen bytes are taken a step at a time: every length and split around that step must give
// what the bit-by-bit definition gives.
TEST(LhaCrc16, AgreesWithTheBitwiseDefinitionForEveryLengthAndSplit) {
  // A hundred bytes make six steps of sixteen and a rest of four, so both the stepwise part and
  // the tail are exercised.
  const std::string data = RandomBytes(100, 51);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  for (std::size_t size = 0; size <= data.size(); ++size) {
    const std::uint16_t expected = BitwiseCrc16(std::string_view(data).substr(0, size));
    ASSERT_EQ(lha::Crc16Of({bytes, size}), expected) << size;
    // Splits go up in threes. As 3 and 16 share no factor, the splits 0, 3, ... 45 already meet
    // all sixteen offsets within a step. Split 0 also covers an empty first piece.
    for (std::size_t split = 0; split <= size; split += 3) {
      lha::Crc16 crc;
      crc.Update({bytes, split});
      crc.Update({bytes + split, size - split});
      ASSERT_EQ(crc.value(), expected) << size << " split at " << split;
    }
  }
}

// One folder to pack and what must come of it. The test makes the folder, calls fill on it, and
// looks up only the paths listed in methods; members left out of that map are still checked by the
// general header rules and by the extractors.
struct ArchiveCase {
  const char* label;
  std::function<void(const fs::path& folder)> fill;
  std::map<std::string, std::string> methods;  // stored path -> method expected
  std::vector<Extractor> extractors;
};

// Lets GoogleTest print a failing case by its label.
std::ostream& operator<<(std::ostream& out, const ArchiveCase& c) { return out << c.label; }

const std::vector<Extractor> kAll(std::begin(testing::kAllExtractors),
                                  std::end(testing::kAllExtractors));

// Each case names the method expected of its members: -lh5- where compression makes the file
// smaller, -lh0- where it does not, and -lhd- for folders. An empty file and a single byte cannot
// shrink, so they are stored.
std::vector<ArchiveCase> ArchiveCases() {
  // The sizes stand around limits. 8,191, 8,192 and 8,193 surround the farthest match distance. 1
  // << 20 is exactly 1 MiB and so not yet over it, while (1 << 20) + 4097 = 1,052,673 and (5 <<
  // 19) + 333 = 2,621,773 bytes take the route for large files.
  return {
      {"EmptyFile",
       [](const fs::path& f) { Put(f / "empty.txt", ""); },
       {{"empty.txt", "-lh0-"}},
       kAll},
      {"OneByte", [](const fs::path& f) { Put(f / "one.bin", "x"); }, {{"one.bin", "-lh0-"}}, kAll},
      {"Bytes8191",
       [](const fs::path& f) { Put(f / "a.txt", Text(8191, 11)); },
       {{"a.txt", "-lh5-"}},
       kAll},
      {"Bytes8192",
       [](const fs::path& f) { Put(f / "a.txt", Text(8192, 12)); },
       {{"a.txt", "-lh5-"}},
       kAll},
      {"Bytes8193",
       [](const fs::path& f) { Put(f / "a.txt", Text(8193, 13)); },
       {{"a.txt", "-lh5-"}},
       kAll},
      {"RandomMegabyteIsStored",
       [](const fs::path& f) { Put(f / "random.bin", RandomBytes(1 << 20, 5)); },
       {{"random.bin", "-lh0-"}},
       kAll},
      // Over 1 MiB: read and compressed a segment at a time, the stream spooled beside the
      // archive, and a stream no smaller than the file stored by reading the file again.
      {"LargeTextInSegments",
       [](const fs::path& f) { Put(f / "large.txt", Text((5 << 19) + 333, 16)); },
       {{"large.txt", "-lh5-"}},
       kAll},
      {"LargeRandomFileIsStoredFromTheFile",
       [](const fs::path& f) { Put(f / "random.bin", RandomBytes((1 << 20) + 4097, 17)); },
       {{"random.bin", "-lh0-"}},
       kAll},
      {"MegabyteOfZeros",
       [](const fs::path& f) { Put(f / "zeros.bin", std::string(1 << 20, '\0')); },
       {{"zeros.bin", "-lh5-"}},
       kAll},
      {"LongestMatchesAtNearestAndFarthestDistance",
       [](const fs::path& f) { Put(f / "repeat.txt", RepetitiveText()); },
       {{"repeat.txt", "-lh5-"}},
       kAll},
      // Mostly literals: far more than the 65,535 symbols one block holds.
      {"SeveralBlocks",
       [](const fs::path& f) { Put(f / "noise.bin", RandomBytes(400000, 9, 64)); },
       {{"noise.bin", "-lh5-"}},
       kAll},
      {"FolderWithSubfolderAndEmptySubfolder",
       [](const fs::path& f) {
         // The two empty folders can come back only through members of their own, as no file's
         // path mentions them. The 100 random bytes are too few and too varied to shrink and are
         // stored, while 500 bytes of text already compress.
         Put(f / "top.txt", Text(500, 3));
         Put(f / "sub" / "inner.txt", Text(3000, 4));
         Put(f / "sub" / "deeper" / "data.bin", RandomBytes(100, 6));
         fs::create_directories(f / "empty");
         fs::create_directories(f / "sub" / "empty too");
       },
       {{"top.txt", "-lh5-"},
        {"sub/", "-lhd-"},
        {"sub/deeper/", "-lhd-"},
        {"sub/deeper/data.bin", "-lh0-"},
        {"sub/empty too/", "-lhd-"},
        {"empty/", "-lhd-"}},
       kAll},
      // 7-Zip on Linux splits names at a 0x5C trail byte (ソ is 83 5C), so it is left out here.
      {"JapaneseNames",
       [](const fs::path& f) {
         Put(f / "説明書.txt", Text(2000, 8));
         Put(f / "資料" / "ソース表.c", Text(900, 10));
       },
       {{"説明書.txt", "-lh5-"}, {"資料/", "-lhd-"}},
       {Extractor::kLhasa, Extractor::kBsdtar}},
      // With a name of 215 bytes the header would be 256 bytes long; it must not start with 0x00.
      {"HeaderSizeMultipleOf256",
       [](const fs::path& f) { Put(f / (std::string(211, 'n') + ".txt"), Text(300, 14)); },
       {},
       kAll},
      {"HiddenFilesAndFolders",
       [](const fs::path& f) {
         Put(f / ".hidden", "secret");
         Put(f / ".config" / "settings", Text(100, 15));
         Put(f / "no_dot", "plain");
       },
       {{".hidden", "-lh0-"}, {".config/", "-lhd-"}, {"no_dot", "-lh0-"}},
       kAll},
  };
}

class ArchiveCaseTest : public ::testing::TestWithParam<ArchiveCase> {};

// Packs the folder through the command line, checks rules that hold for all members, then the
// methods the case lists, and last the extracted files. The general rules come first because they
// do not depend on the case.
TEST_P(ArchiveCaseTest, EveryExtractorRestoresTheFolderByteForByte) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  fs::create_directories(folder);
  GetParam().fill(folder);
  const fs::path archive = dir.path() / "game.lzh";
  std::string summary;
  ASSERT_EQ(RunUnlha(CommandLineFor(archive, folder), &summary), kUnlhaOk) << summary;

  const std::string bytes = ReadBytes(archive);
  const Layout layout = ParseArchive(bytes);
  EXPECT_TRUE(layout.endsWithOneZeroByte);
  for (const Member& m : layout.members) {
    SCOPED_TRACE(Path(m));
    EXPECT_EQ(m.level, 2);
    EXPECT_EQ(m.reserved, 0x20);
    EXPECT_EQ(m.osId, 'U');
    EXPECT_TRUE(m.headerCrcMatches);
    // A multiple of 256 would make the first byte of the header zero, which readers take for the
    // end of the archive.
    EXPECT_NE(m.headerSize % 256, 0U);
    EXPECT_EQ(m.codePage, 932U);
    // Stored data has its original length, and compressed data must be strictly smaller, or
    // storing would have been the right choice. Folder members match neither branch.
    if (m.method == "-lh0-") {
      EXPECT_EQ(m.packedSize, m.originalSize);
    } else if (m.method == "-lh5-") {
      EXPECT_LT(m.packedSize, m.originalSize);
    }
  }
  for (const auto& [path, method] : GetParam().methods) {
    // The map holds UTF-8 paths and the archive CP932 bytes, so the path is converted before the
    // search.
    const Member* m = Find(layout, testing::Cp932Of(path));
    ASSERT_NE(m, nullptr) << path;
    EXPECT_EQ(m->method, method) << path;
  }
  EXPECT_EQ(StrayFiles(dir.path(), {"pkg", "game.lzh"}), std::vector<std::string>{})
      << "no temporary archive or spool left beside the archive";
  ExpectExtractorsRestore(dir, folder, archive, GetParam().extractors);
}

// GoogleTest builds test names from these labels, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lha, ArchiveCaseTest, ::testing::ValuesIn(ArchiveCases()),
                         [](const auto& param) { return std::string(param.param.label); });

// The name has 211 + 4 = 215 bytes. The fixed part takes 26, the CRC record 5, the code page
// record 7 and the name record 3 + 215, together 256. The added time record has 1 + 4 + 2 = 7
// bytes, hence 263, whose low byte is not zero.
TEST(LhaArchive, HeaderThatWouldBe256BytesGetsAUnixTimeRecordInstead) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  const std::string name = std::string(211, 'n') + ".txt";
  Put(folder / name, "x");
  ASSERT_EQ(RunUnlha(CommandLineFor(dir.path() / "a.lzh", folder)), kUnlhaOk);
  const Layout layout = ParseArchive(ReadBytes(dir.path() / "a.lzh"));
  ASSERT_EQ(layout.members.size(), 1U);
  EXPECT_EQ(layout.members[0].headerSize, 263U);
  // The added record repeats the time already in the fixed part, so it makes the header longer
  // without saying anything new.
  EXPECT_EQ(layout.members[0].unixTime, layout.members[0].time);
  // One byte shorter needs nothing added.
  const lha::MemberHeader shorter{"-lh0-", 0, 0, 0, 0, "", std::string(214, 'n')};
  EXPECT_EQ(lha::EncodeLevel2Header(shorter)->size(), 255U);
}

TEST(LhaArchive, MembersAreSortedByStoredPathWithEachFolderBeforeItsContents) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  // The files are created out of order. The file A and the folder a can stand side by side only on
  // a case-sensitive file system.
  for (const char* file : {"b", "a.txt", "a/z", "a/b/c", "A", "a-b"}) Put(folder / file, "1");
  fs::create_directories(folder / "a" / "empty");
  ASSERT_EQ(RunUnlha(CommandLineFor(dir.path() / "x.lzh", folder)), kUnlhaOk);
  // The order is by byte value: A comes before the small letters, and '-' and '.' come before the
  // folder separator, so a-b and a.txt precede a/. A folder's path is the beginning of its
  // contents' paths and therefore sorts ahead of them.
  EXPECT_EQ(Paths(ParseArchive(ReadBytes(dir.path() / "x.lzh"))),
            (std::vector<std::string>{"A", "a-b", "a.txt", "a/", "a/b/", "a/b/c", "a/empty/", "a/z",
                                      "b"}));
}

// However the work is spread (one thread or several, largest files first or, past the memory
// budget, in archive order), the archive is the same.
TEST(LhaArchive, SameFolderGivesTheSameArchiveHoweverTheWorkIsSpread) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  std::vector<lha::ArchiveEntry> entries;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i);
    // Every third file is random and the others are text of 1,997 to about 39,000 bytes, so the
    // work per file differs widely and threads can finish out of order.
    const std::string bytes = i % 3 == 0 ? RandomBytes(20000 + i, i) : Text(1000 + 997 * i, i);
    Put(folder / name, bytes);
    entries.push_back({"", name, false, folder / name, 1000000u + i, name, bytes.size()});
  }
  // A folder entry has its path, ending in 0xFF, in the first field, an empty name and no file to
  // read.
  entries.push_back({"sub\xFF", "", true, {}, 5, "sub/", 0});
  struct Spread {
    unsigned threads;
    std::uint64_t budget;
  };
  std::vector<std::string> archives;
  // A budget of 1 is smaller than any of the files, while 100,000 has room for some of them but
  // not for all, as the random ones alone exceed 280,000 bytes. The first run, on one thread, is
  // what the others are compared with.
  for (const Spread spread :
       {Spread{1, lha::kDefaultHeldBudget}, Spread{2, lha::kDefaultHeldBudget},
        Spread{7, lha::kDefaultHeldBudget}, Spread{0, lha::kDefaultHeldBudget}, Spread{4, 1},
        Spread{5, 100000}}) {
    SCOPED_TRACE(std::to_string(spread.threads) + " threads, budget " +
                 std::to_string(spread.budget));
    const testing::ArchiveInMemory archive =
        testing::WriteArchiveInMemory(entries, spread.threads, spread.budget);
    ASSERT_EQ(archive.report.status, lha::WriteStatus::kOk);
    EXPECT_EQ(archive.report.files, 40U);
    EXPECT_EQ(archive.report.folders, 1U);
    EXPECT_EQ(archive.report.bytesOut, archive.bytes.size());
    archives.push_back(archive.bytes);
  }
  for (const std::string& archive : archives) EXPECT_EQ(archive, archives.front());
  const Layout layout = ParseArchive(archives.front());
  ASSERT_EQ(layout.members.size(), 41U);
  // The writer keeps the order it is given and does not sort: f2 stays before f10, although byte
  // order would put f10 first.
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(Path(layout.members[i]), entries[i].displayPath) << "written in the order given";
}

std::string ArchiveInMemory(const std::vector<lha::ArchiveEntry>& entries, unsigned threads,
                            const fs::path& spoolFolder) {
  // The checks below are EXPECT and not ASSERT because an ASSERT can be used only in a function
  // that returns nothing.
  const testing::ArchiveInMemory archive =
      testing::WriteArchiveInMemory(entries, threads, lha::kDefaultHeldBudget, spoolFolder);
  EXPECT_EQ(archive.report.status, lha::WriteStatus::kOk);
  EXPECT_EQ(archive.report.bytesOut, archive.bytes.size());
  return archive.bytes;
}

// One large member's segments are parsed on several threads and joined in order: the archive is
// the same for any number of threads, and its stream is the one the encoder makes of the whole
// file in memory. Text with a random stretch and a run, so that blocks change across segments.
TEST(LhaArchive, OneLargeMemberGivesTheSameArchiveOnAnyNumberOfThreads) {
  // The four parts add up to 3,200,000 bytes, well over 1 MiB, so the member is handled in
  // segments and its stream goes through a spool file in the folder passed along.
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  const std::string bytes =
      Text(1500000, 31) + RandomBytes(300000, 32) + std::string(400000, 'z') + Text(1000000, 33);
  Put(folder / "big.bin", bytes);
  const std::vector<lha::ArchiveEntry> entries = {
      {"", "big.bin", false, folder / "big.bin", 1000000u, "big.bin", bytes.size()}};
  std::vector<std::string> archives;
  for (unsigned threads : {1U, 2U, 7U, 0U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    archives.push_back(ArchiveInMemory(entries, threads, dir.path()));
  }
  for (const std::string& archive : archives) EXPECT_EQ(archive, archives.front());
  const Layout layout = ParseArchive(archives.front());
  ASSERT_EQ(layout.members.size(), 1U);
  const Member& member = layout.members.front();
  EXPECT_EQ(member.method, "-lh5-");
  const std::vector<std::uint8_t> whole = lha::CompressLh5(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // The only member starts at offset 0, so its packed data begins right after the header.
  // Comparing it with CompressLh5 shows that joining segments leaves no trace in the stream.
  EXPECT_EQ(archives.front().substr(member.headerSize, member.packedSize),
            std::string(whole.begin(), whole.end()));
  EXPECT_EQ(StrayFiles(dir.path(), {"pkg"}), std::vector<std::string>{}) << "spool removed";
}

// A large file stored after all is read again when it is written; if it changed since it was
// compressed, the header's size and CRC would not match its bytes, so the write fails instead.
TEST(LhaArchive, LargeStoredFileChangedBeforeItIsCopiedFails) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  // At 1,048,676 bytes the file is just over 1 MiB, and being random it is stored, so its bytes
  // are fetched again from disk at writing time.
  const std::string bytes = RandomBytes((1 << 20) + 100, 41);
  Put(folder / "random.bin", bytes);
  const std::vector<lha::ArchiveEntry> entries = {
      {"", "random.bin", false, folder / "random.bin", 1000000u, "random.bin", bytes.size()}};
  for (unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // The run before has replaced the contents, so they are put back before the next number of
    // threads is tried.
    Put(folder / "random.bin", bytes);
    bool changed = false;
    const lha::WriteReport report = lha::WriteArchive(
        entries,
        [&](std::span<const std::uint8_t>) {
          // The first call of the sink comes after the file was compressed and judged, but before
          // its data is copied. The replacement has the same length, so comparing sizes alone
          // would not notice it. Returning 0 tells the writer that the bytes were accepted.
          if (!changed) Put(folder / "random.bin", RandomBytes(bytes.size(), 42));
          changed = true;
          return 0;
        },
        threads, lha::kDefaultHeldBudget, dir.path());
    EXPECT_EQ(report.status, lha::WriteStatus::kCannotRead);
    EXPECT_EQ(report.displayPath, "random.bin");
  }
}

// Sets SOURCE_DATE_EPOCH (nullptr: removes it) for one scope and restores what was there.
class SourceDateEpoch {
 public:
  // The old value is copied into a string before the variable is changed, because the pointer from
  // getenv may become invalid once setenv or unsetenv runs.
  explicit SourceDateEpoch(const char* value) {
    if (const char* old = std::getenv(kName)) previous_ = old;
    if (value != nullptr)
      ::setenv(kName, value, 1);
    else
      ::unsetenv(kName);
  }
  // An empty previous_ means the variable did not exist, so it is removed again and not set to an
  // empty text.
  ~SourceDateEpoch() {
    if (previous_)
      ::setenv(kName, previous_->c_str(), 1);
    else
      ::unsetenv(kName);
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope, so
  // copying is ruled out.
  SourceDateEpoch(const SourceDateEpoch&) = delete;
  SourceDateEpoch& operator=(const SourceDateEpoch&) = delete;

 private:
  static constexpr const char* kName = "SOURCE_DATE_EPOCH";
  std::optional<std::string> previous_;
};

TEST(LhaArchive, MemberTimeIsTheFileTimeOrAnEarlierSourceDateEpoch) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  Put(folder / "old.txt", "old");
  Put(folder / "sub" / "new.txt", "new");
  // Sets access and modification time alike, in whole seconds. The ASSERT works inside the lambda
  // because it returns nothing.
  const auto setTime = [](const fs::path& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  setTime(folder / "old.txt", 1000000000);
  setTime(folder / "sub" / "new.txt", 1700000000);
  // The folder's time is set after its file exists, as creating an entry in a folder updates that
  // folder's modification time.
  setTime(folder / "sub", 1700000001);

  struct Run {
    const char* epoch;  // nullptr: not set
    std::uint32_t oldTime, newTime, folderTime;
  };
  // The earlier of the two times wins. With 1500000000 the old file keeps 1000000000, while the
  // new file and the folder come down to 1500000000. A value that is not a number counts as none
  // at all.
  for (const Run& run : {Run{nullptr, 1000000000, 1700000000, 1700000001},
                         Run{"1500000000", 1000000000, 1500000000, 1500000000},
                         Run{"not a number", 1000000000, 1700000000, 1700000001}}) {
    SCOPED_TRACE(run.epoch ? run.epoch : "unset");
    // Lives until the end of this pass, so Unlha sees the variable and the next pass starts from
    // the original environment.
    const SourceDateEpoch epoch(run.epoch);
    ASSERT_EQ(RunUnlha(CommandLineFor(dir.path() / "t.lzh", folder)), kUnlhaOk);
    const Layout layout = ParseArchive(ReadBytes(dir.path() / "t.lzh"));
    // Gives an empty optional for a missing member, which then fails the comparison and no null
    // pointer is followed.
    const auto timeOf = [&](const std::string& path) -> std::optional<std::uint32_t> {
      const Member* m = Find(layout, path);
      return m ? std::optional(m->time) : std::nullopt;
    };
    EXPECT_EQ(timeOf("old.txt"), run.oldTime);
    EXPECT_EQ(timeOf("sub/new.txt"), run.newTime);
    EXPECT_EQ(timeOf("sub/"), run.folderTime);
  }
  // lhasa gives extracted files the stored time.
  const testing::Extraction extraction =
      testing::ExtractWith(Extractor::kLhasa, dir.path() / "t.lzh", dir.path() / "out");
  // last_write_time throws for a missing file, so the test stops here with the extractor's output
  // if old.txt did not come out.
  ASSERT_EQ(extraction.tree.count("old.txt"), 1U) << extraction.extract.output;
  EXPECT_EQ(fs::last_write_time(dir.path() / "out" / "old.txt"),
            fs::last_write_time(folder / "old.txt"));
}

// A pipe would block the reader for ever; links to folders could loop.
TEST(LhaArchive, LinksToFilesAreArchivedAsFilesAndLinksToFoldersAndPipesAreLeftOut) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  Put(folder / "real.txt", "real bytes");
  Put(dir.path() / "outside" / "target.bin", "outside bytes");
  // The target is relative and is resolved from the folder that holds the link, so this leads to
  // pkg/real.txt; the next link leaves the folder altogether. Both come out as plain files with
  // the target's bytes.
  fs::create_symlink("real.txt", folder / "alias.txt");
  fs::create_symlink(dir.path() / "outside" / "target.bin", folder / "linked.bin");
  fs::create_directories(folder / "sub");
  // The link leads from sub back to pkg, so a walk that followed it would enter sub again and
  // again.
  fs::create_directory_symlink("..", folder / "sub" / "loop");
  fs::create_directory_symlink(dir.path() / "outside", folder / "outside-link");
  fs::create_directory_symlink(dir.path() / "outside",
                               folder / "링크");  // left out: no name needed
  ASSERT_EQ(::mkfifo((folder / "sub" / "pipe").c_str(), 0600), 0);
  const fs::path archive = dir.path() / "links.lzh";
  ASSERT_EQ(RunUnlha(CommandLineFor(archive, folder)), kUnlhaOk);

  const fs::path into = dir.path() / "out";
  const testing::Extraction extraction = testing::ExtractWith(Extractor::kLhasa, archive, into);
  // The folder sub remains although the link and the pipe in it were left out; it is restored as
  // an empty folder.
  EXPECT_EQ(extraction.tree, (FileTree{{"alias.txt", "real bytes"},
                                       {"linked.bin", "outside bytes"},
                                       {"real.txt", "real bytes"},
                                       {"sub/", ""}}));
}

TEST(LhaArchive, NameShiftJisCannotRepresentIsRefusedAndLeavesNoArchive) {
  // Three ways to fail: Korean letters and an emoji have no place in Shift_JIS, and the byte FF
  // cannot occur in valid UTF-8 at all.
  for (const char* name : {"한국어.txt", "smile\xF0\x9F\x98\x80.txt", "bad\xFFutf8"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path folder = dir.path() / "pkg";
    Put(folder / "fine.txt", "fine");
    // The bad name lies in a subfolder next to an acceptable file above it, so one name anywhere
    // in the tree has to refuse the whole archive.
    Put(folder / "deep" / name, "x");
    std::string summary;
    EXPECT_EQ(RunUnlha(CommandLineFor(dir.path() / "game.lzh", folder), &summary),
              kUnlhaNameNotShiftJis);
    EXPECT_NE(summary.find(name), std::string::npos) << summary;
    EXPECT_EQ(StrayFiles(dir.path(), {"pkg"}), std::vector<std::string>{});
  }
}

TEST(LhaArchive, UnreadableFileFailsAndKeepsTheFileThatWasThere) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  Put(folder / "a.txt", Text(100000, 1));
  Put(folder / "z.txt", Text(100000, 2));
  // A link to nothing cannot be opened by any user, whereas permission bits would not stop root.
  // Its name sorts between a.txt and z.txt, so there is a readable file on either side of the
  // failure.
  fs::create_symlink(dir.path() / "missing", folder / "m-broken-link");
  const fs::path archive = dir.path() / "game.lzh";
  WriteBytes(archive, "previous archive");
  std::string summary;
  EXPECT_EQ(RunUnlha(CommandLineFor(archive, folder), &summary), kUnlhaCannotReadFile);
  EXPECT_NE(summary.find("m-broken-link"), std::string::npos) << summary;
  // The earlier file at that path must survive untouched, so a partly written archive may not take
  // its place.
  EXPECT_EQ(ReadBytes(archive), "previous archive");
  EXPECT_EQ(StrayFiles(dir.path(), {"pkg", "game.lzh"}), std::vector<std::string>{});
}

TEST(LhaArchive, AnExistingArchiveIsReplacedByTheNewOne) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  Put(folder / "a.txt", "new contents");
  const fs::path archive = dir.path() / "game.lzh";
  WriteBytes(archive, "an old archive that is longer than the new one will be, by far......");
  ASSERT_EQ(RunUnlha(CommandLineFor(archive, folder)), kUnlhaOk);
  EXPECT_EQ(Paths(ParseArchive(ReadBytes(archive))), std::vector<std::string>{"a.txt"});
  // The mask can be read only by setting it, so it is set to 0 for a moment and put back at once.
  // With a mask of 022 the archive must have 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(archive).permissions(), static_cast<fs::perms>(0666 & ~mask))
      << "a new archive gets the permissions of any new file";
}

TEST(LhaArchive, CommandLinesOtherThanTheArchiveCommandsAreRefused) {
  TempDir dir;
  const std::string a = dir / "x.lzh";
  const std::string f = dir.path().string() + "/";
  // Apart from the empty line, these stay close to a valid command: a missing or extra argument,
  // another letter or switch, other wildcards, a member in a subfolder, a folder without its
  // slash, an open quote, and an archive name that is empty or ends in a slash. The paths are
  // mostly unquoted, so the temporary folder's path must contain no blanks.
  for (const std::string& line :
       {std::string(), "a " + a + " -x1r2a2 " + f, "a " + a + " -x1r2a2 " + f + " *.* extra",
        "x " + a + " -x1r2a2 " + f + " *.*", "A " + a + " -x1r2a2 " + f + " *.*",
        "a " + a + " -x1r2 " + f + " *.*", "a " + a + " -x1r2a2m " + f + " *.*",
        "a " + a + " -r2x1a2 " + f + " *.*", "a " + a + " -x1r2a2 " + f + " *.txt",
        "a " + a + " -x1r2a2 " + f + " *", "a " + a + " -x1r2a2 " + f + " *.* game.qvi",
        "a " + a + " -x1r2a2 " + f + " game.qvi sub/x.txt", "a " + a + " -x1r2a2 " + f + " ..",
        "a " + a + " -x1r2a2 " + f + " game?.qvi",
        "a " + a + " -x1r2a2 " + dir.path().string() + " *.*",  // no trailing separator
        "a \"" + a + " -x1r2a2 " + f + " *.*",                  // quote left open
        "a \"\" -x1r2a2 " + f + " *.*", "a " + f + " -x1r2a2 " + f + " *.*"}) {
    SCOPED_TRACE(line);
    std::string summary;
    EXPECT_EQ(RunUnlha(line, &summary), kUnlhaBadCommandLine);
    EXPECT_FALSE(summary.empty());
  }
  // With no command line and no buffer the call still has to return the number, with nowhere to
  // put a summary.
  EXPECT_EQ(Unlha(nullptr, nullptr, 0), kUnlhaBadCommandLine);
  EXPECT_FALSE(fs::exists(a));
}

TEST(LhaArchive, QuotedPathsWithBlanksAndExtraBlanksAreRead) {
  TempDir dir;
  const fs::path folder = dir.path() / "My Games" / "pkg dir";
  Put(folder / "file with blank.txt", "blank");
  const fs::path archive = dir.path() / "My Games" / "my game.lzh";
  std::string summary;
  ASSERT_EQ(
      RunUnlha("a  \"" + archive.string() + "\"\t-x1r2a2   \"" + folder.string() + "/\" *.*  ",
               &summary),
      kUnlhaOk)
      << summary;
  ExpectExtractorsRestore(dir, folder, archive, kAll);
  // Quotes may also cover part of an argument.
  fs::remove(archive);
  // Quotes switch on and off in the middle of an argument: My" Games/my game.lzh" is read as My
  // Games/my game.lzh, and My" Games"/pkg" dir/" as My Games/pkg dir/. Blanks split arguments only
  // outside quotes. As the archive was just removed, finding it again shows that this line wrote
  // to the same path.
  ASSERT_EQ(RunUnlha("a " + (dir.path() / "My").string() + "\" Games/my game.lzh\" -x1r2a2 " +
                     (dir.path() / "My\" Games\"/pkg\" dir/\"").string() + " *.*"),
            kUnlhaOk);
  EXPECT_TRUE(fs::exists(archive));
}

// Named members: exactly those files of the folder, each once whatever the order or repeats of
// the list, in the order "*.*" would give them; nothing else the folder holds, subfolders and
// temporary-looking files included. A member that is missing or no file fails and writes nothing.
TEST(LhaArchive, NamedMembersArePackedAloneAndEachOnce) {
  TempDir dir;
  const fs::path folder = dir.path() / "say \"hi\"" / "pkg";
  Put(folder / "game.qvi", "[INSTALL]\r\n");
  Put(folder / "game.pex", Text(4000, 3));
  Put(folder / "read me.txt", "quoted name");
  Put(folder / "left.dat", "not in the package");
  Put(folder / "sub" / "deep.dat", "not in the package either");
  const fs::path archive = dir.path() / "game.lzh";
  // A quote inside a quoted argument is written twice.
  const std::string head =
      "a " + archive.string() + " -x1r2a2 \"" + ReplaceAll(folder.string(), "\"", "\"\"") + "/\" ";
  std::string summary;
  // game.qvi is listed twice and the names are out of order; the comparison with the other archive
  // below shows that neither changes the result.
  ASSERT_EQ(RunUnlha(head + "game.qvi \"read me.txt\" game.pex game.qvi", &summary), kUnlhaOk)
      << summary;
  const testing::Extraction extraction =
      testing::ExtractWith(Extractor::kLhasa, archive, dir.path() / "out");
  EXPECT_EQ(extraction.tree, (testing::FileTree{{"game.qvi", "[INSTALL]\r\n"},
                                                {"game.pex", Text(4000, 3)},
                                                {"read me.txt", "quoted name"}}));

  // The same three files alone in a folder, packed with "*.*": the same bytes.
  const fs::path alone = dir.path() / "alone";
  for (const char* name : {"game.qvi", "game.pex", "read me.txt"}) {
    fs::create_directories(alone);
    fs::copy_file(folder / name, alone / name);
    // The header stores the file time, so the copies need the times of the originals for the two
    // archives to be equal byte for byte.
    fs::last_write_time(alone / name, fs::last_write_time(folder / name));
  }
  ASSERT_EQ(
      RunUnlha("a " + (dir.path() / "alone.lzh").string() + " -x1r2a2 " + alone.string() + "/ *.*"),
      kUnlhaOk);
  EXPECT_EQ(ReadBytes(dir.path() / "alone.lzh"), ReadBytes(archive));

  const std::string before = ReadBytes(archive);
  // One name does not exist and the other is a folder. A good member stands in front of each, so
  // the valid part of a list must not lead to a new archive.
  for (const char* member : {"missing.dat", "sub"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(RunUnlha(head + "game.qvi " + member), kUnlhaCannotReadFile);
    EXPECT_EQ(ReadBytes(archive), before) << "the archive there stays as it was";
    // The exact set of entries is compared, so a leftover temporary file would show; out, alone
    // and alone.lzh come from the steps above.
    EXPECT_EQ(testing::EntriesOf(dir.path()),
              (std::set<std::string>{"say \"hi\"", "game.lzh", "out", "alone", "alone.lzh"}));
  }
}

TEST(LhaArchive, MissingFolderAndUnwritableArchiveHaveTheirOwnNumbers) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  Put(folder / "a.txt", "a");
  Put(dir.path() / "plain-file", "f");
  struct Case {
    std::string line;
    int result;
  };
  // The packed folder is once absent and once a plain file, and both count as not found. The
  // archive's parent is once absent, and once the archive path is itself an existing folder; both
  // count as not writable.
  for (const Case& c :
       {Case{CommandLineFor(dir.path() / "x.lzh", dir.path() / "absent"), kUnlhaFolderNotFound},
        Case{CommandLineFor(dir.path() / "x.lzh", dir.path() / "plain-file"), kUnlhaFolderNotFound},
        Case{CommandLineFor(dir.path() / "absent" / "x.lzh", folder), kUnlhaCannotWrite},
        Case{CommandLineFor(dir.path() / "pkg", folder), kUnlhaCannotWrite}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RunUnlha(c.line), c.result);
  }
  EXPECT_EQ(StrayFiles(dir.path(), {"pkg", "plain-file"}), std::vector<std::string>{});
  // The last case aims the archive at pkg itself, so that folder is searched for leftovers too.
  EXPECT_EQ(StrayFiles(folder, {"a.txt"}), std::vector<std::string>{});
}

TEST(LhaArchive, SummaryIsCutToTheBufferAndAlwaysEndsWithNul) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  Put(folder / "a.txt", "a");
  const std::string line = CommandLineFor(dir.path() / "x.lzh", folder);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // Of the six bytes, five are text and the sixth is the NUL; the ten bytes from buffer + 6 on
  // must keep their '#'. A short buffer does not change the result number.
  ASSERT_EQ(Unlha(line.c_str(), buffer, 6), kUnlhaOk);
  EXPECT_EQ(std::strlen(buffer), 5U);
  EXPECT_EQ(std::string(buffer + 6, 10), std::string(10, '#'));
  std::memset(buffer, '#', sizeof buffer);
  // A buffer of one byte has room for the NUL alone, and the byte behind it must stay as it was.
  ASSERT_EQ(Unlha(line.c_str(), buffer, 1), kUnlhaOk);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '#');
  ASSERT_EQ(Unlha(line.c_str(), nullptr, 0), kUnlhaOk);
  // A multi-byte character is never cut in half: "folder not found: " is 18 bytes, and the
  // 19th, the first of 無's three, does not fit with the NUL.
  char twenty[20];
  // Both paths are relative, so the working directory must hold no folder of this name.
  ASSERT_EQ(Unlha("a x.lzh -x1r2a2 無無無/ *.*", twenty, sizeof twenty), kUnlhaFolderNotFound);
  EXPECT_EQ(std::string(twenty), "folder not found: ");
}

TEST(LhaArchive, WriterStopsAtAFailingSinkWithItsError) {
  TempDir dir;
  std::vector<lha::ArchiveEntry> entries;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "f" + std::to_string(i);
    Put(dir.path() / name, Text(50000, i));
    // The size at the end of the entry is left out here and takes its default.
    entries.push_back({"", name, false, dir.path() / name, 0, name});
  }
  std::size_t accepted = 0;
  const lha::WriteReport report = lha::WriteArchive(entries, [&](std::span<const std::uint8_t> b) {
    // Refuses a block that would pass 100,000 bytes in total. Each file holds roughly 8,600 words
    // drawn from eleven, about 3.46 bits a word, so it cannot shrink much below 3,700 bytes;
    // thirty of them come to more than the limit and the sink does have to refuse.
    if (accepted + b.size() > 100000) return ENOSPC;
    accepted += b.size();
    return 0;
  });
  EXPECT_EQ(report.status, lha::WriteStatus::kCannotWrite);
  // The sink's own return value is handed through, so the caller can tell a full disk from other
  // write errors.
  EXPECT_EQ(report.error, ENOSPC);
}

// A full disk: a 64 KiB file system mounted in a private mount namespace of a child process.
TEST(LhaArchive, FullDiskGivesItsNumberAndLeavesNothingBehind) {
  TempDir dir;
  const fs::path folder = dir.path() / "pkg";
  // Random bytes over the full range do not compress, so some 300,000 bytes have to go into 64 KiB
  // and the write must fail.
  Put(folder / "noise.bin", RandomBytes(300000, 3));
  const fs::path small = dir.path() / "small";
  fs::create_directories(small);
  // The mount is made in a child, so the test process keeps its own view of the file system and
  // the small one goes away with the child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The mounts are made private before tmpfs is added; otherwise the new mount could spread back
    // to the parent's namespace. Unsharing and mounting need privileges, and exit code 100 reports
    // that they were refused. The child leaves through _exit, which runs no destructors, so it
    // does not delete the temporary folder the parent still uses.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(100);
    const int result = RunUnlha(CommandLineFor(small / "game.lzh", folder));
    // Looked up inside the child, because the parent sees only the ordinary empty folder at that
    // path.
    const bool empty = fs::is_empty(small);
    ::_exit(result == kUnlhaDiskFull && empty ? 0 : 1 + result);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended by itself and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "result + 1, or 1 when a file was left behind";
}

}  // namespace
}  // namespace parvelox

#include "platform/native_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_kinds.h"
#include "support/temp_dir.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Names the system must get as they are: Japanese (ソ and 表 end in the byte of "\" in Shift_JIS),
// half-width katakana, a character beyond the BMP, and ASCII.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {"説明書.txt", "ソフト表.dat",         "ｶﾀｶﾅ",
                                                 "記録①.sav",  "\xF0\x9F\x98\x80.txt", "plain.txt"};
  return names;
}

TEST(NativePath, NamesReachTheSystemAndComeBackUnchanged) {
  TempDir dir;
  for (const std::string& name : Names()) {
    SCOPED_TRACE(name);
    const fs::path path = dir.path() / PathFromUtf8(name);
    WriteBytes(path, name);
    EXPECT_TRUE(IsPlainFile(path));
    EXPECT_EQ(ReadBytes(dir / name), name);
    EXPECT_EQ(Utf8FromPath(path.filename()), name);
  }
  std::vector<std::string> listed;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
    listed.push_back(Utf8FromPath(entry.path().filename()));
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = Names();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST(NativePath, ReadsFindTheFileByItsUtf8Name) {
  TempDir dir;
  WriteBytes(PathFromUtf8(dir / "データ.ini"), "a\r\n\x1A");
  const FileOnDisk file = ReadFileOnDisk(dir / "データ.ini");
  EXPECT_EQ(file.state, FileOnDisk::State::kRegular);
  EXPECT_EQ(file.bytes, "a\r\n\x1A");  // binary: CR LF and Ctrl-Z as they are
  EXPECT_EQ(ReadFileOnDisk(dir / "ない.ini").state, FileOnDisk::State::kMissing);
  EXPECT_TRUE(CanOpenForReading(dir / "データ.ini"));
  EXPECT_FALSE(CanOpenForReading(dir / "ない.ini"));
}

}  // namespace
}  // namespace parvelox::platform

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "support/temp_dir.h"

// What stands in the way of a replacement on Windows: the read-only attribute, and another
// program holding the file open without allowing its deletion (as the C library's fopen does).
namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(WindowsReplacement, TheReadOnlyAttributeRefusesTheReplacement) {
  TempDir dir;
  // PathFromUtf8 is needed because Windows would read a narrow string in the active code page and
  // garble the Japanese name.
  const fs::path target = PathFromUtf8(dir / "設定.ini");
  WriteBytes(target, "old");
  // With no write permission left, Windows sets the read-only attribute.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const FileOnDisk before = ReadFileOnDisk(dir / "設定.ini");
  ASSERT_EQ(before.state, FileOnDisk::State::kRegular);
  EXPECT_FALSE(MayReplace(dir / "設定.ini", before.attributes));
  EXPECT_TRUE(WriteFileAtomically(target, "new", std::nullopt));
  EXPECT_EQ(ReadBytes(target), "old");
  // One entry means the target alone: the failed write left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WindowsReplacement, AFileHeldOpenByAnotherProgramFailsAfterTheRetriesAndStays) {
  TempDir dir;
  const fs::path target = PathFromUtf8(dir / "書庫.lzh");
  WriteBytes(target, "old");
  {
    std::ifstream holder(target, std::ios::binary);
    // Without an open handle the write would succeed, and the test would blame the wrong thing.
    ASSERT_TRUE(holder.is_open());
    EXPECT_TRUE(WriteFileAtomically(target, "new", std::nullopt));
  }
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // The same call now succeeds, because the holder closed at the end of its block.
  EXPECT_FALSE(WriteFileAtomically(target, "new", std::nullopt));
  EXPECT_EQ(ReadBytes(target), "new");
}

// An old archive is removed as a replaced file is: waited for while another program holds it
// (here for half a second, well inside the retries), refused once the retries are spent.
TEST(WindowsReplacement, AFileHeldOpenByAnotherProgramIsRemovedOnceItIsLetGo) {
  TempDir dir;
  const fs::path target = PathFromUtf8(dir / "書庫.lzh");
  WriteBytes(target, "old");
  {
    std::ifstream holder(target, std::ios::binary);
    ASSERT_TRUE(holder.is_open());
    EXPECT_TRUE(RemoveFile(target));
  }
  EXPECT_EQ(ReadBytes(target), "old");
  auto holder = std::make_unique<std::ifstream>(target, std::ios::binary);
  ASSERT_TRUE(holder->is_open());
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    holder.reset();
  });
  const std::error_code removed = RemoveFile(target);
  release.join();
  EXPECT_FALSE(removed) << removed.message();
  EXPECT_FALSE(IsAnythingAt(target));
  EXPECT_FALSE(RemoveFile(target)) << "nothing there is no error";
}

TEST(WindowsReplacement, AnExistingFileIsReplacedAndCopiesStayWritable) {
  TempDir dir;
  const fs::path source = PathFromUtf8(dir / "元.dat");
  const fs::path target = PathFromUtf8(dir / "先.dat");
  // Text mode on Windows would alter the line end and stop at 0x1A, so equal bytes prove a binary
  // copy.
  WriteBytes(source, "one\r\n\x1A");
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  WriteBytes(target, "old");
  EXPECT_FALSE(CopyFileAtomically(source, target));
  EXPECT_EQ(ReadBytes(target), "one\r\n\x1A");
  // The source is read-only, and the copy must not take that over, or the next replacement would
  // be refused.
  EXPECT_TRUE(MayReplace(dir / "先.dat", ReadFileOnDisk(dir / "先.dat").attributes));
  fs::permissions(source, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace parvelox::platform

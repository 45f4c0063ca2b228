// The folder lock on Windows, run under Wine: one folder has one lock however it is spelled, in
// this process and against another one.
#include <gtest/gtest.h>
#include <process.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_kinds.h"
#include "platform/folder_lock.h"
#include "platform/native_path.h"
#include "platform/system_paths.h"
#include "support/temp_dir.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

// The holder process of the second case: the folder to lock, and the files it and the test
// signal each other with.
constexpr const char* kHoldEnvironment = "PARVELOX_TEST_HOLD_FOLDER";

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The same folder by the other drive letter Wine gives it: C: is the prefix's drive_c, which Z:,
// the whole Unix tree, holds as well. None outside Wine.
std::optional<std::string> ByAnotherDrive(const std::string& path) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || path.size() < 3 || Upper(path.substr(0, 2)) != "C:") return std::nullopt;
  std::string unix = prefix;
  for (char& c : unix)
    if (c == '/') c = '\\';
  return "Z:" + unix + "\\drive_c" + path.substr(2);
}

// Every spelling of one folder that a user or a script may type.
std::vector<std::string> SpellingsOf(const std::string& folder) {
  std::vector<std::string> spellings = {
      Upper(folder),
      WithSlashes(folder),
      folder + "\\",
      folder + "\\.",
      folder + "\\..\\" + fs::path(PathFromUtf8(folder)).filename().string(),
      "\\\\?\\" + folder,
      "\\\\.\\" + folder,
  };
  if (const auto other = ByAnotherDrive(folder)) {
    spellings.push_back(*other);
    spellings.push_back(WithSlashes(Upper(*other)));
  }
  return spellings;
}

TEST(WindowsFolderLock, EverySpellingOfAFolderSharesItsLock) {
  TempDir dir;
  const std::string folder = dir / "lock";
  fs::create_directory(PathFromUtf8(folder));
  fs::create_directory(PathFromUtf8(dir / "other"));
  ASSERT_TRUE(ByAnotherDrive(folder)) << "run under Wine, with the temporary folder on C:";
  for (const std::string& held : {folder, *ByAnotherDrive(folder)}) {
    const FolderLock first = FolderLock::TryLock(PathFromUtf8(held));
    ASSERT_TRUE(first.Held()) << held;
    for (const std::string& spelling : SpellingsOf(folder)) {
      const FolderLock second = FolderLock::TryLock(PathFromUtf8(spelling));
      EXPECT_FALSE(second.Held()) << spelling << " while " << held << " is held";
      EXPECT_TRUE(second.HeldElsewhere()) << spelling;
    }
    EXPECT_TRUE(FolderLock::TryLock(PathFromUtf8(dir / "other")).Held()) << "another folder";
  }
  EXPECT_TRUE(FolderLock::TryLock(PathFromUtf8(WithSlashes(folder))).Held()) << "released";
}

bool WaitFor(const std::string& file) {
  for (int i = 0; i < 600; ++i) {
    if (IsAnythingAt(PathFromUtf8(file))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Run only as the holder process of the next case: takes the lock, says so, and keeps it until
// told to let go.
TEST(WindowsFolderLock, HolderProcess) {
  const char* folder = std::getenv(kHoldEnvironment);
  if (folder == nullptr) GTEST_SKIP() << "the holder process of AnotherProcessHolding…";
  const FolderLock lock = FolderLock::TryLock(PathFromUtf8(folder));
  ASSERT_TRUE(lock.Held());
  WriteBytes(std::string(folder) + "\\..\\held", "");
  ASSERT_TRUE(WaitFor(std::string(folder) + "\\..\\release"));
}

TEST(WindowsFolderLock, AnotherProcessHoldingOneSpellingRefusesTheOther) {
  TempDir dir;
  const std::string folder = dir / "lock";
  fs::create_directory(PathFromUtf8(folder));
  const std::optional<std::string> other = ByAnotherDrive(folder);
  ASSERT_TRUE(other) << "run under Wine, with the temporary folder on C:";

  ASSERT_EQ(::_putenv_s(kHoldEnvironment, other->c_str()), 0);
  const std::wstring program = PathFromUtf8(ExecutablePath()).native();
  const std::wstring filter = L"--gtest_filter=WindowsFolderLock.HolderProcess";
  const std::wstring quoted = L"\"" + program + L"\"";
  const wchar_t* arguments[] = {quoted.c_str(), filter.c_str(), nullptr};
  const intptr_t holder = ::_wspawnv(_P_NOWAIT, program.c_str(), arguments);
  ::_putenv_s(kHoldEnvironment, "");
  ASSERT_NE(holder, -1);
  const bool held = WaitFor(dir / "held");
  const FolderLock refused = FolderLock::TryLock(PathFromUtf8(folder));
  WriteBytes(dir / "release", "");
  int status = -1;
  ::_cwait(&status, holder, 0);
  ASSERT_TRUE(held) << "the holder never took the lock";
  EXPECT_FALSE(refused.Held());
  EXPECT_TRUE(refused.HeldElsewhere());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(FolderLock::TryLock(PathFromUtf8(folder)).Held()) << "free once the holder ended";
}

}  // namespace
}  // namespace parvelox::platform

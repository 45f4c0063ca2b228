/*
 * Checks, with a forked child as the rival holder, that a second taker is refused without waiting,
 * that a lock ends with its process, and that an unopenable folder counts as neither held nor held
 * elsewhere.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A child process that takes the lock, says so through a pipe and waits to be killed.
pid_t HolderOf(const fs::path& folder) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  // The child never returns into the test runner: it exits or pauses until SIGKILL, so the lock's
  // destructor never runs and only the process's death frees it.
  if (child == 0) {
    close(fds[0]);
    const FolderLock lock = FolderLock::TryLock(folder);
    const char held = lock.Held() ? 'y' : 'n';
    if (write(fds[1], &held, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies before writing makes the read return 0
  // instead of blocking forever.
  close(fds[1]);
  char held = 'n';
  if (read(fds[0], &held, 1) != 1 || held != 'y') {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(fds[0]);
    return -1;
  }
  close(fds[0]);
  return child;
}

TEST(FolderLock, ASecondHolderIsRefusedAtOnceAndAKilledHolderBlocksNothing) {
  TempDir dir;
  const pid_t holder = HolderOf(dir.path());
  ASSERT_GT(holder, 0);

  const FolderLock refused = FolderLock::TryLock(dir.path());
  EXPECT_FALSE(refused.Held());
  EXPECT_TRUE(refused.HeldElsewhere());
  EXPECT_TRUE(fs::is_empty(dir.path())) << "taking the lock creates nothing";

  ASSERT_EQ(kill(holder, SIGKILL), 0);
  // kill returns before the child has ended; without this wait the next TryLock could still be
  // refused.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  FolderLock taken = FolderLock::TryLock(dir.path());
  EXPECT_TRUE(taken.Held());
  EXPECT_FALSE(taken.HeldElsewhere());

  // Within one process too, a second taking is refused until the first is let go.
  EXPECT_TRUE(FolderLock::TryLock(dir.path()).HeldElsewhere());
  // Move-assigning an empty lock releases the held one.
  taken = FolderLock();
  EXPECT_TRUE(FolderLock::TryLock(dir.path()).Held());
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsNoLockAndNoRefusal) {
  TempDir dir;
  const FolderLock lock = FolderLock::TryLock(dir.path() / "missing");
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace parvelox::platform

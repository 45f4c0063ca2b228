#include "platform/presence_lock.h"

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

// A child process that joins the presence on `file`, says so through a pipe and waits to be
// killed, as a window process that crashes.
pid_t PresentOn(const fs::path& file) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const PresenceLock presence = PresenceLock::Join(file);
    const char held = presence.Held() ? 'y' : 'n';
    if (write(fds[1], &held, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  char held = 'n';
  const bool joined = read(fds[0], &held, 1) == 1 && held == 'y';
  close(fds[0]);
  if (!joined) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST(PresenceLock, EachNewcomerLearnsWhetherAnotherIsThereAndACrashLeavesNoOne) {
  TempDir dir;
  const fs::path file = dir.path() / "game.pvx";
  const pid_t other = PresentOn(file);
  ASSERT_GT(other, 0);

  PresenceLock second = PresenceLock::Join(file);
  EXPECT_TRUE(second.Held());
  EXPECT_TRUE(second.OthersWerePresent());

  // The first leaves by dying; the second stays, so a third still finds someone there.
  ASSERT_EQ(kill(other, SIGKILL), 0);
  ASSERT_EQ(waitpid(other, nullptr, 0), other);
  PresenceLock third = PresenceLock::Join(file);
  EXPECT_TRUE(third.OthersWerePresent());

  third = PresenceLock();
  second = PresenceLock();
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the last one out leaves nothing beside the file";
  const PresenceLock alone = PresenceLock::Join(file);
  EXPECT_TRUE(alone.Held());
  EXPECT_FALSE(alone.OthersWerePresent());
  EXPECT_FALSE(fs::exists(file)) << "the file itself is never created";
}

TEST(PresenceLock, AFolderThatCannotBeWrittenIsNoPresenceAndNoOneThere) {
  TempDir dir;
  const PresenceLock presence = PresenceLock::Join(dir.path() / "missing/game.pvx");
  EXPECT_FALSE(presence.Held());
  EXPECT_FALSE(presence.OthersWerePresent());
}

}  // namespace
}  // namespace parvelox::platform

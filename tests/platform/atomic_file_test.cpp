#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace parvelox::platform {
namespace {

namespace fs = std::filesystem;
using testing::EntriesOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// ---- the three ways in: bytes in one go, a copy, a file written in pieces

struct Writer {
  const char* name;
  std::error_code (*write)(const fs::path& target, const std::string& bytes, const fs::path& dir);
};

std::error_code WriteInOneGo(const fs::path& target, const std::string& bytes, const fs::path&) {
  return WriteFileAtomically(target, bytes, std::nullopt);
}

// The source lies in a folder of its own, so that the target's folder holds only what the copy
// makes there.
std::error_code CopyFromElsewhere(const fs::path& target, const std::string& bytes,
                                  const fs::path& dir) {
  fs::create_directories(dir / "from");
  WriteBytes(dir / "from/source.bin", bytes);
  return CopyFileAtomically(dir / "from/source.bin", target);
}

// Pieces of odd sizes, some larger than what the file collects before writing.
std::error_code WriteInPieces(const fs::path& target, const std::string& bytes, const fs::path&) {
  AtomicFile file(target);
  if (std::error_code error = file.Open()) return error;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 7 + 3) {
    if (std::error_code error = file.Write({data + at, std::min(piece, bytes.size() - at)}))
      return error;
  }
  return file.Commit();
}

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"bytes in one go", WriteInOneGo},
      {"a copy", CopyFromElsewhere},
      {"a file written in pieces", WriteInPieces},
  };
  return writers;
}

std::optional<std::string> BytesIfFile(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  return ReadBytes(path);
}

// ---- what the disk holds at each step of a commit

struct SeenStep {
  CommitStep step;
  fs::path path;
  std::optional<std::string> atPath;    // what the step's path holds then
  std::optional<std::string> atTarget;  // what the target holds then
};

fs::path watchedTarget;
std::vector<SeenStep> seenSteps;

void RecordStep(CommitStep step, const fs::path& path) {
  seenSteps.push_back({step, path, BytesIfFile(path), BytesIfFile(watchedTarget)});
}

class Watched {
 public:
  explicit Watched(const fs::path& target) {
    watchedTarget = target;
    seenSteps.clear();
    SetCommitObserver(RecordStep);
  }
  ~Watched() { SetCommitObserver(nullptr); }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;
};

std::string Content(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) % 251);
  return bytes;
}

// The new content is on disk under the temporary name while the target is still the old file;
// the rename then puts it in place and the temporary name is gone; the folder is flushed last.
TEST(AtomicFile, FlushesTheContentBeforeTheRenameAndTheFolderAfterIt) {
  const std::string newBytes = Content((1 << 20) + 4099);
  for (const Writer& writer : Writers()) {
    for (const std::optional<std::string>& oldBytes :
         {std::optional<std::string>("the old file"), std::optional<std::string>()}) {
      SCOPED_TRACE(std::string(writer.name) + (oldBytes ? ", over an old file" : ", a new file"));
      TempDir dir;
      fs::create_directories(dir.path() / "to");
      const fs::path target = dir.path() / "to/game.pvx";
      if (oldBytes) WriteBytes(target, *oldBytes);

      {
        const Watched watched(target);
        ASSERT_FALSE(writer.write(target, newBytes, dir.path()));
      }

      ASSERT_EQ(seenSteps.size(), 3u);
      const SeenStep& flushed = seenSteps[0];
      EXPECT_EQ(flushed.step, CommitStep::kContentFlushed);
      EXPECT_EQ(flushed.path.parent_path(), target.parent_path()) << "renamed within one folder";
      EXPECT_TRUE(flushed.path.filename().string().starts_with(".game.pvx."));
      EXPECT_TRUE(flushed.atPath == newBytes) << "the whole new content is flushed";
      EXPECT_EQ(flushed.atTarget, oldBytes) << "and the target is still the old file";

      const SeenStep& renamed = seenSteps[1];
      EXPECT_EQ(renamed.step, CommitStep::kRenamed);
      EXPECT_EQ(renamed.path, target);
      EXPECT_TRUE(renamed.atTarget == newBytes);
      EXPECT_FALSE(fs::exists(flushed.path)) << "the temporary file took the target's name";

      const SeenStep& folderFlushed = seenSteps[2];
      EXPECT_EQ(folderFlushed.step, CommitStep::kFolderFlushed);
      EXPECT_EQ(folderFlushed.path, target.parent_path());

      EXPECT_EQ(EntriesOf(target.parent_path()), std::set<std::string>{"game.pvx"});
    }
  }
}

// ---- what is no file

struct NonFile {
  fs::path path;
  fs::file_type type;
  std::errc refusal;
};

// Devices are made in the test's own folder: a fault here must never replace the machine's
// /dev/null.
std::vector<NonFile> NonFilesIn(const fs::path& folder) {
  std::vector<NonFile> targets;
  const fs::path fifo = folder / "pipe.lzh";
  EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  targets.push_back({fifo, fs::file_type::fifo, std::errc::file_exists});
  fs::create_directories(folder / "folder.lzh");
  targets.push_back({folder / "folder.lzh", fs::file_type::directory, std::errc::is_a_directory});
  const fs::path null = folder / "null.lzh";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.push_back({null, fs::file_type::character, std::errc::file_exists});
  const fs::path socketPath = folder / "socket.lzh";
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    targets.push_back({socketPath, fs::file_type::socket, std::errc::file_exists});
  close(socketFd);
  fs::create_symlink(fifo, folder / "link.lzh");
  targets.push_back({folder / "link.lzh", fs::file_type::symlink, std::errc::file_exists});
  return targets;
}

// The rename would put the new file in the place of what stands there: it is refused before
// anything is written, and the thing stays what it was.
TEST(AtomicFile, RefusesToReplaceWhatIsNoFile) {
  TempDir dir;
  fs::create_directories(dir.path() / "to");
  const std::vector<NonFile> targets = NonFilesIn(dir.path() / "to");
  const std::set<std::string> entries = EntriesOf(dir.path() / "to");
  for (const Writer& writer : Writers()) {
    for (const NonFile& target : targets) {
      SCOPED_TRACE(std::string(writer.name) + " onto " + target.path.string());
      const Watched watched(target.path);

      EXPECT_EQ(writer.write(target.path, "new bytes", dir.path()), target.refusal);

      EXPECT_TRUE(seenSteps.empty()) << "no commit began";
      EXPECT_EQ(fs::symlink_status(target.path).type(), target.type);
      EXPECT_EQ(EntriesOf(dir.path() / "to"), entries) << "no temporary file is left";
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "to/folder.lzh"));
  EXPECT_EQ(fs::symlink_status(dir.path() / "to/pipe.lzh").type(), fs::file_type::fifo);
}

// ---- a temporary file swapped for a link by another process

fs::path swapVictim;

// What a process that may write the folder does between the creation and the rename: it takes
// the temporary file away and puts a link to its victim under the name.
void SwapForLink(const fs::path& temporary) {
  fs::remove(temporary);
  fs::create_symlink(swapVictim, temporary);
}

class Swapped {
 public:
  explicit Swapped(const fs::path& victim) {
    swapVictim = victim;
    SetCreationObserver(SwapForLink);
  }
  ~Swapped() { SetCreationObserver(nullptr); }
  Swapped(const Swapped&) = delete;
  Swapped& operator=(const Swapped&) = delete;
};

// Everything after the creation goes through the file's own descriptor: the victim keeps its
// mode and bytes (a setuid source copied by root would otherwise have made it 4777), and no link
// takes the target's name.
TEST(AtomicFile, ATemporaryFileSwappedForALinkChangesNothingThroughIt) {
  for (const Writer& writer : Writers()) {
    for (const bool oldTarget : {false, true}) {
      SCOPED_TRACE(std::string(writer.name) + (oldTarget ? ", over an old file" : ", a new file"));
      TempDir dir;
      fs::create_directories(dir.path() / "pkg");
      const fs::path victim = dir.path() / "victim";
      WriteBytes(victim, "secret");
      ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
      const fs::path target = dir.path() / "pkg/tool.bin";
      if (oldTarget) WriteBytes(target, "old");
      fs::create_directories(dir.path() / "from");
      WriteBytes(dir.path() / "from/source.bin", "new");
      ASSERT_EQ(chmod((dir.path() / "from/source.bin").c_str(), 04777), 0);

      std::error_code error;
      {
        const Swapped swapped(victim);
        error = writer.write(target, "new", dir.path());
      }

      EXPECT_EQ(error, std::errc::file_exists);
      struct stat info {};
      ASSERT_EQ(lstat(victim.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      EXPECT_EQ(ReadBytes(victim), "secret");
      EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
      EXPECT_EQ(BytesIfFile(target), oldTarget ? std::optional<std::string>("old") : std::nullopt);
      EXPECT_EQ(EntriesOf(dir.path() / "pkg"),
                oldTarget ? std::set<std::string>{"tool.bin"} : std::set<std::string>{})
          << "the link under the temporary name went with it";
    }
  }
}

// ---- the temporary files' one name pattern

TEST(AtomicFile, TemporaryFilesCarryOnePatternThatIsRecognisedAndRemovedWhenStale) {
  TempDir dir;
  const fs::path target = dir.path() / "game.lzh";
  fs::path seen;
  {
    static fs::path* created = nullptr;
    created = &seen;
    SetCreationObserver([](const fs::path& temporary) { *created = temporary; });
    ASSERT_FALSE(WriteFileAtomically(target, "archive", std::nullopt));
    SetCreationObserver(nullptr);
  }
  EXPECT_TRUE(IsTemporaryFileName(seen.filename().string())) << seen;
  EXPECT_TRUE(IsTemporaryFileNameOf(seen.filename().string(), "game.lzh")) << seen;

  struct Name {
    const char* name;
    bool temporary;
  };
  for (const Name n :
       {Name{".game.lzh.parvelox-a1B2c3.tmp", true}, Name{".f00662.dat.parvelox-oKMEH5.tmp", true},
        Name{"..parvelox-AAAAAA.tmp", false}, Name{".game.lzh.parvelox-a1B2c.tmp", false},
        Name{".game.lzh.parvelox-a1B2c3!.tmp", false}, Name{".game.lzh.parvelox-a1-2c3.tmp", false},
        Name{"game.lzh.parvelox-a1B2c3.tmp", false}, Name{".game.lzh.oKMEH5.tmp", false},
        Name{".notes.tmp", false}, Name{".parvelox-a1B2c3.tmp", false}}) {
    EXPECT_EQ(IsTemporaryFileName(n.name), n.temporary) << n.name;
  }

  // Stale files of the pattern go, those of another target stay when a target is named, and so
  // does everything else: a user's own hidden file, and a link or folder of the pattern.
  WriteBytes(dir.path() / ".game.lzh.parvelox-a1B2c3.tmp", "cut");
  WriteBytes(dir.path() / ".other.lzh.parvelox-a1B2c3.tmp", "cut");
  WriteBytes(dir.path() / ".notes.tmp", "mine");
  fs::create_directories(dir.path() / ".dir.parvelox-a1B2c3.tmp");
  fs::create_symlink(dir.path() / "game.lzh", dir.path() / ".link.parvelox-a1B2c3.tmp");
  RemoveStaleTemporaryFiles(dir.path(), "game.lzh");
  EXPECT_EQ(EntriesOf(dir.path()),
            (std::set<std::string>{"game.lzh", ".other.lzh.parvelox-a1B2c3.tmp", ".notes.tmp",
                                   ".dir.parvelox-a1B2c3.tmp", ".link.parvelox-a1B2c3.tmp"}));
  RemoveStaleTemporaryFiles(dir.path());
  EXPECT_EQ(EntriesOf(dir.path()),
            (std::set<std::string>{"game.lzh", ".notes.tmp", ".dir.parvelox-a1B2c3.tmp",
                                   ".link.parvelox-a1B2c3.tmp"}));
  EXPECT_EQ(ReadBytes(target), "archive");
}

// A temporary file is stale only when no live process holds it: the clean-up of another command,
// which may name the same folder, leaves a replacement still being written, and that one then
// commits as if nothing had happened. Once it is gone (its process killed), the file is stale.
TEST(AtomicFile, TheCleanUpLeavesATemporaryFileThatALiveReplacementHolds) {
  TempDir dir;
  const fs::path target = dir.path() / "game.lzh";
  {
    AtomicFile file(target);
    ASSERT_FALSE(file.Open());
    ASSERT_FALSE(file.Write(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new archive"), 11)));
    RemoveStaleTemporaryFiles(dir.path(), "game.lzh");
    RemoveStaleTemporaryFiles(dir.path());
    EXPECT_EQ(EntriesOf(dir.path()).size(), 1u) << "the live temporary file stays";
    ASSERT_FALSE(file.Commit());
  }
  EXPECT_EQ(ReadBytes(target), "new archive");

  // Held by a process that is then killed: its lock goes with it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    AtomicFile file(dir.path() / "other.lzh");
    const char opened = file.Open() ? 'n' : 'y';
    if (write(ready[1], &opened, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char opened = 'n';
  ASSERT_EQ(read(ready[0], &opened, 1), 1);
  close(ready[0]);
  ASSERT_EQ(opened, 'y');
  RemoveStaleTemporaryFiles(dir.path());
  EXPECT_EQ(EntriesOf(dir.path()).size(), 2u) << "held by a live process";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  RemoveStaleTemporaryFiles(dir.path());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"game.lzh"});
}

}  // namespace
}  // namespace parvelox::platform

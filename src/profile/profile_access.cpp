#include "profile/profile_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "profile/profile_snapshot.h"
#include "profile/profile_text.h"
#include "util/notices.h"
#include "util/shift_jis.h"

namespace parvelox {
namespace {

constexpr const char* kWriteFailedText = "への書き込みに失敗しました";
constexpr int kMaxSymlinkHops = 40;

ProfileWriteObserver writeObserver = nullptr;

// A text as it crosses into the file: a C string in the ANSI code page, so it ends at a NUL and
// characters CP932 lacks become "?".
std::string ToFileText(std::string_view utf8) {
  return Utf8ToCp932(utf8.substr(0, utf8.find('\0')));
}

// The file a path finally names, following symbolic links (also one whose target does not exist
// yet), so that a write replaces the target and the link stays.
std::string FollowSymlinks(const std::string& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const std::filesystem::path next(std::string(target, static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current.string();
}

// What a profile call finds on disk.
struct FileOnDisk {
  enum class State { kMissing, kRegular, kUnusable };
  State state = State::kUnusable;
  std::string bytes;
  struct stat info {};
};

bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// Opened without blocking, so that a FIFO or device under the name never holds the caller up.
FileOnDisk ReadFileOnDisk(const std::string& path) {
  FileOnDisk file;
  if (path.empty()) return file;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) file.state = FileOnDisk::State::kMissing;
    return file;
  }
  if (fstat(fd, &file.info) == 0 && S_ISREG(file.info.st_mode) && ReadAll(fd, file.bytes))
    file.state = FileOnDisk::State::kRegular;
  close(fd);
  return file;
}

// The permission bits are checked as such because root may write whatever they say: a file
// that no one may write is read-only for this tool too, as Windows honours its read-only flag.
bool MayReplace(const std::string& path, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool IsFolder(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

mode_t ModeForNewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// The replacement takes the old file's owner when the process may give it (root may); a plain
// user's replacement is the user's own, as any file it creates would be.
void TakeOwner(int fd, const std::optional<struct stat>& old) {
  if (old && (old->st_uid != geteuid() || old->st_gid != getegid())) {
    [[maybe_unused]] const int ignored = fchown(fd, old->st_uid, old->st_gid);
  }
}

bool FillTemporaryFile(int fd, std::string_view bytes, const std::optional<struct stat>& old) {
  TakeOwner(fd, old);
  const mode_t mode = old ? static_cast<mode_t>(old->st_mode & 07777) : ModeForNewFile();
  return WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
}

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`: the file on disk is at every moment either the whole old or the whole new content.
// The folder is not flushed after the rename: a crash just after it may bring back the whole old
// file, never a cut one, and a second flush per call would double the cost of a save made of
// many calls.
bool ReplaceFile(const std::string& path, std::string_view bytes,
                 const std::optional<struct stat>& old) {
  const std::filesystem::path folder = FolderOf(path);
  const std::string name = std::filesystem::path(path).filename().string();
  std::string temporary = (folder / ("." + name + ".parvelox-XXXXXX")).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool filled = FillTemporaryFile(fd, bytes, old);
  const bool closed = close(fd) == 0;
  if (!filled || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// An empty value removes the key, as it does for a single WriteProfileString call.
template <typename Step>
profile_text::Edit EditOf(const Step& step) {
  using Kind = profile_text::Edit::Kind;
  const Kind kind = step.deleteSection   ? Kind::kRemoveSection
                    : step.value.empty() ? Kind::kRemoveKey
                                         : Kind::kSetKey;
  return {kind, step.section, step.key, step.value};
}

// The file's own line break here is a lone CR, as the message has always been written.
void TellWriteFailure(const std::string& file, NoticeSink& sink) {
  sink.Warn(file + "\r" + kWriteFailedText);
}

void NotifyReplaced(const std::string& file) {
  if (writeObserver != nullptr) writeObserver(file);
}

// The whole write path, shared by single calls and batches: the file as it is now, the new
// content in memory, and one replacement only when a byte changes. A removal from a file that
// does not exist changes nothing and needs no file, as long as its folder is there.
constexpr std::size_t kStepsWorthAnIndex = 4;

template <typename Steps>
bool ApplyStepsToFile(const std::string& file, const Steps& steps) {
  const std::string target = FollowSymlinks(file);
  const FileOnDisk onDisk = ReadFileOnDisk(target);
  if (onDisk.state == FileOnDisk::State::kUnusable) return false;
  std::vector<profile_text::Edit> edits;
  edits.reserve(steps.size());
  for (const auto& step : steps) edits.push_back(EditOf(step));
  // Both give the same bytes; indexing the lines pays only for a save of many steps, while a
  // single write is cheaper as one scan of the content.
  const std::string content = edits.size() <= kStepsWorthAnIndex
                                  ? profile_text::ApplyEditsOneByOne(onDisk.bytes, edits)
                                  : profile_text::ApplyEdits(onDisk.bytes, edits);
  if (onDisk.state == FileOnDisk::State::kMissing) {
    if (content.empty()) return IsFolder(FolderOf(target));
    if (!ReplaceFile(target, content, std::nullopt)) return false;
  } else {
    if (content == onDisk.bytes) return true;
    if (!MayReplace(target, onDisk.info) || !ReplaceFile(target, content, onDisk.info))
      return false;
  }
  NotifyReplaced(file);
  return true;
}

}  // namespace

std::optional<std::string> ReadProfileBytes(const std::string& file) {
  FileOnDisk onDisk = ReadFileOnDisk(file);
  if (onDisk.state != FileOnDisk::State::kRegular) return std::nullopt;
  return std::move(onDisk.bytes);
}

// A single read is a snapshot asked once, so that one read and many share one implementation.
std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, const std::string& file) {
  return ProfileSnapshot(file).ReadString(section, key, defaultValue);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file, NoticeSink& sink) {
  ProfileBatch batch(file);
  batch.WriteString(section, key, value);
  return batch.Commit(sink);
}

bool DeleteProfileSection(std::string_view section, const std::string& file, NoticeSink& sink) {
  ProfileBatch batch(file);
  batch.DeleteSection(section);
  return batch.Commit(sink);
}

ProfileBatch::ProfileBatch(std::string file) : file_(std::move(file)) {}

void ProfileBatch::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  steps_.push_back({false, ToFileText(section), ToFileText(key), ToFileText(value)});
}

void ProfileBatch::DeleteSection(std::string_view section) {
  steps_.push_back({true, ToFileText(section), std::string(), std::string()});
}

bool ProfileBatch::Commit(NoticeSink& sink) {
  if (steps_.empty()) return true;
  const bool written = ApplyStepsToFile(file_, steps_);
  if (!written) {
    for (std::size_t i = 0; i < steps_.size(); ++i) TellWriteFailure(file_, sink);
  }
  steps_.clear();
  return written;
}

void SetProfileWriteObserver(ProfileWriteObserver observer) { writeObserver = observer; }

}  // namespace parvelox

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
#include "ui/ui_services.h"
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

// A recorded call in the batch's buffer: the kind of edit as one byte, then the section, the key
// and the value, each after its length in 7-bit groups.
void AppendLength(std::string& steps, std::size_t length) {
  do {
    const auto group = static_cast<unsigned char>(length & 0x7F);
    length >>= 7;
    steps.push_back(static_cast<char>(length != 0 ? group | 0x80 : group));
  } while (length != 0);
}

void AppendText(std::string& steps, std::string_view text) {
  AppendLength(steps, text.size());
  steps.append(text);
}

void AppendStep(std::string& steps, profile_text::Edit::Kind kind, std::string_view section,
                std::string_view key, std::string_view value) {
  steps.push_back(static_cast<char>(kind));
  AppendText(steps, section);
  AppendText(steps, key);
  AppendText(steps, value);
}

struct StepView {
  profile_text::Edit::Kind kind;
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// Reads the steps back in the order they were recorded.
class StepReader {
 public:
  explicit StepReader(std::string_view steps) : rest_(steps) {}
  bool AtEnd() const { return rest_.empty(); }
  StepView Next() {
    StepView step{static_cast<profile_text::Edit::Kind>(rest_.front()), {}, {}, {}};
    rest_.remove_prefix(1);
    step.section = NextText();
    step.key = NextText();
    step.value = NextText();
    return step;
  }

 private:
  std::string_view NextText() {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
      const auto group = static_cast<unsigned char>(rest_.front());
      rest_.remove_prefix(1);
      length |= static_cast<std::size_t>(group & 0x7F) << shift;
      if ((group & 0x80) == 0) break;
    }
    const std::string_view text = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return text;
  }
  std::string_view rest_;
};

void ShowWriteFailure(const std::string& file) {
  Ui().MessageBox(file + "\r" + kWriteFailedText, kIconExclamation, kButtonsOk);
}

void NotifyReplaced(const std::string& file) {
  if (writeObserver != nullptr) writeObserver(file);
}

constexpr std::size_t kStepsWorthAnIndex = 4;

// Both give the same bytes; indexing the lines pays only for a save of many steps, while a
// single write is cheaper as one scan of the content. The steps are let go before the result is
// joined, so that a large save never holds both at once.
std::string EditedContentOf(std::string_view content, std::string steps, std::size_t count) {
  if (count <= kStepsWorthAnIndex) {
    std::vector<profile_text::Edit> edits;
    for (StepReader reader(steps); !reader.AtEnd();) {
      const StepView step = reader.Next();
      edits.push_back(
          {step.kind, std::string(step.section), std::string(step.key), std::string(step.value)});
    }
    return profile_text::ApplyEditsOneByOne(content, edits);
  }
  profile_text::EditedContent edited(content);
  for (StepReader reader(steps); !reader.AtEnd();) {
    const StepView step = reader.Next();
    edited.Apply(step.kind, step.section, step.key, step.value);
  }
  std::string().swap(steps);
  return edited.Content();
}

// The whole write path, shared by single calls and batches: the file as it is now, the new
// content in memory, and one replacement only when a byte changes. A removal from a file that
// does not exist changes nothing and needs no file, as long as its folder is there.
bool ApplyStepsToFile(const std::string& file, std::string steps, std::size_t count) {
  const std::string target = FollowSymlinks(file);
  const FileOnDisk onDisk = ReadFileOnDisk(target);
  if (onDisk.state == FileOnDisk::State::kUnusable) return false;
  const std::string content = EditedContentOf(onDisk.bytes, std::move(steps), count);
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

void WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file) {
  ProfileBatch batch(file);
  batch.WriteString(section, key, value);
  batch.Commit();
}

void DeleteProfileSection(std::string_view section, const std::string& file) {
  ProfileBatch batch(file);
  batch.DeleteSection(section);
  batch.Commit();
}

ProfileBatch::ProfileBatch(std::string file) : file_(std::move(file)) {}

// An empty value removes the key, as it does for a single WriteProfileString call.
void ProfileBatch::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  using Kind = profile_text::Edit::Kind;
  const std::string fileValue = ToFileText(value);
  AppendStep(steps_, fileValue.empty() ? Kind::kRemoveKey : Kind::kSetKey, ToFileText(section),
             ToFileText(key), fileValue);
  ++stepCount_;
}

void ProfileBatch::DeleteSection(std::string_view section) {
  AppendStep(steps_, profile_text::Edit::Kind::kRemoveSection, ToFileText(section), {}, {});
  ++stepCount_;
}

bool ProfileBatch::Commit() {
  if (stepCount_ == 0) return true;
  const std::size_t count = stepCount_;
  std::string steps = std::move(steps_);
  steps_.clear();
  stepCount_ = 0;
  const bool written = ApplyStepsToFile(file_, std::move(steps), count);
  if (!written) {
    for (std::size_t i = 0; i < count; ++i) ShowWriteFailure(file_);
  }
  return written;
}

void SetProfileWriteObserver(ProfileWriteObserver observer) { writeObserver = observer; }

}  // namespace parvelox

#include "profile/profile_access.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/shift_jis.h"
#include "profile/profile_snapshot.h"
#include "profile/profile_text.h"
#include "util/notices.h"

namespace parvelox {

using platform::FileOnDisk;
using platform::FollowSymlinks;
using platform::IsFolder;
using platform::MayReplace;
using platform::ReadFileOnDisk;
using platform::Utf8ToCp932;

namespace {

constexpr const char* kWriteFailedText = "への書き込みに失敗しました";

ProfileWriteObserver writeObserver = nullptr;

// A text as it crosses into the file: a C string in the ANSI code page, so it ends at a NUL and
// characters CP932 lacks become "?".
std::string ToFileText(std::string_view utf8) {
  return Utf8ToCp932(utf8.substr(0, utf8.find('\0')));
}

std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// The path is the link's target already, so that a link to the file stays a link; the
// replacement keeps the old file's permission bits and, where it may, its owner.
bool ReplaceFile(const std::string& path, std::string_view bytes,
                 const std::optional<platform::FileAttributes>& old) {
  return !platform::WriteFileAtomically(path, bytes, old);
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

// The file's own line break here is a lone CR, as the message has always been written.
void TellWriteFailure(const std::string& file, NoticeSink& sink) {
  sink.Warn(file + "\r" + kWriteFailedText);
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
    if (!MayReplace(target, onDisk.attributes) || !ReplaceFile(target, content, onDisk.attributes))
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

bool ProfileBatch::Commit(NoticeSink& sink) {
  if (stepCount_ == 0) return true;
  const std::size_t count = stepCount_;
  std::string steps = TakeSteps();
  const bool written = ApplyStepsToFile(file_, std::move(steps), count);
  if (!written) {
    for (std::size_t i = 0; i < count; ++i) TellWriteFailure(file_, sink);
  }
  return written;
}

bool ProfileBatch::CommitAsNewFile(NoticeSink& sink) {
  const std::size_t count = stepCount_;
  std::string steps = TakeSteps();
  const bool written =
      ReplaceFile(file_, EditedContentOf("", std::move(steps), count), std::nullopt);
  if (written) {
    NotifyReplaced(file_);
  } else {
    for (std::size_t i = 0; i < count; ++i) TellWriteFailure(file_, sink);
  }
  return written;
}

std::string ProfileBatch::TakeSteps() {
  std::string steps = std::move(steps_);
  steps_.clear();
  stepCount_ = 0;
  return steps;
}

void SetProfileWriteObserver(ProfileWriteObserver observer) { writeObserver = observer; }

}  // namespace parvelox

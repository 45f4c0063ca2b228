#include "profile/profile_access.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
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
  const std::filesystem::path parent = platform::PathFromUtf8(path).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// The path is the link's target already, so that a link to the file stays a link; the
// replacement keeps the old file's permission bits and, where it may, its owner.
bool ReplaceFile(const std::string& path, std::string_view bytes,
                 const std::optional<platform::FileAttributes>& old) {
  return !platform::WriteFileAtomically(platform::PathFromUtf8(path), bytes, old);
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

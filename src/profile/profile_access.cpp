#include "profile/profile_access.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_kinds.h"
#include "platform/native_path.h"
#include "platform/shift_jis.h"
#include "profile/profile_encoding.h"
#include "profile/profile_snapshot.h"
#include "profile/profile_text.h"
#include "util/notices.h"
#include "util/utf8.h"

namespace parvelox {

using platform::FileOnDisk;
using platform::FollowSymlinks;
using platform::IsFolder;
using platform::MayReplace;
using platform::ReadFileOnDisk;
using platform::Utf8ToCp932Strict;

namespace {

constexpr const char* kWriteFailedText = "への書き込みに失敗しました";
constexpr const char* kUnwritableText =
    "には Shift_JIS で書けない文字があるので、何も書き込みませんでした";

ProfileWriteObserver writeObserver = nullptr;

// A text as it crosses into the file: a C string, so it ends at a NUL. It is put into the file's
// encoding only when the file has been read.
std::string CallerText(std::string_view utf8) {
  return std::string(utf8.substr(0, utf8.find('\0')));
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

// The recorded steps as edits in the file's encoding, and the texts the file cannot hold.
struct EncodedSteps {
  std::vector<profile_text::Edit> edits;
  std::vector<std::string> unwritable;
};

std::string Encoded(const std::string& text, ProfileEncoding encoding, EncodedSteps& encoded) {
  std::optional<std::string> bytes = TextToRuleBytes(text, encoding);
  if (bytes) return std::move(*bytes);
  if (std::find(encoded.unwritable.begin(), encoded.unwritable.end(), text) ==
      encoded.unwritable.end())
    encoded.unwritable.push_back(text);
  return std::string();
}

// An empty value removes the key, as it does for a single WriteProfileString call. Each step's
// texts are let go once encoded, so that a save of a million keys never holds them twice.
template <typename Steps>
EncodedSteps EncodeSteps(Steps& steps, ProfileEncoding encoding) {
  using Kind = profile_text::Edit::Kind;
  EncodedSteps encoded;
  encoded.edits.reserve(steps.size());
  for (auto& step : steps) {
    const Kind kind = step.deleteSection   ? Kind::kRemoveSection
                      : step.value.empty() ? Kind::kRemoveKey
                                           : Kind::kSetKey;
    encoded.edits.push_back({kind, Encoded(step.section, encoding, encoded),
                             Encoded(step.key, encoding, encoded),
                             Encoded(step.value, encoding, encoded)});
    std::string().swap(step.section);
    std::string().swap(step.key);
    std::string().swap(step.value);
  }
  return encoded;
}

// The UTF-8 sequence at the front of `text`, or its first byte when it starts none.
std::string_view FirstCharacter(std::string_view text) {
  return text.substr(0, Utf8SequenceLength(text));
}

// The characters of `text` that Shift_JIS lacks, each once, in brackets; a byte that is no
// UTF-8 is named by its hexadecimal value.
std::string LackingCharacters(std::string_view text) {
  std::vector<std::string> found;
  std::string listed;
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view character = FirstCharacter(rest);
    rest.remove_prefix(character.size());
    if (Utf8ToCp932Strict(character)) continue;
    std::string shown(character);
    if (character.size() == 1) {
      constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(character[0]);
      shown = std::string("0x") + kHex[byte >> 4] + kHex[byte & 0x0F];
    }
    if (std::find(found.begin(), found.end(), shown) != found.end()) continue;
    found.push_back(shown);
    listed += "「" + shown + "」";
  }
  return listed;
}

void TellUnwritableTexts(const std::string& file, const std::vector<std::string>& texts,
                         NoticeSink& sink) {
  std::string message = TwoLines(file, kUnwritableText);
  for (const std::string& text : texts) {
    message += kLineBreak;
    message += "「" + text + "」の" + LackingCharacters(text);
  }
  sink.Warn(message);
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

enum class StepsOutcome { kWritten, kFailed, kUnwritable };

// A file that does not exist yet is made in Shift_JIS, as all of the tool's own files are; one
// that starts with the UTF-16LE mark stays UTF-16LE.
template <typename Steps>
StepsOutcome ApplyStepsToFile(const std::string& file, Steps& steps,
                              std::vector<std::string>& unwritable) {
  const std::string target = FollowSymlinks(file);
  const FileOnDisk onDisk = ReadFileOnDisk(target);
  if (onDisk.state == FileOnDisk::State::kUnusable) return StepsOutcome::kFailed;
  const ProfileEncoding encoding = EncodingOf(onDisk.bytes);
  EncodedSteps encoded = EncodeSteps(steps, encoding);
  if (!encoded.unwritable.empty()) {
    unwritable = std::move(encoded.unwritable);
    return StepsOutcome::kUnwritable;
  }
  const std::string before = ToRuleBytes(onDisk.bytes, encoding);
  // Both give the same bytes; indexing the lines pays only for a save of many steps, while a
  // single write is cheaper as one scan of the content.
  const std::string edited = encoded.edits.size() <= kStepsWorthAnIndex
                                 ? profile_text::ApplyEditsOneByOne(before, encoded.edits)
                                 : profile_text::ApplyEdits(before, encoded.edits);
  if (onDisk.state == FileOnDisk::State::kMissing) {
    if (edited.empty())
      return IsFolder(FolderOf(target)) ? StepsOutcome::kWritten : StepsOutcome::kFailed;
    if (!ReplaceFile(target, edited, std::nullopt)) return StepsOutcome::kFailed;
  } else {
    if (edited == before) return StepsOutcome::kWritten;
    if (!MayReplace(target, onDisk.attributes) ||
        !ReplaceFile(target, FromRuleBytes(edited, onDisk.bytes), onDisk.attributes))
      return StepsOutcome::kFailed;
  }
  NotifyReplaced(file);
  return StepsOutcome::kWritten;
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
  steps_.push_back({false, CallerText(section), CallerText(key), CallerText(value)});
}

void ProfileBatch::DeleteSection(std::string_view section) {
  steps_.push_back({true, CallerText(section), std::string(), std::string()});
}

bool ProfileBatch::Commit(NoticeSink& sink) {
  if (steps_.empty()) return true;
  std::vector<std::string> unwritable;
  const StepsOutcome outcome = ApplyStepsToFile(file_, steps_, unwritable);
  if (outcome == StepsOutcome::kUnwritable) TellUnwritableTexts(file_, unwritable, sink);
  if (outcome == StepsOutcome::kFailed) {
    for (std::size_t i = 0; i < steps_.size(); ++i) TellWriteFailure(file_, sink);
  }
  steps_.clear();
  return outcome == StepsOutcome::kWritten;
}

// The tool's own new files are Shift_JIS.
bool ProfileBatch::CommitAsNewFile(NoticeSink& sink) {
  EncodedSteps encoded = EncodeSteps(steps_, ProfileEncoding::kShiftJis);
  bool written = false;
  if (!encoded.unwritable.empty()) {
    TellUnwritableTexts(file_, encoded.unwritable, sink);
  } else {
    written = ReplaceFile(file_, profile_text::ApplyEdits("", encoded.edits), std::nullopt);
    if (written) {
      NotifyReplaced(file_);
    } else {
      for (std::size_t i = 0; i < steps_.size(); ++i) TellWriteFailure(file_, sink);
    }
  }
  steps_.clear();
  return written;
}

void SetProfileWriteObserver(ProfileWriteObserver observer) { writeObserver = observer; }

}  // namespace parvelox

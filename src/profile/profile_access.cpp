#include "profile/profile_access.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
std::string_view CallerText(std::string_view utf8) { return utf8.substr(0, utf8.find('\0')); }

// The path is the link's target already, so that a link to the file stays a link; the
// replacement keeps the old file's permission bits and, where it may, its owner.
bool ReplaceFile(const std::string& path, std::string_view bytes,
                 const std::optional<platform::FileAttributes>& old) {
  return !platform::WriteFileAtomically(platform::PathFromUtf8(path), bytes, old);
}

// One recorded call as the batch's buffer holds it: views of the caller's texts there.
struct RecordedStep {
  bool deleteSection = false;
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// A record is a flags byte, then the section unless it is the one of the record before, then the
// key and the value unless the section is deleted; each text is its length as a base-128 number
// of 7 bits a byte, lowest first, then its bytes.
constexpr unsigned char kDeletesSection = 1;
constexpr unsigned char kSectionAsBefore = 2;

void AppendText(std::string& packed, std::string_view text) {
  std::size_t size = text.size();
  do {
    const auto low = static_cast<unsigned char>(size & 0x7F);
    size >>= 7;
    packed.push_back(static_cast<char>(size != 0 ? (low | 0x80) : low));
  } while (size != 0);
  packed.append(text);
}

// Walks the records of a batch's buffer in the order they were made.
class RecordedSteps {
 public:
  RecordedSteps(std::string_view packed, std::size_t count) : packed_(packed), count_(count) {}
  std::size_t Count() const { return count_; }

  template <typename Visit>
  void ForEach(Visit visit) const {
    std::size_t at = 0;
    RecordedStep step;
    while (at < packed_.size()) {
      const auto flags = static_cast<unsigned char>(packed_[at++]);
      step.deleteSection = (flags & kDeletesSection) != 0;
      if ((flags & kSectionAsBefore) == 0) step.section = TextAt(at);
      step.key = step.deleteSection ? std::string_view() : TextAt(at);
      step.value = step.deleteSection ? std::string_view() : TextAt(at);
      visit(step);
    }
  }

 private:
  std::string_view TextAt(std::size_t& at) const {
    std::size_t size = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(packed_[at++]);
      size |= static_cast<std::size_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    const std::string_view text = packed_.substr(at, size);
    at += size;
    return text;
  }

  std::string_view packed_;
  std::size_t count_;
};

// A step's texts in the file's encoding, and the texts the file cannot hold, each once.
class StepEncoder {
 public:
  explicit StepEncoder(ProfileEncoding encoding) : encoding_(encoding) {}

  // False when a text of the step cannot be held; every such text is noted all the same.
  bool Encode(const RecordedStep& step, profile_text::Edit& edit) {
    using Kind = profile_text::Edit::Kind;
    // An empty value removes the key, as it does for a single WriteProfileString call.
    edit.kind = step.deleteSection   ? Kind::kRemoveSection
                : step.value.empty() ? Kind::kRemoveKey
                                     : Kind::kSetKey;
    bool whole = Encoded(step.section, edit.section);
    whole = Encoded(step.key, edit.key) && whole;
    return Encoded(step.value, edit.value) && whole;
  }

  std::vector<std::string>& Unwritable() { return unwritable_; }

 private:
  bool Encoded(std::string_view text, std::string& bytes) {
    std::optional<std::string> encoded = TextToRuleBytes(text, encoding_);
    if (encoded) {
      bytes = std::move(*encoded);
      return true;
    }
    bytes.clear();
    if (std::find(unwritable_.begin(), unwritable_.end(), text) == unwritable_.end())
      unwritable_.emplace_back(text);
    return false;
  }

  ProfileEncoding encoding_;
  std::vector<std::string> unwritable_;
};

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

// The content a save gives: whole in memory after a few steps, as edited lines after many, so
// that a save of a million keys never holds the file's bytes a second time.
class NewContent {
 public:
  explicit NewContent(std::string whole) : whole_(std::move(whole)) {}
  explicit NewContent(std::unique_ptr<profile_text::EditedContent> lines)
      : lines_(std::move(lines)) {}

  void ForEachPiece(const std::function<void(std::string_view)>& piece) const {
    if (lines_) {
      lines_->ForEachPiece(piece);
    } else {
      piece(whole_);
    }
  }

  bool Equals(std::string_view bytes) const {
    std::size_t at = 0;
    bool same = true;
    ForEachPiece([&](std::string_view piece) {
      same = same && bytes.substr(at, piece.size()) == piece;
      at += piece.size();
    });
    return same && at == bytes.size();
  }

  std::string Joined() const { return lines_ ? lines_->Content() : whole_; }

 private:
  std::string whole_;
  std::unique_ptr<profile_text::EditedContent> lines_;
};

// Written piece by piece, so that the new content is never joined in memory.
bool ReplaceFileWith(const std::string& path, const NewContent& content,
                     const std::optional<platform::FileAttributes>& old) {
  platform::AtomicFile file(platform::PathFromUtf8(path));
  if (file.Open(old)) return false;
  bool written = true;
  content.ForEachPiece([&](std::string_view piece) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(piece.data());
    written = written && !file.Write({data, piece.size()});
  });
  return written && !file.Commit();
}

// The whole write path, shared by single calls and batches: the file as it is now, the new
// content in memory, and one replacement only when a byte changes. A removal from a file that
// does not exist changes nothing and needs no file, as long as its folder is there.
constexpr std::size_t kStepsWorthAnIndex = 4;

enum class StepsOutcome { kWritten, kFailed, kUnwritable };

// Indexing the lines pays only for a save of many steps, while a single write is cheaper as one
// scan of the content; both give the same bytes. Nothing when a text cannot be held.
std::optional<NewContent> EditedByOneScanEach(std::string_view before, const RecordedSteps& steps,
                                              StepEncoder& encoder) {
  std::vector<profile_text::Edit> edits(steps.Count());
  auto edit = edits.begin();
  steps.ForEach([&](const RecordedStep& step) { encoder.Encode(step, *edit++); });
  if (!encoder.Unwritable().empty()) return std::nullopt;
  return NewContent(profile_text::ApplyEditsOneByOne(before, edits));
}

// Each step is encoded and applied in turn, so that the encoded texts of one step at a time are
// held; after a text that cannot be held the rest are only encoded, to name every such text.
std::optional<NewContent> EditedThroughIndex(std::string_view before, const RecordedSteps& steps,
                                             StepEncoder& encoder) {
  auto lines = std::make_unique<profile_text::EditedContent>(before);
  profile_text::Edit edit;
  steps.ForEach([&](const RecordedStep& step) {
    if (encoder.Encode(step, edit) && encoder.Unwritable().empty())
      lines->Apply(edit.kind, edit.section, edit.key, edit.value);
  });
  if (!encoder.Unwritable().empty()) return std::nullopt;
  return NewContent(std::move(lines));
}

// A file that does not exist yet is made in Shift_JIS, as all of the tool's own files are; one
// that starts with the UTF-16LE mark stays UTF-16LE.
StepsOutcome ApplyStepsToFile(const std::string& file, const RecordedSteps& steps,
                              std::vector<std::string>& unwritable) {
  const std::string target = FollowSymlinks(file);
  const FileOnDisk onDisk = ReadFileOnDisk(target);
  if (onDisk.state == FileOnDisk::State::kUnusable) return StepsOutcome::kFailed;
  const ProfileEncoding encoding = EncodingOf(onDisk.bytes);
  // A Shift_JIS file's bytes are the rule bytes as they stand, and are not copied.
  std::string converted;
  std::string_view before = onDisk.bytes;
  if (encoding != ProfileEncoding::kShiftJis) before = converted = ToRuleBytes(before, encoding);
  StepEncoder encoder(encoding);
  const std::optional<NewContent> edited = steps.Count() <= kStepsWorthAnIndex
                                               ? EditedByOneScanEach(before, steps, encoder)
                                               : EditedThroughIndex(before, steps, encoder);
  if (!edited) {
    unwritable = std::move(encoder.Unwritable());
    return StepsOutcome::kUnwritable;
  }
  if (onDisk.state == FileOnDisk::State::kMissing) {
    if (edited->Equals(""))
      return IsFolder(platform::FolderOf(platform::PathFromUtf8(target))) ? StepsOutcome::kWritten
                                                                          : StepsOutcome::kFailed;
    if (!ReplaceFileWith(target, *edited, std::nullopt)) return StepsOutcome::kFailed;
  } else {
    if (edited->Equals(before)) return StepsOutcome::kWritten;
    if (!MayReplace(target, onDisk.attributes)) return StepsOutcome::kFailed;
    const bool replaced =
        encoding == ProfileEncoding::kShiftJis
            ? ReplaceFileWith(target, *edited, onDisk.attributes)
            : ReplaceFile(target, FromRuleBytes(edited->Joined(), onDisk.bytes), onDisk.attributes);
    if (!replaced) return StepsOutcome::kFailed;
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

void ProfileBatch::Record(bool deleteSection, std::string_view section, std::string_view key,
                          std::string_view value) {
  section = CallerText(section);
  const bool sectionAsBefore = stepCount_ > 0 && std::string_view(steps_).substr(
                                                     lastSectionAt_, lastSectionSize_) == section;
  steps_.push_back(static_cast<char>((deleteSection ? kDeletesSection : 0) |
                                     (sectionAsBefore ? kSectionAsBefore : 0)));
  if (!sectionAsBefore) {
    AppendText(steps_, section);
    lastSectionAt_ = steps_.size() - section.size();
    lastSectionSize_ = section.size();
  }
  if (!deleteSection) {
    AppendText(steps_, CallerText(key));
    AppendText(steps_, CallerText(value));
  }
  ++stepCount_;
}

void ProfileBatch::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  Record(false, section, key, value);
}

void ProfileBatch::DeleteSection(std::string_view section) { Record(true, section, {}, {}); }

bool ProfileBatch::Commit(NoticeSink& sink) {
  if (stepCount_ == 0) return true;
  std::vector<std::string> unwritable;
  const StepsOutcome outcome =
      ApplyStepsToFile(file_, RecordedSteps(steps_, stepCount_), unwritable);
  if (outcome == StepsOutcome::kUnwritable) TellUnwritableTexts(file_, unwritable, sink);
  if (outcome == StepsOutcome::kFailed) {
    for (std::size_t i = 0; i < stepCount_; ++i) TellWriteFailure(file_, sink);
  }
  Forget();
  return outcome == StepsOutcome::kWritten;
}

// The tool's own new files are Shift_JIS.
bool ProfileBatch::CommitAsNewFile(NoticeSink& sink) {
  StepEncoder encoder(ProfileEncoding::kShiftJis);
  const std::optional<NewContent> edited =
      EditedThroughIndex("", RecordedSteps(steps_, stepCount_), encoder);
  bool written = false;
  if (!edited) {
    TellUnwritableTexts(file_, encoder.Unwritable(), sink);
  } else {
    written = ReplaceFileWith(file_, *edited, std::nullopt);
    if (written) {
      NotifyReplaced(file_);
    } else {
      for (std::size_t i = 0; i < stepCount_; ++i) TellWriteFailure(file_, sink);
    }
  }
  Forget();
  return written;
}

void ProfileBatch::Forget() {
  std::string().swap(steps_);
  stepCount_ = 0;
  lastSectionSize_ = 0;
}

void SetProfileWriteObserver(ProfileWriteObserver observer) { writeObserver = observer; }

}  // namespace parvelox

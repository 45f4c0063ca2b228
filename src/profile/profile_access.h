#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/notices.h"

// The one access layer for INI text ("profile") files. Every call works on the file's current
// content on disk and leaves it closed. Texts cross this boundary as UTF-8 and are stored in
// Shift_JIS (CP932), or in UTF-16LE in a file that starts with its mark FF FE
// (profile_encoding.h). A write changes the one line it must and keeps every other byte; it
// replaces the file through a temporary file beside it, so the file on disk is always whole.
namespace parvelox {

// The value of `key` in `section`, cut to 255 bytes of Shift_JIS, or `defaultValue` when the
// file, section or key does not exist. Never fails, never shows anything.
std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, const std::string& file);

// The whole content of `file` (Shift_JIS bytes) when it is a regular file that can be read;
// nothing when it is missing or unreadable, a folder, a device or a FIFO, none of which is ever
// waited on. ProfileSnapshot reads through it.
std::optional<std::string> ReadProfileBytes(const std::string& file);

// Sets `key` in `section` to `value`; "" removes the key. A failure tells `sink` the warning
// `file` & CR & "への書き込みに失敗しました", leaves the file as it was and returns false. A text
// that a Shift_JIS file cannot hold is never written as "?": nothing is written, and `sink` is
// told `file` & CR LF & "には Shift_JIS で書けない文字があるので、何も書き込みませんでした", then
// one line per such text naming it and its characters (「Über」の「Ü」).
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file, NoticeSink& sink);

// Removes `section` with all its lines. Failures are told as for WriteProfileString.
bool DeleteProfileSection(std::string_view section, const std::string& file, NoticeSink& sink);

// A save made of several profile calls that must reach the file as one: the calls are recorded in
// order and Commit() replays them on the file as it is at that moment and replaces it once, so a
// crash or a full disk leaves either the whole earlier or the whole later file, and changes that
// another program made meanwhile to lines the save does not touch survive.
class ProfileBatch {
 public:
  explicit ProfileBatch(std::string file);

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void DeleteSection(std::string_view section);

  // Writes the result. On failure the layer's warning is told to `sink` once per recorded call,
  // as separate calls would have told it, and the file stays as it was. When a text of any call
  // cannot be held by the file, no call is written and the one message of WriteProfileString
  // lists every such text. Returns success.
  bool Commit(NoticeSink& sink);

  // Writes the recorded calls as a file of their own, built from nothing, and puts it in the
  // place of whatever plain file or link stands at the path, by one rename: never through a
  // link, never after a deletion, so the path holds the whole old or the whole new file at every
  // moment. The new file has the permissions of any new file. Failures are told as for Commit.
  bool CommitAsNewFile(NoticeSink& sink);

 private:
  void Record(bool deleteSection, std::string_view section, std::string_view key,
              std::string_view value);
  void Forget();

  std::string file_;
  // The recorded calls packed one after another into one buffer, their texts as the caller gave
  // them: a save of a million keys holds one small record per key instead of three strings, and
  // a section named as in the call before is not stored again.
  std::string steps_;
  std::size_t stepCount_ = 0;
  std::size_t lastSectionAt_ = 0;  // where the last section's text lies in steps_
  std::size_t lastSectionSize_ = 0;
};

// Called by the layer after each file it replaced (tests use it to act between two writes).
using ProfileWriteObserver = void (*)(const std::string& file);
void SetProfileWriteObserver(ProfileWriteObserver observer);

}  // namespace parvelox

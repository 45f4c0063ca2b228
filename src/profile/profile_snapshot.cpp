#include "profile/profile_snapshot.h"

#include <optional>
#include <utility>

#include "platform/shift_jis.h"
#include "profile/profile_access.h"

namespace parvelox {

using platform::Cp932ToUtf8;
using platform::Utf8ToCp932;

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// A name or default as it crosses into the file: a C string in the ANSI code page, so it ends at
// a NUL and characters CP932 lacks become "?".
std::string ToFileText(std::string_view utf8) {
  return Utf8ToCp932(utf8.substr(0, utf8.find('\0')));
}

// A name to look up; a UTF-16LE file can hold every character of it.
std::string NameInFile(std::string_view utf8, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kShiftJis) return ToFileText(utf8);
  return TextToRuleBytes(utf8.substr(0, utf8.find('\0')), encoding).value_or(std::string());
}

std::string DefaultAsRead(std::string_view defaultValue) {
  std::string value = ToFileText(defaultValue);
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

std::string RuleBytesOf(std::string fileBytes, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kShiftJis) return fileBytes;
  return ToRuleBytes(fileBytes, encoding);
}

std::string FileBytesOf(const std::string& file) {
  return ReadProfileBytes(file).value_or(std::string());
}

}  // namespace

ProfileSnapshot::ProfileSnapshot(const std::string& file)
    : ProfileSnapshot(FromBytes{}, FileBytesOf(file)) {}

// The index views bytes_, which is filled first (members are built in declaration order) and
// never changes afterwards; copying is deleted so the view cannot be left pointing elsewhere.
ProfileSnapshot::ProfileSnapshot(FromBytes, std::string fileBytes)
    : encoding_(EncodingOf(fileBytes)),
      bytes_(RuleBytesOf(std::move(fileBytes), encoding_)),
      index_(bytes_) {}

std::string ProfileSnapshot::ReadString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
  return ReadValue(section, key, defaultValue).text;
}

ProfileSnapshot::ValueRead ProfileSnapshot::ReadValue(std::string_view section,
                                                      std::string_view key,
                                                      std::string_view defaultValue) const {
  ValueRead read;
  const std::optional<std::string> stored =
      index_.Find(NameInFile(section, encoding_), NameInFile(key, encoding_), &read.cutAtNul);
  if (!stored) {
    read.text = Cp932ToUtf8(profile_text::CutToReadLength(DefaultAsRead(defaultValue)));
    return read;
  }
  if (encoding_ == ProfileEncoding::kShiftJis) {
    const std::string cut = profile_text::CutToReadLength(*stored);
    read.cut = cut.size() != stored->size();
    read.text = Cp932ToUtf8(cut);
  } else {
    const std::string whole = RuleBytesToText(*stored, encoding_);
    read.text = CutTextToReadLength(whole);
    read.cut = read.text.size() != whole.size();
  }
  // No character of code page 932 is U+FFFD, so it stands for bytes that are no character.
  read.undecodable = read.text.find(kReplacementCharacter) != std::string::npos;
  return read;
}

}  // namespace parvelox

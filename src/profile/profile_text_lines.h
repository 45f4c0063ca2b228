#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shift_jis.h"
#include "profile/profile_text.h"
#include "util/line_break.h"
#include "util/slot_hash.h"

// The line rules that the one-edit functions, the indexed editor and the value index share: how
// a content splits into lines, what a line means, and the texts of new lines. Inline, as they are
// the inner loops of every call on a large file. Private to profile/.
namespace parvelox::profile_text {

inline constexpr std::string_view kLineEnd = kLineBreak;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

constexpr bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The length of the character at `text[i]`: 2 for a lead byte followed by a trail byte, else 1.
// A lead byte without a proper trail byte stands alone, so it never swallows a "=" or line end.
inline std::size_t CharLengthAt(std::string_view text, std::size_t i) {
  if (i + 1 < text.size() && platform::IsCp932LeadByte(static_cast<unsigned char>(text[i])) &&
      IsTrailByte(static_cast<unsigned char>(text[i + 1])))
    return 2;
  return 1;
}

inline char FoldAsciiCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One line of the content: its text is [begin, textEnd), its line end [textEnd, end).
struct Line {
  std::size_t begin = 0;
  std::size_t textEnd = 0;
  std::size_t end = 0;
  bool hasLineEnd() const { return end > textEnd; }
};

// The first CR or LF at or after `from`, or the content's end. Searched with memchr, as this
// scan is most of the work of every call on a large file.
inline std::size_t FindLineBreak(std::string_view content, std::size_t from) {
  const char* begin = content.data() + from;
  const std::size_t length = content.size() - from;
  const void* lf = std::memchr(begin, '\n', length);
  const std::size_t lfLength =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : length;
  const void* cr = std::memchr(begin, '\r', lfLength);
  return from + (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : lfLength);
}

inline Line LineStartingAt(std::string_view content, std::size_t begin) {
  Line line{begin, FindLineBreak(content, begin), 0};
  line.end = line.textEnd;
  if (line.end < content.size() && content[line.end] == '\r') ++line.end;
  if (line.end < content.size() && content[line.end] == '\n' &&
      (line.end == line.textEnd || content[line.end - 1] == '\r'))
    ++line.end;
  return line;
}

// One byte, so that a line node of an edited content takes 32 bytes.
enum class LineKind : std::uint8_t { kHeader, kComment, kKey, kOther };

// What a line means to a reader: a section header with its name, a key with its name and where
// its value starts, or a line that is neither.
struct ParsedLine {
  Line line;
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::size_t valueBegin = 0;
};

inline std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The header's name: up to the first "]" that is not the trail byte of a double-byte character,
// or to the end of the line when there is none.
inline std::string_view HeaderName(std::string_view afterBracket) {
  std::size_t i = 0;
  while (i < afterBracket.size() && afterBracket[i] != ']') i += CharLengthAt(afterBracket, i);
  return TrimBlanks(afterBracket.substr(0, i));
}

// The position of the first "=" that is a character of its own, or npos.
inline std::size_t FindEquals(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) {
    if (text[i] == '=') return i;
  }
  return std::string_view::npos;
}

// Key lines are told apart only when `withKeys`: a search for a header needs no more than the
// first character of each line.
inline ParsedLine ParseLine(std::string_view content, const Line& line, bool withKeys) {
  ParsedLine parsed;
  parsed.line = line;
  const std::string_view text = content.substr(line.begin, line.textEnd - line.begin);
  const std::size_t first = SkipBlanks(text, 0);
  if (first == text.size()) return parsed;
  if (text[first] == '[') {
    parsed.kind = LineKind::kHeader;
    parsed.name = HeaderName(text.substr(first + 1));
    return parsed;
  }
  if (text[first] == ';') {
    parsed.kind = LineKind::kComment;
    return parsed;
  }
  if (!withKeys) return parsed;
  const std::size_t equals = FindEquals(text);
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::kKey;
  parsed.name = TrimBlanks(text.substr(0, equals));
  parsed.valueBegin = line.begin + equals + 1;
  return parsed;
}

// Walks the content line by line.
class LineCursor {
 public:
  LineCursor(std::string_view content, std::size_t from, bool withKeys)
      : content_(content), next_(from), withKeys_(withKeys) {}
  bool AtEnd() const { return next_ >= content_.size(); }
  ParsedLine Next() {
    const ParsedLine parsed = ParseLine(content_, LineStartingAt(content_, next_), withKeys_);
    next_ = parsed.line.end;
    return parsed;
  }

 private:
  std::string_view content_;
  std::size_t next_;
  bool withKeys_;
};

// The line end a line that is to gain a successor needs: none when it has one already.
inline std::string_view LineEndToAdd(const Line& line) {
  return line.hasLineEnd() ? std::string_view() : kLineEnd;
}

inline std::string_view UnquoteValue(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

inline std::string Joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string result;
  result.reserve(size);
  for (std::string_view part : parts) result.append(part);
  return result;
}

// A name the caller passes, as it is looked up and written into a new line: one line, without
// surrounding spaces. A tab or vertical tab at an end stays part of the name, as the Windows
// functions keep it, although in the file it is trimmed like any blank.
inline std::string CallerName(std::string_view name) {
  const std::string mended = MendLineBreaks(name);
  const std::size_t begin = mended.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return mended.substr(begin, mended.find_last_not_of(' ') + 1 - begin);
}

// Writing the value a line holds already, as a reader sees it before quotes are taken off,
// changes no byte of it: the spacing around it stays, as it does on Windows.
inline bool HoldsValue(std::string_view content, const ParsedLine& keyLine,
                       std::string_view value) {
  return TrimBlanks(content.substr(keyLine.valueBegin,
                                   keyLine.line.textEnd - keyLine.valueBegin)) == value;
}

inline std::string ReplaceValue(std::string_view content, const ParsedLine& keyLine,
                                std::string_view value) {
  return Joined({content.substr(0, keyLine.valueBegin), value, LineEndToAdd(keyLine.line),
                 content.substr(keyLine.line.textEnd)});
}

inline std::string KeyLineText(std::string_view key, std::string_view value) {
  return Joined({key, "=", value, kLineEnd});
}

inline std::string HeaderLineText(std::string_view section) {
  return Joined({"[", section, "]", kLineEnd});
}

// A hash of NameKey(name), without building it: equal names (NamesEqual) hash alike.
inline std::uint32_t HashOfName(std::string_view name) {
  SlotHash hash;
  const auto mix = [&hash](char c) { hash.Add(c); };
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharLengthAt(name, i);
    if (length == 2) {
      mix(name[i]);
      mix(name[i + 1]);
    } else {
      mix(FoldAsciiCase(name[i]));
    }
    i += length;
  }
  return hash.Finish();
}

}  // namespace parvelox::profile_text

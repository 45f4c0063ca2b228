#include "profile/profile_text.h"

#include <cstring>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <list>
#include <unordered_map>

#include "platform/shift_jis.h"
#include "util/line_break.h"

namespace parvelox::profile_text {

using platform::IsCp932LeadByte;

namespace {

constexpr std::string_view kLineEnd = kLineBreak;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

constexpr bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The length of the character at `text[i]`: 2 for a lead byte followed by a trail byte, else 1.
// A lead byte without a proper trail byte stands alone, so it never swallows a "=" or line end.
std::size_t CharLengthAt(std::string_view text, std::size_t i) {
  if (i + 1 < text.size() && IsCp932LeadByte(static_cast<unsigned char>(text[i])) &&
      IsTrailByte(static_cast<unsigned char>(text[i + 1])))
    return 2;
  return 1;
}

char FoldAsciiCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One line of the content: its text is [begin, textEnd), its line end [textEnd, end).
struct Line {
  std::size_t begin = 0;
  std::size_t textEnd = 0;
  std::size_t end = 0;
  bool hasLineEnd() const { return end > textEnd; }
};

// The first CR or LF at or after `from`, or the content's end. Searched with memchr, as this
// scan is most of the work of every call on a large file.
std::size_t FindLineBreak(std::string_view content, std::size_t from) {
  const char* begin = content.data() + from;
  const std::size_t length = content.size() - from;
  const void* lf = std::memchr(begin, '\n', length);
  const std::size_t lfLength =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : length;
  const void* cr = std::memchr(begin, '\r', lfLength);
  return from + (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : lfLength);
}

Line LineStartingAt(std::string_view content, std::size_t begin) {
  Line line{begin, FindLineBreak(content, begin), 0};
  line.end = line.textEnd;
  if (line.end < content.size() && content[line.end] == '\r') ++line.end;
  if (line.end < content.size() && content[line.end] == '\n' &&
      (line.end == line.textEnd || content[line.end - 1] == '\r'))
    ++line.end;
  return line;
}

enum class LineKind { kHeader, kComment, kKey, kOther };

// What a line means to a reader: a section header with its name, a key with its name and where
// its value starts, or a line that is neither.
struct ParsedLine {
  Line line;
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::size_t valueBegin = 0;
};

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The header's name: up to the first "]" that is not the trail byte of a double-byte character,
// or to the end of the line when there is none.
std::string_view HeaderName(std::string_view afterBracket) {
  std::size_t i = 0;
  while (i < afterBracket.size() && afterBracket[i] != ']') i += CharLengthAt(afterBracket, i);
  return TrimBlanks(afterBracket.substr(0, i));
}

// The position of the first "=" that is a character of its own, or npos.
std::size_t FindEquals(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) {
    if (text[i] == '=') return i;
  }
  return std::string_view::npos;
}

// Key lines are told apart only when `withKeys`: a search for a header needs no more than the
// first character of each line.
ParsedLine ParseLine(std::string_view content, const Line& line, bool withKeys) {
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

// Where the first copy of a section lies: its header line and the end of its last line.
struct SectionSpan {
  Line header;
  std::size_t end = 0;
};

std::optional<Line> FindHeader(std::string_view content, std::string_view section) {
  for (LineCursor cursor(content, 0, false); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader && NamesEqual(parsed.name, section)) return parsed.line;
  }
  return std::nullopt;
}

std::optional<SectionSpan> FindSection(std::string_view content, std::string_view section) {
  const std::optional<Line> header = FindHeader(content, section);
  if (!header) return std::nullopt;
  SectionSpan span{*header, header->end};
  for (LineCursor cursor(content, header->end, false); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader) break;
    span.end = parsed.line.end;
  }
  return span;
}

// The key's first line in the section, and the section's last key line (or its header when it
// holds no key), after which a new key goes.
struct KeyLookup {
  std::optional<ParsedLine> key;
  Line lastKeyLine;
};

KeyLookup FindKey(std::string_view content, const Line& header, std::string_view key) {
  KeyLookup lookup{std::nullopt, header};
  for (LineCursor cursor(content, header.end, true); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader) break;
    if (parsed.kind != LineKind::kKey) continue;
    lookup.lastKeyLine = parsed.line;
    if (NamesEqual(parsed.name, key)) {
      lookup.key = parsed;
      break;
    }
  }
  return lookup;
}

// The line end a line that is to gain a successor needs: none when it has one already.
std::string_view LineEndToAdd(const Line& line) {
  return line.hasLineEnd() ? std::string_view() : kLineEnd;
}

std::string_view UnquoteValue(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string Joined(std::initializer_list<std::string_view> parts) {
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
std::string CallerName(std::string_view name) {
  const std::string mended = MendLineBreaks(name);
  const std::size_t begin = mended.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return mended.substr(begin, mended.find_last_not_of(' ') + 1 - begin);
}

// Writing the value a line holds already, as a reader sees it before quotes are taken off,
// changes no byte of it: the spacing around it stays, as it does on Windows.
bool HoldsValue(std::string_view content, const ParsedLine& keyLine, std::string_view value) {
  return TrimBlanks(content.substr(keyLine.valueBegin,
                                   keyLine.line.textEnd - keyLine.valueBegin)) == value;
}

std::string ReplaceValue(std::string_view content, const ParsedLine& keyLine,
                         std::string_view value) {
  return Joined({content.substr(0, keyLine.valueBegin), value, LineEndToAdd(keyLine.line),
                 content.substr(keyLine.line.textEnd)});
}

std::string KeyLineText(std::string_view key, std::string_view value) {
  return Joined({key, "=", value, kLineEnd});
}

std::string HeaderLineText(std::string_view section) {
  return Joined({"[", section, "]", kLineEnd});
}

std::string InsertKeyAfter(std::string_view content, const Line& line, std::string_view key,
                           std::string_view value) {
  return Joined({content.substr(0, line.end), LineEndToAdd(line), KeyLineText(key, value),
                 content.substr(line.end)});
}

std::string AppendSection(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value) {
  const bool needsLineEnd = !content.empty() && !IsLineBreak(content.back());
  return Joined({content, needsLineEnd ? kLineEnd : std::string_view(), HeaderLineText(section),
                 KeyLineText(key, value)});
}

std::string Without(std::string_view content, std::size_t begin, std::size_t end) {
  return Joined({content.substr(0, begin), content.substr(end)});
}

// One line held on its own, with what ParseLine makes of it; offsets are within `bytes`.
struct HeldLine {
  std::string bytes;
  Line line;
  LineKind kind = LineKind::kOther;
  std::string foldedName;
  std::size_t valueBegin = 0;
};

HeldLine HoldLine(std::string bytes) {
  HeldLine held;
  const ParsedLine parsed = ParseLine(bytes, LineStartingAt(bytes, 0), true);
  held.line = parsed.line;
  held.kind = parsed.kind;
  held.foldedName = NameKey(parsed.name);
  held.valueBegin = parsed.valueBegin;
  held.bytes = std::move(bytes);
  return held;
}

// The content as a list of lines with an index from each folded section name to its copies in
// file order and, per copy, from each folded key name to its key lines in order. Each edit finds
// its line through the index and changes, adds or removes only the lines SetKey, RemoveKey or
// RemoveSection would, so the joined lines are the bytes those functions give.
class HeldContent {
 public:
  explicit HeldContent(std::string_view content) {
    for (std::size_t begin = 0; begin < content.size();) {
      const Line line = LineStartingAt(content, begin);
      lines_.push_back(HoldLine(std::string(content.substr(begin, line.end - begin))));
      begin = line.end;
    }
    IndexAllLines();
  }

  void SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = CallerName(section);
    const std::string keyName = CallerName(key);
    const std::string text = MendLineBreaks(value);
    Section* copy = FirstCopy(sectionName);
    if (copy == nullptr) return AppendSectionLines(sectionName, keyName, text);
    const auto found = copy->keys.find(NameKey(keyName));
    if (found != copy->keys.end()) return ReplaceValueOf(*found->second.front(), text);
    AddKeyLineAfterLast(*copy, keyName, text);
  }

  void EraseKey(std::string_view section, std::string_view key) {
    Section* copy = FirstCopy(CallerName(section));
    if (copy == nullptr) return;
    const auto found = copy->keys.find(NameKey(CallerName(key)));
    if (found == copy->keys.end()) return;
    const LineIt keyLine = found->second.front();
    found->second.pop_front();
    if (found->second.empty()) copy->keys.erase(found);
    if (keyLine == copy->lastKey) copy->lastKey = PreviousKeyOrHeader(keyLine);
    EraseLines(keyLine, std::next(keyLine));
  }

  void EraseSection(std::string_view section) {
    const auto found = sections_.find(NameKey(CallerName(section)));
    if (found == sections_.end()) return;
    const LineIt header = found->second.front().header;
    found->second.pop_front();
    if (found->second.empty()) sections_.erase(found);
    LineIt end = std::next(header);
    while (end != lines_.end() && end->kind != LineKind::kHeader) ++end;
    EraseLines(header, end);
  }

  std::string JoinedLines() const {
    std::size_t size = 0;
    for (const HeldLine& held : lines_) size += held.bytes.size();
    std::string content;
    content.reserve(size);
    for (const HeldLine& held : lines_) content.append(held.bytes);
    return content;
  }

 private:
  using LineList = std::list<HeldLine>;
  using LineIt = LineList::iterator;

  // One copy of a section: its header, its last key line (the header when it has none), after
  // which a new key goes, and its key lines by folded name.
  struct Section {
    LineIt header;
    LineIt lastKey;
    std::unordered_map<std::string, std::deque<LineIt>> keys;
  };

  Section* FirstCopy(const std::string& sectionName) {
    const auto found = sections_.find(NameKey(sectionName));
    return found == sections_.end() ? nullptr : &found->second.front();
  }

  // Indexes a line that follows every line indexed so far; `owner` is the section it falls in.
  // Returns the section the next line falls in.
  Section* IndexLine(LineIt line, Section* owner) {
    if (line->kind == LineKind::kHeader) {
      std::deque<Section>& copies = sections_[line->foldedName];
      copies.push_back({line, line, {}});
      return &copies.back();
    }
    if (line->kind == LineKind::kKey && owner != nullptr) {
      owner->keys[line->foldedName].push_back(line);
      owner->lastKey = line;
    }
    return owner;
  }

  void IndexAllLines() {
    sections_.clear();
    Section* owner = nullptr;
    for (LineIt line = lines_.begin(); line != lines_.end(); ++line) owner = IndexLine(line, owner);
  }

  static void AddLineEnd(HeldLine& held) {
    if (!held.line.hasLineEnd()) held = HoldLine(held.bytes + std::string(kLineEnd));
  }

  static void ReplaceValueOf(HeldLine& held, std::string_view value) {
    const ParsedLine keyLine{held.line, LineKind::kKey, {}, held.valueBegin};
    if (HoldsValue(held.bytes, keyLine, value)) return;
    held = HoldLine(ReplaceValue(held.bytes, keyLine, value));
  }

  void AppendSectionLines(std::string_view section, std::string_view key, std::string_view value) {
    if (!lines_.empty()) AddLineEnd(lines_.back());
    const LineIt header = lines_.insert(lines_.end(), HoldLine(HeaderLineText(section)));
    Section* owner = IndexLine(header, nullptr);
    IndexLine(lines_.insert(lines_.end(), HoldLine(KeyLineText(key, value))), owner);
  }

  // A key name that starts with "[" makes a header in the middle of the file, which the index
  // cannot place in file order cheaply; it is rare enough to index every line again.
  void AddKeyLineAfterLast(Section& copy, std::string_view key, std::string_view value) {
    AddLineEnd(*copy.lastKey);
    const LineIt added = lines_.insert(std::next(copy.lastKey), HoldLine(KeyLineText(key, value)));
    if (added->kind == LineKind::kHeader) return IndexAllLines();
    IndexLine(added, &copy);
  }

  static LineIt PreviousKeyOrHeader(LineIt line) {
    do --line;
    while (line->kind != LineKind::kKey && line->kind != LineKind::kHeader);
    return line;
  }

  // Removing lines can bring a line ending in a lone CR next to an empty line ending in LF, which
  // a reader of the joined content sees as one line ending in CR LF.
  void EraseLines(LineIt first, LineIt last) {
    const bool hasBefore = first != lines_.begin();
    const LineIt before = hasBefore ? std::prev(first) : lines_.end();
    lines_.erase(first, last);
    if (!hasBefore || last == lines_.end()) return;
    if (before->bytes.back() == '\r' && last->bytes.front() == '\n') {
      *before = HoldLine(before->bytes + "\n");
      lines_.erase(last);
    }
  }

  LineList lines_;
  std::unordered_map<std::string, std::deque<Section>> sections_;
};

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = CharLengthAt(a, i);
    if (length == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
    } else if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string MendLineBreaks(std::string_view text) {
  std::string mended;
  mended.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLineBreak(text[i])) {
      mended.push_back(text[i]);
      continue;
    }
    mended.push_back(' ');
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return mended;
}

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key) {
  return ValueIndex(content).Find(section, key);
}

std::string CutToReadLength(std::string_view value) {
  std::size_t end = 0;
  while (end < value.size()) {
    const std::size_t length = CharLengthAt(value, end);
    if (end + length > kMaxValueBytes) break;
    end += length;
  }
  return std::string(value.substr(0, end));
}

std::string SetKey(std::string_view content, std::string_view section, std::string_view key,
                   std::string_view value) {
  const std::string sectionName = CallerName(section);
  const std::string keyName = CallerName(key);
  const std::string line = MendLineBreaks(value);
  const std::optional<Line> header = FindHeader(content, sectionName);
  if (!header) return AppendSection(content, sectionName, keyName, line);
  const KeyLookup lookup = FindKey(content, *header, keyName);
  if (lookup.key) {
    if (HoldsValue(content, *lookup.key, line)) return std::string(content);
    return ReplaceValue(content, *lookup.key, line);
  }
  return InsertKeyAfter(content, lookup.lastKeyLine, keyName, line);
}

std::string RemoveKey(std::string_view content, std::string_view section, std::string_view key) {
  const std::optional<Line> header = FindHeader(content, CallerName(section));
  if (!header) return std::string(content);
  const KeyLookup lookup = FindKey(content, *header, CallerName(key));
  if (!lookup.key) return std::string(content);
  return Without(content, lookup.key->line.begin, lookup.key->line.end);
}

std::string RemoveSection(std::string_view content, std::string_view section) {
  const std::optional<SectionSpan> span = FindSection(content, CallerName(section));
  if (!span) return std::string(content);
  return Without(content, span->header.begin, span->end);
}

std::string NameKey(std::string_view name) {
  std::string key(name);
  for (std::size_t i = 0; i < key.size(); i += CharLengthAt(name, i)) {
    if (CharLengthAt(name, i) == 1) key[i] = FoldAsciiCase(key[i]);
  }
  return key;
}

ValueIndex::ValueIndex(std::string_view content) : content_(content) {
  // Keys before the first header, and every key of a later copy of a section, are never read.
  KeyMap* keys = nullptr;
  for (LineCursor cursor(content, 0, true); !cursor.AtEnd();) {
    const ParsedLine parsed = cursor.Next();
    if (parsed.kind == LineKind::kHeader) {
      const auto [section, first] = sections_.try_emplace(NameKey(parsed.name));
      keys = first ? &section->second : nullptr;
    } else if (parsed.kind == LineKind::kKey && keys != nullptr) {
      keys->try_emplace(NameKey(parsed.name), ValueSpan{parsed.valueBegin, parsed.line.textEnd});
    }
  }
}

std::optional<std::string> ValueIndex::Find(std::string_view section, std::string_view key) const {
  const auto keys = sections_.find(NameKey(CallerName(section)));
  if (keys == sections_.end()) return std::nullopt;
  const auto span = keys->second.find(NameKey(CallerName(key)));
  if (span == keys->second.end()) return std::nullopt;
  std::string_view value =
      content_.substr(span->second.begin, span->second.end - span->second.begin);
  value = value.substr(0, value.find('\0'));
  return std::string(UnquoteValue(TrimBlanks(value)));
}

std::string ApplyEdits(std::string_view content, const std::vector<Edit>& edits) {
  HeldContent held(content);
  for (const Edit& edit : edits) {
    switch (edit.kind) {
      case Edit::Kind::kSetKey:
        held.SetValue(edit.section, edit.key, edit.value);
        break;
      case Edit::Kind::kRemoveKey:
        held.EraseKey(edit.section, edit.key);
        break;
      case Edit::Kind::kRemoveSection:
        held.EraseSection(edit.section);
        break;
    }
  }
  return held.JoinedLines();
}

std::string ApplyEditsOneByOne(std::string_view content, const std::vector<Edit>& edits) {
  std::string result(content);
  for (const Edit& edit : edits) {
    switch (edit.kind) {
      case Edit::Kind::kSetKey:
        result = SetKey(result, edit.section, edit.key, edit.value);
        break;
      case Edit::Kind::kRemoveKey:
        result = RemoveKey(result, edit.section, edit.key);
        break;
      case Edit::Kind::kRemoveSection:
        result = RemoveSection(result, edit.section);
        break;
    }
  }
  return result;
}

}  // namespace parvelox::profile_text

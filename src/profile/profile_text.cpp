/*
 * Edits profile content one section or key at a time by scanning for the line concerned and
 * joining the untouched text around it into a new string. Setting or removing first finds the
 * header, then walks the lines below it until the next header. The positions found are offsets
 * into the content that was scanned, so they mean nothing in the string an edit returns, and each
 * edit scans again. Name comparison, line break mending and the length cut also live here.
 */
#include "profile/profile_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_text_lines.h"

// The one-edit functions on the whole content, the name rules and the value limits.
namespace parvelox::profile_text {

namespace {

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
    // Moves past lines of every kind but a header, so comments and blank lines ahead of the next
    // header count as part of this section.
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
    // Recorded before the name is compared: on a match this is the matched line, and it is the
    // section's last key line only when no match was found, the one case in which SetKey uses it.
    lookup.lastKeyLine = parsed.line;
    if (NamesEqual(parsed.name, key)) {
      lookup.key = parsed;
      break;
    }
  }
  return lookup;
}

std::string InsertKeyAfter(std::string_view content, const Line& line, std::string_view key,
                           std::string_view value) {
  return Joined({content.substr(0, line.end), LineEndToAdd(line), KeyLineText(key, value),
                 content.substr(line.end)});
}

std::string AppendSection(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value) {
  // Without a line break at the end of the content, the new header would run on from the last
  // line. Empty content needs none.
  const bool needsLineEnd = !content.empty() && !IsLineBreak(content.back());
  return Joined({content, needsLineEnd ? kLineEnd : std::string_view(), HeaderLineText(section),
                 KeyLineText(key, value)});
}

std::string Without(std::string_view content, std::size_t begin, std::size_t end) {
  return Joined({content.substr(0, begin), content.substr(end)});
}

}  // namespace

// Characters are stepped through because a trail byte can look like a letter: 83 41 and 83 61
// differ only as "A" and "a" do, yet are two characters. The equal sizes keep each index into `a`
// valid in `b`.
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

// The result views `text`, and is empty when all of it is blank. Trimming the end bytewise cannot
// split a character, as trail bytes start at 0x40, above every blank.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string MendLineBreaks(std::string_view text) {
  // Most texts hold no line break; they are copied whole instead of byte by byte.
  if (FindLineBreak(text, 0) == text.size()) return std::string(text);
  std::string mended;
  mended.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLineBreak(text[i])) {
      mended.push_back(text[i]);
      continue;
    }
    mended.push_back(' ');
    // Skips the LF of a pair, so "a\r\nb" becomes "a b", while LF followed by CR gives two spaces.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return mended;
}

std::string CutToReadLength(std::string_view value) {
  // Within the limit nothing is cut, whatever the characters.
  if (value.size() <= kMaxValueBytes) return std::string(value);
  // Walks from the start, since a byte alone does not tell whether it is a trail byte. With 254
  // single bytes and then a double-byte character, 254 + 2 exceeds 255 and the cut falls at 254.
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
  // Mended before the comparison below, so the stored value is checked against the text that would
  // be written.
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

// The header stays even when its last key goes. If the section repeats the key, the next copy
// becomes the first and is the one read from then on.
std::string RemoveKey(std::string_view content, std::string_view section, std::string_view key) {
  const std::optional<Line> header = FindHeader(content, CallerName(section));
  if (!header) return std::string(content);
  const KeyLookup lookup = FindKey(content, *header, CallerName(key));
  if (!lookup.key) return std::string(content);
  return Without(content, lookup.key->line.begin, lookup.key->line.end);
}

// A later section of the same name is left in place and becomes the first copy.
std::string RemoveSection(std::string_view content, std::string_view section) {
  const std::optional<SectionSpan> span = FindSection(content, CallerName(section));
  if (!span) return std::string(content);
  return Without(content, span->header.begin, span->end);
}

std::string NameKey(std::string_view name) {
  std::string key(name);
  // Must step as NamesEqual does, or keys and comparisons would disagree. Lengths come from the
  // unfolded `name`.
  for (std::size_t i = 0; i < key.size(); i += CharLengthAt(name, i)) {
    if (CharLengthAt(name, i) == 1) key[i] = FoldAsciiCase(key[i]);
  }
  return key;
}

std::string ApplyEditsOneByOne(std::string_view content, const std::vector<Edit>& edits) {
  std::string result(content);
  for (const Edit& edit : edits) {
    switch (edit.kind) {
      case Edit::Kind::kSetKey:
        // Each edit sees what the earlier ones left, so setting a key after removing its only
        // section appends that section anew. The new string is complete before it replaces the one
        // being read.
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
